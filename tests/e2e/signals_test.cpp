// Every signal that ends a process, wherever the browser waits: each gives the
// terminal back, ends with 128 + the signal number (a crash signal by that
// signal itself), and leaves neither the record text nor the viewer's line
// index behind; no game file changes. Without an alternate screen the shell
// gets a page cleared as Quit leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

struct WaitingPlace {
  const char* name;
  std::vector<std::string> keys;  // from the main menu
  const char* shown;              // what is on screen once there
  bool viewingRecord;             // the record text and line index exist there
};

struct EndingSignal {
  const char* name;
  int number;
  const char* typedKey;  // the tmux key that sends it on the terminal; nullptr: kill
};

void PrintTo(const WaitingPlace& place, std::ostream* out) {
  *out << place.name;
}
void PrintTo(const EndingSignal& signal, std::ostream* out) {
  *out << signal.name;
}

const WaitingPlace kPlaces[] = {
    {"MainMenu", {}, kQuestion, false},
    {"PickList", {"d"}, kChoiceTitle, false},
    {"SearchPrompt", {"d", "s"}, kSearchPrompt, false},
    {"RecordViewer", {"d", "Home", "Enter"}, kViewerHelp, true},
};

const EndingSignal kSignals[] = {
    {"Sigterm", SIGTERM, nullptr},
    {"Sighup", SIGHUP, nullptr},
    {"CtrlC", SIGINT, "C-c"},
};

// The other signals that end a process, tried where the temporary files are
// and where a list is open.
const WaitingPlace kListAndViewer[] = {kPlaces[1], kPlaces[3]};
const EndingSignal kOtherSignals[] = {
    {"CtrlBackslash", SIGQUIT, "C-\\"},
    {"Sigpipe", SIGPIPE, nullptr},
    {"Sigusr1", SIGUSR1, nullptr},
    {"Sigusr2", SIGUSR2, nullptr},
    {"Sigalrm", SIGALRM, nullptr},
    {"Sigvtalrm", SIGVTALRM, nullptr},
    {"Sigprof", SIGPROF, nullptr},
    {"Sigxcpu", SIGXCPU, nullptr},
    // Crashes: the shell sees 128 + the signal, as the process died of it.
    {"Sigsegv", SIGSEGV, nullptr},
    {"Sigbus", SIGBUS, nullptr},
    {"Sigfpe", SIGFPE, nullptr},
    {"Sigill", SIGILL, nullptr},
    {"Sigabrt", SIGABRT, nullptr},
};

void SendSignal(TmuxTerminal& terminal, const EndingSignal& signal) {
  if (signal.typedKey != nullptr) return terminal.SendKey(signal.typedKey);
  int pid = terminal.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, signal.number), 0);
}

std::string PlaceAndSignalName(const WaitingPlace& place, const EndingSignal& signal) {
  return std::string(place.name) + signal.name;
}

using SignalCase = std::tuple<WaitingPlace, EndingSignal>;

class Signals : public BrowserTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, GiveTheTerminalBackAndLeaveNoTemporaryFile) {
  const auto& [place, signal] = GetParam();
  std::map<std::string, std::string> before = GameFilesWithoutIndexes(game_.path());
  ASSERT_NO_FATAL_FAILURE(StartAtMainMenu());
  for (const std::string& key : place.keys) terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(place.shown)) << terminal_.Capture().All();
  // Without the files there, their absence afterwards would prove nothing.
  EXPECT_EQ(fs::exists(game_.path() / "browse.t!2"), place.viewingRecord);
  EXPECT_EQ(fs::exists(game_.path() / "browse.ixf"), place.viewingRecord);

  ASSERT_NO_FATAL_FAILURE(SendSignal(terminal_, signal));
  EXPECT_EQ(terminal_.WaitExit(), 128 + signal.number) << terminal_.Capture().All();
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2"));
  EXPECT_FALSE(fs::exists(game_.path() / "browse.ixf"));
  for (const auto& entry : fs::directory_iterator(game_.path() / "data")) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " was left behind";
  }
  EXPECT_TRUE(GameFilesWithoutIndexes(game_.path()) == before) << "a game file changed";
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Signals,
                         ::testing::Combine(::testing::ValuesIn(kPlaces),
                                            ::testing::ValuesIn(kSignals)),
                         [](const auto& test) {
                           return PlaceAndSignalName(std::get<0>(test.param),
                                                     std::get<1>(test.param));
                         });
