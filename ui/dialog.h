// Button dialogs and message boxes: a wrapped message in a red window over
// rows of push buttons, chosen by hot letter, Alt+letter, Enter on the focused
// button or a left click; no cancel key (the additions: Esc closes a message box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The button chosen in the last dialog (0 when the last key or click matched nothing).
extern int32_t LastChosenButton;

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

// Module state kept between dialogs: the table (entry n at index n - 1), the
// focused entry (0 = none) and the layout switches.
extern std::vector<DialogButton> ButtonTable;
extern int32_t FocusedButton;
extern bool KeepFocus;
extern bool CentreSingleButtons;
extern bool SpreadButtons;

// Library settings.
extern int32_t HotLetterColour;   // 12
extern int32_t ButtonTextColour;  // 15
extern int32_t ButtonBackground;  // 9; the focused button's background is always 7
extern int32_t DialogWrapWidth;   // 65
extern int32_t MessageWrapWidth;  // 50

// Additions (off in the old behaviour): the entry that Esc chooses (0: Esc
// does nothing), and the lines ("|" between them) that F1 shows in a help box
// (empty: F1 does nothing). A message box makes its OK the Esc button.
extern int32_t EscapeButton;
extern std::string DialogHelpText;

// buttons[1..count] are the button texts (element 0 unused).
std::string RunButtonDialog(int32_t top, const std::string& text, int32_t count,
                            const std::vector<std::string>& buttons, int32_t saveScreen);
void ShowMessage(const std::string& text);
void ShowMessageAt(int32_t top, const std::string& text);
std::string RunDialog(int32_t top, const std::string& text, int32_t count,
                      const std::vector<std::string>& buttons, const std::vector<int32_t>& codes,
                      const std::vector<int32_t>& altCodes,
                      const std::vector<std::string>& hotStrings, int32_t saveScreen);
// Adds a button to the table and draws it; row 0, column 0 and an empty text
// instead empty the table and, unless code is -1, set CentreSingleButtons to
// code and SpreadButtons to altCode.
void PlaceButton(int32_t row, int32_t column, const std::string& text, const std::string& hotString,
                 int32_t code, int32_t altCode);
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
