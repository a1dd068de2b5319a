// Framed windows drawn cell by cell (frame, title, text, shadow, page edge),
// centred windows sized from their text, and the word wrap of window texts.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace {

constexpr uint8_t kMarkAttribute = 0x5A;
constexpr FrameStyle kPlainFrame{.frame = {kBrightWhite, kRed}, .textForeground = kBrightWhite};
constexpr FrameStyle kShadowedFrame{
    .frame = {kBrightWhite, kRed}, .textForeground = kBrightWhite, .shadow = true};

// A page of marks, so that every cell a window touches shows.
void FillPageWithMarks() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      SetCellCharacter(row, column, '.');
      SetCellAttribute(row, column, kMarkAttribute);
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '|') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

std::string Without(std::string text, const std::string& characters) {
  std::erase_if(text, [&](char c) { return characters.find(c) != std::string::npos; });
  return text;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreen();
    FillPageWithMarks();
  }
};

TEST_F(WindowTest, FrameTitleTextAndShadowOfATwentyOneColumnWindow) {
  DrawFramedWindow({.left = 10, .right = 30, .top = 5, .height = 5},
                   {.frame = {kBrightWhite, kRed}, .textForeground = kYellow, .shadow = true},
                   "abcdefghijklmnopqrstuvwxyz|xy", "T");
  const uint8_t frame = 0x4F;
  // Row 5: the top border with the title centred at column 20.
  EXPECT_EQ(CellCharacter(5, 9), '.');
  EXPECT_EQ(CellCharacter(5, 10), ' ');
  EXPECT_EQ(CellCharacter(5, 11), 0xC9);
  EXPECT_EQ(CellCharacter(5, 12), 0xCD);
  EXPECT_EQ(CellCharacter(5, 19), 0xCD);
  EXPECT_EQ(CellCharacter(5, 20), ' ');
  EXPECT_EQ(CellCharacter(5, 21), 'T');
  EXPECT_EQ(CellCharacter(5, 22), ' ');
  EXPECT_EQ(CellCharacter(5, 30), 0xCD);
  EXPECT_EQ(CellCharacter(5, 31), 0xBB);
  EXPECT_EQ(CellCharacter(5, 32), ' ');
  EXPECT_EQ(CellCharacter(5, 33), '.');
  for (int column = 10; column <= 32; ++column) EXPECT_EQ(CellAttribute(5, column), frame);
  // Text from column 14, cut to 15 characters, in the text colour on the frame background.
  std::string first;
  for (int column = 14; column <= 28; ++column)
    first += static_cast<char>(CellCharacter(6, column));
  EXPECT_EQ(first, "abcdefghijklmno");
  EXPECT_EQ(CellAttribute(6, 14), 0x4E);
  EXPECT_EQ(CellCharacter(6, 29), ' ');
  EXPECT_EQ(CellAttribute(6, 29), frame);
  EXPECT_EQ(CellCharacter(7, 14), 'x');
  EXPECT_EQ(CellCharacter(7, 15), 'y');
  EXPECT_EQ(CellCharacter(7, 16), ' ');
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(CellCharacter(row, 11), 0xBA);
    EXPECT_EQ(CellCharacter(row, 12), ' ');
    EXPECT_EQ(CellCharacter(row, 31), 0xBA);
  }
  EXPECT_EQ(CellCharacter(9, 11), 0xC8);
  EXPECT_EQ(CellCharacter(9, 31), 0xBC);
  // Shadow: two columns to the left, one row below, characters kept.
  for (int row = 6; row <= 10; ++row) {
    EXPECT_EQ(CellAttribute(row, 8), 0x08) << row;
    EXPECT_EQ(CellAttribute(row, 9), 0x08) << row;
    EXPECT_EQ(CellAttribute(row, 7), kMarkAttribute) << row;
  }
  EXPECT_EQ(CellAttribute(5, 8), kMarkAttribute);
  for (int column = 10; column <= 30; ++column) EXPECT_EQ(CellAttribute(10, column), 0x08);
  EXPECT_EQ(CellAttribute(10, 31), kMarkAttribute);
  EXPECT_EQ(CellCharacter(10, 20), '.');
  // Later plain writes use yellow on blue.
  EXPECT_EQ(CurrentAttribute(), 0x1E);
}

