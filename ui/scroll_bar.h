// The vertical scroll bar: an up arrow, a track, a thumb and a down arrow
// written straight into the page, holding a value between a minimum and a
// maximum and turning held left presses into steps at most 20 times a second.
#pragma once

#include <cstdint>

// Returns the slot 1..5, or 0 when all five are in use.
int32_t CreateScrollBar(int32_t topRow, int32_t column, int32_t height, int32_t maximum,
                        int32_t minimum, int32_t foreground, int32_t background,
                        int32_t thumbColour);
void DrawScrollBar(int32_t slot);
void SetScrollBarValue(int32_t slot, double value);
int32_t GetScrollBarValue(int32_t slot);
// 1 when a left press on this bar was taken and handled, otherwise 0.
int32_t HandleScrollBarClick(int32_t slot);
void FreeScrollBar(int32_t slot);
// All slots free and no press remembered (tests).
void ResetScrollBars();
