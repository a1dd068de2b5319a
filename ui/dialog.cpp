// Button dialogs and message boxes: lays out rows of push buttons under a
// wrapped message in a red window, keeps the button table, and waits for a
// hot letter, Alt+letter, Enter on the focused button or a click.
#include "ui/dialog.h"

#include <algorithm>

#include "kit/additions.h"
#include "kit/fatal_error.h"
#include "kit/screen_kit.h"
#include "kit/text_rules.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"
#include "ui/window.h"

namespace {

// The one dialog state behind every function here. RunDialog empties its button table both on
// entry and on the way out, so a dialog run from inside another takes the outer one's buttons with
// it.
DialogState state;

constexpr int32_t kFocusBackground = kLightGrey;
constexpr FrameStyle kDialogStyle{
    .frame = {kBrightWhite, kRed}, .textForeground = kBrightWhite, .shadow = true};
constexpr int kMostWrapBars = 21;
constexpr int32_t kWidestWrap = 78;
constexpr uint8_t kLowerHalfBlock = 220, kUpperHalfBlock = 223;
const char kHelpClosing[] = "Any key closes this window.";

// One row of buttons; count -1 marks a blank band.
struct ButtonRow {
  int32_t count = 0;
  // Cells left over to the right of the row's buttons, which AlignRows hands out as gaps or as a
  // centring shift.
  int32_t free = 0;
  OneBasedVector<int32_t> members;
};

struct DialogLayout {
  int32_t left = 0;
  int32_t width = 0;
  std::vector<ButtonRow> rows;        // rows[1..R]; rows[0] is the row before the first
  OneBasedVector<int32_t> buttonRow;  // per button 1..count
  OneBasedVector<int32_t> buttonColumn;
};

// Cells a button takes in a row: its text without the '&', a blank on either side, the shadow cell
// before it and a gap after it. "&OK" gives 3 + 4 - 1 = 6.
int32_t CellWidth(const std::string& text) {
  int32_t c = static_cast<int32_t>(text.size()) + 4;
  if (text.find('&') != std::string::npos) --c;
  return c;
}

// One layout pass; false when a button did not fit an empty row.
bool TryLayout(int32_t longest, const std::vector<ButtonDescription>& buttons,
               DialogLayout& layout) {
  const int32_t count = static_cast<int32_t>(buttons.size());
  // With a longest line of 20 the window is 26 wide, starts at column 27 and leaves 22 cells a row
  // for buttons, the first of them at column 30.
  layout.width = longest + 6;
  layout.left = (80 - layout.width) / 2;
  const int32_t rowWidth = layout.width - 4;
  // Row 0 is a placeholder with no free cells, so the first button always opens row 1. Everything
  // is assigned anew because RunDialog calls again with a wider window after a failed pass.
  layout.rows.assign(1, ButtonRow{});
  layout.buttonRow.assign(count, 0);
  layout.buttonColumn.assign(count, 0);
  size_t r = 0;
  int32_t free = 0;
  // Stores what the row being left has over before starting the next one; the last row has no
  // successor, so its rest is stored after the loop.
  auto openRow = [&]() {
    layout.rows[r].free = free;
    layout.rows.push_back(ButtonRow{});
    ++r;
  };
  for (int32_t i = 1; i <= count; ++i) {
    const std::string& text = buttons[static_cast<size_t>(i - 1)].text;
    const int32_t c = CellWidth(text);
    bool band = !text.empty() && text[0] == '~';
    for (;;) {
      if (c > free || band) {
        // A leading '~' puts a blank band before the button: one row marked -1, then a fresh row
        // for the button itself. The flag is dropped afterwards, or the loop would open bands for
        // ever.
        if (band) {
          openRow();
          layout.rows[r].count = -1;
          free = 0;
        }
        openRow();
        band = false;
        // The row just left held no button, so this one was too wide even for a whole row. Row 0
        // is exempt, being empty by design, and a band passes because its count is -1.
        if (r > 1 && layout.rows[r - 1].count == 0) return false;
        free = rowWidth;
      }
      if (c <= free) {
        ButtonRow& row = layout.rows[r];
        ++row.count;
        row.members.push_back(i);
        layout.buttonRow[i] = static_cast<int32_t>(r);
        layout.buttonColumn[i] = layout.left + 3 + (rowWidth - free);
        free -= c;
        break;
      }
    }
  }
  layout.rows[r].free = free;
  return true;
}

// Moves buttons right from their packed columns, so it must run once, after a successful
// TryLayout. Blank bands have count -1 and match neither case.
void AlignRows(DialogLayout& layout) {
  for (size_t r = 1; r < layout.rows.size(); ++r) {
    const ButtonRow& row = layout.rows[r];
    if (row.count >= 2 && state.SpreadButtons) {
      int32_t gap = row.free / (row.count - 1);
      for (int32_t m = 2; m <= row.count; ++m) {
        int32_t shift = (m - 1) * gap;
        // The division's remainder goes to the last button, so that it ends flush right: 7 free
        // cells and 3 buttons give a gap of 3 and shifts of 0, 3 and 7.
        if (m == row.count) shift += row.free % (row.count - 1);
        layout.buttonColumn[row.members[m]] += shift;
      }
    } else if (row.count == 1 && state.CentreSingleButtons) {
      layout.buttonColumn[row.members[1]] += ToInt32(row.free / 2.0);
    }
  }
}

// Widens the wrap one column at a time until the text has at most 21 bars, that is 22 lines. The
// loop stops before wrapping at 78, so a very long text may still come back with more.
std::string WrapDialogText(const std::string& text) {
  int32_t width = state.DialogWrapWidth;
  std::string wrapped = WrapText(text, width);
  while (CountCharacter(wrapped, '|') > kMostWrapBars) {
    ++width;
    if (width >= kWidestWrap) break;
    wrapped = WrapText(text, width);
  }
  return wrapped;
}

void CheckTableArgument(int32_t size, int32_t count, const char* name) {
  if (count < 0 || size < count) {
    FatalErrorReport(kIndexOutOfRange, std::string("dialog: the ") + name + " table has no entry " +
                                           std::to_string(count));
  }
}

// False for focus 0, which means no button has it, and for a number beyond the table. MoveFocus
// and NavigationTarget rely on this having been checked.
bool Focused() {
  return state.FocusedButton >= 1 && state.FocusedButton <= state.ButtonTable.count();
}

const DialogButton& Entry(int32_t number) {
  return state.ButtonTable[number];
}

// Repaints backgrounds only, so the hot letters keep their colour. Both the old and the new number
// must be in the table.
void MoveFocus(int32_t to) {
  const DialogButton& from = Entry(state.FocusedButton);
  RecolourCells(from.row, from.left, from.right, state.ButtonBackground);
  state.FocusedButton = to;
  const DialogButton& now = Entry(state.FocusedButton);
  RecolourCells(now.row, now.left, now.right, kFocusBackground);
}

// The entry a navigation key moves the focus to, or 0 for any other key.
int32_t NavigationTarget(const std::string& key) {
  const int32_t last = state.ButtonTable.count();
  // Wraps round at the end: with 3 buttons, 3 % 3 + 1 is 1. The table must not be empty, or this
  // divides by zero.
  const int32_t next = state.FocusedButton % last + 1;
  const int32_t previous = state.FocusedButton == 1 ? last : state.FocusedButton - 1;
  if (key == "\t" || key == ExtendedKey(Scan::kRight) || key == ExtendedKey(Scan::kDown)) {
    return next;
  }
  if (key == ExtendedKey(Scan::kShiftTab) || key == ExtendedKey(Scan::kLeft) ||
      key == ExtendedKey(Scan::kUp)) {
    return previous;
  }
  if (key == ExtendedKey(Scan::kHome)) return 1;
  if (key == ExtendedKey(Scan::kEnd)) return last;
  return 0;
}

}  // namespace

