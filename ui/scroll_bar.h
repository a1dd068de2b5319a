// The vertical scroll bar: an up arrow, a track, a thumb and a down arrow
// written straight into the page, holding a value between a minimum and a
// maximum and turning held left presses into steps at most 20 times a second.
#pragma once

#include <cstdint>

struct ScrollBarPlace {
  int32_t topRow = 0;  // the row of the up arrow
  int32_t column = 0;
  int32_t height = 0;  // both arrow cells included
};

struct ScrollBarRange {
  int32_t minimum = 0;
  int32_t maximum = 0;  // below 1: no thumb is drawn
};

struct ScrollBarColours {
  int32_t foreground = 0;  // the track's symbols and the arrows' cells
  int32_t background = 0;  // the track's cells
  int32_t thumb = 0;
};

// Returns the slot 1..5, or 0 when all five are in use.
int32_t CreateScrollBar(const ScrollBarPlace& place, const ScrollBarRange& range,
                        const ScrollBarColours& colours);
void DrawScrollBar(int32_t slot);
void SetScrollBarValue(int32_t slot, double value);
int32_t GetScrollBarValue(int32_t slot);
// 1 when a left press on this bar was taken and handled, otherwise 0.
int32_t HandleScrollBarClick(int32_t slot);
void FreeScrollBar(int32_t slot);
// All slots free and no press remembered (tests).
void ResetScrollBars();
