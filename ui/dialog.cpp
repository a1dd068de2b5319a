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

int32_t LastChosenButton = 0;
std::vector<DialogButton> ButtonTable;
int32_t FocusedButton = 0;
bool KeepFocus = false;
bool CentreSingleButtons = false;
bool SpreadButtons = false;
int32_t HotLetterColour = kBrightRed;
int32_t ButtonTextColour = kBrightWhite;
int32_t ButtonBackground = kBrightBlue;
int32_t DialogWrapWidth = 65;
int32_t MessageWrapWidth = 50;
int32_t EscapeButton = 0;
std::string DialogHelpText;

namespace {

constexpr int32_t kFocusBackground = kLightGrey;
constexpr int32_t kDialogForeground = kBrightWhite;
constexpr int32_t kDialogBackground = kRed;
constexpr int kMostWrapBars = 21;
constexpr int32_t kWidestWrap = 78;
constexpr uint8_t kLowerHalfBlock = 220, kUpperHalfBlock = 223;
const char kEscapeKey[] = "\x1b";
const char kHelpClosing[] = "Any key closes this window.";

// One row of buttons; count -1 marks a blank band.
struct ButtonRow {
  int32_t count = 0;
  int32_t free = 0;
  std::vector<int32_t> members;
};

struct DialogLayout {
  int32_t left = 0;
  int32_t width = 0;
  std::vector<ButtonRow> rows;     // rows[1..R]; rows[0] is the row before the first
  std::vector<int32_t> buttonRow;  // per button 1..count
  std::vector<int32_t> buttonColumn;
};

int32_t CellWidth(const std::string& text) {
  int32_t c = static_cast<int32_t>(text.size()) + 4;
  if (text.find('&') != std::string::npos) --c;
  return c;
}

// One layout pass; false when a button did not fit an empty row.
bool TryLayout(int32_t longest, int32_t count, const std::vector<std::string>& buttons,
               DialogLayout& layout) {
  layout.width = longest + 6;
  layout.left = (80 - layout.width) / 2;
  const int32_t rowWidth = layout.width - 4;
  layout.rows.assign(1, ButtonRow{});
  layout.buttonRow.assign(static_cast<size_t>(count) + 1, 0);
  layout.buttonColumn.assign(static_cast<size_t>(count) + 1, 0);
  size_t r = 0;
  int32_t free = 0;
  auto openRow = [&]() {
    layout.rows[r].free = free;
    layout.rows.push_back(ButtonRow{});
    ++r;
  };
  for (int32_t i = 1; i <= count; ++i) {
    const std::string& text = buttons[static_cast<size_t>(i)];
    const int32_t c = CellWidth(text);
    bool band = !text.empty() && text[0] == '~';
    for (;;) {
      if (c > free || band) {
        if (band) {
          openRow();
          layout.rows[r].count = -1;
          free = 0;
        }
        openRow();
        band = false;
        if (r > 1 && layout.rows[r - 1].count == 0) return false;
        free = rowWidth;
      }
      if (c <= free) {
        ButtonRow& row = layout.rows[r];
        ++row.count;
        row.members.push_back(i);
        layout.buttonRow[static_cast<size_t>(i)] = static_cast<int32_t>(r);
        layout.buttonColumn[static_cast<size_t>(i)] = layout.left + 3 + (rowWidth - free);
        free -= c;
        break;
      }
    }
  }
  layout.rows[r].free = free;
  return true;
}

void AlignRows(DialogLayout& layout) {
  for (size_t r = 1; r < layout.rows.size(); ++r) {
    const ButtonRow& row = layout.rows[r];
    if (row.count >= 2 && SpreadButtons) {
      int32_t gap = row.free / (row.count - 1);
      for (int32_t m = 2; m <= row.count; ++m) {
        int32_t shift = (m - 1) * gap;
        if (m == row.count) shift += row.free % (row.count - 1);
        layout.buttonColumn[static_cast<size_t>(row.members[static_cast<size_t>(m - 1)])] += shift;
      }
    } else if (row.count == 1 && CentreSingleButtons) {
      layout.buttonColumn[static_cast<size_t>(row.members[0])] += ToInt32(row.free / 2.0);
    }
  }
}

std::string WrapDialogText(const std::string& text) {
  int32_t width = DialogWrapWidth;
  std::string wrapped = WrapText(text, width);
  while (CountCharacter(wrapped, '|') > kMostWrapBars) {
    ++width;
    if (width >= kWidestWrap) break;
    wrapped = WrapText(text, width);
  }
  return wrapped;
}

void CheckTableArgument(size_t size, int32_t count, const char* name) {
  if (count < 0 || size <= static_cast<size_t>(count)) {
    FatalErrorReport(kIndexOutOfRange, std::string("dialog: the ") + name + " table has no entry " +
                                           std::to_string(count));
  }
}

bool Focused() {
  return FocusedButton >= 1 && FocusedButton <= static_cast<int32_t>(ButtonTable.size());
}

const DialogButton& Entry(int32_t number) {
  return ButtonTable[static_cast<size_t>(number - 1)];
}

void MoveFocus(int32_t to) {
  const DialogButton& from = Entry(FocusedButton);
  RecolourCells(from.row, from.left, from.right, ButtonBackground);
  FocusedButton = to;
  const DialogButton& now = Entry(FocusedButton);
  RecolourCells(now.row, now.left, now.right, kFocusBackground);
}

// The entry a navigation key moves the focus to, or 0 for any other key.
int32_t NavigationTarget(const std::string& key) {
  const int32_t last = static_cast<int32_t>(ButtonTable.size());
  const int32_t next = FocusedButton % last + 1;
  const int32_t previous = FocusedButton == 1 ? last : FocusedButton - 1;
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
                            const std::vector<std::string>& buttons, int32_t saveScreen) {
  CheckTableArgument(buttons.size(), count, "button");
  std::vector<int32_t> codes(static_cast<size_t>(std::max(count, 0)) + 1, 0);
  std::vector<int32_t> altCodes(codes.size(), 0);
  std::vector<std::string> hotStrings(codes.size());
  for (int32_t i = 1; i <= count; ++i) {
    const std::string& button = buttons[static_cast<size_t>(i)];
    size_t amp = button.find('&');
    if (amp == std::string::npos) {
      SetColour(kLightGrey, kBlack);
      ClearScreen();
      AbnormalTermination("forbidden button text " + button + " in element" +
                          WrittenNumber(i, NumberForm::kFull));
    }
    const std::string after = button.substr(amp + 1);
    std::string hot =
        TextToNumber(after) != 0 ? ToLowerCase(after) : ToLowerCase(after.substr(0, 1));
    const size_t at = static_cast<size_t>(i);
    codes[at] = hot.empty() ? 0 : static_cast<uint8_t>(hot[0]);
    altCodes[at] = AltKeyCode(hot);
    hotStrings[at] = hot;
  }
  return RunDialog(top, text, count, buttons, codes, altCodes, hotStrings, saveScreen);
}

void ShowMessage(const std::string& text) {
  ShowMessageAt(0, text);
}

void ShowMessageAt(int32_t top, const std::string& text) {
  MakeTempCopy(0, kMessageSlot);
  const bool keptFocus = KeepFocus;
  const int32_t keptEscape = EscapeButton;
  const std::string keptHelp = DialogHelpText;
  FocusedButton = 0;
  KeepFocus = true;
  EscapeButton = 1;
  DialogHelpText.clear();
  RunDialog(top, WrapText(text, MessageWrapWidth), 1, {"", "&OK"}, {0, 13}, {0, 111}, {"", "x"}, 0);
  KeepFocus = keptFocus;
  EscapeButton = keptEscape;
  DialogHelpText = keptHelp;
  PlaceButton(0, 0, "", "", 1, 1);
  MakeTempCopy(kMessageSlot, 0);
}

std::string RunDialog(int32_t top, const std::string& text, int32_t count,
                      const std::vector<std::string>& buttons, const std::vector<int32_t>& codes,
                      const std::vector<int32_t>& altCodes,
                      const std::vector<std::string>& hotStrings, int32_t saveScreen) {
  CheckTableArgument(buttons.size(), count, "button");
  CheckTableArgument(codes.size(), count, "key code");
  CheckTableArgument(altCodes.size(), count, "Alt code");
  CheckTableArgument(hotStrings.size(), count, "hot string");
  if (saveScreen > 0) MakeTempCopy(0, kDialogSlot);
  if (!KeepFocus) FocusedButton = 1;
  PlaceButton(0, 0, "", "", -1, 0);

  const std::string wrapped = WrapDialogText(text);
  const int32_t textRows = CountCharacter(wrapped, '|') + 3;
  DialogLayout layout;
  for (int32_t longest = WindowTextWidth(wrapped); !TryLayout(longest, count, buttons, layout);) {
    ++longest;
  }
  AlignRows(layout);

  const int32_t rowCount = static_cast<int32_t>(layout.rows.size()) - 1;
  const int32_t height = 2 * rowCount + textRows + 1;
  if (top == 0) top = ToInt32(12 - height / 2.0);
  DrawFramedWindow(layout.left, layout.left + layout.width - 1, top, height, kDialogForeground,
                   kDialogBackground, wrapped, kDialogForeground, 1, "");
  for (int32_t i = 1; i <= count; ++i) {
    const size_t at = static_cast<size_t>(i);
    int32_t row = top + textRows + 2 * (layout.buttonRow[at] - 1);
    PlaceButton(row, layout.buttonColumn[at], RemoveCharacter(buttons[at], '~'), hotStrings[at],
                codes[at], altCodes[at]);
  }

  std::string result = WaitDialogChoice();
  PlaceButton(0, 0, "", "", 1, 1);
  if (saveScreen > 0) MakeTempCopy(kDialogSlot, 0);
  return result;
}

void PlaceButton(int32_t row, int32_t column, const std::string& text, const std::string& hotString,
                 int32_t code, int32_t altCode) {
  if (row == 0 && column == 0 && text.empty()) {
    ButtonTable.clear();
    if (code != -1) {
      CentreSingleButtons = code != 0;
      SpreadButtons = altCode != 0;
    }
    return;
  }
  const std::string shown = RemoveCharacter(text, '&');
  const int32_t length = static_cast<int32_t>(shown.size());
  DialogButton entry{code, altCode, column + 1, column + length + 2, row, hotString};
  if (static_cast<int32_t>(ButtonTable.size()) >= kButtonTableSize) {
    SoundTone(800, 100);
    ButtonTable.back() = entry;
  } else {
    ButtonTable.push_back(entry);
  }
  const int32_t number = static_cast<int32_t>(ButtonTable.size());

  const int32_t background = FocusedButton == number ? kFocusBackground : ButtonBackground;
  SetColour(ButtonTextColour, background);
  WriteTextAt(row, column + 1, " " + shown + " ");
  size_t amp = text.find('&');
  if (amp != std::string::npos) {
    const int32_t p = static_cast<int32_t>(amp) + 1;
    SetCellAttribute(row, column + 1 + p, AttributeOf(HotLetterColour, background));
  }

  const uint8_t shadow = CellAttribute(row, column) & 0xF0;
  SetCellCharacter(row, column, kLowerHalfBlock);
  SetCellAttribute(row, column, shadow);
  for (int32_t c = column; c <= column + length + 1; ++c) {
    SetCellCharacter(row + 1, c, kUpperHalfBlock);
    SetCellAttribute(row + 1, c, shadow);
  }
}

std::string WaitDialogChoice() {
  ShowPointerIfMouse();
  WaitMouseButtonsReleased();
  std::string result;
  while (result.empty()) result = PollDialogInput(KeyWaiting(), "");
  HideMousePointer();
  WaitMouseButtonsReleased();
  return result;
}

std::string PollDialogInput(bool keyWaiting, std::string key) {
  const bool left = IsLeftButtonDown();
  if (keyWaiting) key = ReadKey();
  if (!left && key.empty()) return "";
  int16_t row = 0, column = 0, presses = 0;
  GetLastPress(row, column, presses);
  if (AdditionsOn() && key == kEscapeKey && EscapeButton > 0 &&
      EscapeButton <= static_cast<int32_t>(ButtonTable.size())) {
    LastChosenButton = EscapeButton;
    return Entry(EscapeButton).hotString;
  }
  if (AdditionsOn() && key == ExtendedKey(Scan::kF1) && !DialogHelpText.empty()) {
    ShowHelp(DialogHelpText);
    return "";
  }
  if (Focused()) {
    int32_t target = NavigationTarget(key);
    if (target != 0) {
      MoveFocus(target);
      return "";
    }
    if (key == "\r") {
      LastChosenButton = FocusedButton;
      return Entry(FocusedButton).hotString;
    }
  }
  return MatchButton(row, column, KeyCode(key));
}

std::string MatchButton(int32_t row, int32_t column, int16_t code) {
  for (size_t i = 0; i < ButtonTable.size(); ++i) {
    const DialogButton& entry = ButtonTable[i];
    bool hit = code == 0 ? row == entry.row && entry.left <= column && column <= entry.right
                         : code == entry.code || code == entry.altCode;
    if (hit) {
      LastChosenButton = static_cast<int32_t>(i) + 1;
      return entry.hotString;
    }
  }
  LastChosenButton = 0;
  return "";
}

void RecolourCells(int32_t row, int32_t left, int32_t right, int32_t newBackground) {
  for (int32_t column = left; column <= right; ++column) {
    SetCellAttribute(row, column,
                     static_cast<uint8_t>((CellAttribute(row, column) & 15) + 16 * newBackground));
  }
}

int32_t AltKeyCode(const std::string& hotString) {
  static const std::string kKeyMap = "qwertyuiop    asdfghjkl     zxcvbnm";
  if (hotString.empty()) return 0;
  int32_t p = FindText(1, kKeyMap, ToLowerCase(hotString));
  if (p > 0) return -(p + 15);
  const char first = hotString[0];
  if (first == '0') return -129;
  if (first >= '1' && first <= '9') return -(static_cast<int32_t>(first) + 71);
  return 0;
}

void ShowHelp(const std::string& lines) {
  MakeTempCopy(0, kMessageSlot);
  const int32_t height = CountCharacter(lines, '|') + 5;
  OpenCentredWindow(std::max(1, 13 - height / 2), kDialogForeground, kDialogBackground,
                    lines + "||" + kHelpClosing, kDialogForeground, 1, " Keys ");
  WaitMouseButtonsReleased();
  for (bool closed = false; !closed;) {
    if (KeyWaiting()) {
      closed = !ReadKey().empty();
    } else if (MousePresent && (IsLeftButtonDown() || IsRightButtonDown())) {
      WaitMouseButtonsReleased();
      closed = true;
    }
  }
  TakeWheelNotches();
  MakeTempCopy(kMessageSlot, 0);
}

void ResetDialogs() {
  EscapeButton = 0;
  DialogHelpText.clear();
  LastChosenButton = 0;
  ButtonTable.clear();
  FocusedButton = 0;
  KeepFocus = false;
  CentreSingleButtons = false;
  SpreadButtons = false;
  HotLetterColour = kBrightRed;
  ButtonTextColour = kBrightWhite;
  ButtonBackground = kBrightBlue;
  DialogWrapWidth = 65;
  MessageWrapWidth = 50;
}
