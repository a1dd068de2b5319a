// Button dialogs and message boxes driven by scripted keys and clicks: the
// main menu's layout cell by cell, every way of choosing, the overflowing
// table, the forbidden button text and the screen given back afterwards.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/one_based.h"
#include "support/catch_fatal.h"
#include "support/ui_fixture.h"

namespace {

// The padding counts: 7 + 38 + 7 = 52 characters, which the layout test reads back from columns 15
// to 66.
const std::string kQuestion = "       Which database do you wish to browse ?       ";
// "&" stands before the hot letter, which need not be the first one, as in M&anager. "~" starts a
// new row after a blank band of two rows: Dive is on row 6 with its shadow on 7, rows 8 and 9 stay
// blank, and Gimmick follows on row 10.
const OneBasedVector<std::string> kMainMenu = {"&Wrestler Database",
                                               "&Move Database",
                                               "M&anager Database",
                                               "&Dive Database",
                                               "~&Gimmick Match Database",
                                               "&Foreign Object Database",
                                               "~&Plugin Programmer's Reference",
                                               "~&Quit"};

// The high four bits are the background, the low four the foreground. kBase is the yellow on blue
// set in SetUp, kWindow bright white on red, and kShadow black on the window's red, so that the
// half blocks look like a shadow lying on the window.
constexpr uint8_t kBase = 0x1E, kWindow = 0x4F, kShadow = 0x40;

// An expected place on the page. For Manager Database hot is 2, since its marked letter is the
// second one; the "&" itself is not part of shown.
struct Placed {
  int row, column;
  std::string shown;
  int hot;  // position of the hot letter in shown, 1-based
};

// Where the main menu puts its buttons: x is the column of the half-block
// shadow, the button's blank starts at x + 1.
const Placed kMainMenuButtons[] = {
    {4, 14, "Wrestler Database", 1},
    {4, 51, "Move Database", 1},
    {6, 14, "Manager Database", 2},
    {6, 51, "Dive Database", 1},
    {10, 14, "Gimmick Match Database", 1},
    {10, 41, "Foreign Object Database", 1},
    {14, 24, "Plugin Programmer's Reference", 1},
    {18, 36, "Quit", 1},
};

// One letter per attribute, a dump in the manner of a terminal screen dump.
char AttributeLetter(uint8_t attribute) {
  // 0x9F and 0x9C are a button without the focus and its hot letter, 0x7F and 0x7C the same for
  // the focused button. What is not listed becomes '?', which the golden dump doesn't contain, so
  // it fails the comparison.
  switch (attribute) {
    case kBase:
      return '-';
    case kWindow:
      return 'w';
    case kShadow:
      return 's';
    case 0x08:
      return '.';
    case 0x9F:
      return 'b';
    case 0x9C:
      return 'h';
    case 0x7F:
      return 'f';
    case 0x7C:
      return 'F';
    default:
      return '?';
  }
}

// Both bounds of rows and columns are included, so columns 9 to 71 give lines of 63 characters.
// The same cells are dumped twice, once for characters and once for attributes, to keep the two
// pictures aligned.
std::vector<std::string> Dump(const VideoPage& page, int top, int bottom, int left, int right,
                              bool attributes) {
  std::vector<std::string> rows;
  for (int row = top; row <= bottom; ++row) {
    std::string line;
    for (int column = left; column <= right; ++column) {
      line += attributes ? AttributeLetter(PageAttribute(page, row, column))
                         : BoxSymbol(PageCharacter(page, row, column));
    }
    rows.push_back(line);
  }
  return rows;
}

// Starts each test with an empty button table, known layout switches and a yellow on blue screen,
// and keeps a copy of that screen. Tests compare the page with the copy after a dialog to see that
// the dialog gave it back.
class DialogTest : public UiMouseTest {
 protected:
  void SetUp() override {
    UiMouseTest::SetUp();
    ClearButtonTable({.centreSingleButtons = true, .spreadButtons = true});
    // The colour has to be set before ClearScreen, which fills the page with the current colours,
    // and the copy in base is taken last so that it holds the filled page.
    SetColour(kYellow, kBlue);
    ClearScreen();
    base = TextVideoPage();
  }
  std::string RunMainMenu() { return RunButtonDialog(1, kQuestion, 8, kMainMenu, 1); }

