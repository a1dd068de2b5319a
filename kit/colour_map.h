// From a page attribute (DOS colours) to what the terminal is told: colour
// indexes, bold and reverse, for terminals of 256, 16, 8 or no colours.
#pragma once

#include <cstdint>

// The terminal colour index (0-15) of a DOS colour: red and blue swap places.
int TerminalColourOf(int dosColour);

struct TerminalColours {
  int foreground = 7;  // terminal colour index
  int background = 0;
  bool bold = false;     // stands in for a bright foreground on 8 colours
  bool reverse = false;  // stands in for a background without colours
};

// colours is the number the terminal has: 16 or more shows bright
// backgrounds as they are; 8 shows a bright foreground as bold and a bright
// background dark, and never makes two different colours one; fewer than 8
// shows only bold and reverse.
TerminalColours MapAttribute(uint8_t attribute, int colours);

// The attribute of the cell under the mouse pointer: both colours inverted,
// as a text-mode pointer does it.
constexpr uint8_t PointerAttribute(uint8_t attribute) {
  return attribute ^ 0x77;
}
