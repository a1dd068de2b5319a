// Code page 437 as the terminal shows it: the Unicode glyph of every byte, and
// what a terminal without UTF-8 gets instead (line drawing or close ASCII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The standard IBM437 glyph; 00h shows as a blank, 01h-1Fh and 7Fh are the
// pictures (smiley, house), never control codes.
char32_t Cp437Glyph(uint8_t byte);

// The byte whose glyph is codePoint, or -1 if the code page has none.
int Cp437FromUnicode(char32_t codePoint);

// For a terminal without UTF-8: the VT100 line-drawing character that stands
// for the byte (the index into the terminal's alternate character set, 0 for
// none), and a printable ASCII stand-in when that set is missing. A solid
// glyph (the half and full blocks) is better shown as a blank in its
// foreground colour than as any ASCII character.
struct Cp437Fallback {
  char lineDrawing;
  char ascii;
  bool solid = false;
};
Cp437Fallback Cp437FallbackOf(uint8_t byte);

// Text in code page 437 as UTF-8: every byte as its glyph, so no byte ever
// becomes a control code.
std::string Cp437ToUtf8(std::string_view bytes);
// Appends codePoint in UTF-8.
void AppendUtf8(std::string& text, char32_t codePoint);
// The bytes of the UTF-8 sequence that lead begins: 1 for ASCII, 2 to 4 for
// a lead byte, 0 for a byte that begins none (a continuation byte, C0, C1,
// F5h up).
size_t Utf8SequenceLength(uint8_t lead);
// Reads one well-formed UTF-8 sequence at text[at] (no overlong form, no
// surrogate, nothing above U+10FFFF) and moves at past it; false, with at
// unchanged, for anything else.
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& codePoint);
// UTF-8 text as code page 437 bytes; false when the text is not UTF-8 or
// holds a character the code page lacks.
bool Utf8ToCp437(std::string_view text, std::string& bytes);

// A message for standard error: well-formed UTF-8 (a host path, a name typed
// in the shell) stays; control codes (C0, DEL, C1), bytes that are not
// UTF-8 and a byte-order mark become their code page 437 glyphs; line ends
// stay.
std::string VisibleText(std::string_view message);
// VisibleText for a message of one line (a finding that quotes a layout
// line): a line feed in it, an ordinary character of that line, becomes its
// glyph too, so that no message can pass for two.
std::string VisibleLine(std::string_view message);
