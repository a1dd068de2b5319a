// The line editor and the input prompt: a fixed-width field that always
// inserts and beeps at every key it cannot carry out, and the small question
// window around it. Both leave the screen as they found it.
#include "ui/line_editor.h"

#include "kit/additions.h"
#include "kit/screen_kit.h"
#include "kit/text_rules.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"
#include "ui/window.h"

namespace {

constexpr char kBlockCharacter = '\xDB';
constexpr int32_t kCtrlJump = 8;
constexpr int32_t kPromptWrapWidth = 56;
constexpr char kCtrlU = '\x15';

// One call of the editor: the text, the 1-based cursor position and the field.
struct EditorState {
  std::string text;
  int32_t position = 1;
  int32_t column = 1;
  int32_t row = 1;
  int32_t width = 0;
};

int32_t Length(const EditorState& editor) {
  return static_cast<int32_t>(editor.text.size());
}
int32_t EndPosition(const EditorState& editor) {
  return Length(editor) + 1;
}

// The field holds width + 1 cells so that the block can stand after a full text.
void DrawEditField(const EditorState& editor) {
  Locate(editor.row, editor.column);
  WriteText(editor.text, false);
  int32_t blanks = editor.width + 1 - Length(editor);
  if (blanks > 0) WriteText(Blanks(blanks), false);
  Locate(editor.row, editor.column + editor.position - 1);
  WriteText(std::string(1, kBlockCharacter), false);
}

// The deleting keys put the page back first so that nothing of a longer text
// stays behind the repainted field.
void RestoreUnderField() {
  MakeTempCopy(kEditorSlot, 0);
}

void MoveUpOrDown(EditorState& editor, bool up) {
  if (up) {
    if (editor.position > editor.width) {
      editor.position -= editor.width;
    } else {
      Beep();
    }
  } else if (editor.position + editor.width <= EndPosition(editor)) {
    editor.position += editor.width;
  } else {
    Beep();
  }
}

void JumpLeft(EditorState& editor) {
  if (editor.position > kCtrlJump) {
    editor.position -= kCtrlJump;
  } else if (editor.position != 1) {
    editor.position = 1;
  } else {
    Beep();
  }
}

void JumpRight(EditorState& editor) {
  if (editor.position + kCtrlJump <= EndPosition(editor)) {
    editor.position += kCtrlJump;
  } else if (editor.position != EndPosition(editor)) {
    editor.position = EndPosition(editor);
  } else {
    Beep();
  }
}

void StepLeftOrRight(EditorState& editor, bool left) {
  if (left) {
    if (editor.position != 1) {
      --editor.position;
    } else {
      Beep();
    }
  } else if (editor.position < EndPosition(editor)) {
    ++editor.position;
  } else {
    Beep();
  }
}

// Del removes one character at the position, Ctrl+Del everything from it on.
void DeleteAtPosition(EditorState& editor, bool toEnd) {
  if (editor.position == EndPosition(editor)) {
    Beep();
    return;
  }
  RestoreUnderField();
  size_t at = static_cast<size_t>(editor.position - 1);
  editor.text.erase(at, toEnd ? std::string::npos : 1);
}

void HandleExtendedKey(EditorState& editor, int scanCode) {
  switch (scanCode) {
    case Scan::kHome:
      editor.position = 1;
      break;
    case Scan::kEnd:
      editor.position = EndPosition(editor);
      break;
    case Scan::kUp:
      MoveUpOrDown(editor, true);
      break;
    case Scan::kDown:
      MoveUpOrDown(editor, false);
      break;
    case Scan::kCtrlLeft:
      JumpLeft(editor);
      break;
    case Scan::kCtrlRight:
      JumpRight(editor);
      break;
    case Scan::kLeft:
      StepLeftOrRight(editor, true);
      break;
    case Scan::kRight:
      StepLeftOrRight(editor, false);
      break;
    case Scan::kDel:
      DeleteAtPosition(editor, false);
      break;
    case Scan::kCtrlDel:
      DeleteAtPosition(editor, true);
      break;
    default:
      break;
  }
}

void Backspace(EditorState& editor) {
  if (editor.position == 1) {
    Beep();
    return;
  }
  RestoreUnderField();
  editor.text.erase(static_cast<size_t>(editor.position - 2), 1);
  --editor.position;
}

void ClearText(EditorState& editor) {
  if (editor.text.empty()) {
    Beep();
    return;
  }
  editor.text.clear();
  editor.position = 1;
}

void InsertCharacter(EditorState& editor, char character) {
  if (Length(editor) >= editor.width) {
    Beep();
    return;
  }
  editor.text.insert(static_cast<size_t>(editor.position - 1), 1, character);
  ++editor.position;
}

// Control characters and Esc are text like any other; only these four act,
// and with the additions Ctrl+U clears the field as Ctrl+Backspace does.
void HandleCharacter(EditorState& editor, char character) {
  if (character == kCtrlU && AdditionsOn()) return ClearText(editor);
  switch (character) {
    case '\x08':
      Backspace(editor);
      break;
    case '\x7F':
      ClearText(editor);
      break;
    case '\t':
      break;
    default:
      InsertCharacter(editor, character);
      break;
  }
}

// Ends on Enter, or with the additions on Esc, which sets cancelled.
std::string EditLineOrCancel(int32_t column, int32_t row, const std::string& initialText,
                             int32_t width, bool& cancelled) {
  cancelled = false;
  EditorState editor;
  editor.text = initialText;
  editor.position = EndPosition(editor);
  editor.column = column;
  editor.row = row;
  editor.width = width;
  MakeTempCopy(0, kEditorSlot);
  for (;;) {
    DrawEditField(editor);
    std::string key = WaitForKey();
    if (key == "\r") break;
    if (key == kEscapeKey && AdditionsOn()) {
      cancelled = true;
      break;
    }
    if (key.size() == 2 && key[0] == '\0') {
      HandleExtendedKey(editor, static_cast<uint8_t>(key[1]));
    } else if (key.size() == 1) {
      HandleCharacter(editor, key[0]);
    }
  }
  // The wheel turned over the field scrolls nothing, then or later, behind it.
  TakeWheelNotches();
  MakeTempCopy(kEditorSlot, 0);
  return TrimBlanks(editor.text);
}

}  // namespace

void Beep() {
  SoundTone(1000, 11);
}

std::string EditLine(int32_t column, int32_t row, const std::string& initialText, int32_t width) {
  bool cancelled = false;
  return EditLineOrCancel(column, row, initialText, width, cancelled);
}

std::string PromptForText(const std::string& question, int32_t width,
                          const std::string& initialText, const std::string& title) {
  bool cancelled = false;
  return PromptForText(question, width, initialText, title, cancelled);
}

std::string PromptForText(const std::string& question, int32_t width,
                          const std::string& initialText, const std::string& title,
                          bool& cancelled) {
  MakeTempCopy(0, kMessageSlot);
  std::string lines = question;
  if (CountCharacter(lines, '|') == 0) lines = WrapText(question, kPromptWrapWidth);
  int32_t n = CountCharacter(lines, '|');
  OpenCentredWindow(ToInt32(10 - n / 2.0),
                    {.frame = {kBrightWhite, kRed}, .textForeground = kBrightWhite, .shadow = true},
                    lines + "||", title);
  SetColour(kBrightWhite, kRed);
  std::string answer = EditLineOrCancel(ToInt32(41 - width / 2.0), ToInt32(13 + n / 2.0),
                                        initialText, width, cancelled);
  MakeTempCopy(kMessageSlot, 0);
  return TrimBlanks(answer);
}
