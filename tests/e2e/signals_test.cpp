// Every signal that ends a process, wherever the browser waits: each gives the
// terminal back, ends with 128 + the signal number (a crash signal by that
// signal itself), and leaves neither the record text nor the viewer's line
// index behind; no game file changes. Without an alternate screen the shell
// gets a page cleared as Quit leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/browser_fixture.h"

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

std::string CaseName(const WaitingPlace& place, const EndingSignal& signal) {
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
                         [](const auto& info) {
                           return CaseName(std::get<0>(info.param), std::get<1>(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(ListAndViewer, Signals,
                         ::testing::Combine(::testing::ValuesIn(kListAndViewer),
                                            ::testing::ValuesIn(kOtherSignals)),
                         [](const auto& info) {
                           return CaseName(std::get<0>(info.param), std::get<1>(info.param));
                         });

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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
