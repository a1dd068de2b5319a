// Interrupt, terminate and hang-up wherever the browser waits: each gives the
// terminal back, exits with 128 + the signal number, and leaves neither the
// record text nor the viewer's line index behind; no game file changes.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/tmux_terminal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* kQuestion = "Which database do you wish to browse ?";

struct WaitingPlace {
  const char* name;
  std::vector<std::string> keys;  // from the main menu
  const char* shown;              // what is on screen once there
  bool viewingRecord;             // the record text and line index exist there
};

struct EndingSignal {
  const char* name;
  int number;
  bool typed;  // sent as Ctrl+C on the terminal rather than by kill
};

void PrintTo(const WaitingPlace& place, std::ostream* out) {
  *out << place.name;
}
void PrintTo(const EndingSignal& signal, std::ostream* out) {
  *out << signal.name;
}

const WaitingPlace kPlaces[] = {
    {"MainMenu", {}, kQuestion, false},
    {"PickList", {"d"}, "Please make your choice.", false},
    {"SearchPrompt", {"d", "s"}, "What string do you want to search for ?", false},
    {"RecordViewer",
     {"d", "Home", "Enter"},
     "Scroll through the text using Cursor Up, Cursor Down, PgUp and PgDn.",
     true},
};

const EndingSignal kSignals[] = {
    {"Sigterm", SIGTERM, false},
    {"Sighup", SIGHUP, false},
    {"CtrlC", SIGINT, true},
};

using SignalCase = std::tuple<WaitingPlace, EndingSignal>;

// The data and layout files, without the index files the start adds.
std::map<std::string, std::string> GameFiles(const fs::path& game) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"data", "plugins"}) {
    for (const auto& [name, bytes] : SnapshotFiles(game / folder)) {
      if (fs::path(name).extension() != ".idx") files[std::string(folder) + "/" + name] = bytes;
    }
  }
  return files;
}

class Signals : public ::testing::TestWithParam<SignalCase> {
 protected:
  TempWorkDir game_;
  TmuxTerminal terminal_;
};

TEST_P(Signals, GiveTheTerminalBackAndLeaveNoTemporaryFile) {
  const auto& [place, signal] = GetParam();
  fs::copy(SampleDirectory(), game_.path(), fs::copy_options::recursive);
  std::map<std::string, std::string> before = GameFiles(game_.path());
  terminal_.Start(game_.path(), BrowserPath(), {"plugins", "1"});
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  for (const std::string& key : place.keys) terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(place.shown)) << terminal_.Capture().All();
  // Without the files there, their absence afterwards would prove nothing.
  EXPECT_EQ(fs::exists(game_.path() / "browse.t!2"), place.viewingRecord);
  EXPECT_EQ(fs::exists(game_.path() / "browse.ixf"), place.viewingRecord);

  if (signal.typed) {
    terminal_.SendKey("C-c");
  } else {
    int pid = terminal_.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal.number), 0);
  }
  EXPECT_EQ(terminal_.WaitExit(), 128 + signal.number) << terminal_.Capture().All();
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2"));
  EXPECT_FALSE(fs::exists(game_.path() / "browse.ixf"));
  for (const auto& entry : fs::directory_iterator(game_.path() / "data")) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " was left behind";
  }
  EXPECT_TRUE(GameFiles(game_.path()) == before) << "a game file changed";
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Signals,
                         ::testing::Combine(::testing::ValuesIn(kPlaces),
                                            ::testing::ValuesIn(kSignals)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
