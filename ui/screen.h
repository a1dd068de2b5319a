// The screen model of the user-interface library: the console (cursor and
// current colours) over the text page, direct cell access, colours, key codes
// and the MousePresent flag.
#pragma once

#include <cstdint>
#include <string>

#include "kit/text_rules.h"
#include "kit/video_page.h"

// DOS palette numbers.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kBrightBlue = 9,
  kBrightGreen = 10,
  kBrightCyan = 11,
  kBrightRed = 12,
  kBrightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

// A foreground and a background as SetColour takes them.
struct ColourPair {
  int foreground = 0;
  int background = 0;
};

// Whether a mouse answers; the start-up sets it once from IsMousePresent.
bool MousePresent();
void SetMousePresent(bool present);

// Current colours: foreground 0-15 (16-31: colour n - 16 with the attribute's
// high bit, which shows as a bright background), background 0-15.
void SetColour(int foreground, int background);
void SetForeground(int foreground);
int CurrentForeground();
int CurrentBackground();
uint8_t CurrentAttribute();
// The attribute byte of a foreground and background of 0-15.
constexpr uint8_t AttributeOf(int foreground, int background) {
  return static_cast<uint8_t>(((background & 15) << 4) | (foreground & 15));
}

// The cursor, 1-based.
void Locate(int row, int column);
int CursorRow();
int CursorColumn();

// Writes text at the cursor in the current colours; a write past column 80
// goes on at column 1 of the next row. endLine moves the cursor to column 1
// of the next row. The screen never scrolls: below row 25 the cursor stays on
// row 25.
void WriteText(const std::string& text, bool endLine);
void WriteNumber(double value, NumberForm form, bool endLine);
// Blanks up to the column (see the text rules), or to it on the next row.
void PadToColumn(int32_t column);
// Every cell blank in the current colours; cursor to row 1, column 1.
void ClearScreen();

// Direct access to the cells, moving no cursor and changing no colour.
// Cells outside the page are ignored on write and read as 0.
uint8_t CellCharacter(int row, int column);
uint8_t CellAttribute(int row, int column);
void SetCellCharacter(int row, int column, uint8_t character);
void SetCellAttribute(int row, int column, uint8_t attribute);

// Key strings: one character, or 00h and the scan code.
std::string ExtendedKey(int scanCode);
// The key string of Esc, which the additions give a meaning in every element.
constexpr char kEscapeKey[] = "\x1b";
// The lower-case character code of a one-character key, minus the scan code
// of an extended key, 0 for no key.
int16_t KeyCode(const std::string& key);

// The control keys of less and fzf that stand for a classic move, as the
// additions take them in lists and the viewer: Ctrl+N and Ctrl+P for Down
// and Up, Ctrl+F and Ctrl+B for PgDn and PgUp. The scan code of that move,
// or 0 for any other key.
int ControlKeyMove(const std::string& key);

namespace Scan {
constexpr int kShiftTab = 0x0F, kAltQ = 0x10, kAltM = 0x32, kF1 = 0x3B, kF10 = 0x44;
constexpr int kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr int kKeypadPlus = 0x4E, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr int kAltF7 = 0x6E, kCtrlLeft = 0x73, kCtrlRight = 0x74, kAlt1 = 0x78, kAlt0 = 0x81;
constexpr int kCtrlDel = 0x93;
}  // namespace Scan

// Resets the console for tests: page cleared to zero bytes, cursor 1,1, colour 7 on 0.
void ResetScreen();
