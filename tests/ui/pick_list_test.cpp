// Tests of the pick list: its cells on the page, every key of its table,
// the search with its wrap-around and message, mouse presses on entries and
// on the scroll bar, the shrunk window, and the screen it leaves behind.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include "kit/fatal_error.h"
#include "support/catch_fatal.h"
#include "support/ui_fixture.h"
#include "ui/scroll_bar.h"

namespace {

// The geometry of the record chooser: frame on columns 11 and 70, text on
// 14 to 67, scroll bar on 69, entry rows from row 2.
constexpr int kTop = 1, kLeft = 10, kHeight = 20, kWidth = 60;
constexpr PickListWindow kWindow{
    .top = kTop, .left = kLeft, .height = kHeight, .width = kWidth, .colours = {15, 4}};
constexpr int kTextLeft = 14, kTextRight = 67, kBarColumn = 69;

std::string EntryName(int i) {
  return (i < 10 ? "Entry 0" : "Entry ") + std::to_string(i);
}

// Element 0 unused; entries "Entry 01" ... so that the page shows which is where.
std::vector<std::string> NumberedEntries(int count) {
  std::vector<std::string> entries(1);
  for (int i = 1; i <= count; ++i) entries.push_back(EntryName(i));
  return entries;
}

// Entry 10 at the top, 14 rows down to entry 24 on row 15, then PgUp.
std::vector<std::string> PageUpFromRow15() {
  std::vector<std::string> keys(14, Down());
  keys.push_back(PgUp());
  return keys;
}

class PickListTest : public UiMouseTest {
 protected:
  void AddKeys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) platform->AddKey(key);
  }

  int32_t Run(const std::vector<std::string>& entries, int32_t initial) {
    return RunPickList(kWindow, MakeTextList(entries), static_cast<int32_t>(entries.size()) - 1,
                       initial, "Pick one");
  }

  // The page as the list showed it when its last input arrived.
  const VideoPage& LastListPage() { return platform->pages.back(); }

  // The text of the entry on list row r of a page (rows below the frame).
  std::string RowText(const VideoPage& page, int r) {
    std::string text = PageText(page, kTop + r, kTextLeft, kTextRight - kTextLeft + 1);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The list row carrying the highlight, -1 when none or more than one does.
  int HighlightRow(const VideoPage& page) {
    int found = 0;
    for (int r = 1; r <= kHeight - 2; ++r) {
      if (PageAttribute(page, kTop + r, kTextLeft) == 0x3F) found = found == 0 ? r : -1;
    }
    return found;
  }
};

TEST_F(PickListTest, DrawsFrameEntriesHighlightAndBarAtTheirColumns) {
  std::vector<std::string> entries = NumberedEntries(30);
  entries[2] = std::string(50, 'a') + "bcdefghij";  // 59 characters, cut to 54
  platform->AddKey("\r");
  EXPECT_EQ(Run(entries, 1), 1);
  const VideoPage& page = LastListPage();
  EXPECT_EQ(page[CellOffset(1, 11)], 0xC9);
  EXPECT_EQ(page[CellOffset(1, 70)], 0xBB);
  EXPECT_EQ(page[CellOffset(20, 11)], 0xC8);
  for (int row = 2; row <= 19; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(page[CellOffset(row, 11)], 0xBA);
    EXPECT_EQ(page[CellOffset(row, 70)], 0xBA);
    EXPECT_EQ(PageText(page, row, 12, 2), "  ");
    EXPECT_EQ(PageAttribute(page, row, 12), 0x4F);
    EXPECT_EQ(PageAttribute(page, row, 13), 0x4F);
    uint8_t text = row == 2 ? 0x3F : 0x4F;
    EXPECT_EQ(PageAttribute(page, row, kTextLeft), text);
    EXPECT_EQ(PageAttribute(page, row, kTextRight), text);
    EXPECT_EQ(page[CellOffset(row, 68)], ' ');
    EXPECT_EQ(PageAttribute(page, row, 68), 0x4F);
  }
  EXPECT_EQ(RowText(page, 1), "Entry 01");
  EXPECT_EQ(RowText(page, 2), std::string(50, 'a') + "bcde");
  EXPECT_EQ(RowText(page, 18), "Entry 18");
  // Bar: arrows F0h, thumb (value 1 of 13) on the first track cell, track 8Fh.
  EXPECT_EQ(page[CellOffset(2, kBarColumn)], 0x18);
  EXPECT_EQ(PageAttribute(page, 2, kBarColumn), 0xF0);
  EXPECT_EQ(page[CellOffset(19, kBarColumn)], 0x19);
  EXPECT_EQ(PageAttribute(page, 3, kBarColumn), 0x30);
  EXPECT_EQ(PageAttribute(page, 4, kBarColumn), 0x8F);
}

