// The colour mapping, kept apart from the terminal library so that every
// terminal depth can be checked without a terminal.
#include "kit/colour_map.h"

namespace {

// ANSI colours 2 green, 3 yellow, 6 cyan and 7 white are light enough to
// carry black text; the others carry white.
bool IsLightColour(int terminalColour) {
  int c = terminalColour & 7;
  return c == 2 || c == 3 || c == 6 || c == 7;
}

}  // namespace

int TerminalColourOf(int dosColour) {
  static constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (dosColour & 8) | kSwap[dosColour & 7];
}

TerminalColours MapAttribute(uint8_t attribute, int colours) {
  int dosForeground = attribute & 15;
  int dosBackground = attribute >> 4;
  TerminalColours out;
  if (colours >= 16) {
    out.foreground = TerminalColourOf(dosForeground);
    out.background = TerminalColourOf(dosBackground);
    return out;
  }
  if (colours < 8) {
    out.bold = (dosForeground & 8) != 0;
    out.reverse = dosBackground != 0 && dosBackground != 8;
    return out;
  }
  out.foreground = TerminalColourOf(dosForeground & 7);
  out.background = TerminalColourOf(dosBackground & 7);
  out.bold = (dosForeground & 8) != 0;
  // Dropping the bright bit can fold two different colours into one (bright
  // blue text on blue): the text must stay readable.
  if (out.foreground == out.background && dosForeground != dosBackground) {
    out.foreground = IsLightColour(out.background) ? 0 : 7;
    out.bold = false;
  }
  return out;
}