std::string RunButtonDialog(int32_t top, const std::string& text, int32_t count,
                            const OneBasedVector<std::string>& buttons, int32_t saveScreen) {
  CheckTableArgument(buttons.count(), count, "button");
  std::vector<ButtonDescription> described;
  for (int32_t i = 1; i <= count; ++i) {
    const std::string& button = buttons[i];
    size_t amp = button.find('&');
    if (amp == std::string::npos) {
      SetColour(kLightGrey, kBlack);
      ClearScreen();
      AbnormalTermination("forbidden button text " + button + " in element" +
                          WrittenNumber(i, NumberForm::kFull));
    }
    const std::string after = button.substr(amp + 1);
    // Text after the '&' that reads as a nonzero number is the hot string as a whole, otherwise
    // just its first character: "&Yes" returns "y", "&12" returns "12". The key codes still come
    // from the first digit alone, so 1 chooses "&12".
    std::string hot =
        TextToNumber(after) != 0 ? ToLowerCase(after) : ToLowerCase(after.substr(0, 1));
    const int32_t code = hot.empty() ? 0 : static_cast<uint8_t>(hot[0]);
    described.push_back({button, hot, code, AltKeyCode(hot)});
  }
  return RunDialog(text, described, {.top = top, .saveScreen = saveScreen > 0});
}