  VideoPage base{};
};

// Checks the page as it stood while the dialog waited for its key, since the dialog has already
// restored the screen when the call returns. The script is filled first because the call returns
// only after a choice.
TEST_F(DialogTest, MainMenuLayoutCellByCell) {
  platform->AddKey("q");
  EXPECT_EQ(RunMainMenu(), "q");
  EXPECT_EQ(Dialogs().LastChosenButton, 8);
  const VideoPage& shown = platform->shown;  // the page while the dialog waited

  // Window columns 11 to 70, rows 1 to 20; the shadow to the left and below.
  EXPECT_EQ(PageCharacter(shown, 1, 12), 0xC9);
  // The four codes are the corners of a double-line frame. They sit at columns 12 and 69, one
  // column inside the window, whose coloured area runs from 11 to 70.
  EXPECT_EQ(PageCharacter(shown, 1, 69), 0xBB);
  EXPECT_EQ(PageCharacter(shown, 20, 12), 0xC8);
  EXPECT_EQ(PageCharacter(shown, 20, 69), 0xBC);
  // Columns 11 and 70 are the coloured margin outside the frame. Column 71 keeps the base colour,
  // so there is no shadow on the right.
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(PageAttribute(shown, row, 11), kWindow) << row;
    EXPECT_EQ(PageAttribute(shown, row, 70), kWindow) << row;
    EXPECT_EQ(PageAttribute(shown, row, 71), kBase) << row;
  }
  // The shadow is the window moved two columns left and one row down: columns 11 to 70 become 9 to
  // 68, and rows 1 to 20 become 2 to 21. Hence two shadow columns here and one shadow row below,
  // ending at column 68.
  for (int row = 2; row <= 21; ++row) {
    EXPECT_EQ(PageAttribute(shown, row, 9), 0x08) << row;
    EXPECT_EQ(PageAttribute(shown, row, 10), 0x08) << row;
  }
  for (int column = 11; column <= 68; ++column) EXPECT_EQ(PageAttribute(shown, 21, column), 0x08);
  EXPECT_EQ(PageAttribute(shown, 21, 69), kBase);
  EXPECT_EQ(PageAttribute(shown, 22, 11), kBase);

  std::string question;
  for (int column = 15; column <= 66; ++column)
    question += static_cast<char>(PageCharacter(shown, 2, column));
  EXPECT_EQ(question, kQuestion);

  for (size_t i = 0; i < std::size(kMainMenuButtons); ++i) {
    const Placed& b = kMainMenuButtons[i];
    // The first button has the focus because "q" chooses Quit directly, without a key that moves
    // the focus before it.
    const bool focused = i == 0;
    const uint8_t body = focused ? 0x7F : 0x9F, hot = focused ? 0x7C : 0x9C;
    // A button takes length + 3 cells from its shadow column x: the half block at x, a blank, the
    // text from x + 2, and a closing blank at x + length + 2. For Wrestler Database, x = 14 and
    // length = 17, so the text fills columns 16 to 32 and the last blank is column 33.
    const int length = static_cast<int>(b.shown.size());
    SCOPED_TRACE(b.shown);
    EXPECT_EQ(PageCharacter(shown, b.row, b.column), 220);
    EXPECT_EQ(PageAttribute(shown, b.row, b.column), kShadow);
    EXPECT_EQ(PageCharacter(shown, b.row, b.column + 1), ' ');
    EXPECT_EQ(PageCharacter(shown, b.row, b.column + length + 2), ' ');
    for (int k = 0; k < length; ++k) {
      EXPECT_EQ(PageCharacter(shown, b.row, b.column + 2 + k), static_cast<uint8_t>(b.shown[k]));
    }
    // The coloured body leaves out the shadow cell at x. The hot letter is at x + 1 + hot: for
    // Manager Database that is 14 + 1 + 2 = 17, the "a".
    for (int column = b.column + 1; column <= b.column + length + 2; ++column) {
      EXPECT_EQ(PageAttribute(shown, b.row, column), column == b.column + 1 + b.hot ? hot : body);
    }
    // The lower shadow begins under the half block and ends one cell short of the body, which
    // makes it look shifted to the left. For Wrestler Database it covers columns 14 to 32, and
    // column 33 below the button is plain window again.
    for (int column = b.column; column <= b.column + length + 1; ++column) {
      EXPECT_EQ(PageCharacter(shown, b.row + 1, column), 223);
      EXPECT_EQ(PageAttribute(shown, b.row + 1, column), kShadow);
    }
    EXPECT_EQ(PageAttribute(shown, b.row + 1, b.column + length + 2), kWindow);
  }
  // Two buttons in a row spread to its ends: Move Database ends at column 67.
  EXPECT_EQ(PageAttribute(shown, 4, 66), 0x9F);
  // The last cell of Move Database is 51 + 13 + 2 = 66, so column 67 is the blank window cell
  // between the button and the frame at 69.
  EXPECT_EQ(PageCharacter(shown, 4, 67), ' ');
  EXPECT_EQ(PageAttribute(shown, 4, 67), kWindow);
  // The three blank bands are plain window rows.
  for (int row : {8, 9, 12, 13, 16, 17}) {
    for (int column = 13; column <= 68; ++column) {
      // ASSERT leaves the test at the first wrong cell; with EXPECT a shifted band could report
      // hundreds of failures, as the loops visit 6 x 56 cells.
      ASSERT_EQ(PageCharacter(shown, row, column), ' ') << row << "," << column;
      ASSERT_EQ(PageAttribute(shown, row, column), kWindow) << row << "," << column;
    }
  }
  // The page is given back once the dialog ends.
  EXPECT_EQ(TextVideoPage(), base);
}

