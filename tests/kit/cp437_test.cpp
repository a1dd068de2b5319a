// The code page 437 table: known glyphs, no byte ever a control code, every
// glyph its own, stand-ins that are printable ASCII, and UTF-8 both ways.
#include "kit/cp437.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x0A, 0x25D9}, {0x1F, 0x25BC}, {0x41, 'A'},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9C, 0x00A3}, {0xB0, 0x2591}, {0xC9, 0x2554},
      {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, NoByteIsAControlCode) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = Cp437Glyph(static_cast<uint8_t>(byte));
    EXPECT_GE(glyph, 0x20u) << byte;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << byte;
  }
}

// A typing slip in the table shows up as two bytes with one glyph.
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int byte = 1; byte < 256; ++byte)
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(byte))), byte) << byte;
  EXPECT_EQ(Cp437FromUnicode(0x20AC), -1);  // the euro sign is not in the code page
}

TEST(Cp437, GlyphsAreOneColumnWide) {
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437Glyph(static_cast<uint8_t>(byte)))), 1) << byte;
  setlocale(LC_CTYPE, "C");
}

TEST(Cp437, FallbacksArePrintableAscii) {
  for (int byte = 0; byte < 256; ++byte) {
    Cp437Fallback f = Cp437FallbackOf(static_cast<uint8_t>(byte));
    EXPECT_TRUE(f.ascii >= 0x20 && f.ascii < 0x7F) << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(f.ascii, byte);
    }
  }
  struct Case {
    uint8_t byte;
    char lineDrawing, ascii;
  };
  const Case frames[] = {{0xC9, 'l', '+'},
                         {0xBB, 'k', '+'},
                         {0xCD, 'q', '='},
                         {0xBA, 'x', '|'},
                         {0xC4, 'q', '-'},
                         {0xB3, 'x', '|'},
                         {0xDB, '0', '#'},
                         {0x82, 0, 'e'},
                         // The scroll bar's arrows, also where the description lists arrows.
                         {0x18, 0, '^'},
                         {0x19, 0, 'v'},
                         {0x10, 0, '>'},
                         {0x11, 0, '<'}};
  for (const Case& c : frames) {
    EXPECT_EQ(Cp437FallbackOf(c.byte).lineDrawing, c.lineDrawing) << int(c.byte);
    EXPECT_EQ(Cp437FallbackOf(c.byte).ascii, c.ascii) << int(c.byte);
  }
}

}  // namespace

TEST(Cp437, Utf8BothWays) {
  // Every byte's glyph in UTF-8 leads back to the byte, NUL to the blank.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string back;
  ASSERT_TRUE(Utf8ToCp437(Cp437ToUtf8(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(Cp437ToUtf8(std::string("\x1B]0\x07\x00", 5)), "\u2190]0\u2022 ");

  struct Case {
    const char* text;
    bool wellFormed;
  };
  const Case cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       true},                       // Größe
      {"\xE2\x95\x94", true},       // a box corner, three bytes
      {"\xF0\x9F\x98\x80", true},   // four bytes
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong in three bytes
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xC3", false},              // cut short
      {"\xC3(", false},             // no continuation byte
      {"Gr\x94\xE1"
       "e",
       false},  // code page 437 text
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    bool wellFormed = true;
    for (size_t at = 0; at < text.size() && wellFormed;) {
      char32_t codePoint = 0;
      size_t before = at;
      wellFormed = DecodeUtf8(text, at, codePoint);
      if (!wellFormed) {
        EXPECT_EQ(at, before) << text;
      }
    }
    EXPECT_EQ(wellFormed, c.wellFormed) << text;
  }
  // An emoji is UTF-8 but has no byte in the code page.
  std::string bytes = "kept";
  EXPECT_FALSE(Utf8ToCp437("\xF0\x9F\x98\x80", bytes));
  EXPECT_EQ(bytes, "kept");
}