void ShowMessage(const std::string& text) {
  ShowMessageAt(0, text);
}

void ShowMessageAt(int32_t top, const std::string& text) {
  // The message slot is separate from the dialog slot, so a message shown over a dialog leaves
  // that dialog's saved screen alone.
  MakeTempCopy(0, kMessageSlot);
  const bool keptFocus = state.KeepFocus;
  const int32_t keptEscape = state.EscapeButton;
  const std::string keptHelp = state.DialogHelpText;
  // Focus 0 together with KeepFocus stops RunDialog from focusing button 1, so the box has no
  // focused button and Enter is matched through the button's own code.
  state.FocusedButton = 0;
  state.KeepFocus = true;
  state.EscapeButton = 1;
  // With no help text F1 does nothing in the box. ShowHelp saves to the same message slot and
  // would overwrite the screen saved above.
  state.DialogHelpText.clear();
  // Enter and the letter o close the box; "x" is what it returns, and nobody reads it.
  RunDialog(WrapText(text, state.MessageWrapWidth), {{"&OK", "x", '\r', 'o'}}, {.top = top});
  state.KeepFocus = keptFocus;
  state.EscapeButton = keptEscape;
  state.DialogHelpText = keptHelp;
  ClearButtonTable({.centreSingleButtons = true, .spreadButtons = true});
  MakeTempCopy(kMessageSlot, 0);
}

std::string RunDialog(const std::string& text, const std::vector<ButtonDescription>& buttons,
                      DialogOptions options) {
  if (options.saveScreen) MakeTempCopy(0, kDialogSlot);
  // A caller that sets KeepFocus chooses the starting button itself; it must do so before the
  // call, since PlaceButton paints the focus as it draws.
  if (!state.KeepFocus) state.FocusedButton = 1;
  // This form leaves the two alignment switches as the caller set them for AlignRows; the call
  // after the choice turns both back on, so a caller's setting lasts for one dialog.
  ClearButtonTable();

  const std::string wrapped = WrapDialogText(text);
  const int32_t textRows = CountCharacter(wrapped, '|') + 3;
  DialogLayout layout;
  // Starts from the width of the text and grows the window a column at a time until the widest
  // button fits a row.
  for (int32_t longest = WindowTextWidth(wrapped); !TryLayout(longest, buttons, layout);) {
    ++longest;
  }
  AlignRows(layout);

  const int32_t rowCount = static_cast<int32_t>(layout.rows.size()) - 1;
  // Each button row, blank bands included, takes two screen rows, one for the button and one for
  // the shadow below. One line of text and one button row give 3 text rows and a height of 6, so a
  // top of 0 centres the window at row 9.
  const int32_t height = 2 * rowCount + textRows + 1;
  const int32_t top = options.top != 0 ? options.top : ToInt32(12 - height / 2.0);
  DrawFramedWindow(
      {.left = layout.left, .right = layout.left + layout.width - 1, .top = top, .height = height},
      kDialogStyle, wrapped, "");
  for (size_t i = 0; i < buttons.size(); ++i) {
    const ButtonDescription& button = buttons[i];
    const int32_t at = static_cast<int32_t>(i) + 1;
    int32_t row = top + textRows + 2 * (layout.buttonRow[at] - 1);
    ButtonDescription shown = button;
    // The '~' has done its work in the layout and must not be drawn.
    shown.text = RemoveCharacter(button.text, '~');
    PlaceButton(row, layout.buttonColumn[at], shown);
  }

  std::string result = WaitDialogChoice();
  // The wheel turned over a box scrolls nothing, then or later, behind it.
  TakeWheelNotches();
  ClearButtonTable({.centreSingleButtons = true, .spreadButtons = true});
  if (options.saveScreen) MakeTempCopy(kDialogSlot, 0);
  return result;
}

