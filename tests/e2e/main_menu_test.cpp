// The browser in a real terminal: the title line and the main menu as drawn,
// choosing by key and by mouse, Quit, and the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

class MainMenu : public BrowserTest {
 protected:
  // The terminal as the shell had it: main screen, cursor shown, no mouse modes.
  void ExpectTerminalGivenBack() {
    EXPECT_EQ(terminal_.PaneFormat("#{alternate_on}"), "0");
    EXPECT_EQ(terminal_.PaneFormat("#{cursor_flag}"), "1");
    EXPECT_EQ(terminal_.PaneFormat("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"),
              "000");
    EXPECT_EQ(terminal_.PaneFormat("#{keypad_cursor_flag}#{keypad_flag}"), "00");
    EXPECT_NE(terminal_.Capture().All().find(TmuxTerminal::kShellMarker), std::string::npos);
  }
  void ExpectQuitWithStatus(int status) {
    EXPECT_EQ(terminal_.WaitExit(), status);
    ExpectTerminalGivenBack();
  }
};

void ExpectColours(const TerminalScreen& screen, int row, int column, int dosFg, int dosBg) {
  const TerminalCell& cell = screen.Cell(row, column);
  EXPECT_EQ(cell.foreground, SentColoursOf(dosFg, dosBg).foreground)
      << "row " << row << " column " << column;
  EXPECT_EQ(cell.background, SentColoursOf(dosFg, dosBg).background)
      << "row " << row << " column " << column;
}

TEST_F(MainMenu, DrawsTitleLineBaseScreenAndMenuWindow) {
  StartAtMainMenu();
  TerminalScreen screen = terminal_.Capture();
  EXPECT_EQ(screen.Text(25, 27, 28), "VLX 7 - Database Browser 1.0");
  EXPECT_EQ(screen.Text(25, 1, 26), std::string(26, ' '));
  for (int column = 1; column <= 80; ++column) ExpectColours(screen, 25, column, 15, 4);
  // The base screen around the window: blank yellow on blue.
  for (int row : {1, 12, 21, 24}) {
    for (int column : {1, 8, 73, 80}) {
      EXPECT_EQ(screen.Text(row, column, 1), " ");
      ExpectColours(screen, row, column, 14, 1);
    }
  }
  // The window over columns 11 to 70, rows 1 to 20.
  EXPECT_EQ(screen.Text(1, 11, 3), " ╔═");
  EXPECT_EQ(screen.Text(1, 68, 3), "═╗ ");
  EXPECT_EQ(screen.Text(20, 11, 3), " ╚═");
  EXPECT_EQ(screen.Text(20, 68, 3), "═╝ ");
  EXPECT_NE(screen.Row(2).find(kQuestion), std::string::npos);
  ExpectColours(screen, 2, 40, 15, 4);
  // Buttons: the first focused on light grey with its hot letter bright red.
  EXPECT_EQ(screen.Text(4, 15, 19), " Wrestler Database ");
  ExpectColours(screen, 4, 16, 12, 7);
  ExpectColours(screen, 4, 17, 15, 7);
  EXPECT_EQ(screen.Text(4, 52, 15), " Move Database ");
  ExpectColours(screen, 4, 53, 12, 9);
  ExpectColours(screen, 4, 54, 15, 9);
  EXPECT_NE(screen.Row(6).find(" Manager Database "), std::string::npos);
  EXPECT_NE(screen.Row(10).find(" Gimmick Match Database "), std::string::npos);
  EXPECT_NE(screen.Row(14).find(" Plugin Programmer's Reference "), std::string::npos);
  EXPECT_EQ(screen.Text(18, 37, 6), " Quit ");
  // Blank bands on rows 8, 12 and 16; button shadows black on red.
  for (int row : {8, 12, 16}) EXPECT_EQ(screen.Text(row, 14, 54), std::string(54, ' '));
  EXPECT_EQ(screen.Text(4, 14, 1), "▄");
  std::string shadow;
  for (int i = 0; i < 19; ++i) shadow += "▀";
  EXPECT_EQ(screen.Text(5, 14, 19), shadow);
  ExpectColours(screen, 5, 20, 0, 4);
  terminal_.SendText("q");
  ExpectQuitWithStatus(0);
}

