// The code page 437 tables: glyphs for UTF-8 terminals, and stand-ins for
// terminals that have only ASCII and perhaps the VT100 line-drawing set.
#include "kit/cp437.h"

#include <array>

namespace {

// clang-format off
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII stand-ins, chosen to keep a word readable (accents dropped) and a
// frame recognisable.
constexpr char kLowAscii[] = " oo****o#o#mf!!*><|!PS_|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#_##\"" "aBGpSsutFTOd8oen" "=+><||/=o..vn2# ";

// VT100 alternate-character-set letters: q horizontal, x vertical, l k m j
// corners, t u v w tees, n cross, a checkerboard, 0 block.
constexpr char kHighLineDrawing[] =
    "aaaxuuukkuxkjjjk" "mvwtqnttmlvwtqnv" "vwwmmllnnjl0    ";
// clang-format on
static_assert(sizeof(kLowAscii) == 33 && sizeof(kHighAscii) == 129);
static_assert(sizeof(kHighLineDrawing) == 49);

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return kHighGlyphs[byte - 0x80];
}

int Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
  for (int byte = 0; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (byte == 0) continue;  // its blank is the ordinary space
    if (Cp437Glyph(static_cast<uint8_t>(byte)) == codePoint) return byte;
  }
  return -1;
}

Cp437Fallback Cp437FallbackOf(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return {0, static_cast<char>(byte)};
  if (byte < 0x20) {
    char lineDrawing = 0;
    if (byte == 0x04) lineDrawing = '`';  // diamond
    if (byte == 0x07) lineDrawing = '~';  // bullet
    // The arrows stay ASCII: descriptions that list line-drawing arrows
    // (screen's, linux) are run inside terminals whose set has none, where
    // GNU screen passes the bare letter on.
    return {lineDrawing, kLowAscii[byte]};
  }
  if (byte == 0x7F) return {0, '^'};
  char lineDrawing = 0;
  if (byte >= 0xB0 && byte <= 0xDB) lineDrawing = kHighLineDrawing[byte - 0xB0];
  if (lineDrawing == ' ') lineDrawing = 0;
  if (byte == 0x9C) lineDrawing = '}';  // pound sign
  if (byte == 0xE3) lineDrawing = '{';  // pi
  if (byte == 0xF1) lineDrawing = 'g';  // plus-minus
  if (byte == 0xF2) lineDrawing = 'z';
  if (byte == 0xF3) lineDrawing = 'y';
  if (byte == 0xF8) lineDrawing = 'f';  // degree
  if (byte == 0xFA) lineDrawing = '~';
  bool solid = byte >= 0xDB && byte <= 0xDF;
  return {lineDrawing, kHighAscii[byte - 0x80], solid};
}

void AppendUtf8(std::string& text, char32_t codePoint) {
  auto add = [&text](uint32_t byte) { text += static_cast<char>(byte); };
  uint32_t c = codePoint;
  if (c < 0x80) {
    add(c);
  } else if (c < 0x800) {
    add(0xC0 | (c >> 6));
    add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    add(0xE0 | (c >> 12));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  } else {
    add(0xF0 | (c >> 18));
    add(0x80 | ((c >> 12) & 0x3F));
    add(0x80 | ((c >> 6) & 0x3F));
    add(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  // Export converts every value of every record, so each glyph is encoded once.
  static const std::array<std::string, 256> kEncoded = [] {
    std::array<std::string, 256> encoded;
    for (int byte = 0; byte < 256; ++byte)
      AppendUtf8(encoded[static_cast<size_t>(byte)], Cp437Glyph(static_cast<uint8_t>(byte)));
    return encoded;
  }();
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += kEncoded[byte];
    }
  }
  return text;
}

size_t Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool DecodeUtf8(std::string_view text, size_t& at, char32_t& codePoint) {
  if (at >= text.size()) return false;
  auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  const size_t length = Utf8SequenceLength(lead);
  if (length == 0) return false;
  if (length == 1) {
    codePoint = lead;
    ++at;
    return true;
  }
  // The lead byte's bits of the value, and the least value of each length
  // (a smaller one is an overlong form).
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t value = lead & (0x7Fu >> length);
  const char32_t least = kLeast[length];
  if (text.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  codePoint = value;
  at += length;
  return true;
}

bool Utf8ToCp437(std::string_view text, std::string& bytes) {
  std::string converted;
  for (size_t at = 0; at < text.size();) {
    char32_t codePoint = 0;
    if (!DecodeUtf8(text, at, codePoint)) return false;
    int byte = Cp437FromUnicode(codePoint);
    if (byte < 0) return false;
    converted += static_cast<char>(byte);
  }
  bytes = std::move(converted);
  return true;
}

namespace {

std::string VisibleForm(std::string_view message, bool keepLineEnds) {
  std::string text;
  text.reserve(message.size());
  for (size_t at = 0; at < message.size();) {
    char32_t codePoint = 0;
    size_t next = at;
    if (message[at] == '\n' && keepLineEnds) {
      text += '\n';
      ++at;
    } else if (DecodeUtf8(message, next, codePoint) && codePoint >= 0x20 && codePoint != 0x7F &&
               !(codePoint >= 0x80 && codePoint < 0xA0) && codePoint != 0xFEFF) {
      text.append(message.substr(at, next - at));
      at = next;
    } else {
      // A control code, a byte of no UTF-8 sequence or a byte-order mark
      // (which shows as nothing): the glyph the browser would show for it.
      AppendUtf8(text, Cp437Glyph(static_cast<uint8_t>(message[at])));
      ++at;
    }
  }
  return text;
}

}  // namespace

std::string VisibleText(std::string_view message) {
  return VisibleForm(message, true);
}

std::string VisibleLine(std::string_view message) {
  return VisibleForm(message, false);
}
