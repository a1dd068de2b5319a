// The pick list: entries in a framed window with a highlight bar, a scroll
// bar, keys, mouse presses and search; returns the chosen entry. There is no
// cancel key: the caller offers a Cancel entry, which the additions let Esc choose.
#pragma once

#include <cstdint>
#include <string>

#include "kit/text_list.h"
#include "ui/screen.h"

// Where the list's framed window lies and its colours; a list of fewer
// entries than the window holds gets a shorter window.
struct PickListWindow {
  int32_t top = 1;
  int32_t left = 1;
  int32_t height = 0;
  int32_t width = 0;
  ColourPair colours;  // entries and frame; the highlight bar has its own
};

// entries[1..count] are the entries (element 0 unused). Returns 1 to count.
int32_t RunPickList(const PickListWindow& window, const TextList& entries, int32_t count,
                    int32_t initialIndex, const std::string& title);

// What a caller adds to a list. top: the entry to show on the first row when
// that view holds the initial entry (0: the usual view), and on return the
// view the list closed with. escapeIndex: the entry that Esc chooses when
// the additions are on (0: Esc does nothing). searchText: the search string
// "n" starts with (lower-cased; a new list's is empty), and on return the
// one the list closed with.
struct PickListPlace {
  int32_t top = 0;
  int32_t escapeIndex = 0;
  std::string searchText;
};
int32_t RunPickList(const PickListWindow& window, const TextList& entries, int32_t count,
                    int32_t initialIndex, const std::string& title, PickListPlace& place);