TEST_F(WindowTest, ShadowOnlyWithRoomLeftAndBelow) {
  struct Case {
    int left, top, height;
    bool shadow, drawn;
  } cases[] = {
      {3, 5, 20, true, true},    // bottom on row 24, shadow on row 25
      {2, 5, 5, true, false},    // no room on the left
      {10, 6, 20, true, false},  // bottom on row 25
      {10, 5, 5, false, false},  // not asked for
  };
  for (const Case& c : cases) {
    FillPageWithMarks();
    FrameStyle style = kPlainFrame;
    style.shadow = c.shadow;
    DrawFramedWindow({.left = c.left, .right = c.left + 20, .top = c.top, .height = c.height},
                     style, "", "");
    int bottom = c.top + c.height - 1;
    bool shadowed = c.left >= 3 && CellAttribute(c.top + 1, c.left - 1) == 0x08;
    EXPECT_EQ(shadowed, c.drawn) << c.left << "," << c.top;
    if (c.drawn) {
      EXPECT_EQ(CellAttribute(bottom + 1, c.left), 0x08);
    }
  }
}

TEST_F(WindowTest, EmptyTitleAndTextDrawTheBareFrame) {
  DrawFramedWindow({.left = 10, .right = 30, .top = 5, .height = 4}, kPlainFrame, "", "");
  for (int column = 12; column <= 30; ++column) EXPECT_EQ(CellCharacter(5, column), 0xCD);
  for (int column = 12; column <= 30; ++column) {
    EXPECT_EQ(CellCharacter(6, column), ' ');
    EXPECT_EQ(CellCharacter(7, column), ' ');
  }
}

TEST_F(WindowTest, WindowsOffThePageAreCutAtItsEdge) {
  struct Case {
    int left, right, top, height;
  } cases[] = {
      {70, 95, 20, 10},   // past the right edge and below the bottom
      {-8, 12, -3, 8},    // above and left of the page
      {-20, 120, 1, 30},  // wider and higher than the page
  };
  for (const Case& c : cases) {
    FillPageWithMarks();
    DrawFramedWindow({.left = c.left, .right = c.right, .top = c.top, .height = c.height},
                     kShadowedFrame,
                     "a line of text much longer than any of these windows is wide|x|y", "A title");
    int bottom = c.top + c.height - 1;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        bool inside = row >= c.top && row <= bottom && column >= c.left && column <= c.right + 2;
        bool shadow =
            c.left >= 3 && bottom <= 24 &&
            ((row > c.top && row <= bottom + 1 && column >= c.left - 2 && column < c.left) ||
             (row == bottom + 1 && column >= c.left && column <= c.right));
        if (!inside && !shadow) {
          ASSERT_EQ(CellCharacter(row, column), '.') << row << "," << column;
          ASSERT_EQ(CellAttribute(row, column), kMarkAttribute) << row << "," << column;
        }
      }
    }
  }
}