TEST_F(MainMenu, TabMovesTheFocusAndShiftTabWrapsBack) {
  StartAtMainMenu();
  terminal_.SendKey("Tab");
  ASSERT_TRUE(terminal_.WaitForText(" Move Database "));
  for (int i = 0; i < 20; ++i) {
    TerminalScreen screen = terminal_.Capture();
    if (screen.Cell(4, 54).background == SentColoursOf(15, 7).background) break;
  }
  TerminalScreen screen = terminal_.Capture();
  ExpectColours(screen, 4, 54, 15, 7);
  ExpectColours(screen, 4, 17, 15, 9);
  terminal_.SendKey("BTab");
  terminal_.SendKey("BTab");  // before the first comes the last: Quit
  terminal_.SendKey("Enter");
  ExpectQuitWithStatus(0);
}

struct QuitWay {
  const char* name;
  std::vector<std::string> keys;
};

class MainMenuQuit : public MainMenu, public ::testing::WithParamInterface<QuitWay> {};

TEST_P(MainMenuQuit, EndsWithStatusZeroAndGivesTheTerminalBack) {
  StartAtMainMenu();
  for (const std::string& key : GetParam().keys) terminal_.SendKey(key);
  ExpectQuitWithStatus(0);
}

INSTANTIATE_TEST_SUITE_P(Ways, MainMenuQuit,
                         ::testing::Values(QuitWay{"SmallQ", {"q"}}, QuitWay{"CapitalQ", {"Q"}},
                                           QuitWay{"AltQ", {"M-q"}},
                                           QuitWay{"EndEnter", {"End", "Enter"}},
                                           QuitWay{"UpEnter", {"Up", "Enter"}}),
                         CaseName());

TEST_F(MainMenu, LeftClickOnQuitEndsTheProgram) {
  StartAtMainMenu();
  terminal_.ClickLeft(18, 39);
  ExpectQuitWithStatus(0);
}

TEST_F(MainMenu, ClickOutsideEveryButtonAndEscLeaveTheMenuOpen) {
  StartAtMainMenu();
  terminal_.ClickLeft(2, 20);
  terminal_.SendKey("Escape");
  terminal_.SendText("z");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(terminal_.Exited());
  EXPECT_TRUE(terminal_.WaitForText(kQuestion));
  terminal_.SendText("q");
  ExpectQuitWithStatus(0);
}

// Terminals that send Alt as the eighth bit: Alt+p arrives as "ð" (C3 B0,
// a character code page 437 lacks) and Alt+m as "í" (C3 AD). In the main
// menu they choose their button; in a prompt "í" is a letter like any other.
TEST_F(MainMenu, EighthBitAltChoosesTheButtonAndStaysTextInThePrompt) {
  StartAtMainMenu();
  terminal_.SendBytes("\xc3\xb0");
  ASSERT_TRUE(terminal_.WaitForText("PLUGIN PROGRAMMER'S REFERENCE")) << terminal_.Capture().All();
  terminal_.SendText("q");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  terminal_.SendBytes("\xc3\xad");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt)) << terminal_.Capture().All();
  terminal_.SendBytes("x\xc3\xad");
  ASSERT_TRUE(terminal_.WaitForText("xí")) << terminal_.Capture().All();
  terminal_.SendKey("C-c");
  ExpectQuitWithStatus(128 + SIGINT);
}

TEST_F(MainMenu, SigtermGivesTheTerminalBackWithStatus143) {
  StartAtMainMenu();
  int pid = terminal_.ProgramPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ExpectQuitWithStatus(128 + SIGTERM);
}

TEST_F(MainMenu, CtrlCGivesTheTerminalBackWithStatus130) {
  StartAtMainMenu();
  terminal_.SendKey("C-c");
  ExpectQuitWithStatus(128 + SIGINT);
}

}  // namespace
