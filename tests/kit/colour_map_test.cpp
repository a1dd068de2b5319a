// The colour mapping for every terminal depth: the red-blue swap, real
// bright backgrounds, and an 8-colour fallback that keeps text readable.
#include "kit/colour_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(ColourMap, RedAndBlueSwap) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(TerminalColourOf(dos), expected[dos]) << dos;
}

TEST(ColourMap, BrightBackgroundsWithSixteenColoursOrMore) {
  for (int colours : {16, 88}) {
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
  // The viewer's search hit stands out from the text around it.
  EXPECT_TRUE(MapAttribute(0x6E, 0).reverse);
  EXPECT_FALSE(MapAttribute(0x1E, 0).reverse);
}

// What a 24-bit terminal shows as the same colour: the green of 1 in 255
// that a colour below the palette limit is sent with is none the eye sees.
bool AlikeRgb(Rgb one, Rgb other) {
  return one.red == other.red && std::abs(one.green - other.green) <= 1 && one.blue == other.blue;
}

double SentContrast(TerminalColours c, int colours) {
  if (colours >= kDirectColours)
    return ContrastRatio(DirectColour(c.foreground), DirectColour(c.background));
  return ContrastRatio(XtermColour(c.foreground), XtermColour(c.background));
}

double VgaContrastOf(int attribute) {
  return ContrastRatio(VgaColour(attribute & 15), VgaColour(attribute >> 4));
}

// 24-bit terminals get the VGA values, each as a number the description
// sends as a colour, not as a palette entry, which a theme may have changed
// (below 8 for most, 16 or 256 for some); 256-colour ones table entries of the
// fixed part (16-255) that read no worse than VGA; 16-colour ones at least
// as well as VGA or 3:1 on xterm's default palette.
TEST(ColourMap, EveryPairReadsAsOnDos) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    auto a = static_cast<uint8_t>(attribute);
    for (int paletteLimit : {8, 16, 256}) {
      TerminalColours direct = MapAttribute(a, kDirectColours, paletteLimit);
      EXPECT_TRUE(AlikeRgb(DirectColour(direct.foreground), VgaColour(attribute & 15)))
          << attribute << " " << paletteLimit;
      EXPECT_TRUE(AlikeRgb(DirectColour(direct.background), VgaColour(attribute >> 4)))
          << attribute << " " << paletteLimit;
      EXPECT_GE(direct.foreground, paletteLimit) << attribute;
      EXPECT_GE(direct.background, paletteLimit) << attribute;
    }
    TerminalColours table = MapAttribute(a, 256);
    EXPECT_GE(table.foreground, 16) << attribute;
    EXPECT_GE(table.background, 16) << attribute;
    EXPECT_GE(SentContrast(table, 256) + 1e-9, VgaContrastOf(attribute)) << attribute;
    EXPECT_GE(SentContrast(MapAttribute(a, 16), 16) + 1e-9, std::min(VgaContrastOf(attribute), 3.0))
        << attribute;
  }
}

TEST(ColourMap, ExactAndNearestColours) {
  struct Case {
    uint8_t attribute;
    int colours, foreground, background;
  };
  const Case cases[] = {
      {0x7F, kDirectColours, 0xFFFFFF, 0xAAAAAA},  // the focused button
      {0x1E, kDirectColours, 0xFFFF55, 0x0000AA},
      {0x7F, 256, 231, 248},  // light grey is 248
      {0x4F, 256, 231, 88},
      {0x07, 16, 7, 0},  // the standard colours stay
      {0x1E, 16, 11, 4},
  };
  for (const Case& c : cases) {
    TerminalColours sent = MapAttribute(c.attribute, c.colours);
    EXPECT_EQ(sent.foreground, c.foreground) << int(c.attribute) << " " << c.colours;
    EXPECT_EQ(sent.background, c.background) << int(c.attribute) << " " << c.colours;
  }
  // Bright white on light grey is 1.3:1 in xterm's 16 colours: the text changes.
  EXPECT_NE(MapAttribute(0x7F, 16).foreground, 15);
  EXPECT_EQ(MapAttribute(0x7F, 16).background, 7);
}

TEST(ColourMap, PointerInvertsBothColours) {
  EXPECT_EQ(PointerAttribute(0x1F), 0x68);
  EXPECT_EQ(PointerAttribute(PointerAttribute(0x4E)), 0x4E);
}

// The pruned search finds exactly the pair of the plain one, for every pair.
TEST(NearestLegiblePair, MatchesThePlainSearch) {
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 16; ++background) {
      TerminalColours fast = NearestLegiblePair(foreground, background);
      TerminalColours plain = NearestLegiblePairByScan(foreground, background);
      EXPECT_EQ(fast.foreground, plain.foreground) << foreground << " on " << background;
      EXPECT_EQ(fast.background, plain.background) << foreground << " on " << background;
    }
  }
}

}  // namespace
