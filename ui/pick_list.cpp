// The pick list: a framed window of entries with a highlight bar and a scroll
// bar written straight into the page, moved by keys and mouse presses, with a
// wrapping text search; the screen is saved on opening and restored on return.
#include "ui/pick_list.h"

#include <algorithm>
#include <array>

#include "kit/additions.h"
#include "kit/fatal_error.h"
#include "kit/screen_kit.h"
#include "kit/text_rules.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"
#include "ui/scroll_bar.h"
#include "ui/window.h"

namespace {

constexpr uint8_t kHighlightAttribute = 0x3F;
constexpr char kLineCharacter = '\xC4';
constexpr int32_t kMinimumBarHeight = 6;
constexpr int32_t kWheelEntries = 3;
const char kHelpLines[] =
    "Cursor Up, Cursor Down   previous, next entry|"
    "Ctrl+P, Ctrl+N (*)       previous, next entry|"
    "Ctrl+B, Ctrl+F (*)       one page up, down|"
    "PgUp, PgDn               one page up, down|"
    "Home, End                first, last entry|"
    "Enter                    choose the highlighted entry|"
    "Click                    highlight; again, or right click: choose|"
    "s                        search for a text|"
    "n                        search again|"
    "a to z but s, n (*)      next name that starts with it|"
    "Mouse wheel (*)          three entries up, down|"
    "Esc (*)                  Cancel|"
    "Ctrl+L (*)               repaint the screen|"
    "F1 (*)                   this help||"
    "(*) added; VLXBROWSE_CLASSIC=1 turns them off.";

// One open list: the window, the entries, the view and the search string.
struct PickListState {
  int32_t windowTop = 0;
  int32_t windowLeft = 0;
  int32_t windowHeight = 0;  // shrunk to the entries when they need fewer rows
  int32_t windowWidth = 0;
  const TextList* entries = nullptr;
  int32_t count = 0;
  int32_t visible = 0;  // entry rows on the page
  int32_t lastTop = 0;  // first entry of the last full page
  int32_t textColour = 0;
  int32_t backgroundColour = 0;
  int32_t top = 1;  // entry on the first list row
  int32_t row = 1;  // list row of the highlight bar
  int32_t scrollBar = 0;
  int32_t escapeIndex = 0;  // the entry Esc chooses, 0 for none
  std::string searchText;   // already lower-cased
};

int32_t Highlighted(const PickListState& list) {
  return list.top + list.row - 1;
}

std::string_view Entry(const PickListState& list, int32_t index) {
  return (*list.entries)[static_cast<size_t>(index)];
}

void DrawPickList(const PickListState& list) {
  HideMousePointer();
  SetColour(list.textColour, list.backgroundColour);
  const size_t textWidth = static_cast<size_t>(list.windowWidth - 6);
  std::string line;
  for (int32_t r = 1; r <= list.visible; ++r) {
    std::string_view entry = Entry(list, list.top + r - 1);
    line.assign(2, ' ');
    line.append(entry.substr(0, std::min(entry.size(), textWidth)));
    line.resize(textWidth + 2, ' ');
    Locate(list.windowTop + r, list.windowLeft + 2);
    WriteText(line, false);
  }
  int32_t barRow = list.windowTop + list.row;
  for (int32_t c = 0; c < list.windowWidth - 6; ++c) {
    SetCellAttribute(barRow, list.windowLeft + 4 + c, kHighlightAttribute);
  }
  ShowPointerIfMouse();
}

void ShowView(const PickListState& list) {
  DrawPickList(list);
  if (list.scrollBar != 0) SetScrollBarValue(list.scrollBar, list.top);
}

// Highlights the entry, moving the view only when it is off the page.
void ShowEntry(PickListState& list, int32_t index) {
  if (index < list.top || index >= list.top + list.visible)
    list.top = std::min(index, list.lastTop);
  list.row = index - list.top + 1;
  ShowView(list);
}

// An empty entry never matches, not even the empty search string.
bool EntryMatches(std::string_view entry, const std::string& loweredNeedle) {
  if (entry.empty()) return false;
  const std::array<uint8_t, 256>& fold = LowerCaseTable();
  auto hit = std::search(
      entry.begin(), entry.end(), loweredNeedle.begin(), loweredNeedle.end(),
      [&fold](char a, char b) { return fold[static_cast<uint8_t>(a)] == static_cast<uint8_t>(b); });
  return hit != entry.end() || loweredNeedle.empty();
}

// Tries the entries after the highlighted one, wrapping, and the highlighted one last.
void SearchPickList(PickListState& list) {
  int32_t current = Highlighted(list);
  for (int32_t step = 1; step <= list.count; ++step) {
    int32_t index = (current - 1 + step) % list.count + 1;
    if (EntryMatches(Entry(list, index), list.searchText)) return ShowEntry(list, index);
  }
  ShowMessage("String not found !");
}

// Esc in the prompt (an addition) keeps the search string and searches nothing.
void AskAndSearch(PickListState& list) {
  bool cancelled = false;
  std::string answer =
      PromptForText("What string do you want to search for ?", 30, "", "", cancelled);
  if (cancelled) return;
  list.searchText = ToLowerCase(TrimBlanks(answer));
  SearchPickList(list);
}

// The next entry after the highlighted one, wrapping, whose name starts with
// the letter, case not mattering; the names are already shortened by the
// article rule where their database has one.
void JumpToLetter(PickListState& list, char letter) {
  const std::array<uint8_t, 256>& fold = LowerCaseTable();
  int32_t current = Highlighted(list);
  for (int32_t step = 1; step <= list.count; ++step) {
    int32_t index = (current - 1 + step) % list.count + 1;
    std::string_view entry = Entry(list, index);
    if (!entry.empty() && fold[static_cast<uint8_t>(entry[0])] == static_cast<uint8_t>(letter)) {
      return ShowEntry(list, index);
    }
  }
}

// The wheel moves the view and the highlight with it, as the scroll bar does.
void ScrollByWheel(PickListState& list, int notches) {
  int32_t top = std::clamp(list.top + notches * kWheelEntries, 1, list.lastTop);
  if (top == list.top) return;
  list.top = top;
  ShowView(list);
}

enum class AddedKey { kNone, kDone, kClose };

bool HandlePickListKey(PickListState& list, char key);

// The keys that did nothing in the old behaviour. Only typed letters jump,
// so an extended key whose scan code reads as a letter keeps doing nothing.
AddedKey HandleAddedPickListKey(PickListState& list, const std::string& key) {
  if (key == ExtendedKey(Scan::kF1)) {
    ShowHelp(kHelpLines);
    return AddedKey::kDone;
  }
  if (key == kEscapeKey && list.escapeIndex > 0) {
    ShowEntry(list, list.escapeIndex);
    return AddedKey::kClose;
  }
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z' && key[0] != 's' && key[0] != 'n') {
    JumpToLetter(list, key[0]);
    return AddedKey::kDone;
  }
  // Ctrl+N, Ctrl+P, Ctrl+F and Ctrl+B move as the classic keys they stand for.
  if (int move = ControlKeyMove(key); move != 0) {
    bool closed = HandlePickListKey(list, static_cast<char>(move));
    return closed ? AddedKey::kClose : AddedKey::kDone;
  }
  return AddedKey::kNone;
}