// Columns 9 to 71, rows 1 to 21: the window, its shadow and one cell of the
// base screen on the right. Characters: "+" corners, "=" and "|" the border,
// "," and "`" the half blocks; attributes: w 4Fh, s 40h, . 08h, b 9Fh, h 9Ch,
// f 7Fh, F 7Ch, - the base screen 1Eh.
TEST_F(DialogTest, MainMenuGoldenDump) {
  platform->AddKey("q");
  RunMainMenu();
  const std::vector<std::string> kCharacters = {
      "   +========================================================+  ",
      "   |         Which database do you wish to browse ?         |  ",
      "   |                                                        |  ",
      "   | , Wrestler Database                  , Move Database   |  ",
      "   | ```````````````````                  ```````````````   |  ",
      "   | , Manager Database                   , Dive Database   |  ",
      "   | ``````````````````                   ```````````````   |  ",
      "   |                                                        |  ",
      "   |                                                        |  ",
      "   | , Gimmick Match Database   , Foreign Object Database   |  ",
      "   | ````````````````````````   `````````````````````````   |  ",
      "   |                                                        |  ",
      "   |                                                        |  ",
      "   |           , Plugin Programmer's Reference              |  ",
      "   |           ```````````````````````````````              |  ",
      "   |                                                        |  ",
      "   |                                                        |  ",
      "   |                       , Quit                           |  ",
      "   |                       ``````                           |  ",
      "   +========================================================+  ",
      "                                                               ",
  };
  // The first line starts with "--" because the shadow begins one row below the window. The "fF"
  // in the fourth line is the focused first button, and the last line has shadow to column 68 and
  // then three base cells.
  const std::vector<std::string> kAttributes = {
      "--wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwsfFfffffffffffffffffwwwwwwwwwwwwwwwwwsbhbbbbbbbbbbbbbwwww-",
      "..wwwssssssssssssssssssswwwwwwwwwwwwwwwwwwssssssssssssssswwwww-",
      "..wwwsbbhbbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwsbhbbbbbbbbbbbbbwwww-",
      "..wwwsssssssssssssssssswwwwwwwwwwwwwwwwwwwssssssssssssssswwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwsbhbbbbbbbbbbbbbbbbbbbbbbwwsbhbbbbbbbbbbbbbbbbbbbbbbbwwww-",
      "..wwwsssssssssssssssssssssssswwwssssssssssssssssssssssssswwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwsbhbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwssssssssssssssssssssssssssssssswwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwsbhbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwsssssswwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww-",
      "............................................................---",
  };
  // Compares the page captured while the dialog waited; the current text page holds the base
  // screen again by now.
  EXPECT_EQ(Dump(platform->shown, 1, 21, 9, 71, false), kCharacters);
  EXPECT_EQ(Dump(platform->shown, 1, 21, 9, 71, true), kAttributes);
}

