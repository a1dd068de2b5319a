// The text file viewer: the text is never held in memory; a line index file
// gives the offset of every line, each redraw reads only the lines shown, and
// a search scans the text in bulk from the top line on, wrapping once.
#include "ui/text_viewer.h"

#include <algorithm>

#include "kit/additions.h"
#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/line_index.h"
#include "kit/screen_kit.h"
#include "kit/temporary_files.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"

namespace {

std::string searchText;

constexpr char kIndexName[] = "browse.ixf";
constexpr int32_t kColumns = 80;
constexpr int32_t kSearchWidth = 30;
constexpr int32_t kPositionColumn = 60;
constexpr int32_t kPositionRoomEnd = 78;  // columns 79 and 80 hold ">>"
constexpr int32_t kStatusTextEnd = 52;
constexpr uint8_t kMatchAttribute = AttributeOf(kYellow, kBrown);
const char kHelpText[] = "Scroll through the text using Cursor Up, Cursor Down, PgUp and PgDn.";
const char kStatusText[] = "Press 'q' when finished.";
const char kPositionPattern[] = "#####/##### [###%]";
const char kSearchQuestion[] = "What string do you want to search for ?";
constexpr int32_t kWheelLines = 3;
constexpr int kAltLeft = 0x9B, kAltRight = 0x9D;
constexpr int32_t kHalfScreen = kColumns / 2;
const char kHelpLines[] =
    "Cursor Up, Cursor Down   one line up, down|"
    "k, j or Ctrl+P, N (*)    one line up, down|"
    "PgUp, PgDn               one page up, down|"
    "b, Space, Ctrl+B, F (*)  one page up, down|"
    "Home, End                first, last page|"
    "Cursor Left, Right       one column sideways|"
    "<, > or Alt+Left, Right  half a screen sideways (*)|"
    "Mouse wheel (*)          three lines up, down|"
    "s or /                   search for a text|"
    "n                        search again|";
// Then the way out, which for a record may be back to its list, and the rest.
const char kBackToMenuLine[] = "q, Esc (*)               back to the main menu|";
const char kBackToListLine[] = "q; Esc, Backspace (*)    the main menu; back to the list|";
const char kHelpEnd[] =
    "Ctrl+L (*)               repaint the screen|"
    "F1 (*)                   this help||"
    "(*) added; VLXBROWSE_CLASSIC=1 turns them off.";

// One viewing. The text is open twice: through the text rules for the lines
// shown, and raw for the bulk search.
struct ViewerState {
  TextFile text;
  DosFile scan;
  DosFile index;
  int32_t topRow = 1;
  int32_t bottomRow = 24;
  int32_t lineCount = 0;
  int64_t dataEnd = 0;
  int32_t page = 0;
  int32_t topLine = 1;
  int32_t lastTop = 1;
  int32_t offset = 0;
  int32_t offsetMax = 0;
  int32_t matchLine = 0;  // 0: no match yet
  int32_t matchColumn = 0;
  int32_t matchLength = 0;
  int32_t lastHitLine = 0;
  int32_t hits = 0;         // successful searches so far
  bool backToList = false;  // Esc and Backspace end it, back to a list
};

// A stale index from an interrupted run would show the wrong lines, so the
// index is always made afresh for the file being viewed.
void OpenViewedFiles(ViewerState& v, const std::string& fileName) {
  v.text = OpenTextInput(fileName);
  v.scan = OpenDosFile(fileName, OpenMode::kRead);
  if (FileLength(v.scan) > kLargestIndexedText - 1) {
    DeleteDosFile(kIndexName);
    FatalErrorReport(kOverflow, "Viewing " + fileName +
                                    ": the text is 2 GiB or larger, more than the line "
                                    "index " +
                                    kIndexName + " can address");
  }
  DeleteDosFile(kIndexName);
  // Named once whatever sat at the name (in any case) is gone, so that the
  // name is the one the file is made under.
  RegisterTemporaryFile(kIndexName);
  v.index = OpenDosFile(kIndexName, OpenMode::kReadWrite);
  LineIndexBuild build = BuildLineIndex(v.scan, v.index);
  v.lineCount = build.lineCount;
  v.dataEnd = build.dataEnd;
}

void CloseViewedFiles(ViewerState& v) {
  CloseTextFile(v.text);
  CloseDosFile(v.scan);
  CloseDosFile(v.index);
  DeleteDosFile(kIndexName);
  ForgetTemporaryFile(kIndexName);
}

void WriteRow(int32_t row, const std::string& text) {
  Locate(row, 1);
  std::string cells = text;
  cells.resize(kColumns, ' ');
  WriteText(cells, false);
}

void DrawBand(const ViewerState& v) {
  SetColour(kBrightWhite, kCyan);
  WriteRow(v.topRow, std::string(5, ' ') + kHelpText);
  WriteRow(v.bottomRow, std::string(28, ' ') + kStatusText);
  SetColour(kYellow, kBlue);
  for (int32_t row = v.topRow + 1; row < v.bottomRow; ++row) WriteRow(row, "");
}

// A display wider than its fields (over 99999 lines) is moved left so that it
// stays on the status row and leaves ">>" in view.
void UpdateStatus(const ViewerState& v) {
  SetColour(kBrightWhite, kCyan);
  Locate(v.bottomRow, kColumns - 1);
  WriteText(v.offset < v.offsetMax ? ">>" : "  ", false);
  Locate(v.bottomRow, 1);
  WriteText(v.offset > 0 ? "<<" : "  ", false);
  std::string position = FormatNumberPattern(
      kPositionPattern, {static_cast<double>(v.topLine), static_cast<double>(v.lastTop),
                         100.0 * v.topLine / v.lastTop});
  auto width = static_cast<int32_t>(position.size());
  Locate(v.bottomRow, kStatusTextEnd + 1);
  WriteText(Blanks(kPositionRoomEnd - kStatusTextEnd), false);
  int32_t column = std::min(kPositionColumn, kPositionRoomEnd + 1 - width);
  Locate(v.bottomRow, std::max(1, column));
  WriteText(position, false);
  SetColour(kYellow, kBlue);
}

void DrawTextRow(ViewerState& v, int32_t row, const std::string& line) {
  auto n = static_cast<int32_t>(line.size());
  Locate(row, 1);
  if (n - v.offset >= kColumns) {
    v.offsetMax = std::max(v.offsetMax, n - kColumns);
    WriteText(line.substr(static_cast<size_t>(v.offset), kColumns), false);
  } else {
    WriteRow(row, v.offset < n ? line.substr(static_cast<size_t>(v.offset)) : "");
  }
}

// The matched characters are marked where they stand on the screen, so with
// a sideways offset the mark moves with them and vanishes off the edge.
void PaintMatch(const ViewerState& v, int32_t row, const std::string& line) {
  for (int32_t j = 0; j < v.matchLength; ++j) {
    int32_t position = v.matchColumn + j;
    int32_t column = position - v.offset;
    if (column < 1 || column > kColumns) continue;
    auto at = static_cast<size_t>(position - 1);
    SetCellCharacter(row, column, at < line.size() ? static_cast<uint8_t>(line[at]) : ' ');
    SetCellAttribute(row, column, kMatchAttribute);
  }
}

// Draws the page; rows past the end of the text are blank.
void FullRedraw(ViewerState& v) {
  SetColour(kYellow, kBlue);
  v.offsetMax = 0;
  if (v.lineCount > 0) SeekText(v.text, LineOffset(v.index, v.topLine));
  for (int32_t i = 0; i < v.page; ++i) {
    int32_t row = v.topRow + 1 + i;
    if (v.lineCount == 0 || AtTextEnd(v.text)) {
      WriteRow(row, "");
      continue;
    }
    std::string line = TrimRightBlanks(ReadTextLine(v.text));
    DrawTextRow(v, row, line);
    if (v.topLine + i == v.matchLine) PaintMatch(v, row, line);
  }
  UpdateStatus(v);
}

// A hit off either edge moves the view sideways so that the hit ends on the
// last column, or starts on the first one; left of the view, the view goes
// back to the lines' start instead where the hit shows there.
void ScrollMatchIntoView(ViewerState& v) {
  int32_t matchEnd = v.matchColumn + std::max(v.matchLength, 1) - 1;
  if (matchEnd > v.offset + kColumns) {
    v.offset = matchEnd - kColumns;
  } else if (v.matchColumn <= v.offset) {
    v.offset = matchEnd <= kColumns ? 0 : v.matchColumn - 1;
  }
}

// A search that passes the end of the text beeps and goes on from the first
// line, up to the line it started from.
void SearchAgain(ViewerState& v) {
  std::string needle = ToLowerCase(searchText);
  int64_t hit = -1;
  if (v.lineCount > 0) {
    int32_t start = std::max(v.topLine, v.lastHitLine + 1);
    if (start <= v.lineCount) {
      hit = FindFoldedText(v.scan, LineOffset(v.index, start), v.dataEnd, needle);
    }
    if (hit < 0) {
      Beep();
      // Round again up to the last hit, or the top line when that is
      // further: a hit in the last page leaves the top line above it, and
      // hits between the two would never be found again.
      const int32_t end = std::max(v.topLine, std::min(v.lastHitLine, v.lineCount));
      hit = FindFoldedText(v.scan, 0, LineOffset(v.index, end), needle);
    }
  }
  if (hit < 0) {
    ShowMessage("Not found !");
    return;
  }
  int32_t line = LineAtOffset(v.index, v.lineCount, hit);
  // A hit in the last page is shown on its row of that page.
  v.topLine = std::min(line, v.lastTop);
  v.matchLine = line;
  v.matchColumn = static_cast<int32_t>(hit - LineOffset(v.index, line) + 1);
  v.matchLength = static_cast<int32_t>(needle.size());
  v.lastHitLine = line;
  ++v.hits;
  if (AdditionsOn()) ScrollMatchIntoView(v);
}

void NewSearch(ViewerState& v) {
  bool cancelled = false;
  std::string answer = PromptForText(kSearchQuestion, kSearchWidth, searchText, "", cancelled);
  if (cancelled) return;
  searchText = answer;
  v.lastHitLine = 0;
  SearchAgain(v);
}

// Extended keys act through their scan code as a character, so Del (53h)
// searches like S, and Alt+F7 (6Eh) searches again like n. Typed letters are
// lower-cased first, so a typed capital never meets a scan code here.
char KeyCharacter(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') return key[1];
  if (key.size() == 1) return ToLowerCase(key)[0];
  return '\0';
}

void HandleKey(ViewerState& v, char character) {
  switch (character) {
    case Scan::kUp:
      v.topLine = std::max(1, v.topLine - 1);
      break;
    case Scan::kDown:
      v.topLine = std::min(v.lastTop, v.topLine + 1);
      break;
    case Scan::kPgUp:
      v.topLine = std::max(1, v.topLine - v.page);
      break;
    case Scan::kPgDn:
      v.topLine = std::min(v.lastTop, v.topLine + v.page);
      break;
    case Scan::kHome:
      v.topLine = 1;
      break;
    case Scan::kEnd:
      v.topLine = v.lastTop;
      break;
    case Scan::kLeft:
      v.offset = std::max(0, v.offset - 1);
      break;
    case Scan::kRight:
      v.offset = std::min(v.offsetMax, v.offset + 1);
      break;
    case 's':
    case Scan::kDel:
    case '/':
      NewSearch(v);
      break;
    case 'n':
    case Scan::kKeypadPlus:
      SearchAgain(v);
      break;
    default:
      break;
  }
}

void ScrollBy(ViewerState& v, int32_t lines) {
  v.topLine = std::clamp(v.topLine + lines, 1, v.lastTop);
}

// The keys of less and vi that move as a classic key does: j and k, and the
// control keys that lists take too. The scan code of that key, or 0.
int ClassicMoveOf(const std::string& key) {
  if (key == "j" || key == "J") return Scan::kDown;
  if (key == "k" || key == "K") return Scan::kUp;
  return ControlKeyMove(key);
}

// The keys that did nothing in the old behaviour; false for any other key.
// Only typed characters count here, so no extended key changes its effect.
bool HandleAddedKey(ViewerState& v, const std::string& key) {
  if (key == ExtendedKey(Scan::kF1)) {
    ShowHelp(std::string(kHelpLines) + (v.backToList ? kBackToListLine : kBackToMenuLine) +
             kHelpEnd);
    return true;
  }
  if (int scanCode = ClassicMoveOf(key); scanCode != 0) {
    HandleKey(v, static_cast<char>(scanCode));
    return true;
  }
  if (key == ExtendedKey(kAltRight) || key == ">") {
    v.offset = std::min(v.offsetMax, v.offset + kHalfScreen);
    return true;
  }
  if (key == ExtendedKey(kAltLeft) || key == "<") {
    v.offset = std::max(0, v.offset - kHalfScreen);
    return true;
  }
  if (key == " ") {
    v.topLine = std::min(v.lastTop, v.topLine + v.page);
    return true;
  }
  if (key == "b" || key == "B") {
    v.topLine = std::max(1, v.topLine - v.page);
    return true;
  }
  return false;
}

// Waits for a key; with the additions the wheel scrolls meanwhile.
std::string NextViewerKey(ViewerState& v) {
  for (;;) {
    if (KeyWaiting()) {
      std::string key = ReadKey();
      if (!key.empty()) return key;
    }
    int notches = TakeWheelNotches();
    if (notches == 0 || !AdditionsOn()) continue;
    int32_t topLine = v.topLine;
    ScrollBy(v, notches * kWheelLines);
    if (v.topLine != topLine) FullRedraw(v);
  }
}

bool IsEndKey(const std::string& key, const std::string& extraEndKeys) {
  if (key == "q") return true;
  return key.size() == 1 && extraEndKeys.find(key[0]) != std::string::npos;
}

}  // namespace