// The moves of the cursor keys; false for the cases that change nothing.
bool MoveHighlight(PickListState& list, char key) {
  bool onFirst = Highlighted(list) == 1;
  bool onLast = Highlighted(list) == list.count;
  switch (key) {
    case Scan::kUp:
      if (onFirst) return false;
      if (--list.row == 0) {
        list.top = std::max(1, list.top - 1);
        list.row = 1;
      }
      return true;
    case Scan::kDown:
      if (onLast) return false;
      if (++list.row > list.visible) {
        ++list.top;
        list.row = list.visible;
      }
      return true;
    case Scan::kPgUp:
      if (onFirst) return false;
      list.top -= list.visible;
      if (list.top <= 0) {
        list.row = std::max(1, list.row + list.top - 1);
        list.top = 1;
      }
      return true;
    case Scan::kPgDn:
      if (onLast) return false;
      list.top += list.visible;
      if (list.top > list.lastTop) {
        list.top = list.lastTop;
        list.row = list.visible;
      }
      return true;
    case Scan::kHome:
      list.top = 1;
      list.row = 1;
      return true;
    default:  // Scan::kEnd
      list.top = list.lastTop;
      list.row = list.visible;
      return true;
  }
}

// Handles one reduced key; returns true when the list is to close. An
// extended key is reduced to its scan code and a typed key to itself, so the
// two meet in one character: a typed capital H acts as Up (scan code 48h),
// P as Down, G as Home and so on, as they always have in this list.
bool HandlePickListKey(PickListState& list, char key) {
  switch (key) {
    case '\r':
      return true;
    case Scan::kUp:
    case Scan::kDown:
    case Scan::kPgUp:
    case Scan::kPgDn:
    case Scan::kHome:
    case Scan::kEnd:
      if (MoveHighlight(list, key)) ShowView(list);
      return false;
    case ' ':
      // Only the caller's Cancel line is drawn with this character.
      if (Entry(list, Highlighted(list)).find(kLineCharacter) != std::string_view::npos)
        return true;
      ShowView(list);
      return false;
    case Scan::kLeft:
    case Scan::kRight:
    case '+':
    case '-':
      ShowView(list);
      return false;
    case 's':
      AskAndSearch(list);
      return false;
    case 'n':
      SearchPickList(list);
      return false;
    default:
      return false;
  }
}