void ClearButtonTable() {
  state.ButtonTable.clear();
}

void ClearButtonTable(LayoutSwitches switches) {
  state.ButtonTable.clear();
  state.CentreSingleButtons = switches.centreSingleButtons;
  state.SpreadButtons = switches.spreadButtons;
}

// Draws the button and enters it in the table under the next number. For "&OK" at column 30 the
// clickable cells are 31 to 34, while the shadow covers 30 on the button's row and 30 to 33 on the
// row below.
void PlaceButton(int32_t row, int32_t column, const ButtonDescription& button) {
  const std::string& text = button.text;
  const std::string shown = RemoveCharacter(text, '&');
  const int32_t length = static_cast<int32_t>(shown.size());
  DialogButton entry{.code = button.code,
                     .altCode = button.altCode,
                     .left = column + 1,
                     .right = column + length + 2,
                     .row = row,
                     .hotString = button.hotString};
  // A full table sounds a tone and gives its last entry to the new button; the button replaced
  // stays on the screen but can no longer be chosen.
  if (state.ButtonTable.count() >= kButtonTableSize) {
    SoundTone(800, 100);
    state.ButtonTable[kButtonTableSize] = entry;
  } else {
    state.ButtonTable.push_back(entry);
  }
  const int32_t number = state.ButtonTable.count();

  const int32_t background =
      state.FocusedButton == number ? kFocusBackground : state.ButtonBackground;
  SetColour(state.ButtonTextColour, background);
  WriteTextAt(row, column + 1, " " + shown + " ");
  size_t amp = text.find('&');
  if (amp != std::string::npos) {
    // The hot letter sits where the '&' was once that is removed, one cell further right for the
    // leading blank.
    const int32_t p = static_cast<int32_t>(amp) + 1;
    SetCellAttribute(row, column + 1 + p, AttributeOf(state.HotLetterColour, background));
  }

  // Keeps the background already on the screen and sets the foreground to black, so the half
  // blocks draw a shadow half a cell high over the window's own colour.
  const uint8_t shadow = CellAttribute(row, column) & 0xF0;
  SetCellCharacter(row, column, kLowerHalfBlock);
  SetCellAttribute(row, column, shadow);
  for (int32_t c = column; c <= column + length + 1; ++c) {
    SetCellCharacter(row + 1, c, kUpperHalfBlock);
    SetCellAttribute(row + 1, c, shadow);
  }
}

// Waits for the mouse to be released before and after, so the click that opened the dialog does
// not choose a button and the one that chose does not reach what comes next. An empty result means
// no choice yet, so a button needs a hot string to end the wait.
std::string WaitDialogChoice() {
  ShowPointerIfMouse();
  WaitMouseButtonsReleased();
  std::string result;
  while (result.empty()) result = PollDialogInput(KeyWaiting(), "");
  HideMousePointer();
  WaitMouseButtonsReleased();
  return result;
}

// One step of the wait, returning the chosen hot string or "" when nothing was chosen. A key
// passed in is used only when none is waiting. Esc and F1 come first, then the focus keys, so
// Enter takes the focused button before any button whose code is Enter.
std::string PollDialogInput(bool keyWaiting, std::string key) {
  const bool left = IsLeftButtonDown();
  if (keyWaiting) key = ReadKey();
  if (!left && key.empty()) return "";
  int16_t row = 0, column = 0, presses = 0;
  GetLastPress(row, column, presses);
  if (AdditionsOn() && key == kEscapeKey && state.EscapeButton > 0 &&
      state.EscapeButton <= state.ButtonTable.count()) {
    state.LastChosenButton = state.EscapeButton;
    return Entry(state.EscapeButton).hotString;
  }
  if (AdditionsOn() && key == ExtendedKey(Scan::kF1) && !state.DialogHelpText.empty()) {
    ShowHelp(state.DialogHelpText);
    return "";
  }
  if (Focused()) {
    int32_t target = NavigationTarget(key);
    if (target != 0) {
      MoveFocus(target);
      return "";
    }
    if (key == "\r") {
      state.LastChosenButton = state.FocusedButton;
      return Entry(state.FocusedButton).hotString;
    }
  }
  return MatchButton(row, column, KeyCode(key));
}