// The result is the hot letter in lower case, whichever of the three ways it was typed. "a" goes
// to button 3 because of M&anager, though no button text starts with that letter.
TEST_F(DialogTest, HotLettersInEitherCaseAndWithAlt) {
  struct Case {
    std::string key;
    int chosen;
    std::string result;
  } cases[] = {
      {"a", 3, "a"},
      {"A", 3, "a"},
      {ExtendedKey(0x1E), 3, "a"},  // Alt+A
      {"q", 8, "q"},
      {"Q", 8, "q"},
      {ExtendedKey(Scan::kAltQ), 8, "q"},
      {"p", 7, "p"},
      {ExtendedKey(0x21), 6, "f"},  // Alt+F
  };
  for (const Case& c : cases) {
    platform->AddKey(c.key);
    EXPECT_EQ(RunMainMenu(), c.result) << c.result;
    EXPECT_EQ(Dialogs().LastChosenButton, c.chosen) << c.result;
    // The cases share one fixture, so a dialog that left something on the screen would also spoil
    // the start of the next case.
    EXPECT_EQ(TextVideoPage(), base);
  }
}

// The focus goes round a ring of eight in table order, not by place on the screen. Right and then
// Down lead from 1 to 2 to 3, which is Manager Database, although Dive Database is the button
// right below number 2. Left twice from 1 gives 8 and then 7.
TEST_F(DialogTest, NavigationKeysMoveTheFocusRoundTheButtons) {
  struct Case {
    std::vector<int> keys;  // scan codes; 9 is Tab
    int chosen;
  } cases[] = {
      {{}, 1},
      {{9}, 2},
      {{Scan::kShiftTab}, 8},
      {{Scan::kEnd, 9}, 1},
      {{Scan::kHome, Scan::kUp}, 8},
      {{Scan::kRight, Scan::kDown}, 3},
      {{Scan::kLeft, Scan::kLeft}, 7},
      {{Scan::kEnd, Scan::kHome}, 1},
  };
  for (const Case& c : cases) {
    for (int key : c.keys) {
      // Tab arrives as an ordinary character, while the other keys in the table are extended keys
      // given by scan code, so the two need different script calls.
      if (key == 9) {
        platform->AddKey("\t");
      } else {
        platform->AddExtendedKey(key);
      }
    }
    // Enter chooses the focused button, which makes LastChosenButton tell where the focus had got
    // to.
    platform->AddKey("\r");
    RunMainMenu();
    EXPECT_EQ(Dialogs().LastChosenButton, c.chosen) << c.keys.size();
  }
}

TEST_F(DialogTest, FocusMoveRecoloursBothButtons) {
  platform->AddKey("\t");
  platform->AddKey("q");
  RunMainMenu();
  // Button 1 has its shadow at column 14 and button 2 at 51. So 15 and 16 are the blank and hot
  // letter that lose the focus colours, and 52 and 53 are those that gain them, while the shadow
  // cell at 51 keeps its attribute.
  const VideoPage& shown = platform->shown;  // the page after Tab
  EXPECT_EQ(PageAttribute(shown, 4, 15), 0x9F);
  EXPECT_EQ(PageAttribute(shown, 4, 16), 0x9C);
  EXPECT_EQ(PageAttribute(shown, 4, 52), 0x7F);
  EXPECT_EQ(PageAttribute(shown, 4, 53), 0x7C);
  EXPECT_EQ(PageAttribute(shown, 4, 51), kShadow);
}

// The area that takes clicks is the coloured body with its two blanks. For button 6, x = 41 and
// the text has 23 characters, so it runs from column 42 to 41 + 23 + 2 = 66; both ends are tried.
TEST_F(DialogTest, LeftClickOnAButtonChoosesIt) {
  struct Case {
    int row, column, chosen;
  } cases[] = {
      {10, 42, 6},  // the first cell of Foreign Object Database
      {10, 66, 6},  // its last
      {18, 37, 8},
      {6, 20, 3},
  };
  for (const Case& c : cases) {
    platform->AddClick(kLeftButton, c.row, c.column);
    RunMainMenu();
    EXPECT_EQ(Dialogs().LastChosenButton, c.chosen) << c.row << "," << c.column;
    EXPECT_TRUE(platform->ScriptDone());
  }
}

