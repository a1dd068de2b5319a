// Button dialogs and message boxes: a wrapped message in a red window over
// rows of push buttons, chosen by hot letter, Alt+letter, Enter on the focused
// button or a left click; no cancel key (the additions: Esc closes a message box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/one_based.h"
#include "ui/screen.h"

// One entry of the button table: what chooses it and where its cells are.
struct DialogButton {
  int32_t code = 0;     // key code: the first character of the hot string
  int32_t altCode = 0;  // AltKeyCode of the hot string, 0 for none
  int32_t left = 0;     // the button's cells, blanks included
  int32_t right = 0;
  int32_t row = 0;
  std::string hotString;
};

// The table holds this many entries; further buttons overwrite the last one.
constexpr int32_t kButtonTableSize = 20;

// The dialog module's state, kept for the whole run and changed only by the
// dialog operations: the table (entries 1..n), the focused entry
// (0 = none), the layout switches, the last choice and the library settings.
struct DialogState {
  OneBasedVector<DialogButton> ButtonTable;
  int32_t FocusedButton = 0;
  bool KeepFocus = false;
  bool CentreSingleButtons = false;
  bool SpreadButtons = false;
  // The button chosen in the last dialog (0 when the last key or click matched nothing).
  int32_t LastChosenButton = 0;

  int32_t HotLetterColour = kBrightRed;
  int32_t ButtonTextColour = kBrightWhite;
  int32_t ButtonBackground = kBrightBlue;  // the focused button's background is always light grey
  int32_t DialogWrapWidth = 65;
  int32_t MessageWrapWidth = 50;

  // Additions (off in the old behaviour): the entry that Esc chooses (0: Esc
  // does nothing), and the lines ("|" between them) that F1 shows in a help
  // box (empty: F1 does nothing). A message box makes its OK the Esc button.
  int32_t EscapeButton = 0;
  std::string DialogHelpText;
};

const DialogState& Dialogs();

// One button handed to RunDialog: its text and what chooses it.
struct ButtonDescription {
  std::string text;       // "&" before the hot letter; a leading "~" starts a new row
  std::string hotString;  // what choosing the button returns
  int32_t code = 0;       // the KeyCode that chooses it, as a rule the hot string's first character
  int32_t altCode = 0;    // a second KeyCode, as a rule AltKeyCode of the hot string; 0 for none
};

struct DialogOptions {
  int32_t top = 0;          // 0: centred vertically
  bool saveScreen = false;  // save the screen first and restore it at the end
};

// The help lines of the next dialogs' F1 (empty: F1 does nothing).
void SetDialogHelpText(const std::string& lines);

// buttons[1..count] are the button texts.
std::string RunButtonDialog(int32_t top, const std::string& text, int32_t count,
                            const OneBasedVector<std::string>& buttons, int32_t saveScreen);
void ShowMessage(const std::string& text);
void ShowMessageAt(int32_t top, const std::string& text);
std::string RunDialog(const std::string& text, const std::vector<ButtonDescription>& buttons,
                      DialogOptions options);
// Adds a button to the table and draws it with its shadow cell at row, column.
void PlaceButton(int32_t row, int32_t column, const ButtonDescription& button);

struct LayoutSwitches {
  bool centreSingleButtons = false;
  bool spreadButtons = false;
};
// Empties the button table; the layout switches stay as they are.
void ClearButtonTable();
// Empties the button table and sets the layout switches.
void ClearButtonTable(LayoutSwitches switches);
std::string WaitDialogChoice();
std::string PollDialogInput(bool keyWaiting, std::string key);
std::string MatchButton(int32_t row, int32_t column, int16_t code);
void RecolourCells(int32_t row, int32_t left, int32_t right, int32_t newBackground);
int32_t AltKeyCode(const std::string& hotString);

// A help box: the lines ("|" between them) in a centred window, until any
// key or a mouse press.
void ShowHelp(const std::string& lines);

// Returns the dialog module to its start values (tests).
void ResetDialogs();
// The state for a test to set up before it drives a dialog.
DialogState& DialogStateForTests();