TEST_F(WindowTest, CentredWindowIsSizedFromItsText) {
  struct Case {
    std::string text;
    int left, right, height;
    std::string shownLast;  // the last text line as the window shows it
  } cases[] = {
      {"Hello||", 34, 44, 5, ""},
      {"Hello", 35, 44, 3, "Hell"},  // a longest last line loses its final character
      {"abc|defgh", 35, 44, 4, "defg"},
      {"abcdefgh|x|", 33, 46, 5, "x"},
  };
  for (const Case& c : cases) {
    ResetScreen();
    OpenCentredWindow(3, kShadowedFrame, c.text, "");
    EXPECT_EQ(CellCharacter(3, c.left), ' ') << c.text;
    EXPECT_EQ(CellCharacter(3, c.left + 1), 0xC9) << c.text;
    EXPECT_EQ(CellCharacter(3, c.right + 1), 0xBB) << c.text;
    EXPECT_EQ(CellCharacter(3, c.right + 3), 0) << c.text;
    EXPECT_EQ(CellCharacter(3 + c.height - 1, c.left + 1), 0xC8) << c.text;
    EXPECT_EQ(CellCharacter(3 + c.height, c.left + 1), 0) << c.text;
    std::vector<std::string> lines = Lines(c.text);
    int lastRow = 3 + static_cast<int>(lines.size());
    if (!c.text.empty() && c.text.back() == '|') --lastRow;
    std::string shown;
    for (int column = c.left + 4; column <= c.right - 2; ++column) {
      shown += static_cast<char>(CellCharacter(lastRow, column));
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (c.text.back() != '|') {
      EXPECT_EQ(shown, c.shownLast) << c.text;
    }
  }
}

TEST(WrapTextTest, KnownTexts) {
  const std::string forty = "The quick brown fox jumps over a lazy do";  // 40 characters
  struct Case {
    std::string text;
    int width;
    std::string wrapped;
  } cases[] = {
      {forty, 56, forty},
      {forty, 41, forty},
      // A two-letter last line asks for narrower passes until it grows.
      {forty, 40, "The quick brown fox jumps over a|lazy|do"},
      // A blank in front of "?" never ends a line: the break moves one word back.
      {"aaaa bbbb cccc ?", 16, "aaaa bbbb|cccc ?"},
      {"aaaa bbbb cccc !", 16, "aaaa bbbb|cccc !"},
      {"aaaa bbbb cccc -5", 16, "aaaa bbbb|cccc -5"},
      // Breaks already in the text are kept.
      {"one|two three four five six", 12, "one|two three|four five|six"},
      // A word longer than the line is cut where the line ends; the narrower
      // pass that a two-letter last line asks for cuts it afresh.
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefg|hijklmn|opqrstu|vwxyz"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.wrapped) << c.text;
}

TEST(WrapTextTest, FortyCharactersAtWidthFortyKeepLinesBelowTheLimit) {
  const std::string text = "one two three four five six seven eight nine ten eleven";
  std::string wrapped = WrapText(text, 40);
  std::vector<std::string> lines = Lines(wrapped);
  ASSERT_GT(lines.size(), 1u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_LE(lines[i].size(), 38u) << wrapped;
  EXPECT_LE(lines.back().size(), 39u);
}

TEST(WrapTextTest, ShortLastLineEndsWhenTheMinimumStopsNarrowing) {
  // 200 characters: the minimum (66) exceeds every width - 1 tried, so a
  // further pass could not change anything and the first result stands.
  const std::string a(65, 'a'), b(65, 'b'), c(65, 'c');
  const std::string text = a + " " + b + " " + c + " zz";
  EXPECT_EQ(WrapText(text, 30), a + "|" + b + "|" + c + "|zz");
}

TEST(WrapTextTest, EveryTextEndsWithFittingLinesAndItsCharactersKept) {
  const std::string pieces[] = {"a",
                                "bb",
                                "word",
                                "?",
                                "!",
                                "-x",
                                "|",
                                "  ",
                                "verylongword",
                                "supercalifragilisticexpialidocious"};
  for (int seed = 1; seed <= 300; ++seed) {
    std::string text;
    unsigned state = static_cast<unsigned>(seed) * 2654435761u;
    int words = seed % 60;
    for (int i = 0; i < words; ++i) {
      state = state * 1103515245u + 12345u;
      text += pieces[(state >> 16) % std::size(pieces)];
      if ((state >> 8) % 4 != 0) text += ' ';
    }
    for (int width : {-3, 0, 1, 2, 3, 5, 10, 20, 40, 65, 80}) {
      std::string wrapped = WrapText(text, width);
      EXPECT_EQ(Without(wrapped, "| "), Without(text, "| ")) << text << " @" << width;
      if (static_cast<int>(text.size()) < width) continue;
      int limit = std::max({width - 1, std::min(static_cast<int>(text.size()) / 3, 66), 2});
      for (const std::string& line : Lines(wrapped)) {
        EXPECT_LE(static_cast<int>(line.size()), limit) << text << " @" << width;
      }
    }
  }
}

}  // namespace