// Only the closing "d" matches a button. Getting "d" and button 4 shows that the six inputs before
// it neither chose anything nor ended the dialog.
TEST_F(DialogTest, WhatMatchesNothingLeavesTheDialogOpen) {
  // Beside a button, on its shadow, on the window, Esc, a letter no button has, F1.
  platform->AddClick(kLeftButton, 10, 41);
  // Row 11 is the shadow row under Foreign Object Database, and column 50 lies within it; the
  // shadow belongs to the picture of the button but does not take clicks.
  platform->AddClick(kLeftButton, 11, 50);
  platform->AddClick(kLeftButton, 2, 30);
  platform->AddKey("\x1B");
  platform->AddKey("z");
  platform->AddExtendedKey(Scan::kF1);
  platform->AddKey("d");
  EXPECT_EQ(RunMainMenu(), "d");
  EXPECT_EQ(Dialogs().LastChosenButton, 4);
}

// F1 opens the help box that the caller gave, any key closes it and the
// dialog goes on; in the old behaviour F1 does nothing.
TEST_F(DialogTest, F1ShowsTheHelpLinesUntilAnyKey) {
  for (bool additions : {true, false}) {
    SCOPED_TRACE(additions ? "additions" : "old behaviour");
    SetUp();
    SetAdditionsOn(additions);
    // "|" separates the lines of the help text, so the search below looks for the second line
    // alone.
    SetDialogHelpText("Q   quit|W   wrestlers");
    platform->AddExtendedKey(Scan::kF1);
    // With the additions this key closes the help box. Without them F1 opened nothing and the
    // dialog itself reads "x", which is no button's hot letter. Both runs therefore wait three
    // times and record three pages.
    platform->AddKey("x");
    platform->AddKey("d");
    EXPECT_EQ(RunMainMenu(), "d");
    // Must be an ASSERT, because the lines below index the pages up to 2.
    ASSERT_EQ(platform->pages.size(), 3u);
    bool helpShown = false;
    for (int row = 1; row <= 25; ++row)
      helpShown =
          helpShown || PageText(platform->pages[1], row).find("W   wrestlers") != std::string::npos;
    EXPECT_EQ(helpShown, additions);
    // The page before F1 and the page after the box closed have to be equal, so the help box gives
    // back what it covered.
    EXPECT_TRUE(platform->pages[2] == platform->pages[0]);
  }
}

// A single poll returns at once with an empty string when the input matches nothing, unlike
// RunButtonDialog, which keeps waiting.
TEST_F(DialogTest, PollThatMatchesNothingClearsTheLastChoice) {
  PlaceButton(5, 10, {"&Yes", "y", 'y', AltKeyCode("y")});
  struct Case {
    std::function<void()> script;
    const char* what;
  } cases[] = {
      {[&] { platform->AddClick(kLeftButton, 20, 20); }, "click outside"},
      {[&] { platform->AddKey("\x1B"); }, "Esc"},
      {[&] { platform->AddKey("n"); }, "other letter"},
  };
  for (const Case& c : cases) {
    // A value that the poll could not have produced with one button placed, so the 0 checked below
    // must have been written by the poll.
    DialogStateForTests().LastChosenButton = 5;
    c.script();
    EXPECT_EQ(PollDialogInput(KeyWaiting(), ""), "") << c.what;
    EXPECT_EQ(Dialogs().LastChosenButton, 0) << c.what;
    // Lets go of the mouse button pressed in the first case, so that it isn't still seen as held
    // by the next poll.
    WaitMouseButtonsReleased();
  }
  // The same table still answers a matching key: the misses cleared the last choice, not the
  // placed button.
  platform->AddKey("Y");
  EXPECT_EQ(PollDialogInput(KeyWaiting(), ""), "y");
  EXPECT_EQ(Dialogs().LastChosenButton, 1);
}

