// The record chooser of a browse: a database's name list with a Cancel row
// appended, in the pick list at its fixed place and colours.
#pragma once

#include <cstdint>
#include <string>

#include "kit/text_list.h"
#include "ui/pick_list.h"

// nameList has rows 1..n+1 at least (element 0 unused); row n+1 receives the
// Cancel row. Returns the chosen row 1..n, or -1 for Cancel.
int32_t RunChoiceMenu(TextList& nameList, int32_t n, int32_t initialRow);
// The same, picking up where a list reopened on the record it was left for
// was: place's view and search string (see PickListPlace), which receive
// what the list closed with. Esc chooses Cancel when the additions are on.
int32_t RunChoiceMenu(TextList& nameList, int32_t n, int32_t initialRow, PickListPlace& place);
