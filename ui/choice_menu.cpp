// The record chooser: a database's name list with a Cancel row written after
// its last name, shown in the pick list at a fixed place under a fixed title.
#include "ui/choice_menu.h"

#include "ui/pick_list.h"

namespace {

// A full-width rule with the word in its middle, as wide as the list's text.
std::string CancelRow() {
  std::string rule(23, '\xC4');
  return rule + " Cancel " + rule;
}

}  // namespace

int32_t RunChoiceMenu(TextList& nameList, int32_t n, int32_t initialRow) {
  PickListPlace place;
  return RunChoiceMenu(nameList, n, initialRow, place);
}

int32_t RunChoiceMenu(TextList& nameList, int32_t n, int32_t initialRow, PickListPlace& place) {
  size_t rows = static_cast<size_t>(n) + 2;
  if (nameList.size() < rows) ResizeTextList(nameList, rows);
  SetTextRow(nameList, static_cast<size_t>(n) + 1, CancelRow());
  place.escapeIndex = n + 1;
  int32_t chosen =
      RunPickList({.top = 1, .left = 10, .height = 20, .width = 60, .colours = {15, 4}}, nameList,
                  n + 1, initialRow, "Please make your choice.", place);
  return chosen <= n ? chosen : -1;
}