namespace {

std::string ViewText(const std::string& fileName, int32_t topRow, int32_t bottomRow,
                     const std::string& extraEndKeys) {
  MakeTempCopy(0, kViewerSlot);
  ViewerState v;
  v.topRow = topRow;
  v.bottomRow = bottomRow;
  v.backToList = extraEndKeys.find(kEscapeKey[0]) != std::string::npos;
  OpenViewedFiles(v, fileName);
  v.page = bottomRow - topRow - 1;
  v.lastTop = std::max(1, v.lineCount - v.page + 1);
  TakeWheelNotches();
  DrawBand(v);
  FullRedraw(v);
  for (;;) {
    std::string key = NextViewerKey(v);
    // Esc leaves as q does, unless the caller takes it as an end key of its own.
    if (AdditionsOn() && key == kEscapeKey && extraEndKeys.find(key[0]) == std::string::npos)
      key = "q";
    if (IsEndKey(key, extraEndKeys)) {
      CloseViewedFiles(v);
      MakeTempCopy(kViewerSlot, 0);
      return key;
    }
    int32_t topLine = v.topLine;
    int32_t offset = v.offset;
    int32_t hits = v.hits;
    if (!AdditionsOn() || !HandleAddedKey(v, key)) HandleKey(v, KeyCharacter(key));
    // A hit below the top line of the last page leaves the top line as it
    // was and is still to be shown; the additions show a hit on the top line too.
    bool hitToShow = v.hits != hits && (AdditionsOn() || v.matchLine != v.topLine);
    if (v.topLine != topLine || v.offset != offset || hitToShow) {
      FullRedraw(v);
    } else {
      UpdateStatus(v);
    }
  }
}

}  // namespace

std::string ViewTextFile(const std::string& fileName, int32_t topRow, int32_t bottomRow,
                         const std::string& extraEndKeys) {
  std::string key;
  NamingWhatRunsOutOfMemory("showing " + fileName,
                            [&] { key = ViewText(fileName, topRow, bottomRow, extraEndKeys); });
  return key;
}

const std::string& SearchText() {
  return searchText;
}

void SetSearchText(const std::string& text) {
  searchText = text;
}