INSTANTIATE_TEST_SUITE_P(ListAndViewer, Signals,
                         ::testing::Combine(::testing::ValuesIn(kListAndViewer),
                                            ::testing::ValuesIn(kOtherSignals)),
                         [](const auto& test) {
                           return PlaceAndSignalName(std::get<0>(test.param),
                                                     std::get<1>(test.param));
                         });

// A line index left under another case (copied from DOS media) is the name
// the viewer replaces; the one it makes then goes at a signal too.
TEST_F(BrowserTest, LineIndexMadeBesideAStaleOneInCapitalsGoesAtASignal) {
  WriteFileBytes(game_.path() / "BROWSE.IXF", "stale");
  ASSERT_NO_FATAL_FAILURE(StartAtMainMenu());
  for (const char* key : {"d", "Home", "Enter"}) terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  ASSERT_NO_FATAL_FAILURE(SendSignal(terminal_, kSignals[0]));
  EXPECT_EQ(terminal_.WaitExit(), 128 + SIGTERM) << terminal_.Capture().All();
  for (const auto& entry : fs::directory_iterator(game_.path())) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(name, "browse.ixf") << entry.path() << " was left behind";
  }
}

// On a terminal without an alternate screen the page stays where the shell
// writes next, so every ending leaves it blank, as Quit does; a signal also
// puts the cursor at the top-left corner. (The colours of a cleared screen
// do not show in tmux's capture; the kit's signal tests check the bytes.)
struct Ending {
  const char* name;
  WaitingPlace place;
  const char* quitKey;  // the key that ends the run there; nullptr: the signal
  EndingSignal signal;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

const Ending kEndings[] = {
    {"Quit", kPlaces[0], "q", {"", 0, nullptr}},
    {"SigtermInTheViewer", kPlaces[3], nullptr, kSignals[0]},
    {"SighupInTheList", kPlaces[1], nullptr, kSignals[1]},
    {"CtrlCInThePrompt", kPlaces[2], nullptr, kSignals[2]},
    {"CtrlBackslashInTheViewer", kPlaces[3], nullptr, kOtherSignals[0]},
    {"Sigusr1InTheViewer", kPlaces[3], nullptr, kOtherSignals[2]},
};

class WithoutAlternateScreen : public BrowserTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WithoutAlternateScreen, EveryEndingLeavesThePageAsQuitDoes) {
  const Ending& ending = GetParam();
  terminal_.AddConfigLine("set -g alternate-screen off");
  ASSERT_NO_FATAL_FAILURE(StartAtMainMenu());
  for (const std::string& key : ending.place.keys) terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(ending.place.shown)) << terminal_.Capture().All();
  if (ending.quitKey != nullptr) {
    terminal_.SendText(ending.quitKey);
    EXPECT_EQ(terminal_.WaitExit(), 0);
  } else {
    ASSERT_NO_FATAL_FAILURE(SendSignal(terminal_, ending.signal));
    EXPECT_EQ(terminal_.WaitExit(), 128 + ending.signal.number);
  }
  TerminalScreen screen = terminal_.Capture();
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << "row " << row << "\n" << screen.All();
  EXPECT_EQ(terminal_.PaneFormat("#{cursor_flag}"), "1");
  if (ending.quitKey == nullptr) {
    EXPECT_EQ(terminal_.PaneFormat("#{cursor_x},#{cursor_y}"), "0,0");
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, WithoutAlternateScreen, ::testing::ValuesIn(kEndings),
                         CaseName());

