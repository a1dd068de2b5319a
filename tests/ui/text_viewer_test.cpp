// Tests of the text viewer: the help and status rows, every key of its table,
// the redraw rules with the shrinking page, sideways scrolling, the search
// with its highlight and wrap-around, the end keys, and the files it leaves.
#include "ui/text_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "kit/fatal_error.h"
#include "support/catch_fatal.h"
#include "support/ui_fixture.h"

namespace {

// The high four bits of an attribute are the background and the low four the foreground, so 0x1E
// is foreground 14 on background 1. A match keeps the text's foreground and changes only the
// background.
constexpr uint8_t kTextAttribute = 0x1E;   // yellow on blue
constexpr uint8_t kBandAttribute = 0x3F;   // bright white on cyan
constexpr uint8_t kMatchAttribute = 0x6E;  // yellow on brown

// Filling to 80 columns makes a comparison with a full row also prove that the rest of the row is
// blank. A text longer than 80 characters would be cut, so expected rows must fit the page width.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}
// The position field takes columns 60 to 77 of the status row, for example "    3/   79 [  4%]":
// top line, last top line, and their ratio as a rounded percentage (3 / 79 is 3.8%).
std::string Position(const VideoPage& page) {
  return PageText(page, 24, 60, 18);
}
// Looks through the 25 rows one at a time, so the text must lie within a single row; a message
// broken over two rows would not be found.
bool PageShows(const VideoPage& page, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (PageText(page, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Lines "Line 001" ... joined by CR LF.
std::string NumberedText(int count) {
  // The last line ends in CR LF too, and the viewer counts no empty line after it: 100 lines give
  // 79 as the last top line, not 80. Up to 999, a line has 8 characters, which is why the tests
  // overwrite exactly 8 when they plant a word.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "Line %03d", i);
    text += std::string(line) + "\r\n";
  }
  return text;
}

class TextViewerTest : public UiTest {
 protected:
  // The search text outlives a view and is what the prompt opens with, and typed characters are
  // added to it. Without clearing it, a word left by an earlier case would stand in front of the
  // one typed here.
  void SetUp() override {
    UiTest::SetUp();
    SetSearchText("");
  }
  // Views text with the keys, then q; returns the pages seen before each key.
  std::vector<VideoPage> View(const std::string& text, const std::vector<std::string>& keys,
                              const std::string& extraEndKeys = "") {
    // The document and the keys must be in place before the viewer is called, because the call
    // returns only at an end key. The q added last ends the view, so pages.back() is the page
    // after all of the caller's keys and pages[k] the page after the first k of them.
    WriteFileBytes("doc.txt", text);
    for (const std::string& key : keys) platform->AddKey(key);
    platform->AddKey("q");
    EXPECT_EQ(ViewTextFile("doc.txt", 1, 24, extraEndKeys), "q");
    // A key left unread means that the viewer ended too early, which the returned "q" alone would
    // not show.
    EXPECT_TRUE(platform->ScriptDone());
    EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
    return platform->pages;
  }
};

TEST_F(TextViewerTest, HelpStatusAndTextRows) {
  auto pages = View("first\r\n" + NumberedText(30), {});
  const VideoPage& page = pages[0];
  EXPECT_EQ(PageText(page, 1),
            Padded("     Scroll through the text using Cursor Up, Cursor Down, PgUp and PgDn."));
  EXPECT_EQ(PageText(page, 24), Padded(std::string(28, ' ') + "Press 'q' when finished." +
                                       std::string(7, ' ') + "    1/   10 [ 10%]"));
  EXPECT_EQ(PageText(page, 2), Padded("first"));
  EXPECT_EQ(PageText(page, 23), Padded("Line 021"));
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(PageAttribute(page, 1, c), kBandAttribute);
    EXPECT_EQ(PageAttribute(page, 24, c), kBandAttribute);
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(PageAttribute(page, row, c), kTextAttribute);
  }
  // The viewer is given rows 1 to 24, so row 25 has to keep the attribute it had before.
  EXPECT_EQ(PageAttribute(page, 25, 1), 0);
}

// Turns a search into single keys: the command that opens the prompt, one key per character, then
// Enter. A search for "ring" is therefore six keys and adds six pages to the result.
std::vector<std::string> Search(const std::string& text, const std::string& command = "/") {
  std::vector<std::string> keys{command};
  for (char c : text) keys.emplace_back(1, c);
  keys.emplace_back("\r");
  return keys;
}

struct MoveCase {
  const char* name;
  std::vector<std::string> keys;
  int topLine;
  std::string position;
};

// With 100 lines and 22 rows the last top line is 79. PgDn moves by 22, from 1 to 23, 45 and 67,
// and the fourth press is cut from 89 to 79. P, Q and O have the codes of the extended keys Down,
// PgDn and End, so a viewer that ignored the prefix of an extended key would scroll on them.
TEST_F(TextViewerTest, ScrollKeys) {
  const std::string up = Key(Scan::kUp), down = Key(Scan::kDown), pgUp = Key(Scan::kPgUp),
                    pgDn = Key(Scan::kPgDn), home = Key(Scan::kHome), end = Key(Scan::kEnd);
  const MoveCase cases[] = {
      {"Up at the top stays", {up}, 1, "    1/   79 [  1%]"},
      {"Down", {down, down}, 3, "    3/   79 [  4%]"},
      {"Down then Up", {down, down, up}, 2, "    2/   79 [  3%]"},
      {"PgDn", {pgDn}, 23, "   23/   79 [ 29%]"},
      {"PgDn stops at the last top line", {pgDn, pgDn, pgDn, pgDn}, 79, "   79/   79 [100%]"},
      {"PgUp at the top", {down, pgUp}, 1, "    1/   79 [  1%]"},
      {"PgDn then PgUp", {pgDn, pgDn, pgUp}, 23, "   23/   79 [ 29%]"},
      {"End", {end}, 79, "   79/   79 [100%]"},
      {"Down at the end stays", {end, down}, 79, "   79/   79 [100%]"},
      {"End then Home", {end, home}, 1, "    1/   79 [  1%]"},
      {"letters that look like scan codes do nothing",
       {"P", "Q", "O", "h"},
       1,
       "    1/   79 [  1%]"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The set-up runs again for each case so that no search text is carried from one case to the
    // next; the loops of the later tests do the same.
    SetUp();
    auto pages = View(NumberedText(100), c.keys);
    char expected[16];
    std::snprintf(expected, sizeof expected, "Line %03d", c.topLine);
    EXPECT_EQ(PageText(pages.back(), 2), Padded(expected));
    EXPECT_EQ(Position(pages.back()), c.position);
  }
}

// This is the boundary of the last-top-line rule: 22 - 22 + 1 = 1, so Down, PgDn and End have
// nowhere to go and the position already reads 100%.
TEST_F(TextViewerTest, ExactlyOnePageDoesNotScroll) {
  auto pages = View(NumberedText(22), {Key(Scan::kDown), Key(Scan::kPgDn), Key(Scan::kEnd)});
  for (const VideoPage& page : pages) {
    EXPECT_EQ(Position(page), "    1/    1 [100%]");
    EXPECT_EQ(PageText(page, 2, 1, 8), "Line 001");
    EXPECT_EQ(PageText(page, 23, 1, 8), "Line 022");
  }
}

// Lines of 98 characters, numbered, so that Cursor Right has room.
std::vector<std::string> WideLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "Line %03d ", i);
    lines.push_back(number + std::string(89, static_cast<char>('a' + i % 26)));
  }
  return lines;
}
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Every row of the text area: the lines from top on, shifted by offset,
// blank past the end of the text, the match (if any) in its colour.
struct ExpectedArea {
  int top = 1;
  int offset = 0;
  // Lines count from 1, so the default 0 equals no line and means that no cell may have the match
  // colour.
  int matchLine = 0;
  int matchColumn = 0;
  int matchLength = 0;
};
void ExpectTextArea(const VideoPage& page, const std::vector<std::string>& lines,
                    const ExpectedArea& e) {
  for (int row = 2; row <= 23; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    size_t line = static_cast<size_t>(e.top + row - 2);
    std::string expected;
    // The first test keeps the index inside the vector for rows past the end of the text. The
    // second leaves the row blank when the offset has passed the end of a line, where substr could
    // throw.
    if (line <= lines.size() && static_cast<size_t>(e.offset) < lines[line - 1].size())
      expected = lines[line - 1].substr(static_cast<size_t>(e.offset), 80);
    EXPECT_EQ(PageText(page, row), Padded(expected));
    for (int c = 1; c <= 80; ++c) {
      // Match columns are counted in the line, cells on the page, so the offset is added before
      // they are compared. A match in columns 10 to 13 is expected in cells 9 to 12 at offset 1.
      int position = c + e.offset;
      bool match = static_cast<int>(line) == e.matchLine && position >= e.matchColumn &&
                   position < e.matchColumn + e.matchLength;
      EXPECT_EQ(PageAttribute(page, row, c), match ? kMatchAttribute : kTextAttribute) << c;
    }
  }
}

