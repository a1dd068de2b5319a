// The pick list: entries in a framed window with a highlight bar, a scroll
// bar, keys, mouse presses and search; returns the chosen entry. There is no
// cancel key: the caller offers a Cancel entry, which the additions let Esc choose.
#pragma once

#include <cstdint>
#include <string>

#include "kit/text_list.h"

// entries[1..count] are the entries (element 0 unused). Returns 1 to count.
int32_t RunPickList(int32_t top, int32_t left, int32_t height, int32_t width,
                    const TextList& entries, int32_t count, int32_t initialIndex,
                    int32_t textColour, int32_t backgroundColour, const std::string& title);

// What a caller adds to a list. top: the entry to show on the first row when
// that view holds the initial entry (0: the usual view), and on return the
// view the list closed with. escapeIndex: the entry that Esc chooses when
// the additions are on (0: Esc does nothing).
struct PickListPlace {
  int32_t top = 0;
  int32_t escapeIndex = 0;
};
int32_t RunPickList(int32_t top, int32_t left, int32_t height, int32_t width,
                    const TextList& entries, int32_t count, int32_t initialIndex,
                    int32_t textColour, int32_t backgroundColour, const std::string& title,
                    PickListPlace& place);
