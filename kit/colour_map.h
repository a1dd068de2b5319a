// From a page attribute (DOS colours) to what the terminal is told: colour
// numbers and attributes for terminals of 24-bit, 256, 16, 8 or no colours.
#pragma once

#include <cstdint>

// The terminal colour index (0-15) of a DOS colour: red and blue swap places.
int TerminalColourOf(int dosColour);

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

// The VGA palette's value of a DOS colour 0-15.
Rgb VgaColour(int dosColour);
// Entry 0-255 of the xterm colour table: 0-15 as xterm draws them by
// default, then the 6 x 6 x 6 cube and the grey ramp.
Rgb XtermColour(int index);
// A 24-bit colour number (0xRRGGBB) as a direct-colour terminal is sent it.
Rgb DirectColour(int number);
// Luminance contrast of two colours, from 1 (none) to 21 (black on white).
double ContrastRatio(Rgb one, Rgb other);

// A colour count of this or more means colour numbers are 0xRRGGBB.
constexpr int kDirectColours = 1 << 24;

struct TerminalColours {
  int foreground = 7;  // terminal colour number
  int background = 0;
  bool bold = false;       // a bright foreground on 8 colours or none
  bool reverse = false;    // a light background without colours
  bool underline = false;  // an accent (hot letter) without colours
};

// colours is the number the terminal has: kDirectColours or more gets the
// VGA values; 256 or more the nearest table entries that keep each pair's
// VGA contrast; 16 or more the standard ones, a foreground changed only
// where xterm's default palette would leave the pair illegible; 8 shows a
// bright foreground as bold and a bright background dark, and never makes
// two different colours one; fewer than 8 uses bold, reverse and underline
// so that focus, hot letters and the highlight bar stay visible.
// paletteLimit matters for direct colour only: the description sends the
// numbers below it as entries of the terminal's palette (8 for most, 16 for
// xterm-direct16, 256 for xterm-direct256).
TerminalColours MapAttribute(uint8_t attribute, int colours, int paletteLimit = 8);
// The 256-colour pair of a DOS pair (the nearest legible pair, see there),
// and the plain search that it must match.
TerminalColours NearestLegiblePair(int dosForeground, int dosBackground);
TerminalColours NearestLegiblePairByScan(int dosForeground, int dosBackground);

// The attribute of the cell under the mouse pointer: both colours inverted,
// as a text-mode pointer does it.
constexpr uint8_t PointerAttribute(uint8_t attribute) {
  return attribute ^ 0x77;
}
