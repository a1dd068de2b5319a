// Tests of the record chooser: the Cancel row it writes, what it returns for
// names and for Cancel, and its page at the fixed place and colours.
#include "ui/choice_menu.h"

#include <gtest/gtest.h>

#include "support/ui_fixture.h"

namespace {

// The row is 23 + 8 + 23 = 54 characters, and \xC4 is the horizontal line that the page test below
// sees as '-'. The tests compare the stored row with this string byte by byte, so changing either
// run of lines or the blanks round the word breaks them.
const std::string kCancelRow = std::string(23, '\xC4') + " Cancel " + std::string(23, '\xC4');

using ChoiceMenuTest = UiMouseTest;

// Names have the numbers 1 to n and Cancel is row n + 1, so with n = 5 an initial row of 6 opens
// on Cancel. Choosing that row gives -1, not 6.
TEST_F(ChoiceMenuTest, ReturnsTheRowOrMinusOneForCancel) {
  struct Case {
    const char* what;
    int32_t n;
    int32_t initial;
    std::vector<std::string> keys;
    int32_t result;
  } cases[] = {
      {"no names: only Cancel", 0, 1, {"\r"}, -1},
      {"one name chosen", 1, 1, {"\r"}, 1},
      {"one name, Cancel chosen", 1, 1, {Down(), "\r"}, -1},
      {"opening on Cancel, Enter at once", 5, 6, {"\r"}, -1},
      {"Space on Cancel chooses it", 5, 6, {" "}, -1},
      {"Space on a name does nothing", 5, 2, {" ", "\r"}, 2},
      {"a name further down", 30, 31, {Home(), "P", "P", "\r"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const std::string& key : c.keys) platform->AddKey(key);
    // Two elements more than there are names: element 0 is unused because rows count from 1, and
    // element n + 1 takes the Cancel row.
    std::vector<std::string> rows(static_cast<size_t>(c.n) + 2);
    for (int32_t i = 1; i <= c.n; ++i) rows[static_cast<size_t>(i)] = "Name " + std::to_string(i);
    TextList names = MakeTextList(rows);
    EXPECT_EQ(RunChoiceMenu(names, c.n, c.initial), c.result);
    EXPECT_EQ(names[static_cast<size_t>(c.n) + 1], kCancelRow);
    // For "Space on a name does nothing" this is the check that counts: had Space chosen row 2,
    // the result would be the same, but Enter would be left in the script.
    EXPECT_TRUE(platform->ScriptDone());
  }
}

TEST_F(ChoiceMenuTest, WritesOnlyTheCancelRowOnEveryCall) {
  // With two names the Cancel row is element 3, and "after" in element 4 shows that nothing past
  // it is touched.
  TextList names = MakeTextList({"", "Ann", "Bob", "", "after"});
  platform->AddKey("\r");
  EXPECT_EQ(RunChoiceMenu(names, 2, 1), 1);
  // Spoils the row written by the first call, so the second call has to write it again to pass.
  SetTextRow(names, 3, "changed by someone");
  platform->AddKey("\r");
  EXPECT_EQ(RunChoiceMenu(names, 2, 3), -1);
  EXPECT_EQ(TextListRows(names), (std::vector<std::string>{"", "Ann", "Bob", kCancelRow, "after"}));

  TextList shortList = MakeTextList({""});  // grown to hold the Cancel row
  platform->AddKey("\r");
  EXPECT_EQ(RunChoiceMenu(shortList, 0, 1), -1);
  EXPECT_EQ(shortList.size(), 2u);
  EXPECT_EQ(shortList[1], kCancelRow);
}

// Cancel is row 32768 here, one more than a signed 16-bit number can hold, so row numbers must be
// kept in a wider type.
TEST_F(ChoiceMenuTest, CancelWorksInTheLargestDatabase) {
  std::vector<std::string> rows(32769);
  for (size_t i = 1; i <= 32767; ++i) rows[i] = "Name " + std::to_string(i);
  TextList names = MakeTextList(rows);
  // PgUp followed by PgDn has to come back to Cancel, otherwise Enter would return a name.
  for (const std::string& key : {PgUp(), PgDn(), std::string("\r")}) platform->AddKey(key);
  EXPECT_EQ(RunChoiceMenu(names, 32767, 32768), -1);
  platform->AddClick(kLeftButton, 19, 69);  // down arrow on the last page: the view stays
  for (const std::string& key : {Up(), std::string("\r")}) platform->AddKey(key);
  EXPECT_EQ(RunChoiceMenu(names, 32767, 32768), 32767);
}

// Characters as BoxSymbol shows them; attributes: '.' 00h, 's' 08h (shadow),
// 'w' 4Fh (bright white on red), 'H' 3Fh.
char AttributeSymbol(uint8_t a) {
  // An attribute outside the four expected ones becomes '?', which the golden rows don't contain,
  // so a wrong colour shows up as a mismatch.
  switch (a) {
    case 0x00:
      return '.';
    case 0x08:
      return 's';
    case 0x4F:
      return 'w';
    case 0x3F:
      return 'H';
    default:
      return '?';
  }
}

TEST_F(ChoiceMenuTest, PageOfASmallList) {
  TextList names = MakeTextList({"", "Ann", "Bob", ""});
  platform->AddKey("\r");
  EXPECT_EQ(RunChoiceMenu(names, 2, 1), 1);
  // Rows 1 to 6, columns 8 to 71: the window of 5 rows, no scroll bar, the shadow.
  const char* goldenCharacters[] = {
      ".. +=============== Please make your choice. =================+ ",
      ".. |  Ann                                                     | ",
      ".. |  Bob                                                     | ",
      ".. |  ----------------------- Cancel -----------------------  | ",
      ".. +==========================================================+ ",
      "................................................................",
  };
  // The H cells in the second row are the selection bar on Ann, the initial row. It starts at
  // column 14, where the name starts, and leaves the border and the margin in the window colour.
  const char* goldenAttributes[] = {
      "..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
      "sswwwwHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHwwww",
      "sswwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
      "sswwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
      "sswwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
      "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss..",
  };
  const VideoPage& page = platform->pages.back();
  for (int row = 1; row <= 6; ++row) {
    std::string shownCharacters, shownAttributes;
    for (int column = 8; column <= 71; ++column) {
      shownCharacters += BoxSymbol(PageCharacter(page, row, column));
      shownAttributes += AttributeSymbol(PageAttribute(page, row, column));
    }
    EXPECT_EQ(shownCharacters, goldenCharacters[row - 1]) << "row " << row;
    EXPECT_EQ(shownAttributes, goldenAttributes[row - 1]) << "row " << row;
  }
  // The menu leaves nothing behind.
  EXPECT_EQ(TextVideoPage(), VideoPage{});
}

}  // namespace
