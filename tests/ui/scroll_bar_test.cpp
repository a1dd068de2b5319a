// Tests of the scroll bar: its cells in the page, the value steps of presses
// on arrows, track and thumb, the press-rate limit and the five slots.
#include "ui/scroll_bar.h"

#include <gtest/gtest.h>

#include "kit/memory_platform.h"
#include "kit/screen_kit.h"
#include "ui/screen.h"

namespace {

// The bar every case uses: up arrow on row 2 and down arrow on row 19 of
// column 69, a track of 16 cells between them.
constexpr int kTop = 2, kColumn = 69, kHeight = 18, kBottom = 19;
constexpr ScrollBarColours kColours{.foreground = 15, .background = 8, .thumb = 3};

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = InstallMemoryPlatform();
    ResetScreen();
    ResetScrollBars();
  }

  int32_t MakeBar(int32_t maximum, double value) {
    int32_t slot =
        CreateScrollBar({kTop, kColumn, kHeight}, {.minimum = 1, .maximum = maximum}, kColours);
    SetScrollBarValue(slot, value);
    return slot;
  }

  // Lets the kit see a held left button at the cell.
  void HoldLeft(int row, int column) {
    platform->AddPress(kLeftButton, row, column);
    KeyWaiting();
  }

  // The track row that carries the thumb, 0 when none does.
  int ThumbRow() {
    int found = 0;
    for (int row = kTop + 1; row < kBottom; ++row) {
      if (CellAttribute(row, kColumn) == 0x30) found = found == 0 ? row : -1;
    }
    return found;
  }

  std::shared_ptr<MemoryPlatform> platform;
};

TEST_F(ScrollBarTest, DrawsArrowsTrackAndThumbStraightIntoThePage) {
  struct Case {
    int32_t maximum;
    double value;
    int thumbRow;
  } cases[] = {
      {0, 1, 0},              // no thumb at all
      {13, 13, kBottom - 1},  // value = maximum: last track cell
      {30000, 1, kTop + 1},   // tiny fraction still shows on the first track cell
      {1, 1, kBottom - 1},    // a range of 1 to 1
      {4, 2, kTop + 8},       // half way
      {30, 99, kBottom - 1},  // a value above the maximum is cut to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << " value " << c.value);
    ResetScreen();
    ResetScrollBars();
    SetColour(14, 1);
    Locate(5, 5);
    MakeBar(c.maximum, c.value);
    EXPECT_EQ(CellCharacter(kTop, kColumn), 0x18);
    EXPECT_EQ(CellAttribute(kTop, kColumn), 0xF0);
    EXPECT_EQ(CellCharacter(kBottom, kColumn), 0x19);
    EXPECT_EQ(CellAttribute(kBottom, kColumn), 0xF0);
    for (int row = kTop + 1; row < kBottom; ++row) {
      EXPECT_EQ(CellCharacter(row, kColumn), 0x20);
      if (row != c.thumbRow) {
        EXPECT_EQ(CellAttribute(row, kColumn), 0x8F) << "row " << row;
      }
    }
    EXPECT_EQ(ThumbRow(), c.thumbRow);
    EXPECT_EQ(CellAttribute(kTop, kColumn - 1), 0);
    EXPECT_EQ(CellAttribute(kTop, kColumn + 1), 0);
    EXPECT_EQ(CellAttribute(kTop - 1, kColumn), 0);
    EXPECT_EQ(CellAttribute(kBottom + 1, kColumn), 0);
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CurrentAttribute(), AttributeOf(14, 1));
  }
}