// Each switch moves one button. Spreading pushes No from column 36 to 47; centring moves Cancel,
// alone in its row, from 29 to 35. Cancel's body then covers 36 to 43, whose middle is that of the
// window columns 26 to 53. Yes stays at 29 in all four cases.
TEST_F(DialogTest, LayoutSwitchesSetBeforeTheDialogShapeItsRows) {
  // Window columns 26 to 53; row 4 holds Yes and No, row 8 Cancel after a blank band.
  struct Case {
    LayoutSwitches switches;
    int noColumn, cancelColumn;  // the columns of the buttons' shadow cells
  } cases[] = {
      {{.centreSingleButtons = false, .spreadButtons = false}, 36, 29},
      {{.centreSingleButtons = true, .spreadButtons = false}, 36, 35},
      {{.centreSingleButtons = false, .spreadButtons = true}, 47, 29},
      {{.centreSingleButtons = true, .spreadButtons = true}, 47, 35},
  };
  for (const Case& c : cases) {
    // The switches are handed over while emptying the table, and this has to come before the
    // dialog, which places its buttons by them.
    ClearButtonTable(c.switches);
    platform->AddKey("y");
    RunButtonDialog(1, "Which one do you want?", 3, {"&Yes", "&No", "~&Cancel"}, 1);
    const VideoPage& shown = platform->shown;
    EXPECT_EQ(PageCharacter(shown, 4, 29), 220) << c.noColumn;
    EXPECT_EQ(PageCharacter(shown, 4, c.noColumn), 220) << c.noColumn;
    // The text starts two cells after the shadow cell, behind the button's leading blank.
    EXPECT_EQ(PageText(shown, 4, c.noColumn + 2, 2), "No") << c.noColumn;
    EXPECT_EQ(PageCharacter(shown, 8, c.cancelColumn), 220) << c.cancelColumn;
    EXPECT_EQ(PageText(shown, 8, c.cancelColumn + 2, 6), "Cancel") << c.cancelColumn;
  }
}

// The key finds the first match in the table, so Yellow can't be reached with "y" and needs the
// focus: Tab moves to it and Enter chooses it. LastChosenButton is checked because the hot letter
// alone doesn't tell the two apart.
TEST_F(DialogTest, SameHotLetterTwiceGoesToTheFirstByKey) {
  const OneBasedVector<std::string> buttons = {"&Yes", "&Yellow"};
  platform->AddKey("y");
  EXPECT_EQ(RunButtonDialog(0, "Colour?", 2, buttons, 1), "y");
  EXPECT_EQ(Dialogs().LastChosenButton, 1);
  platform->AddKey("\t");
  platform->AddKey("\r");
  RunButtonDialog(0, "Colour?", 2, buttons, 1);
  EXPECT_EQ(Dialogs().LastChosenButton, 2);
}

// When a digit follows "&", the result is the whole rest of the text in lower case, yet the key to
// press is just its first character: "1" gives "12 rounds".
TEST_F(DialogTest, HotStringOfANumberIsTheWholeRest) {
  const OneBasedVector<std::string> buttons = {"&12 Rounds", "&Zero"};
  platform->AddKey("1");
  EXPECT_EQ(RunButtonDialog(0, "How many?", 2, buttons, 0), "12 rounds");
  // The code is the negated scan code of Alt with the first character of the string: Alt+1 is 120,
  // so "12 rounds" gives -120. A character without such a code gives 0.
  EXPECT_EQ(AltKeyCode("12 rounds"), -120);
  EXPECT_EQ(AltKeyCode("0"), -129);
  EXPECT_EQ(AltKeyCode("q"), -16);
  EXPECT_EQ(AltKeyCode("m"), -50);
  EXPECT_EQ(AltKeyCode("?"), 0);
}

// The table holds 20 entries, and "a" to "u" makes 21 buttons. The last one overwrites entry 20
// instead of being dropped, so "t" finds nothing and "u" reports button 20, not 21.
TEST_F(DialogTest, TwentyFirstButtonBeepsAndTakesTheLastEntry) {
  OneBasedVector<std::string> buttons;
  for (char letter = 'a'; letter <= 'u'; ++letter) buttons.push_back(std::string("&") + letter);
  const std::string text(60, 'x');
  platform->AddKey("t");  // the twentieth button's entry now belongs to the twenty-first
  platform->AddKey("u");
  EXPECT_EQ(RunButtonDialog(1, text, 21, buttons, 1), "u");
  EXPECT_EQ(Dialogs().LastChosenButton, 20);
  // One beep for the one button too many; the unmatched "t" adds none.
  EXPECT_EQ(platform->beeps, 1);
  EXPECT_EQ(platform->beepHertz, std::vector<int>{800});
  EXPECT_TRUE(platform->ScriptDone());
}

