// The colour mapping for every terminal depth: the red-blue swap, real
// bright backgrounds, and an 8-colour fallback that keeps text readable.
#include "kit/colour_map.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourMap, RedAndBlueSwap) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(TerminalColourOf(dos), expected[dos]) << dos;
}

TEST(ColourMap, BrightBackgroundsWithSixteenColoursOrMore) {
  for (int colours : {16, 88, 256}) {
    TerminalColours c = MapAttribute(0x9E, colours);  // yellow on bright blue
    EXPECT_EQ(c.foreground, 11);
    EXPECT_EQ(c.background, 12);
    EXPECT_FALSE(c.bold);
    c = MapAttribute(0x4F, colours);  // bright white on red
    EXPECT_EQ(c.foreground, 15);
    EXPECT_EQ(c.background, 1);
  }
}

TEST(ColourMap, EightColoursBoldForBrightAndDarkBackgrounds) {
  TerminalColours c = MapAttribute(0x0E, 8);  // yellow on black
  EXPECT_EQ(c.foreground, 3);
  EXPECT_TRUE(c.bold);
  EXPECT_EQ(c.background, 0);
  c = MapAttribute(0xF1, 8);  // blue on bright white
  EXPECT_EQ(c.foreground, 4);
  EXPECT_EQ(c.background, 7);
  EXPECT_FALSE(c.bold);
}

// Dropping the bright bit must never fold two different colours into one.
TEST(ColourMap, EightColoursNeverHideText) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    TerminalColours c = MapAttribute(static_cast<uint8_t>(attribute), 8);
    EXPECT_LT(c.foreground, 8);
    EXPECT_LT(c.background, 8);
    bool sameOnPage = (attribute & 15) == (attribute >> 4);
    if (!sameOnPage) {
      EXPECT_NE(c.foreground, c.background) << attribute;
    }
  }
  EXPECT_EQ(MapAttribute(0x11, 8).foreground, MapAttribute(0x11, 8).background);
}

TEST(ColourMap, WithoutColoursReverseAndBold) {
  EXPECT_TRUE(MapAttribute(0x70, 0).reverse);
  EXPECT_FALSE(MapAttribute(0x07, 0).reverse);
  EXPECT_TRUE(MapAttribute(0x0F, 0).bold);
}

TEST(ColourMap, PointerInvertsBothColours) {
  EXPECT_EQ(PointerAttribute(0x1F), 0x68);
  EXPECT_EQ(PointerAttribute(PointerAttribute(0x4E)), 0x4E);
}

}  // namespace
