// Interrupt, terminate and hang-up wherever the browser waits: each gives the
// terminal back, exits with 128 + the signal number, and leaves neither the
// record text nor the viewer's line index behind; no game file changes.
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
    {"PickList", {"d"}, kChoiceTitle, false},
    {"SearchPrompt", {"d", "s"}, kSearchPrompt, false},
    {"RecordViewer", {"d", "Home", "Enter"}, kViewerHelp, true},
};

const EndingSignal kSignals[] = {
    {"Sigterm", SIGTERM, false},
    {"Sighup", SIGHUP, false},
    {"CtrlC", SIGINT, true},
};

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
  EXPECT_TRUE(GameFilesWithoutIndexes(game_.path()) == before) << "a game file changed";
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Signals,
                         ::testing::Combine(::testing::ValuesIn(kPlaces),
                                            ::testing::ValuesIn(kSignals)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
