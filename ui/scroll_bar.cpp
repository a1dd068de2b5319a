// The vertical scroll bars: five table slots, each drawn straight into the
// page, and the press handling that steps a bar's value while the left button
// is held, limited to 20 accepted presses a second on the monotonic clock.
#include "ui/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "kit/fatal_error.h"
#include "kit/screen_kit.h"
#include "kit/text_rules.h"
#include "ui/screen.h"

namespace {

// One bar, as the table keeps it. Values are kept in 16 bits; every sum is
// formed in 32 bits first, so a page step near the largest maximum (32767
// records and a Cancel row give at most 32765) cannot wrap around.
struct ScrollBarRecord {
  int16_t value = 0;
  int16_t topRow = 0;  // 0: the slot is free
  int16_t column = 0;
  int16_t height = 0;
  int16_t maximum = 0;
  int16_t foreground = 0;
  int16_t background = 0;
  int16_t cellOffset = 0;
  int16_t trackAttribute = 0;
  int16_t arrowAttribute = 0;
  int16_t thumbAttribute = 0;
  int16_t bottomRow = 0;
  int16_t minimum = 0;
};

constexpr int32_t kScrollBarSlots = 5;
constexpr double kPressesPerSecond = 20.0;

// The module's state: the table (slots 1..5) and the moment of the last
// accepted press on any bar.
struct ScrollBarState {
  ScrollBarRecord ScrollBarTable[kScrollBarSlots + 1];
  // Empty until the first press is accepted, so that press is never refused.
  std::optional<double> LastAcceptedPress;
};

ScrollBarState state;

ScrollBarRecord& Bar(int32_t slot) {
  if (slot < 1 || slot > kScrollBarSlots) {
    FatalErrorReport(kIndexOutOfRange,
                     "scroll bar slot " + std::to_string(slot) + " does not exist");
  }
  return state.ScrollBarTable[slot];
}

// Rows below the up arrow at which the thumb sits, 0 for a bar without a
// thumb (maximum below 1); halves round away from zero.
int32_t ThumbOffset(const ScrollBarRecord& bar) {
  if (bar.maximum < 1) return 0;
  double k = std::round(double(bar.height - 2) * bar.value / bar.maximum);
  return std::max(1, static_cast<int32_t>(k));
}

void PutCell(const ScrollBarRecord& bar, int32_t row, uint8_t character, int16_t attribute) {
  SetCellCharacter(row, bar.column, character);
  SetCellAttribute(row, bar.column, static_cast<uint8_t>(attribute));
}

// The new value for a press on the given row of the bar.
int32_t SteppedValue(const ScrollBarRecord& bar, int32_t row) {
  int32_t value = bar.value;
  if (row == bar.topRow) return std::max<int32_t>(bar.minimum, value - 1);
  if (row == bar.bottomRow) return std::min<int32_t>(bar.maximum, value + 1);
  int32_t thumbRow = bar.topRow + ThumbOffset(bar);
  if (row < thumbRow) value -= bar.height;
  if (row > thumbRow) value += bar.height;
  return std::max<int32_t>(bar.minimum, std::min<int32_t>(bar.maximum, value));
}

}  // namespace

int32_t CreateScrollBar(const ScrollBarPlace& place, const ScrollBarRange& range,
                        const ScrollBarColours& colours) {
  int32_t slot = 1;
  while (slot <= kScrollBarSlots && state.ScrollBarTable[slot].topRow != 0) ++slot;
  if (slot > kScrollBarSlots) return 0;
  ScrollBarRecord bar;
  bar.value = 1;
  bar.topRow = ToInt16(place.topRow);
  bar.column = ToInt16(place.column);
  bar.height = ToInt16(place.height);
  bar.maximum = ToInt16(range.maximum);
  bar.foreground = ToInt16(colours.foreground);
  bar.background = ToInt16(colours.background);
  bar.cellOffset = ToInt16(160 * place.topRow + 2 * place.column - 162);
  bar.trackAttribute = ToInt16(colours.background * 16 + colours.foreground);
  bar.arrowAttribute = ToInt16(colours.foreground * 16);
  bar.thumbAttribute = ToInt16(colours.thumb * 16);
  bar.bottomRow = ToInt16(place.topRow + place.height - 1);
  bar.minimum = ToInt16(range.minimum);
  state.ScrollBarTable[slot] = bar;
  DrawScrollBar(slot);
  return slot;
}

void DrawScrollBar(int32_t slot) {
  const ScrollBarRecord& bar = Bar(slot);
  PutCell(bar, bar.topRow, 0x18, bar.arrowAttribute);
  for (int32_t row = bar.topRow + 1; row < bar.bottomRow; ++row) {
    PutCell(bar, row, 0x20, bar.trackAttribute);
  }
  PutCell(bar, bar.bottomRow, 0x19, bar.arrowAttribute);
  int32_t thumb = ThumbOffset(bar);
  if (thumb > 0) PutCell(bar, bar.topRow + thumb, 0x20, bar.thumbAttribute);
}

void SetScrollBarValue(int32_t slot, double value) {
  ScrollBarRecord& bar = Bar(slot);
  bar.value = ToInt16(std::min<double>(bar.maximum, value));
  DrawScrollBar(slot);
}

int32_t GetScrollBarValue(int32_t slot) {
  return Bar(slot).value;
}

int32_t HandleScrollBarClick(int32_t slot) {
  double now = MonotonicSeconds();
  if (state.LastAcceptedPress && now - *state.LastAcceptedPress < 1.0 / kPressesPerSecond) return 0;
  if (!IsLeftButtonDown()) return 0;
  int16_t row = 0, column = 0, count = 0;
  GetLastPress(row, column, count);
  ScrollBarRecord& bar = Bar(slot);
  if (column != bar.column || row < bar.topRow || row > bar.bottomRow) return 0;
  state.LastAcceptedPress = now;
  bool onThumb = row != bar.topRow && row != bar.bottomRow && row == bar.topRow + ThumbOffset(bar);
  if (onThumb) return 1;
  bar.value = static_cast<int16_t>(SteppedValue(bar, row));
  HideMousePointer();
  DrawScrollBar(slot);
  ShowMousePointer();
  return 1;
}

void FreeScrollBar(int32_t slot) {
  Bar(slot).topRow = 0;
}

void ResetScrollBars() {
  state = ScrollBarState{};
}