TEST_F(ScrollBarTest, PressesStepTheValueAndRedrawUnlessOnTheThumb) {
  // Maximum 30 and value 10 put the thumb on row 2 + round(16 * 10 / 30) = 7.
  struct Case {
    const char* what;
    double value;
    int row, column;
    int32_t result, newValue;
    bool redrawn;
  } cases[] = {
      {"up arrow", 10, kTop, kColumn, 1, 9, true},
      {"up arrow at the minimum", 1, kTop, kColumn, 1, 1, true},
      {"down arrow", 10, kBottom, kColumn, 1, 11, true},
      {"down arrow at the maximum", 30, kBottom, kColumn, 1, 30, true},
      {"track above the thumb", 10, 4, kColumn, 1, 1, true},
      {"track below the thumb", 10, 15, kColumn, 1, 28, true},
      {"track below, page cut to the maximum", 20, 18, kColumn, 1, 30, true},
      {"thumb", 10, 7, kColumn, 1, 10, false},
      {"one row above the up arrow", 10, kTop - 1, kColumn, 0, 10, false},
      {"one row below the down arrow", 10, kBottom + 1, kColumn, 0, 10, false},
      {"one column left", 10, 10, kColumn - 1, 0, 10, false},
      {"one column right", 10, 10, kColumn + 1, 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform = InstallMemoryPlatform();
    ResetScreen();
    ResetScrollBars();
    int32_t slot = MakeBar(30, c.value);
    SetCellCharacter(10, kColumn, 'X');  // a redraw repairs it
    HoldLeft(c.row, c.column);
    EXPECT_EQ(HandleScrollBarClick(slot), c.result);
    EXPECT_EQ(GetScrollBarValue(slot), c.newValue);
    EXPECT_EQ(CellCharacter(10, kColumn), c.redrawn ? 0x20 : 'X');
  }
}

TEST_F(ScrollBarTest, RightButtonAndReleasedButtonAreNotTaken) {
  int32_t slot = MakeBar(30, 10);
  platform->AddPress(kRightButton, kBottom, kColumn);
  KeyWaiting();
  EXPECT_EQ(HandleScrollBarClick(slot), 0);
  platform->AddRelease(kRightButton, kBottom, kColumn);
  platform->AddClick(kLeftButton, kBottom, kColumn);
  KeyWaiting();
  KeyWaiting();
  KeyWaiting();
  EXPECT_EQ(HandleScrollBarClick(slot), 0);
  EXPECT_EQ(GetScrollBarValue(slot), 10);
}

TEST_F(ScrollBarTest, HeldButtonRepeatsAtMostTwentyTimesASecond) {
  int32_t slot = MakeBar(1000, 1);
  HoldLeft(kBottom, kColumn);
  int taken = HandleScrollBarClick(slot);
  for (int i = 0; i < 100; ++i) {
    platform->AddTick(0.01);
    KeyWaiting();
    taken += HandleScrollBarClick(slot);
  }
  EXPECT_GE(taken, 17);  // the clock's steps need not land on each 1/20 s
  EXPECT_LE(taken, 21);
  EXPECT_EQ(GetScrollBarValue(slot), 1 + taken);
}

TEST_F(ScrollBarTest, PressSoonAfterOneOnAnotherBarIsRefused) {
  int32_t first = MakeBar(30, 10);
  int32_t second = CreateScrollBar({kTop, 5, kHeight}, {.minimum = 1, .maximum = 30}, kColours);
  HoldLeft(kBottom, kColumn);
  EXPECT_EQ(HandleScrollBarClick(first), 1);
  platform->AddRelease(kLeftButton, kBottom, kColumn);
  KeyWaiting();
  platform->AddTick(0.03);
  KeyWaiting();
  HoldLeft(kBottom, 5);
  EXPECT_EQ(HandleScrollBarClick(second), 0);
  platform->AddTick(0.03);
  KeyWaiting();
  EXPECT_EQ(HandleScrollBarClick(second), 1);
  EXPECT_EQ(GetScrollBarValue(second), 2);
}

TEST_F(ScrollBarTest, FiveSlotsAtMostAndFreedSlotsAreReused) {
  for (int32_t slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(CreateScrollBar({kTop, slot, kHeight}, {.minimum = 1, .maximum = 30}, kColours),
              slot);
  }
  EXPECT_EQ(CreateScrollBar({kTop, 40, kHeight}, {.minimum = 1, .maximum = 30}, kColours), 0);
  EXPECT_EQ(CellCharacter(kTop, 40), 0);
  EXPECT_EQ(CellAttribute(kBottom, 40), 0);
  FreeScrollBar(3);
  EXPECT_EQ(CreateScrollBar({kTop, 40, kHeight}, {.minimum = 1, .maximum = 30}, kColours), 3);
  EXPECT_EQ(CellCharacter(kTop, 40), 0x18);
}

}  // namespace