// One poll of the mouse; returns true when a press chose an entry.
bool PollPickListMouse(PickListState& list) {
  if (list.scrollBar != 0 && HandleScrollBarClick(list.scrollBar) == 1) {
    int32_t value = GetScrollBarValue(list.scrollBar);
    if (value != list.top) {
      list.top = value;
      DrawPickList(list);
    }
    return false;
  }
  bool right = false;
  if (!IsLeftButtonDown()) {
    if (!IsRightButtonDown()) return false;
    right = true;
  }
  int16_t row = 0, column = 0, presses = 0;
  GetLastPress(row, column, presses);
  if (row < list.windowTop + 1 || row > list.windowTop + list.visible) return false;
  if (column < list.windowLeft + 4 || column > list.windowLeft + list.windowWidth - 3) {
    return false;
  }
  int32_t previousRow = list.row;
  list.row = row - list.windowTop;
  DrawPickList(list);
  WaitMouseButtonsReleased();
  return right || list.row == previousRow;
}

// Polls the keyboard and then the mouse until a key arrives; a press that
// chooses an entry arrives as Enter. The additions' wheel scrolls meanwhile.
std::string NextPickListKey(PickListState& list) {
  while (true) {
    if (KeyWaiting()) {
      std::string key = ReadKey();
      if (!key.empty()) return key;
    } else if (MousePresent() && PollPickListMouse(list)) {
      return "\r";
    } else if (int notches = TakeWheelNotches(); notches != 0 && AdditionsOn()) {
      ScrollByWheel(list, notches);
    }
  }
}

// Handles one key; returns true when the list is to close. An extended key
// counts by its scan code alone.
bool HandleNextKey(PickListState& list, const std::string& key) {
  if (AdditionsOn()) {
    AddedKey added = HandleAddedPickListKey(list, key);
    if (added != AddedKey::kNone) return added == AddedKey::kClose;
  }
  return HandlePickListKey(list, key.size() > 1 ? key[1] : key[0]);
}

void OpenPickList(PickListState& list, const std::string& title, int32_t initialIndex,
                  int32_t openTop) {
  HideMousePointer();
  MakeTempCopy(0, kDialogSlot);
  TakeWheelNotches();
  int32_t right = list.windowLeft + list.windowWidth - 1;
  DrawFramedWindow(
      {.left = list.windowLeft, .right = right, .top = list.windowTop, .height = list.windowHeight},
      {.frame = {list.textColour, list.backgroundColour},
       .textForeground = list.textColour,
       .shadow = true},
      "", title);
  list.top = std::min(initialIndex, list.lastTop);
  // A view asked for by the caller is kept when it shows the initial entry.
  if (openTop >= 1 && openTop <= list.lastTop && initialIndex >= openTop &&
      initialIndex < openTop + list.visible) {
    list.top = openTop;
  }
  list.row = initialIndex - list.top + 1;
  if (list.windowHeight >= kMinimumBarHeight) {
    list.scrollBar =
        CreateScrollBar({.topRow = list.windowTop + 1, .column = right, .height = list.visible},
                        {.minimum = 1, .maximum = list.lastTop},
                        {.foreground = kBrightWhite, .background = kDarkGrey, .thumb = kCyan});
    if (list.scrollBar != 0) SetScrollBarValue(list.scrollBar, list.top);
  }
  DrawPickList(list);
  ShowPointerIfMouse();
}

}  // namespace

int32_t RunPickList(const PickListWindow& window, const TextList& entries, int32_t count,
                    int32_t initialIndex, const std::string& title) {
  PickListPlace place;
  return RunPickList(window, entries, count, initialIndex, title, place);
}

int32_t RunPickList(const PickListWindow& window, const TextList& entries, int32_t count,
                    int32_t initialIndex, const std::string& title, PickListPlace& place) {
  if (count < 1 || entries.size() <= static_cast<size_t>(count)) {
    FatalErrorReport(kIndexOutOfRange, "the pick list was given " + std::to_string(count) +
                                           " entries in a list of " +
                                           std::to_string(entries.size()) + " elements");
  }
  PickListState list;
  list.windowTop = window.top;
  list.windowLeft = window.left;
  list.windowHeight = std::min(window.height, count + 2);
  list.windowWidth = window.width;
  list.entries = &entries;
  list.count = count;
  list.visible = list.windowHeight - 2;
  list.lastTop = count - list.visible + 1;
  list.textColour = window.colours.foreground;
  list.backgroundColour = window.colours.background;
  list.escapeIndex = place.escapeIndex >= 1 && place.escapeIndex <= count ? place.escapeIndex : 0;
  list.searchText = place.searchText;
  OpenPickList(list, title, std::clamp(initialIndex, 1, count), place.top);
  while (!HandleNextKey(list, NextPickListKey(list))) {
  }
  HideMousePointer();
  MakeTempCopy(kDialogSlot, 0);
  if (list.scrollBar != 0) FreeScrollBar(list.scrollBar);
  place.top = list.top;
  place.searchText = list.searchText;
  return Highlighted(list);
}
