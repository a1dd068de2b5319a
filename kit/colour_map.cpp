// The colour mapping, kept apart from the terminal library so that every
// terminal depth can be checked without a terminal.
#include "kit/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                          0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                          0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// xterm's default colours 0-15, in terminal (ANSI) order.
constexpr int kXtermBase[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr Rgb ColourOfNumber(int number) {
  return {(number >> 16) & 255, (number >> 8) & 255, number & 255};
}

constexpr Rgb XtermEntry(int index) {
  if (index < 16) return ColourOfNumber(kXtermBase[index]);
  if (index >= 232) {
    int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int cube = index - 16;
  return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

// The whole table, made by the compiler: the pair searches look at every
// entry many times.
constexpr std::array<Rgb, 256> kXtermTable = [] {
  std::array<Rgb, 256> table{};
  for (int entry = 0; entry < 256; ++entry) table[static_cast<size_t>(entry)] = XtermEntry(entry);
  return table;
}();

// Below this a pair on a 16-colour terminal counts as illegible, unless the
// VGA pair itself is lower still.
constexpr double kLegibleContrast = 3.0;

int Squared(int value) {
  return value * value;
}

int Distance(Rgb one, Rgb other) {
  return Squared(one.red - other.red) + Squared(one.green - other.green) +
         Squared(one.blue - other.blue);
}

double Linear(int channel) {
  double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb c) {
  return 0.2126 * Linear(c.red) + 0.7152 * Linear(c.green) + 0.0722 * Linear(c.blue);
}

// ANSI colours 2 green, 3 yellow, 6 cyan and 7 white are light enough to
// carry black text; the others carry white.
bool IsLightColour(int terminalColour) {
  int c = terminalColour & 7;
  return c == 2 || c == 3 || c == 6 || c == 7;
}

// The palette entry nearest to wanted, among first..last.
int NearestEntry(Rgb wanted, int first, int last) {
  int best = first;
  int least = Distance(XtermColour(first), wanted);
  for (int index = first + 1; index <= last; ++index) {
    const int distance = Distance(XtermColour(index), wanted);
    if (distance < least) {
      best = index;
      least = distance;
    }
  }
  return best;
}

double VgaContrast(int dosForeground, int dosBackground) {
  return ContrastRatio(VgaColour(dosForeground), VgaColour(dosBackground));
}

double ContrastOfLuminances(double one, double other) {
  return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

double LuminanceOfEntry(int index) {
  static double luminance[256];
  static bool known = false;
  if (!known)
    for (int entry = 0; entry < 256; ++entry) luminance[entry] = Luminance(XtermColour(entry));
  known = true;
  return luminance[index];
}

// The entry among first..last nearest to wanted whose contrast on the
// background entry is at least contrast, and its distance; -1 if none is.
int NearestLegibleEntry(Rgb wanted, int background, double contrast, int first, int last,
                        int& distance) {
  int best = -1;
  double b = LuminanceOfEntry(background);
  for (int index = first; index <= last; ++index) {
    if (ContrastOfLuminances(LuminanceOfEntry(index), b) < contrast) continue;
    int d = Distance(XtermColour(index), wanted);
    if (best >= 0 && d >= distance) continue;
    best = index;
    distance = d;
  }
  return best;
}

// What both searches for a 256-colour pair start from: the VGA pair, the
// contrast to keep, and the nearest entries regardless of contrast.
struct PairSearch {
  Rgb foreground, background;
  double wanted = 0;
  TerminalColours nearest;
};

PairSearch StartPairSearch(int dosForeground, int dosBackground) {
  PairSearch search;
  search.foreground = VgaColour(dosForeground);
  search.background = VgaColour(dosBackground);
  search.wanted = VgaContrast(dosForeground, dosBackground);
  search.nearest.background = NearestEntry(search.background, 16, 255);
  search.nearest.foreground = NearestEntry(search.foreground, 16, 255);
  return search;
}

}  // namespace

// The entries nearest to the VGA pair (the sum of both distances) whose
// contrast is no lower than the VGA pair's. The entries 16-255 are the same
// in every 256-colour terminal; 0-15 are each terminal's own, so they are
// not used. The plain search: every background, the nearest legible
// foreground on it, the first pair of least distance in entry order.
TerminalColours NearestLegiblePairByScan(int dosForeground, int dosBackground) {
  const PairSearch search = StartPairSearch(dosForeground, dosBackground);
  const Rgb foreground = search.foreground, background = search.background;
  const double wanted = search.wanted;
  TerminalColours out = search.nearest;
  if (dosForeground == dosBackground) return out;
  int best = -1;
  for (int back = 16; back < 256; ++back) {
    int distance = 0;
    int fore = NearestLegibleEntry(foreground, back, wanted, 16, 255, distance);
    if (fore < 0) continue;
    distance += Distance(XtermColour(back), background);
    if (best >= 0 && distance >= best) continue;
    best = distance;
    out.foreground = fore;
    out.background = back;
  }
  return out;
}

// The same pair, found without the inner search on most backgrounds (the
// plain search costs about a millisecond a pair, and the first page has a
// dozen): a pair's distance is at least its background's, so the backgrounds
// nearest to the wanted one are tried first to learn the least distance,
// then the entries are walked in order as the plain search walks them, past
// every background already farther than that least distance.
TerminalColours NearestLegiblePair(int dosForeground, int dosBackground) {
  const PairSearch search = StartPairSearch(dosForeground, dosBackground);
  const Rgb foreground = search.foreground, background = search.background;
  const double wanted = search.wanted;
  TerminalColours out = search.nearest;
  if (dosForeground == dosBackground) return out;
  std::array<std::pair<int, int>, 240> byDistance;  // background's distance, entry
  for (int back = 16; back < 256; ++back)
    byDistance[back - 16] = {Distance(XtermColour(back), background), back};
  std::sort(byDistance.begin(), byDistance.end());
  int least = -1;
  for (const auto& [backDistance, back] : byDistance) {
    if (least >= 0 && backDistance >= least) break;
    int distance = 0;
    if (NearestLegibleEntry(foreground, back, wanted, 16, 255, distance) < 0) continue;
    if (least < 0 || distance + backDistance < least) least = distance + backDistance;
  }
  if (least < 0) return out;
  for (int back = 16; back < 256; ++back) {
    const int backDistance = Distance(XtermColour(back), background);
    if (backDistance > least) continue;
    int distance = 0;
    int fore = NearestLegibleEntry(foreground, back, wanted, 16, 255, distance);
    if (fore < 0 || distance + backDistance != least) continue;
    out.foreground = fore;
    out.background = back;
    return out;
  }
  return out;
}

namespace {

// Each attribute's pair is worked out once: the search is too slow for every cell.
TerminalColours Map256(int dosForeground, int dosBackground) {
  static TerminalColours pairs[16][16];
  static bool known[16][16];
  if (!known[dosForeground][dosBackground]) {
    pairs[dosForeground][dosBackground] = NearestLegiblePair(dosForeground, dosBackground);
    known[dosForeground][dosBackground] = true;
  }
  return pairs[dosForeground][dosBackground];
}

TerminalColours Map16(int dosForeground, int dosBackground) {
  TerminalColours out;
  out.foreground = TerminalColourOf(dosForeground);
  out.background = TerminalColourOf(dosBackground);
  if (dosForeground == dosBackground) return out;
  double wanted = std::min(VgaContrast(dosForeground, dosBackground), kLegibleContrast);
  if (ContrastRatio(XtermColour(out.foreground), XtermColour(out.background)) >= wanted) return out;
  int distance = 0;
  int legible =
      NearestLegibleEntry(XtermColour(out.foreground), out.background, wanted, 0, 15, distance);
  if (legible >= 0) out.foreground = legible;
  return out;
}

TerminalColours Map8(int dosForeground, int dosBackground) {
  TerminalColours out;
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

// Without colours: a light background (the DOS colours brighter than a
// quarter of white: light grey, cyan, green and the bright ones but bright
// blue) is reverse, which is the focused button, the highlight bar and the
// scroll bar's thumb, and so is brown, darker but the viewer's search hit
// on its text; a bright foreground is bold; a red foreground, the hot
// letters' colour, is underlined.
TerminalColours MapMonochrome(int dosForeground, int dosBackground) {
  constexpr int kBrown = 6;
  TerminalColours out;
  out.reverse = Luminance(VgaColour(dosBackground)) > 0.25 || dosBackground == kBrown;
  out.bold = (dosForeground & 8) != 0;
  out.underline = (dosForeground & 7) == 4 && dosForeground != dosBackground;
  return out;
}

}  // namespace

int TerminalColourOf(int dosColour) {
  static constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (dosColour & 8) | kSwap[dosColour & 7];
}

Rgb DirectColour(int number) {
  return ColourOfNumber(number);
}

Rgb VgaColour(int dosColour) {
  return DirectColour(kVga[dosColour & 15]);
}

Rgb XtermColour(int index) {
  return kXtermTable[static_cast<size_t>(index & 255)];
}

double ContrastRatio(Rgb one, Rgb other) {
  return ContrastOfLuminances(Luminance(one), Luminance(other));
}

// A number below the palette limit goes out as a palette entry, which a
// desktop theme may have changed (black to grey or purple): such a VGA
// colour goes with a green of 1 in 255 more, which the eye does not see.
int DirectColourNumber(int vga, int paletteLimit) {
  constexpr int kOneGreen = 0x000100;
  return vga < paletteLimit ? vga + kOneGreen : vga;
}

TerminalColours MapAttribute(uint8_t attribute, int colours, int paletteLimit) {
  int dosForeground = attribute & 15;
  int dosBackground = attribute >> 4;
  if (colours >= kDirectColours) {
    TerminalColours out;
    out.foreground = DirectColourNumber(kVga[dosForeground], paletteLimit);
    out.background = DirectColourNumber(kVga[dosBackground], paletteLimit);
    return out;
  }
  if (colours >= 256) return Map256(dosForeground, dosBackground);
  if (colours >= 16) return Map16(dosForeground, dosBackground);
  if (colours >= 8) return Map8(dosForeground, dosBackground);
  return MapMonochrome(dosForeground, dosBackground);
}