// The page keeps its 22 rows whatever the length of the text or where a hit
// lies: rows past the end are blank, and the last top line is C - 22 + 1.
TEST_F(TextViewerTest, PageNeverShrinks) {
  const struct {
    const char* name;
    int lines;
    std::string search;  // a word put into line hitLine, searched first
    int hitLine;
    ExpectedArea afterSearch, afterHome, afterPgDn, afterRight;
    std::string lastPosition;  // after Right
  } cases[] = {
      {"5 lines", 5, "", 0, {}, {1}, {1}, {1, 1}, "    1/    1 [100%]"},
      {"exactly 22 lines", 22, "", 0, {}, {1}, {1}, {1, 1}, "    1/    1 [100%]"},
      {"23 lines", 23, "", 0, {}, {1}, {2}, {2, 1}, "    2/    2 [100%]"},
      {"a hit in the last page",
       30,
       "goal",
       28,
       {9, 0, 28, 10, 4},
       {1, 0, 28, 10, 4},
       {9, 0, 28, 10, 4},
       {9, 1, 28, 10, 4},
       "    9/    9 [100%]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = WideLines(c.lines);
    std::vector<std::string> keys;
    if (c.hitLine > 0) {
      // String index 9 is column 10, the first letter after the 9 characters of the number. The
      // word replaces as many letters as it has, so the line stays 98 characters long.
      lines[static_cast<size_t>(c.hitLine - 1)].replace(9, c.search.size(), c.search);
      keys = Search(c.search);
    }
    const std::string home = Key(Scan::kHome), pgDn = Key(Scan::kPgDn), right = Key(Scan::kRight);
    // Each step is a longer script that is played from the start in a view of its own, so its last
    // page is the state to check and a failure names the number of keys.
    const std::vector<std::pair<std::vector<std::string>, ExpectedArea>> steps = {
        {{}, c.afterSearch},
        {{home}, c.afterHome},
        {{home, pgDn}, c.afterPgDn},
        {{home, pgDn, right}, c.afterRight}};
    for (const auto& [more, expected] : steps) {
      // Without a search and without further keys there is nothing to compare, as the cases give
      // no expectation for that page.
      if (more.empty() && c.hitLine == 0) continue;
      SCOPED_TRACE("after " + std::to_string(more.size()) + " keys");
      SetUp();
      std::vector<std::string> script = keys;
      script.insert(script.end(), more.begin(), more.end());
      auto pages = View(JoinLines(lines), script);
      ExpectTextArea(pages.back(), lines, expected);
      if (more.size() == 3) {
        EXPECT_EQ(Position(pages.back()), c.lastPosition);
      }
    }
  }
}

// The longest line has 120 characters, so the offset stops at 120 - 80 = 40: the presses from the
// 41st on change nothing, and the one Left then gives 39. The marks "<<" and ">>" tell whether
// text lies off that side, so the right one is gone at 40.
TEST_F(TextViewerTest, SidewaysScrolling) {
  std::string longLine;
  for (int i = 0; i < 120; ++i) longLine += static_cast<char>('A' + i % 26);
  std::string text = "short\r\n" + longLine + "\r\n" + std::string(70, 'b') + std::string(40, ' ') +
                     "\r\n" + NumberedText(30);
  std::vector<std::string> keys(45, Key(Scan::kRight));
  keys.push_back(Key(Scan::kLeft));
  auto pages = View(text, keys);
  EXPECT_EQ(PageText(pages[0], 24, 1, 2), "  ");
  EXPECT_EQ(PageText(pages[0], 24, 79, 2), ">>");
  EXPECT_EQ(PageText(pages[1], 24, 1, 2), "<<");
  EXPECT_EQ(PageText(pages[1], 3), longLine.substr(1, 80));
  EXPECT_EQ(PageText(pages[1], 2), Padded("hort"));
  EXPECT_EQ(PageText(pages[1], 4), Padded(std::string(69, 'b')));
  EXPECT_EQ(PageText(pages[40], 3), longLine.substr(40, 80));
  EXPECT_EQ(PageText(pages[40], 24, 79, 2), "  ");
  EXPECT_TRUE(pages[45] == pages[40]);
  EXPECT_EQ(PageText(pages[46], 3), longLine.substr(39, 80));
}

// With no drawn line reaching h + 80 characters, Cursor Right sets h back to 0.
TEST_F(TextViewerTest, RightOnShorterLinesLowersTheOffset) {
  std::string text = std::string(100, 'x') + "\r\n" + NumberedText(40);
  auto pages =
      View(text, {Key(Scan::kRight), Key(Scan::kRight), Key(Scan::kPgDn), Key(Scan::kRight)});
  EXPECT_EQ(PageText(pages[3], 2), Padded("ne 019"));
  EXPECT_EQ(PageText(pages[3], 24, 1, 2), "<<");
  EXPECT_EQ(PageText(pages[4], 2), Padded("Line 019"));
  EXPECT_EQ(PageText(pages[4], 24, 1, 2), "  ");
}

int CountMatchCells(const VideoPage& page, int row) {
  int count = 0;
  // The comparison counts as 1 or 0, so the sum is the number of painted cells. Checked beside
  // single cells, it proves that nothing else in the row is painted.
  for (int c = 1; c <= 80; ++c) count += PageAttribute(page, row, c) == kMatchAttribute;
  return count;
}

TEST_F(TextViewerTest, SearchPaintsTheMatch) {
  std::string text = NumberedText(100);
  text.replace(text.find("Line 050"), 8, "The RING");
  auto pages = View(text, Search("ring"));
  const VideoPage& page = pages.back();
  EXPECT_EQ(PageText(page, 2), Padded("The RING"));
  EXPECT_EQ(Position(page), "   50/   79 [ 63%]");
  for (int c = 5; c <= 8; ++c) EXPECT_EQ(PageAttribute(page, 2, c), kMatchAttribute) << c;
  EXPECT_EQ(CountMatchCells(page, 2), 4);
  EXPECT_EQ(PageAttribute(page, 2, 4), kTextAttribute);
  EXPECT_EQ(SearchText(), "ring");
}

struct OffsetMatchCase {
  const char* name;
  int rights;
  // Column of the line, counted from 1, where the six characters of the word begin. The first
  // painted cell is this column less the offset, but at least 1: column 50 at offset 5 gives cell
  // 45, while a match in columns 3 to 8 leaves only 6 to 8, in cells 1 to 3.
  int matchColumn;
  int firstCell;  // 0: nothing painted
  int cells;
};

TEST_F(TextViewerTest, MatchPaintFollowsTheSidewaysOffset) {
  const OffsetMatchCase cases[] = {
      {"match moved left by the offset", 5, 50, 45, 6},
      {"match partly scrolled out", 5, 3, 1, 3},
      {"match scrolled out of view", 10, 2, 0, 0},
  };
  for (const OffsetMatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetAdditionsOn(false);  // the additions bring a hit off the edge into view
    std::string line(100, '.');
    line.replace(static_cast<size_t>(c.matchColumn - 1), 6, "needle");
    std::string text = "top\r\n" + line + "\r\n" + NumberedText(30);
    std::vector<std::string> keys(static_cast<size_t>(c.rights), Key(Scan::kRight));
    // The Rights come before the search, so the offset is already set when the match is painted.
    for (const std::string& key : Search("needle")) keys.push_back(key);
    auto pages = View(text, keys);
    const VideoPage& page = pages.back();
    EXPECT_EQ(PageText(page, 2), line.substr(static_cast<size_t>(c.rights), 80));
    EXPECT_EQ(CountMatchCells(page, 2), c.cells);
    for (int i = 0; i < c.cells; ++i) {
      EXPECT_EQ(PageAttribute(page, 2, c.firstCell + i), kMatchAttribute);
    }
  }
}

TEST_F(TextViewerTest, NotFoundLeavesTheView) {
  std::vector<std::string> keys{Key(Scan::kDown)};
  for (const std::string& key : Search("absent")) keys.push_back(key);
  keys.emplace_back("\r");  // the message's OK
  auto pages = View(NumberedText(50), keys);
  // The page before the last scripted key is the one on which the message waits for its Enter.
  EXPECT_TRUE(PageShows(pages[pages.size() - 2], "Not found !"));
  EXPECT_EQ(platform->beeps, 1);
  EXPECT_EQ(PageText(pages.back(), 2), Padded("Line 002"));
  EXPECT_EQ(CountMatchCells(pages.back(), 2), 0);
}

// Hits on lines 30 (twice in the line) and 60: n goes on after the hit line
// and wraps with a beep.
TEST_F(TextViewerTest, SearchAgainContinuesAndWraps) {
  std::string text = NumberedText(100);
  text.replace(text.find("Line 030"), 8, "ring rin");
  text.replace(text.find("Line 060"), 8, "Ring 060");
  std::vector<std::string> keys = Search("ring");
  keys.emplace_back("n");
  keys.emplace_back("N");
  auto pages = View(text, keys);
  size_t n = pages.size();
  EXPECT_EQ(PageText(pages[n - 3], 2, 1, 8), "ring rin");
  EXPECT_EQ(CountMatchCells(pages[n - 3], 2), 4);
  EXPECT_EQ(PageText(pages[n - 2], 2, 1, 8), "Ring 060");
  EXPECT_EQ(PageText(pages[n - 1], 2, 1, 8), "ring rin");
  EXPECT_EQ(platform->beeps, 1);
}

TEST_F(TextViewerTest, ExtendedKeysActThroughTheirCharacter) {
  const struct {
    const char* name;
    std::string key;
  } cases[] = {
      {"Del is S", Key(Scan::kDel)},
      {"Ctrl+Left is s", Key(Scan::kCtrlLeft)},
      {"Alt+V is /", Key(0x2F)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::string text = NumberedText(60);
    text.replace(text.find("Line 010"), 8, "x marker");
    text.replace(text.find("Line 020"), 8, "y marker");
    auto pages = View(text, {c.key, "m", "a", "r", "k", "e", "r", "\r", Key(Scan::kAltF7)});
    EXPECT_TRUE(PageShows(pages[1], "What string do you want to search for ?"));
    EXPECT_EQ(PageText(pages[pages.size() - 2], 2, 1, 8), "x marker");
    EXPECT_EQ(PageText(pages.back(), 2, 1, 8), "y marker");
  }
}

TEST_F(TextViewerTest, PromptOpensWithTheLastSearchText) {
  SetSearchText("li");
  std::vector<std::string> keys{"s", "n", "e", " ", "0", "0", "5", "\r"};
  auto pages = View(NumberedText(30), keys);
  EXPECT_EQ(SearchText(), "line 005");
  EXPECT_EQ(PageText(pages.back(), 2, 1, 8), "Line 005");
}

TEST_F(TextViewerTest, EmptySearchTextMatchesTheFirstNonEmptyLine) {
  auto pages = View("\r\n\r\nthird\r\n" + NumberedText(30), Search(""));
  EXPECT_EQ(PageText(pages.back(), 2), Padded("third"));
  EXPECT_EQ(CountMatchCells(pages.back(), 2), 0);
}

// A hit within the last page shows that page, the hit on its row; the page
// keeps its height for Home and End afterwards.
TEST_F(TextViewerTest, HitNearTheEndShowsTheLastPage) {
  std::string text = NumberedText(100);
  text.replace(text.find("Line 095"), 8, "Goal 095");
  std::vector<std::string> keys = Search("goal");
  keys.push_back(Key(Scan::kHome));
  keys.push_back(Key(Scan::kEnd));
  auto pages = View(text, keys);
  size_t n = pages.size();
  EXPECT_EQ(Position(pages[n - 3]), "   79/   79 [100%]");
  EXPECT_EQ(PageText(pages[n - 3], 18, 1, 8), "Goal 095");
  EXPECT_EQ(CountMatchCells(pages[n - 3], 18), 4);
  EXPECT_EQ(PageText(pages[n - 3], 23, 1, 8), "Line 100");
  EXPECT_EQ(PageText(pages[n - 2], 23, 1, 8), "Line 022");
  EXPECT_EQ(Position(pages[n - 2]), "    1/   79 [  1%]");
  EXPECT_EQ(PageText(pages[n - 1], 2, 1, 8), "Line 079");
}

// After a hit on the last line, search again goes on from the first line; a
// hit on the last line never leaves a page that draws nothing.
TEST_F(TextViewerTest, SearchAgainAfterAHitOnTheLastLine) {
  std::string text = NumberedText(60) + "last word";
  text.replace(text.find("Line 003"), 8, "word 003");
  std::vector<std::string> keys = Search("word");
  keys.emplace_back("n");
  keys.emplace_back("n");
  keys.push_back(Key(Scan::kHome));
  auto pages = View(text, keys);
  size_t n = pages.size();
  EXPECT_EQ(PageText(pages[n - 4], 2, 1, 8), "word 003");
  EXPECT_EQ(PageText(pages[n - 3], 23, 1, 9), "last word");
  EXPECT_EQ(Position(pages[n - 3]), "   40/   40 [100%]");
  EXPECT_EQ(PageText(pages[n - 2], 2, 1, 8), "word 003");
  EXPECT_EQ(PageText(pages[n - 1], 2, 1, 8), "Line 001");
  EXPECT_EQ(platform->beeps, 1);
}

// Two hits within the last page: search again goes round from one to the
// other and back, though the view stays on that page's top line.
TEST_F(TextViewerTest, SearchAgainFindsEveryHitOfTheLastPage) {
  std::string text = NumberedText(100);
  text.replace(text.find("Line 090"), 8, "Mark 090");
  text.replace(text.find("Line 095"), 8, "Mark 095");
  std::vector<std::string> keys = Search("mark");
  keys.emplace_back("n");
  keys.emplace_back("n");
  auto pages = View(text, keys);
  size_t n = pages.size();
  EXPECT_EQ(CountMatchCells(pages[n - 3], 13), 4);  // line 90 on the last page's row 12
  EXPECT_EQ(CountMatchCells(pages[n - 2], 18), 4);
  EXPECT_FALSE(PageShows(pages[n - 1], "Not found !"));
  EXPECT_EQ(CountMatchCells(pages[n - 1], 13), 4);
  EXPECT_EQ(platform->beeps, 1);
}

// A text without lines still counts as one top line, so the position is 1/1 and never a division
// by zero. The n has nothing to find and opens the message, which the final Enter closes.
TEST_F(TextViewerTest, EmptyTextStaysPut) {
  std::vector<std::string> keys{Key(Scan::kPgUp),
                                Key(Scan::kPgDn),
                                Key(Scan::kEnd),
                                Key(Scan::kDown),
                                Key(Scan::kRight),
                                "n",
                                "\r"};
  auto pages = View("", keys);
  for (const VideoPage& page : {pages[0], pages.back()}) {
    EXPECT_EQ(Position(page), "    1/    1 [100%]");
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(PageText(page, row), Padded(""));
  }
  EXPECT_TRUE(PageShows(pages[pages.size() - 2], "Not found !"));
}

// End keys are matched by exact case: Q and X are read and ignored, as is y, and only x ends the
// view. The viewer returns the key that ended it, so the caller can tell which one it was.
TEST_F(TextViewerTest, EndKeys) {
  WriteFileBytes("doc.txt", NumberedText(3));
  platform->AddKeys("QXyx");
  EXPECT_EQ(ViewTextFile("doc.txt", 1, 24, "xz"), "x");
  EXPECT_TRUE(platform->ScriptDone());
  EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
}

// The page is copied before the view and compared as a whole afterwards, so characters and colours
// of the rows the viewer used must both come back.
TEST_F(TextViewerTest, ScreenIsRestoredAndNoIndexIsLeft) {
  SetColour(kBlack, kCyan);
  ClearScreen();
  WriteText("underneath", false);
  VideoPage before = TextVideoPage();
  View(NumberedText(10), {Key(Scan::kDown)});
  EXPECT_TRUE(TextVideoPage() == before);
}

TEST_F(TextViewerTest, StaleIndexIsNeverTrusted) {
  // The length is given because the string holds zero bytes, and the constructor without it would
  // stop at the first. The 30 lines must give a last top line of 9, whatever the old file holds.
  WriteFileBytes("browse.ixf", std::string("\x05\x00\x00\x00\x09\x00\x00\x00", 8));
  auto pages = View(NumberedText(30), {});
  EXPECT_EQ(PageText(pages[0], 2, 1, 8), "Line 001");
  EXPECT_EQ(PageText(pages[0], 3, 1, 8), "Line 002");
  EXPECT_EQ(Position(pages[0]), "    1/    9 [ 11%]");
}

// Ctrl+Z, character 0x1A, ends the text even though bytes follow it, so "three" is not drawn and
// row 4 is blank.
TEST_F(TextViewerTest, TextEndsAtCtrlZ) {
  auto pages = View(
      "one\r\ntwo\r\n\x1A"
      "three\r\n",
      {});
  EXPECT_EQ(PageText(pages[0], 2), Padded("one"));
  EXPECT_EQ(PageText(pages[0], 3), Padded("two"));
  EXPECT_EQ(PageText(pages[0], 4), Padded(""));
}

// The failure comes as a fatal error rather than a return value, so the call runs inside
// CatchFatal. The message has to name the file, and no index may be left although no view took
// place.
TEST_F(TextViewerTest, MissingTextIsFileNotFound) {
  FatalError error = CatchFatal([] { ViewTextFile("absent.txt", 1, 24, ""); });
  EXPECT_EQ(error.status, 53);
  EXPECT_NE(error.message.find("absent.txt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
}

TEST_F(TextViewerTest, TextOver2GiBIsRefused) {
  WriteFileBytes("huge.txt", "line\r\n");
  // truncate lengthens the small file to 10 bytes over the limit without writing that much data.
  // The shift is done in 64 bits because the value does not fit a 32-bit int. ASSERT stops the
  // test here, since the rest means nothing if the file stayed small.
  ASSERT_EQ(truncate("huge.txt", (int64_t{1} << 31) + 10), 0);
  WriteFileBytes("browse.ixf", "stale");
  FatalError error = CatchFatal([] { ViewTextFile("huge.txt", 1, 24, ""); });
  EXPECT_EQ(error.status, 6);
  EXPECT_NE(error.message.find("huge.txt"), std::string::npos);
  EXPECT_NE(error.message.find("2 GiB"), std::string::npos);
  // The index that was there before the call must be gone too, so the refusal also clears up an
  // old one.
  EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
}

// Lines of 200 characters: "Line 001 " and a run of one letter.
std::vector<std::string> VeryWideLines(int count) {
  std::vector<std::string> lines = WideLines(count);
  // Repeating the line's last letter keeps the run uniform. With 200 characters the largest offset
  // is 200 - 80 = 120, exactly three moves of 40.
  for (std::string& line : lines) line.resize(200, line.back());
  return lines;
}

// The keys that did nothing in the old behaviour: Space and b page, < and >
// (or Alt+Left and Alt+Right) move half a screen sideways. Shift+Right
// arrives as Right and keeps its effect.
TEST_F(TextViewerTest, AddedPagingAndSidewaysKeys) {
  const std::string altLeft = Key(0x9B), altRight = Key(0x9D), right = Key(Scan::kRight);
  const struct {
    const char* name;
    std::vector<std::string> keys;
    int top, offset;
    bool classic = false;
  } cases[] = {
      {"Space pages down", {" "}, 23, 0},
      {"Space stops at the last top line", {" ", " ", " ", " ", " "}, 79, 0},
      {"b pages up", {" ", " ", "b"}, 23, 0},
      {"B pages up too", {" ", "B"}, 1, 0},
      {"> half a screen right", {">"}, 1, 40},
      {"> stops at the widest line's end", {">", ">", ">", ">"}, 1, 120},
      {"< half a screen left", {">", ">", "<"}, 1, 40},
      {"< stops at the left edge", {">", "<", "<"}, 1, 0},
      {"Alt+Right and Alt+Left", {altRight, altRight, altLeft}, 1, 40},
      {"Right still moves one column", {right}, 1, 1},
      {"nothing in the old behaviour", {" ", "b", ">", "<", altRight, Key(Scan::kF1)}, 1, 0, true},
  };
  const std::vector<std::string> lines = VeryWideLines(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetAdditionsOn(!c.classic);
    auto pages = View(JoinLines(lines), c.keys);
    ExpectTextArea(pages.back(), lines, {c.top, c.offset});
  }
}

TEST_F(TextViewerTest, WheelScrollsThreeLinesANotch) {
  const struct {
    const char* name;
    std::vector<int> notches;
    int top;
    bool classic = false;
  } cases[] = {
      {"two notches down", {kWheelDown, kWheelDown}, 7},
      {"down and up", {kWheelDown, kWheelDown, kWheelUp}, 4},
      {"up stops at the first line", {kWheelDown, kWheelUp, kWheelUp}, 1},
      {"down stops at the last top line", std::vector<int>(30, kWheelDown), 79},
      {"nothing in the old behaviour", {kWheelDown}, 1, true},
  };
  const std::vector<std::string> lines = WideLines(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetAdditionsOn(!c.classic);
    SetMousePresent(true);
    platform->mouse = true;
    InitScreenKit();
    WriteFileBytes("doc.txt", JoinLines(lines));
    for (int notch : c.notches) platform->AddWheel(notch, 10, 10);
    platform->AddKey("q");
    EXPECT_EQ(ViewTextFile("doc.txt", 1, 24, ""), "q");
    ExpectTextArea(platform->pages.back(), lines, {c.top});
  }
}

// Esc leaves as q does, unless the caller takes it (and Backspace) as end
// keys of its own; in the old behaviour it does nothing.
TEST_F(TextViewerTest, EscLeavesTheViewer) {
  const struct {
    const char* name;
    std::string extraEndKeys;
    std::string key;
    std::string returned;
    bool classic = false;
  } cases[] = {
      {"Esc as q", "", "\x1B", "q"},
      {"Esc as the caller's end key", "\x1B\x08", "\x1B", "\x1B"},
      {"Backspace as the caller's end key", "\x1B\x08", "\x08", "\x08"},
      {"Backspace is no end key of its own", "", "\x08", ""},
      {"Esc does nothing in the old behaviour", "", "\x1B", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetAdditionsOn(!c.classic);
    WriteFileBytes("doc.txt", NumberedText(30));
    platform->AddKey(c.key);
    // An empty expectation means that the key must not end the view, so a q is added to do it. If
    // the key ended the view after all, that q would stay unread and the ScriptDone check would
    // fail.
    if (c.returned.empty()) platform->AddKey("q");
    EXPECT_EQ(ViewTextFile("doc.txt", 1, 24, c.extraEndKeys),
              c.returned.empty() ? "q" : c.returned);
    EXPECT_TRUE(platform->ScriptDone());
    EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
  }
}

// A hit off the right or the left edge moves the view sideways so that it
// is shown and painted, back to the lines' start where it shows there; a
// hit on the top line is painted at once. In the old behaviour neither
// happens.
TEST_F(TextViewerTest, SearchHitIsBroughtIntoView) {
  const struct {
    const char* name;
    std::vector<std::string> before;
    int hitLine, hitColumn;
    ExpectedArea expected;
    bool classic = false;
  } cases[] = {
      {"past the right edge", {}, 5, 150, {5, 75, 5, 150, 6}},
      {"left of the view, within the first screen", {">", ">"}, 5, 10, {5, 0, 5, 10, 6}},
      {"left of the view, past the first screen", {">", ">", ">", ">"}, 5, 100, {5, 99, 5, 100, 6}},
      {"on the top line", {}, 1, 20, {1, 0, 1, 20, 6}},
      {"past the right edge, old behaviour", {}, 5, 150, {5, 0, 5, 150, 6}, true},
      {"on the top line, old behaviour", {}, 1, 20, {1, 0, 0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetAdditionsOn(!c.classic);
    std::vector<std::string> lines = VeryWideLines(100);
    // The word replaces six letters, so the line stays 200 characters long and the limits of the
    // sideways moves still hold.
    lines[static_cast<size_t>(c.hitLine - 1)].replace(static_cast<size_t>(c.hitColumn - 1), 6,
                                                      "needle");
    std::vector<std::string> keys = c.before;
    for (const std::string& key : Search("needle")) keys.push_back(key);
    auto pages = View(JoinLines(lines), keys);
    ExpectTextArea(pages.back(), lines, c.expected);
  }
}

// Esc in the prompt searches nothing and keeps the last search text; in the
// old behaviour it is typed into the field.
TEST_F(TextViewerTest, EscInThePromptKeepsTheSearchText) {
  for (bool additions : {true, false}) {
    SCOPED_TRACE(additions ? "additions" : "old behaviour");
    SetUp();
    SetAdditionsOn(additions);
    SetSearchText("line 005");
    std::vector<std::string> keys{"s", "x", "\x1B"};
    if (!additions) keys.insert(keys.end(), {"\r", "\r"});  // the search, then Not found's OK
    auto pages = View(NumberedText(30), keys);
    EXPECT_EQ(SearchText(), additions ? "line 005" : "line 005x\x1B");
    EXPECT_EQ(PageText(pages.back(), 2, 1, 8), "Line 001");
    EXPECT_EQ(platform->beeps, additions ? 0 : 1);
  }
}

// The x only closes the help: the page after it equals the first one. The Down that follows
// scrolls by one line, which shows that the viewer is reading its own keys again.
TEST_F(TextViewerTest, F1ShowsTheKeysUntilAnyKey) {
  auto pages = View(NumberedText(30), {Key(Scan::kF1), "x", Key(Scan::kDown)});
  EXPECT_TRUE(PageShows(pages[1], "half a screen sideways"));
  EXPECT_TRUE(pages[2] == pages[0]);
  EXPECT_EQ(PageText(pages.back(), 2, 1, 8), "Line 002");
}

}  // namespace
