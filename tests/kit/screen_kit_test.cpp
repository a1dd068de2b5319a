// The kit's share of the additions to the old keys: Ctrl+L repaints without
// reaching any element, wheel notches are counted, and the emulated pointer
// cell is shown only in the old behaviour.
#include "kit/screen_kit.h"

#include <gtest/gtest.h>

#include "kit/additions.h"
#include "kit/memory_platform.h"

namespace {

class ScreenKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAdditionsOn(true);
    platform = InstallMemoryPlatform();
  }
  // The additions switch is set outside the fixture object, so a test that ends in the old
  // behaviour must not leave it that way for the next one.
  void TearDown() override { SetAdditionsOn(true); }
  std::shared_ptr<MemoryPlatform> platform;
};

TEST_F(ScreenKitTest, CtrlLRepaintsAndIsNoKeyOnlyWithTheAdditions) {
  for (bool additions : {true, false}) {
    SCOPED_TRACE(additions ? "additions" : "old behaviour");
    // gtest calls SetUp once per test, so the second pass calls it again; otherwise the forget
    // counted in the first pass would still stand where 0 is expected.
    SetUp();
    SetAdditionsOn(additions);
    platform->AddKeys(
        "\x0C"
        "a");
    if (!additions) {
      EXPECT_EQ(WaitForKey(), "\x0C");
    }
    EXPECT_EQ(WaitForKey(), "a");
    EXPECT_EQ(platform->forgets, additions ? 1 : 0);
  }
}

TEST_F(ScreenKitTest, WheelNotchesAreCountedDownMinusUp) {
  platform->AddWheel(kWheelDown, 3, 4);
  platform->AddWheel(kWheelDown, 3, 4);
  platform->AddWheel(kWheelUp, 3, 4);
  platform->AddKey("a");
  EXPECT_EQ(WaitForKey(), "a");
  // Two notches down less one up leave 1. Taking the count also clears it, so the second call
  // gives 0.
  EXPECT_EQ(TakeWheelNotches(), 1);
  EXPECT_EQ(TakeWheelNotches(), 0);
}

TEST_F(ScreenKitTest, WheelWithoutAMouseCountsNothing) {
  // The mouse is taken away before InitScreenKit runs again, so the kit starts up on a platform
  // without one.
  platform->mouse = false;
  InitScreenKit();
  platform->AddWheel(kWheelDown, 3, 4);
  platform->AddKey("a");
  EXPECT_EQ(WaitForKey(), "a");
  EXPECT_EQ(TakeWheelNotches(), 0);
}

TEST_F(ScreenKitTest, PointerCellIsShownOnlyInTheOldBehaviour) {
  for (bool additions : {true, false}) {
    SCOPED_TRACE(additions ? "additions" : "old behaviour");
    SetUp();
    SetAdditionsOn(additions);
    ShowMousePointer();
    platform->AddClick(kLeftButton, 5, 10);
    platform->AddKey("a");
    // The click is queued ahead of the key, so waiting for "a" takes in the click first, and
    // ShowScreen then passes on the cell it left.
    EXPECT_EQ(WaitForKey(), "a");
    ShowScreen();
    EXPECT_EQ(platform->pointerRow, additions ? 0 : 5);
    EXPECT_EQ(platform->pointerColumn, additions ? 0 : 10);
  }
}

}  // namespace
