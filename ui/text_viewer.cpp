// The text file viewer: the text is never held in memory; a line index file
// gives the offset of every line, each redraw reads only the lines shown, and
// a search scans the text in bulk from the top line on, wrapping once.
#include "ui/text_viewer.h"

#include <algorithm>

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

std::string SearchText;

namespace {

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
  RegisterTemporaryFile(kIndexName);
  DeleteDosFile(kIndexName);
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
  bool empty = v.lineCount == 0;
  std::string position =
      FormatNumberPattern(kPositionPattern, {empty ? 0.0 : v.topLine, empty ? 0.0 : v.lastTop,
                                             empty ? 100.0 : 100.0 * v.topLine / v.lastTop});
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

// Draws the page; returns the number of lines drawn before the text ended,
// or -1 when the page was filled.
int32_t DrawPage(ViewerState& v) {
  SetColour(kYellow, kBlue);
  Locate(v.topRow + 1, 1);
  v.offsetMax = 0;
  SeekText(v.text, LineOffset(v.index, v.topLine));
  for (int32_t i = 0; i < v.page; ++i) {
    if (AtTextEnd(v.text)) return i;
    std::string line = TrimRightBlanks(ReadTextLine(v.text));
    DrawTextRow(v, v.topRow + 1 + i, line);
    if (v.topLine + i == v.matchLine) PaintMatch(v, v.topRow + 1 + i, line);
  }
  return -1;
}

// Meeting the end of the text shrinks the page for the rest of the viewing
// and makes the top line the last one; the page keeps at least one row, so a
// hit on the last line does not leave a viewer that draws nothing.
void FullRedraw(ViewerState& v) {
  if (v.lineCount > 0) {
    for (;;) {
      int32_t drawn = DrawPage(v);
      if (drawn < 0) break;
      v.lastTop = v.topLine;
      int32_t shrunk = std::max(1, drawn - 1);
      if (shrunk >= v.page) break;
      v.page = shrunk;
    }
  }
  UpdateStatus(v);
}

// A search that passes the end of the text beeps and goes on from the first
// line, up to the line it started from.
void SearchAgain(ViewerState& v) {
  std::string needle = ToLowerCase(SearchText);
  int64_t hit = -1;
  if (v.lineCount > 0) {
    int32_t start = std::max(v.topLine, v.lastHitLine + 1);
    if (start <= v.lineCount) {
      hit = FindFoldedText(v.scan, LineOffset(v.index, start), v.dataEnd, needle);
    }
    if (hit < 0) {
      Beep();
      hit = FindFoldedText(v.scan, 0, LineOffset(v.index, v.topLine), needle);
    }
  }
  if (hit < 0) {
    ShowMessage("Not found !");
    return;
  }
  int32_t line = LineAtOffset(v.index, v.lineCount, hit);
  v.topLine = line;
  v.matchLine = line;
  v.matchColumn = static_cast<int32_t>(hit - LineOffset(v.index, line) + 1);
  v.matchLength = static_cast<int32_t>(needle.size());
  v.lastHitLine = line;
}

void NewSearch(ViewerState& v) {
  SearchText = PromptForText(kSearchQuestion, kSearchWidth, SearchText, "");
  v.lastHitLine = 0;
  SearchAgain(v);
}

// Extended keys act through their scan code as a character, so Del (53h)
// searches like S, and Alt+F7 (6Eh) searches again like n.
char KeyCharacter(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') return key[1];
  if (key.size() == 1) return ToLowerCase(key)[0];
  return '\0';
}

void HandleKey(ViewerState& v, char character) {
  switch (character) {
    case 'H':
      v.topLine = std::max(1, v.topLine - 1);
      break;
    case 'P':
      v.topLine = std::min(v.lastTop, v.topLine + 1);
      break;
    case 'I':
      v.topLine = std::max(1, v.topLine - v.page);
      break;
    case 'Q':
      v.topLine = std::min(v.lastTop, v.topLine + v.page);
      break;
    case 'G':
      v.topLine = 1;
      break;
    case 'O':
      v.topLine = v.lastTop;
      break;
    case 'K':
      v.offset = std::max(0, v.offset - 1);
      break;
    case 'M':
      v.offset = std::min(v.offsetMax, v.offset + 1);
      break;
    case 's':
    case 'S':
    case '/':
      NewSearch(v);
      break;
    case 'n':
    case 'N':
      SearchAgain(v);
      break;
    default:
      break;
  }
}

bool IsEndKey(const std::string& key, const std::string& extraEndKeys) {
  if (key == "q") return true;
  return key.size() == 1 && extraEndKeys.find(key[0]) != std::string::npos;
}

}  // namespace

std::string ViewTextFile(const std::string& fileName, int32_t topRow, int32_t bottomRow,
                         const std::string& extraEndKeys) {
  MakeTempCopy(0, kViewerSlot);
  ViewerState v;
  v.topRow = topRow;
  v.bottomRow = bottomRow;
  OpenViewedFiles(v, fileName);
  v.page = bottomRow - topRow - 1;
  // An empty text keeps top and last top line at 1, so no key can move it.
  v.lastTop = v.lineCount == 0 ? 1 : v.lineCount - v.page + 1;
  DrawBand(v);
  FullRedraw(v);
  for (;;) {
    std::string key = WaitForKey();
    if (IsEndKey(key, extraEndKeys)) {
      CloseViewedFiles(v);
      MakeTempCopy(kViewerSlot, 0);
      return key;
    }
    int32_t topLine = v.topLine;
    int32_t offset = v.offset;
    HandleKey(v, KeyCharacter(key));
    if (v.topLine != topLine || v.offset != offset) {
      FullRedraw(v);
    } else {
      UpdateStatus(v);
    }
  }
}
