// The browser on terminals other than the test terminal's usual setup: a
// single-byte locale gets the accented letters it has, and a terminal that
// cannot show the page is refused before anything is drawn.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "e2e/browser_fixture.h"

namespace {

bool OutputHolds(TmuxTerminal& terminal, const std::string& bytes) {
  for (int i = 0; i < 200; ++i) {
    if (terminal.RecordedOutput().find(bytes) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// tmux shows only UTF-8, so the Latin-1 bytes are read as they were sent.
TEST(TerminalTypes, Latin1LocaleGetsAccentedNamesInLatin1) {
  TempWorkDir game;
  CopySampleGame(game.path());
  TmuxTerminal terminal;
  terminal.Start(game.path(), BrowserPath(), {"plugins", "1"},
                 {"LANG=en_US.ISO-8859-1", "LC_ALL=en_US.ISO-8859-1"});
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  terminal.RecordOutput();
  terminal.SendText("w");
  EXPECT_TRUE(OutputHolds(terminal, "J\xFCrgen Kessler")) << terminal.RecordedOutput();
  EXPECT_TRUE(OutputHolds(terminal, "Se\xF1or Tormenta")) << terminal.RecordedOutput();
}

// vt100's strings hold delays ("$<50>") that only the library's output
// knows to take out; the way back at a signal is written by the program
// itself, and must not show them as text.
TEST(TerminalTypes, DelaysOfTheDescriptionNeverShowAsText) {
  TempWorkDir game;
  CopySampleGame(game.path());
  TmuxTerminal terminal;
  terminal.Start(game.path(), BrowserPath(), {"plugins", "1"}, {"TERM=vt100"});
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  terminal.RecordOutput();
  ASSERT_EQ(kill(terminal.ProgramPid(), SIGTERM), 0);
  EXPECT_EQ(terminal.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(OutputHolds(terminal, "\x1b[J")) << terminal.RecordedOutput();
  EXPECT_EQ(terminal.RecordedOutput().find("$<"), std::string::npos) << terminal.RecordedOutput();
}

TEST(TerminalTypes, DumbTerminalIsRefusedBeforeAnythingIsDrawn) {
  TempWorkDir game;
  CopySampleGame(game.path());
  TmuxTerminal terminal;
  terminal.Start(game.path(), BrowserPath(), {"plugins", "1"}, {"TERM=dumb"});
  EXPECT_NE(terminal.WaitExit(), 0);
  std::string errors = terminal.StandardError();
  EXPECT_NE(errors.find("dumb"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(terminal.Capture().All().find("VLX 7"), std::string::npos) << terminal.Capture().All();
}

}  // namespace