// Code 0 stands for a click and is matched by position, any other by key, so an entry whose
// altCode is 0 is never hit by a key. The first match in table order wins when two buttons share a
// letter.
std::string MatchButton(int32_t row, int32_t column, int16_t code) {
  for (int32_t i = 1; i <= state.ButtonTable.count(); ++i) {
    const DialogButton& entry = state.ButtonTable[i];
    bool hit = code == 0 ? row == entry.row && entry.left <= column && column <= entry.right
                         : code == entry.code || code == entry.altCode;
    if (hit) {
      state.LastChosenButton = i;
      return entry.hotString;
    }
  }
  state.LastChosenButton = 0;
  return "";
}

void RecolourCells(int32_t row, int32_t left, int32_t right, int32_t newBackground) {
  for (int32_t column = left; column <= right; ++column) {
    // The low four bits hold the text colour and stay: attribute 31 with new background 7 becomes
    // 15 + 112 = 127.
    SetCellAttribute(row, column,
                     static_cast<uint8_t>((CellAttribute(row, column) & 15) + 16 * newBackground));
  }
}

int32_t AltKeyCode(const std::string& hotString) {
  // Laid out so that position plus 15 is the key's scan code, the blanks standing for keys in
  // between: q at 1 gives -16, a at 15 gives -30, z at 29 gives -44. Changing the number of blanks
  // shifts every letter after them.
  static const std::string kKeyMap = "qwertyuiop    asdfghjkl     zxcvbnm";
  if (hotString.empty()) return 0;
  int32_t p = FindText(1, kKeyMap, ToLowerCase(hotString));
  if (p > 0) return -(p + 15);
  const char first = hotString[0];
  if (first == '0') return -129;
  // The digit's character code plus 71 is its Alt scan code: '1' is 49 and gives -120, '9' gives
  // -128. Zero follows 9 on the keyboard, hence -129 above.
  if (first >= '1' && first <= '9') return -(static_cast<int32_t>(first) + 71);
  return 0;
}

void ShowHelp(const std::string& lines) {
  MakeTempCopy(0, kMessageSlot);
  // The bars plus one are the help lines; two more lines hold the blank and the closing words, and
  // two the frame. Three help lines give a height of 7 and a top of 10.
  const int32_t height = CountCharacter(lines, '|') + 5;
  OpenCentredWindow(std::max(1, 13 - height / 2), kDialogStyle, lines + "||" + kHelpClosing,
                    " Keys ");
  // Without this a button still held from before would close the window at once.
  WaitMouseButtonsReleased();
  for (bool closed = false; !closed;) {
    if (KeyWaiting()) {
      closed = !ReadKey().empty();
    } else if (MousePresent() && (IsLeftButtonDown() || IsRightButtonDown())) {
      WaitMouseButtonsReleased();
      closed = true;
    }
  }
  TakeWheelNotches();
  MakeTempCopy(kMessageSlot, 0);
}

// Lines are separated by '|'. The text stays for later dialogs until it is replaced, and an empty
// one turns F1 help off.
void SetDialogHelpText(const std::string& lines) {
  state.DialogHelpText = lines;
}

// A view of the live state, not a copy. After a dialog returns its button table is already empty,
// but LastChosenButton still holds the number of the choice.
const DialogState& Dialogs() {
  return state;
}

// Drops everything at once, including colours, wrap widths, help text and focus that callers have
// set.
void ResetDialogs() {
  state = DialogState{};
}

DialogState& DialogStateForTests() {
  return state;
}