TEST_F(PickListTest, LeavesTheScreenAsItFoundIt) {
  VideoPage& page = TextVideoPage();
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  const VideoPage before = page;
  AddKeys({Down(), PgDn(), "\r"});
  EXPECT_EQ(Run(NumberedEntries(30), 3), 30);
  EXPECT_EQ(TextVideoPage(), before);
  // The list freed its scroll bar: all five slots are there for others.
  for (int32_t slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(CreateScrollBar({2, slot, 5}, {.minimum = 1, .maximum = 3}, {15, 8, 3}), slot);
  }
}

TEST_F(PickListTest, KeysMoveTheViewAndTheHighlight) {
  struct Case {
    const char* what;
    int count;
    int32_t initial;
    std::vector<std::string> keys;
    int32_t chosen;
    int firstShown;
    bool classic = false;  // in the old behaviour, without the additions
  } cases[] = {
      {"PgDn near the end shows the last page", 30, 1, {PgDn()}, 30, 13},
      {"PgDn with a whole page left keeps the row", 50, 1, {PgDn()}, 19, 19},
      {"PgUp near the start keeps the entry's distance", 30, 10, PageUpFromRow15(), 6, 1},
      {"PgUp with a whole page above", 50, 40, {PgUp()}, 22, 15},
      {"Up on the first entry", 30, 1, {Up()}, 1, 1},
      {"Down on the last entry", 30, 30, {Down()}, 30, 13},
      {"PgUp on the first entry", 30, 1, {PgUp()}, 1, 1},
      {"PgDn on the last entry", 30, 30, {PgDn()}, 30, 13},
      {"Down on the last row scrolls", 30, 1, std::vector<std::string>(18, Down()), 19, 2},
      {"Up on the first row scrolls", 30, 5, {Up()}, 4, 4},
      {"Home", 30, 20, {Home()}, 1, 1},
      {"End", 30, 1, {End()}, 30, 13},
      {"opening on the last entry", 30, 30, {}, 30, 13},
      {"capital letters act as the cursor keys", 30, 1, {"Q", "H", "P", "I", "O"}, 30, 13},
      {"capital G is Home", 30, 25, {"G"}, 1, 1},
      {"Left, Right, + and - only repaint",
       30,
       5,
       {ExtendedKey(Scan::kLeft), ExtendedKey(Scan::kRight), "+", "-"},
       5,
       5},
      {"Esc and unknown keys are ignored",
       30,
       5,
       {"\x1b", "x", "e", "S", "N", ExtendedKey(Scan::kF1)},
       5,
       5,
       true},
      {"Esc without a Cancel entry and letters no entry starts with",
       30,
       5,
       {"\x1b", "x", "S", "N", ExtendedKey(Scan::kCtrlRight)},
       5,
       5},
      {"Space on an ordinary entry does not choose", 30, 5, {" "}, 5, 5},
      {"a list shorter than the window", 5, 2, {End(), Up()}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetAdditionsOn(!c.classic);
    AddKeys(c.keys);
    platform->AddKey("\r");
    EXPECT_EQ(Run(NumberedEntries(c.count), c.initial), c.chosen);
    const VideoPage& page = LastListPage();
    EXPECT_EQ(RowText(page, 1), EntryName(c.firstShown));
    EXPECT_EQ(HighlightRow(page), c.chosen - c.firstShown + 1);
    if (c.count > 18) {
      // The bar shows the first visible entry: thumb at round(16 * top / M).
      int lastTop = c.count - 17;
      int thumb = std::max(1, static_cast<int>(16.0 * c.firstShown / lastTop + 0.5));
      EXPECT_EQ(PageAttribute(page, 2 + thumb, kBarColumn), 0x30);
    }
  }
}

TEST_F(PickListTest, SpaceChoosesAnEntryDrawnWithTheLineCharacter) {
  std::vector<std::string> entries = NumberedEntries(3);
  entries.push_back(std::string(5, '\xC4') + " Cancel " + std::string(5, '\xC4'));
  AddKeys({" ", Down(), " "});
  EXPECT_EQ(Run(entries, 3), 4);
}

TEST_F(PickListTest, SearchFindsTheNextMatchAndWraps) {
  // Entry 3 is empty; 5 has a small o-umlaut, 6 a capital one; 8 is long.
  const std::vector<std::string> entries = {
      "",          "Alpha",       "Beta",
      "",          "Gamma Alpha", "\x94stlich",
      "\x99REBRO", "Delta",       std::string(58, 'x') + "needle",
  };
  auto search = [](const std::string& text) {
    std::vector<std::string> keys = {"s"};
    for (char c : text) keys.push_back(std::string(1, c));
    keys.push_back("\r");
    return keys;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    int32_t initial;
    std::vector<std::string> keys;
    int32_t chosen;
  } cases[] = {
      {"the next match after the highlight", 1, search("ALPHA"), 4},
      {"wraps from the last entry to the first", 4, search("alpha"), 1},
      {"the highlighted entry is tried last", 2, search("beta"), 2},
      {"blanks around the answer are dropped", 1, search("  gamma  "), 4},
      {"n searches again", 1, join(search("a"), {"n", "n"}), 7},
      {"n before s skips the empty entry", 2, {"n"}, 4},
      {"n before s wraps after the last entry", 8, {"n"}, 1},
      {"capital O-umlaut finds the small one", 1, search("\x99"), 5},
      {"small o-umlaut finds the capital one", 5, search("\x94r"), 6},
      {"the whole text counts, not only what is shown", 1, search("needle"), 8},
      {"Ctrl+Left asks, Alt+F7 searches again",
       2,
       {ExtendedKey(Scan::kCtrlLeft), "a", "l", "\r", ExtendedKey(Scan::kAltF7)},
       1},
      {"capital S does not search", 1, {"S", "a", "l"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    AddKeys(c.keys);
    platform->AddKey("\r");
    TextList list = MakeTextList(entries);
    EXPECT_EQ(RunPickList(kWindow, list, 8, c.initial, ""), c.chosen);
    EXPECT_TRUE(platform->ScriptDone());
  }
}

TEST_F(PickListTest, SearchShowsAFarMatchAndKeepsANearView) {
  std::vector<std::string> entries = NumberedEntries(50);  // last page starts at 33
  entries[25] = "needle";
  entries[45] = "pin";
  AddKeys({"s", "n", "e", "e", "d", "\r", "s", "p", "i", "n", "\r", Home()});
  AddKeys({"s", "y", " ", "0", "5", "\r", "\r"});
  EXPECT_EQ(Run(entries, 1), 5);
  const VideoPage& middle = platform->pages[6];  // after the first search
  EXPECT_EQ(RowText(middle, 1), "needle");
  EXPECT_EQ(HighlightRow(middle), 1);
  const VideoPage& last = platform->pages[11];  // after the second
  EXPECT_EQ(RowText(last, 1), "Entry 33");
  EXPECT_EQ(HighlightRow(last), 13);
  const VideoPage& near = LastListPage();
  EXPECT_EQ(RowText(near, 1), "Entry 01");
  EXPECT_EQ(HighlightRow(near), 5);
}

TEST_F(PickListTest, SearchWithoutMatchShowsMessageAndKeepsTheList) {
  std::vector<std::string> entries = NumberedEntries(30);
  AddKeys({PgDn(), "s", "z", "z", "\r", "\r", "\r"});
  EXPECT_EQ(Run(entries, 3), 30);
  // pages[5] is the page while the message box waits for its Enter.
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += PageText(platform->pages[5], row, 1, 80);
  EXPECT_NE(shown.find("String not found !"), std::string::npos);
  EXPECT_EQ(LastListPage(), platform->pages[1]);  // the list after PgDn, unchanged
}

TEST_F(PickListTest, EmptyEntriesAreNeverFound) {
  TextList entries = MakeTextList({"", "", "Only", ""});
  AddKeys({"n", "n", "\r"});  // the second search finds only the highlighted entry
  EXPECT_EQ(RunPickList(kWindow, entries, 3, 1, ""), 2);
  TextList blank = MakeTextList({"", "", ""});
  AddKeys({"s", "\r", "\r", "\r"});
  EXPECT_EQ(RunPickList(kWindow, blank, 2, 1, ""), 1);
  std::string shown;
  for (int row = 1; row <= 25; ++row)
    shown += PageText(platform->pages[platform->pages.size() - 2], row, 1, 80);
  EXPECT_NE(shown.find("String not found !"), std::string::npos);
}

TEST_F(PickListTest, MousePressesOnEntriesMoveOrChoose) {
  struct Press {
    int button, row, column;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
    bool thenEnter;
    int32_t chosen;
  } cases[] = {
      {"left press on another entry only moves", {{kLeftButton, 6, 20}}, true, 5},
      {"left press on the highlighted entry chooses", {{kLeftButton, 2, kTextLeft}}, false, 1},
      {"second left press on the same entry chooses",
       {{kLeftButton, 8, kTextRight}, {kLeftButton, 8, 30}},
       false,
       7},
      {"right press chooses at once", {{kRightButton, 10, 40}}, false, 9},
      {"frame, blank columns, title and bottom do nothing",
       {{kLeftButton, 5, 11},
        {kLeftButton, 5, 12},
        {kLeftButton, 5, 13},
        {kLeftButton, 5, 68},
        {kLeftButton, 5, 70},
        {kLeftButton, 1, 30},
        {kLeftButton, 20, 30},
        {kRightButton, 5, 12}},
       true,
       1},
      {"right press on the bar does nothing", {{kRightButton, 19, kBarColumn}}, true, 1},
      {"left click on the down arrow scrolls with the highlight",
       {{kLeftButton, 19, kBarColumn}},
       true,
       2},
      {"left click on the track below the thumb pages", {{kLeftButton, 15, kBarColumn}}, true, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const Press& p : c.presses) {
      if (&p != &c.presses.front()) platform->AddTick(0.1);  // past the bar's repeat limit
      platform->AddClick(p.button, p.row, p.column);
    }
    if (c.thenEnter) platform->AddKey("\r");
    EXPECT_EQ(Run(NumberedEntries(30), 1), c.chosen);
    EXPECT_TRUE(platform->ScriptDone());
  }
}

TEST_F(PickListTest, HeldDownArrowScrollsAtMostTwentyTimesASecond) {
  platform->AddPress(kLeftButton, 19, kBarColumn);
  for (int i = 0; i < 100; ++i) platform->AddTick(0.01);
  platform->AddRelease(kLeftButton, 19, kBarColumn);
  platform->AddKey("\r");
  int32_t chosen = Run(NumberedEntries(100), 1);
  EXPECT_GE(chosen, 18);  // the highlight stays on row 1 and moves with the view
  EXPECT_LE(chosen, 22);
  EXPECT_EQ(RowText(LastListPage(), 1), NumberedEntries(100)[static_cast<size_t>(chosen)]);

  // At the last page the view stops.
  SetUp();
  platform->AddPress(kLeftButton, 19, kBarColumn);
  for (int i = 0; i < 100; ++i) platform->AddTick(0.01);
  platform->AddRelease(kLeftButton, 19, kBarColumn);
  platform->AddKey("\r");
  EXPECT_EQ(Run(NumberedEntries(30), 1), 13);
}

TEST_F(PickListTest, ShortListsShrinkTheWindow) {
  struct Case {
    int count;
    bool bar;
  } cases[] = {{1, false}, {3, false}, {4, true}, {5, true}, {18, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    platform->AddClick(kLeftButton, 3, kBarColumn);  // the bar's first track cell or blank
    platform->AddTick(0.1);
    platform->AddKey("\r");
    EXPECT_EQ(Run(NumberedEntries(c.count), 1), 1);
    const VideoPage& page = LastListPage();
    int bottom = kTop + c.count + 1;
    EXPECT_EQ(page[CellOffset(bottom, 11)], 0xC8);
    EXPECT_EQ(RowText(page, c.count), NumberedEntries(c.count).back());
    if (c.bar) {
      // A range of 1 to 1: the thumb sits on the last track cell.
      EXPECT_EQ(page[CellOffset(2, kBarColumn)], 0x18);
      EXPECT_EQ(page[CellOffset(bottom - 1, kBarColumn)], 0x19);
      EXPECT_EQ(PageAttribute(page, bottom - 2, kBarColumn), 0x30);
    } else {
      for (int row = 2; row < bottom; ++row) {
        EXPECT_EQ(page[CellOffset(row, kBarColumn)], ' ');
        EXPECT_EQ(PageAttribute(page, row, kBarColumn), 0x4F);
      }
    }
  }
}

TEST_F(PickListTest, WorksWithoutAMouse) {
  SetMousePresent(false);
  platform->AddKey(Down());
  platform->AddKey("\r");
  EXPECT_EQ(Run(NumberedEntries(30), 1), 2);
}

TEST_F(PickListTest, EntriesShorterThanTheCountEndTheRun) {
  TextList entries = MakeTextList(NumberedEntries(3));
  FatalError error = CatchFatal([&] { RunPickList(kWindow, entries, 4, 1, ""); });
  EXPECT_EQ(error.status, 9);
}

// A small letter moves to the next name that starts with it, whatever its
// case, wrapping round; s and n still search, capitals keep their effect.
TEST_F(PickListTest, SmallLetterJumpsToTheNextNameWithIt) {
  const std::vector<std::string> entries = {"",        "Alpha", "beta",     "Bravo",          "",
                                            "Charlie", "bongo", "The Rock", "\xC4\xC4 Cancel"};
  const struct {
    const char* what;
    int32_t initial;
    std::vector<std::string> keys;
    int32_t chosen;
    bool classic = false;
  } cases[] = {
      {"the next name with the letter", 1, {"b"}, 2},
      {"case does not matter", 2, {"b"}, 3},
      {"again and again", 1, {"b", "b", "b"}, 6},
      {"wraps round to the first", 6, {"b"}, 2},
      {"the only one is the highlighted", 5, {"c"}, 5},
      {"a letter no name starts with", 4, {"z"}, 4},
      {"a capital article counts as the name's start", 1, {"t"}, 7},
      {"capitals keep their effect", 3, {"G"}, 1},
      {"an extended key that reads as a letter does not jump", 1, {ExtendedKey('b')}, 1},
      {"letters do nothing in the old behaviour", 1, {"b", "c"}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetAdditionsOn(!c.classic);
    AddKeys(c.keys);
    platform->AddKey("\r");
    EXPECT_EQ(Run(entries, c.initial), c.chosen);
    EXPECT_TRUE(platform->ScriptDone());
  }
}

// Far letters move the view as a search does: a name off the page comes to
// the first row, or the last page is shown.
TEST_F(PickListTest, LetterJumpMovesTheViewLikeASearch) {
  std::vector<std::string> entries = NumberedEntries(50);
  entries[25] = "zebra";
  entries[45] = "zulu";
  AddKeys({"z", "z"});
  platform->AddKey("\r");
  EXPECT_EQ(Run(entries, 1), 45);
  const VideoPage& first = platform->pages[1];
  EXPECT_EQ(RowText(first, 1), "zebra");
  EXPECT_EQ(HighlightRow(first), 1);
  EXPECT_EQ(RowText(LastListPage(), 1), EntryName(33));
  EXPECT_EQ(HighlightRow(LastListPage()), 13);
}

// Three entries a notch; the highlight stays on its row, so the highlighted
// entry moves with the view; the view stops at either end.
TEST_F(PickListTest, WheelScrollsTheViewThreeEntriesANotch) {
  const struct {
    const char* what;
    std::vector<int> notches;
    int32_t chosen;
    int firstShown;
    bool classic = false;
  } cases[] = {
      {"one notch down", {kWheelDown}, 8, 8},
      {"two down, one up", {kWheelDown, kWheelDown, kWheelUp}, 8, 8},
      {"up stops at the top", {kWheelUp, kWheelUp, kWheelUp}, 1, 1},
      {"down stops at the last page", std::vector<int>(10, kWheelDown), 13, 13},
      {"nothing in the old behaviour", {kWheelDown}, 5, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetAdditionsOn(!c.classic);
    for (int notch : c.notches) platform->AddWheel(notch, 5, 20);
    platform->AddKey("\r");
    EXPECT_EQ(Run(NumberedEntries(30), 5), c.chosen);
    EXPECT_EQ(RowText(LastListPage(), 1), EntryName(c.firstShown));
    EXPECT_EQ(HighlightRow(LastListPage()), 1);
  }
}

// A caller's view is kept when it holds the initial entry, and the view the
// list closed with comes back; Esc chooses the caller's entry.
TEST_F(PickListTest, PlaceKeepsTheViewAndEscChoosesTheCallersEntry) {
  const struct {
    const char* what;
    int32_t top, initial;
    std::vector<std::string> keys;
    int32_t chosen;
    int firstShown, topAfter;
    bool classic = false;
  } cases[] = {
      {"a view that holds the entry", 10, 15, {}, 15, 10, 10},
      {"a view that does not hold it", 10, 5, {}, 5, 5, 5},
      {"a view past the last page", 20, 25, {}, 25, 13, 13},
      {"the closing view comes back", 0, 1, std::vector<std::string>(18, Down()), 19, 1, 2},
      {"Esc chooses the caller's entry", 0, 3, {"\x1B"}, 30, 3, 13},
      {"Esc does nothing in the old behaviour", 0, 3, {"\x1B"}, 3, 3, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetAdditionsOn(!c.classic);
    AddKeys(c.keys);
    if (c.keys.empty() || c.keys.back() != "\x1B" || c.classic) platform->AddKey("\r");
    PickListPlace place;
    place.top = c.top;
    place.escapeIndex = 30;
    TextList list = MakeTextList(NumberedEntries(30));
    EXPECT_EQ(RunPickList(kWindow, list, 30, c.initial, "", place), c.chosen);
    EXPECT_EQ(RowText(platform->pages[0], 1), EntryName(c.firstShown));
    EXPECT_EQ(place.top, c.topAfter);
    EXPECT_TRUE(platform->ScriptDone());
  }
}

// F1 shows the keys over the list, any key closes the box, the list goes on.
TEST_F(PickListTest, F1ShowsTheKeysUntilAnyKey) {
  AddKeys({ExtendedKey(Scan::kF1), Down(), Down()});
  platform->AddKey("\r");
  EXPECT_EQ(Run(NumberedEntries(30), 1), 2);
  auto shows = [](const VideoPage& page, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (PageText(page, row).find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shows(platform->pages[1], "next name that starts with it"));
  EXPECT_TRUE(platform->pages[2] == platform->pages[0]);
}

}  // namespace