// A terminal that has no alternate screen at all (a console, vt220): Quit
// leaves the cleared page with the cursor home, so the shell's prompt comes
// at the top, as after a cleared screen.
TEST_F(BrowserTest, QuitOnATerminalWithoutAnAlternateScreenLeavesTheCursorHome) {
  terminal_.Start(game_.path(), BrowserPath(), {"plugins", "1"}, {"TERM=vt220"});
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  terminal_.SendText("q");
  EXPECT_EQ(terminal_.WaitExit(), 0) << terminal_.StandardError();
  TerminalScreen screen = terminal_.Capture();
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << "row " << row << "\n" << screen.All();
  EXPECT_EQ(terminal_.PaneFormat("#{cursor_x},#{cursor_y}"), "0,0");
}

// While the start-up writes the index files: the signal lands with an index
// under its temporary name in data/, and that file goes with the run.
std::string IndexesBeingWritten(const fs::path& data) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().extension() == ".tmp") names += entry.path().filename().string() + " ";
  }
  return names;
}

bool IndexBeingWritten(const fs::path& data) {
  return !IndexesBeingWritten(data).empty();
}

// The signal lines of /proc/PID/status: which signals the program catches,
// blocks and ignores, for a report of what the signal met.
std::string SignalDispositions(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line, lines;
  while (std::getline(status, line)) {
    if (line.rfind("Sig", 0) == 0 || line.rfind("Threads", 0) == 0) lines += line + "; ";
  }
  return lines;
}

constexpr int kStartAttempts = 5;

void GenerateLargeGame(const fs::path& game) {
  ASSERT_TRUE(GenerateGame(game, "1.0")) << "the game generator failed";
}

class SignalsDuringStart : public ::testing::TestWithParam<EndingSignal> {};

// The index files of even the largest game take only milliseconds to write,
// so a signal lands among them only now and then: each try checks what the
// signal leaves, and one try at least must have seen an index being written.
TEST_P(SignalsDuringStart, LeaveNoIndexUnderItsTemporaryName) {
  const EndingSignal& signal = GetParam();
  TempWorkDir scratch;
  fs::path game = scratch.path() / "game";
  ASSERT_NO_FATAL_FAILURE(GenerateLargeGame(game));
  int landed = 0;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    for (const auto& entry : fs::directory_iterator(game / "data")) {
      if (entry.path().extension() == ".idx") fs::remove(entry.path());
    }
    TmuxTerminal terminal;
    StartBrowser(terminal, game);
    int pid = terminal.ProgramPid();
    ASSERT_GT(pid, 0);
    bool seen = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         !seen && std::chrono::steady_clock::now() < until;) {
      seen = IndexBeingWritten(game / "data");
    }
    landed += seen ? 1 : 0;
    const std::string dispositions = SignalDispositions(pid);
    ASSERT_EQ(kill(pid, signal.number), 0);
    EXPECT_EQ(terminal.WaitExit(), 128 + signal.number) << terminal.StandardError();
    EXPECT_EQ(IndexesBeingWritten(game / "data"), "")
        << "try " << attempt << " left an index under its temporary name; the signal met "
        << dispositions << "standard error: " << terminal.StandardError();
    terminal.WaitForText(TmuxTerminal::kShellMarker, 2);
    EXPECT_EQ(TerminalNotGivenBack(terminal), "") << "try " << attempt;
  }
  EXPECT_GT(landed, 0) << "no signal landed while an index was being written";
}

INSTANTIATE_TEST_SUITE_P(Some, SignalsDuringStart,
                         ::testing::Values(kSignals[0], kOtherSignals[0], kOtherSignals[2],
                                           kOtherSignals[7], kOtherSignals[8]),
                         CaseName());

}  // namespace