// "No" lacks the "&", and the message names both the text and its element number, counted from 1.
TEST_F(DialogTest, ButtonTextWithoutAmpersandEndsTheProgram) {
  FatalError error = CatchFatal([] { RunButtonDialog(1, "Sure?", 2, {"&Yes", "No"}, 1); });
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.message,
            "Abnormal program termination. Reason: forbidden button text No in element 2 \n");
  // The screen is expected blank in light grey on black, not in the yellow on blue of SetUp, so
  // the program's end clears it and doesn't merely restore what the dialog covered.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(CellCharacter(row, column), ' ');
      ASSERT_EQ(CellAttribute(row, column), 0x07);
    }
  }
}

TEST_F(DialogTest, MessageBoxClosesOnEnterOAndClickButNotAltO) {
  // "Hello" gives a box of rows 9 to 14, its OK button on row 12, cells 38 to 41.
  struct Case {
    std::function<void()> script;
    const char* what;
  } cases[] = {
      {[&] { platform->AddKey("\r"); }, "Enter"},
      {[&] { platform->AddKey("o"); }, "o"},
      {[&] { platform->AddKey("O"); }, "O"},
      {[&] { platform->AddClick(kLeftButton, 12, 39); }, "click"},
      {[&] {
         // If Alt+O closed the box, Tab and Enter would stay in the script and the ScriptDone
         // check below would fail. The case for Esc without the additions relies on the same
         // check.
         platform->AddExtendedKey(0x18);  // Alt+O
         platform->AddKey("\t");
         platform->AddKey("\r");
       },
       "Alt+O, Tab, then Enter"},
      {[&] { platform->AddKey("\x1B"); }, "Esc"},
      {[&] {
         SetAdditionsOn(false);
         platform->AddKey("\x1B");
         platform->AddKey("\r");
       },
       "Esc in the old behaviour, then Enter"},
  };
  for (const Case& c : cases) {
    // Has to come before the script, because the last case switches the additions off itself and
    // this line would undo that.
    SetAdditionsOn(true);
    c.script();
    ShowMessage("Hello");
    EXPECT_TRUE(platform->ScriptDone()) << c.what;
    // The box has one button, and it counts as chosen even when the box was closed with Esc.
    EXPECT_EQ(Dialogs().LastChosenButton, 1) << c.what;
    EXPECT_EQ(TextVideoPage(), base) << c.what;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tpcopy.8"));
}

// The OK button shows the colours 0x9F and 0x9C of a button without the focus, although Enter
// closes the box.
TEST_F(DialogTest, MessageBoxButtonIsUnfocusedAndKeepsTheFocusSwitch) {
  platform->AddKey("\r");
  ShowMessage("Hello");
  const VideoPage& shown = platform->shown;
  EXPECT_EQ(PageCharacter(shown, 9, 35), 0xC9);
  EXPECT_EQ(PageCharacter(shown, 10, 38), 'H');
  EXPECT_EQ(PageCharacter(shown, 12, 37), 220);
  EXPECT_EQ(PageAttribute(shown, 12, 38), 0x9F);
  EXPECT_EQ(PageCharacter(shown, 12, 39), 'O');
  EXPECT_EQ(PageAttribute(shown, 12, 39), 0x9C);
  // The state after the box: the two layout switches are still as SetUp set them, and the table is
  // empty, so the OK button can't answer input meant for something shown later.
  EXPECT_FALSE(Dialogs().KeepFocus);
  EXPECT_TRUE(Dialogs().CentreSingleButtons);
  EXPECT_TRUE(Dialogs().SpreadButtons);
  EXPECT_TRUE(Dialogs().ButtonTable.empty());
}

// The given row is that of the upper frame; the text is one row lower and three columns to the
// right of the corner.
TEST_F(DialogTest, MessageBoxAtAGivenTop) {
  platform->AddKey("\r");
  ShowMessageAt(3, "Not found !");
  EXPECT_EQ(PageCharacter(platform->shown, 3, 32), 0xC9);
  EXPECT_EQ(PageCharacter(platform->shown, 4, 35), 'N');
}

}  // namespace
