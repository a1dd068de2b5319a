// The console over the text page: cursor, current colours, plain writes.
#include "ui/screen.h"

#include "kit/video_page.h"

namespace {

// Stays outside Console, so ResetScreen leaves it unchanged.
bool mousePresent = false;

// Positions are 1-based. The column can rest at kScreenColumns + 1 after text fills the last row;
// the wrap then waits for the next character.
struct Console {
  int row = 1;
  int column = 1;
  int foreground = kLightGrey;
  int background = kBlack;
};

Console console;

bool OnPage(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

// On the last row only the column changes: nothing scrolls, and later text overwrites that row.
void NextRow() {
  console.column = 1;
  if (console.row < kScreenRows) ++console.row;
}

}  // namespace

void SetColour(int foreground, int background) {
  console.foreground = foreground;
  console.background = background;
}

void SetForeground(int foreground) {
  console.foreground = foreground;
}
int CurrentForeground() {
  return console.foreground;
}
int CurrentBackground() {
  return console.background;
}

uint8_t CurrentAttribute() {
  uint8_t attribute = AttributeOf(console.foreground, console.background);
  // Adding 16 to a foreground sets the attribute's top bit, the blink bit in VGA text mode.
  if (console.foreground & 16) attribute |= 0x80;
  return attribute;
}

// Out-of-range positions are clamped to the nearest edge, so Locate(0, 5) goes to row 1, column 5.
void Locate(int row, int column) {
  console.row = row < 1 ? 1 : (row > kScreenRows ? kScreenRows : row);
  console.column = column < 1 ? 1 : (column > kScreenColumns ? kScreenColumns : column);
}

int CursorRow() {
  return console.row;
}
int CursorColumn() {
  return console.column;
}

void WriteText(const std::string& text, bool endLine) {
  VideoPage& page = TextVideoPage();
  uint8_t attribute = CurrentAttribute();
  // Every byte takes a cell, control characters included; a newline in the text does not end the
  // row.
  for (char c : text) {
    if (console.column > kScreenColumns) NextRow();
    int offset = CellOffset(console.row, console.column);
    page[offset] = static_cast<uint8_t>(c);
    page[offset + 1] = attribute;
    ++console.column;
  }
  // A write that fills the last column moves on, except on the last row.
  if (endLine || (console.column > kScreenColumns && console.row < kScreenRows)) NextRow();
}

void WriteNumber(double value, NumberForm form, bool endLine) {
  WriteText(WrittenNumber(value, form), endLine);
}

// Columns wrap at the page width, so kScreenColumns + 5 means 5; below 1 or above 256 means 1. A
// cursor already past the target drops a row first.
void PadToColumn(int32_t column) {
  int32_t t = column - 1;
  if (t < 0 || t > 255) t = 0;
  int target = (t % kScreenColumns) + 1;
  if (console.column > target) NextRow();
  if (console.column < target) WriteText(Blanks(target - console.column), false);
}

void ClearScreen() {
  VideoPage& page = TextVideoPage();
  uint8_t attribute = CurrentAttribute();
  for (int i = 0; i < kPageBytes; i += 2) {
    page[i] = ' ';
    page[i + 1] = attribute;
  }
  Locate(1, 1);
}

// Positions off the page read as 0, and the setters below ignore them.
uint8_t CellCharacter(int row, int column) {
  return OnPage(row, column) ? TextVideoPage()[CellOffset(row, column)] : 0;
}

uint8_t CellAttribute(int row, int column) {
  return OnPage(row, column) ? TextVideoPage()[CellOffset(row, column) + 1] : 0;
}

void SetCellCharacter(int row, int column, uint8_t character) {
  if (OnPage(row, column)) TextVideoPage()[CellOffset(row, column)] = character;
}

void SetCellAttribute(int row, int column, uint8_t attribute) {
  if (OnPage(row, column)) TextVideoPage()[CellOffset(row, column) + 1] = attribute;
}

std::string ExtendedKey(int scanCode) {
  // The zero byte needs the count constructor, since a "\0" literal would give an empty string.
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

int ControlKeyMove(const std::string& key) {
  if (key == "\x0E") return Scan::kDown;
  if (key == "\x10") return Scan::kUp;
  if (key == "\x06") return Scan::kPgDn;
  if (key == "\x02") return Scan::kPgUp;
  return 0;
}

// The sign separates the two kinds of key: "A" and "a" both give 97, while the extended key with
// scan code 0x48 gives -72.
int16_t KeyCode(const std::string& key) {
  if (key.empty()) return 0;
  if (key.size() == 1) {
    return static_cast<int16_t>(static_cast<uint8_t>(ToLowerCase(key)[0]));
  }
  return static_cast<int16_t>(-static_cast<uint8_t>(key[1]));
}

void ResetScreen() {
  // Zeroes characters and attributes alike, unlike ClearScreen, which writes blanks in the current
  // colours.
  TextVideoPage().fill(0);
  console = Console{};
}

bool MousePresent() {
  return mousePresent;
}

void SetMousePresent(bool present) {
  mousePresent = present;
}
