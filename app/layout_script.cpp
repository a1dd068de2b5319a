// The layout-script interpreter: reads a layout file's header and a record's
// lines, then turns the display script (line blocks, field blocks, bit lines)
// into record text. Faults of the script become a line of the text.
#include "app/layout_script.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/database_files.h"
#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/line_scan.h"
#include "kit/text_rules.h"

namespace {

// Bit lines put their value at this column, line block values at the other.
constexpr int32_t kBitValueColumn = 60;
constexpr int32_t kLabelValueColumn = 41;
// What an editor's "UTF-8 with BOM" puts before the first line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A whole number as the script writes it: no sign blank, no fraction.
std::string WholeText(double value) {
  return TrimLeftBlanks(NumberToText(value));
}

// A text shorter than the prefix compares unequal, so short lines need no length check of their
// own.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// One run of the display script over one record. A run either writes the
// record text (output) or collects what the text would show (shown), so
// that both come from the same walk of the script.
struct ScriptRun {
  // The references are borrowed from the caller, and layoutFile must stand at the first script
  // line when a run begins, since line numbers are counted from there. RunDisplayScript sets
  // output and leaves shown null, ListShownValues the reverse.
  TextFile& layoutFile;
  const std::string& layoutPath;
  const RecordLayout& layout;
  const OneBasedVector<std::string>& values;
  TextFile* output;
  std::vector<ShownValue>* shown;
  // Counts the script lines taken by NextScriptLine, the current one included; CurrentLineNumber
  // depends on it.
  int64_t linesRead = 0;
  int32_t firstLine = 0;  // line number of the first script line, found on the first fault
};

// Does nothing in a run that only collects values, so the walk can call it without asking which
// kind of run it is.
void Write(ScriptRun& run, const std::string& text, bool endLine) {
  if (run.output) WriteText(*run.output, text, endLine);
}

void PadTo(ScriptRun& run, int32_t column) {
  if (run.output) PadToColumn(*run.output, column);
}

void Show(ScriptRun& run, ShownValue value) {
  if (run.shown) run.shown->push_back(std::move(value));
}

// The title of a field block: its heading after "n - ".
std::string FieldTitle(const std::string& heading, double fieldNumber) {
  // The 3 is the length of " - ": in "12 - Flags" the number takes 2 characters, so the title
  // starts at index 5. ClassifyScriptLine has matched that prefix before a field block runs, so
  // the index lies within the heading.
  std::string title = TrimBlanks(heading.substr(WholeText(fieldNumber).size() + 3));
  return title.empty() ? "field " + WholeText(fieldNumber) : title;
}

// The label of a bit line: the text after its bit number or range.
std::string BitLabel(const std::string& line, const BitLine& bits) {
  // FindText counts characters from 1, so its result used as an index from 0 is the character
  // after the dash. In "   * bits 0-3 Mode" the dash is the 12th character and index 12 holds the
  // "3". For a single bit, index 9 is the 10th character, where ParseBodyLine starts reading the
  // number.
  size_t from = bits.kind == BodyLineKind::kBitRange ? static_cast<size_t>(FindText(11, line, "-"))
                                                     : size_t{9};
  from = std::min(from, line.size());
  from = line.find_first_not_of(' ', from);
  // Steps over the number only up to the first other character. A blank after the number ends the
  // skip, so a label such as "2nd stage" keeps its own digit.
  if (from != std::string::npos) from = line.find_first_not_of("+-.0123456789", from);
  std::string label = from == std::string::npos ? "" : TrimBlanks(line.substr(from));
  if (!label.empty()) return label;
  if (bits.kind == BodyLineKind::kSingleBit) return "bit " + WholeText(bits.first);
  return "bits " + WholeText(bits.first) + "-" + WholeText(bits.last);
}

// The script must be read through here alone: a line read past this counter would shift the line
// number of every later fault.
std::string NextScriptLine(ScriptRun& run) {
  ++run.linesRead;
  return ReadTextLine(run.layoutFile);
}

// Line numbers cost a second read of the layout file, so only faults pay it.
int32_t CurrentLineNumber(ScriptRun& run) {
  // 0 means not looked up yet, as lines count from 1; the lookup is done once per run.
  if (run.firstLine == 0)
    run.firstLine = LayoutLineNumber(run.layoutPath, run.layout.scriptPosition);
  return run.firstLine + static_cast<int32_t>(run.linesRead) - 1;
}

// Faults belong to the record text only. A collecting run drops them and does not look up a line
// number for them.
void WriteFault(ScriptRun& run, const std::string& fault) {
  if (run.output) Write(run, FaultLine(run.layoutPath, CurrentLineNumber(run), fault), true);
}

void RunLineBlock(ScriptRun& run, const std::string& line) {
  Write(run, line, true);
  // Taken before any further line is read, so that a block cut short is reported at its "Line "
  // line and not where the file ended.
  int32_t blockLine = CurrentLineNumber(run);
  // Reads linesPerRecord + 1 lines: pass 0 is the heading, and pass i is the label of value i.
  // With 2 lines per record it takes 3 lines, and the script goes on at the line after them.
  for (int32_t i = 0; i <= run.layout.linesPerRecord; ++i) {
    if (AtTextEnd(run.layoutFile)) {
      FatalErrorReport(kInputPastEnd,
                       FaultLine(run.layoutPath, blockLine,
                                 "the file ends inside the line block's heading and label lines"));
    }
    std::string next = NextScriptLine(run);
    if (i == 0) {
      Write(run, next, true);  // the heading keeps its TABs
      continue;
    }
    std::string label = ExpandTabs(next);
    const std::string& value = run.values[i];
    Write(run, label, false);
    PadTo(run, kLabelValueColumn);
    Write(run, "[ " + value + " ]", true);
    std::string title = TrimBlanks(label);
    Show(run, {title.empty() ? "field " + WholeText(i) : title, i, false, value, 0});
  }
}

// The state of one field block's bit lines.
struct FieldState {
  // Filled only in a collecting run, where it heads the names of the block's bit values.
  std::string title;
  int32_t number = 0;
  std::string value;
  bool valid = false;      // the field number names a record line
  bool bitsKnown = false;  // the value fits 32 bits
  // Set once the out-of-range value has been reported, so that the block's other bit lines show 0
  // without repeating the fault.
  bool valueFlagged = false;
  uint32_t bits = 0;
};

void RunBitLine(ScriptRun& run, const std::string& line, const BitLine& bitLine,
                FieldState& field) {
  // Without a record line behind the field there are no bits to show, so the line goes out as
  // plain text and nothing is collected. The heading's fault has already been written.
  if (!field.valid) {
    Write(run, line, true);
    return;
  }
  // The fault takes the place of the line here. Returning now also means that BitLabel, further
  // down, is only asked about ranges that have a dash.
  if (bitLine.kind == BodyLineKind::kBitRange && !bitLine.hasDash) {
    WriteFault(run, MissingDashFault());
    return;
  }
  std::string fault = BitNumberFault(bitLine);
  uint32_t value = 0;
  if (!fault.empty()) {
    fault += "; it shows 0";
  } else {
    // BitLineValue shifts by the bit numbers, so it may only run once BitNumberFault has found
    // them within 0 to 31 and in order. A bad bit number is reported ahead of a value that does
    // not fit; the value's fault then waits for the next bit line with good numbers.
    if (field.bitsKnown) {
      value = BitLineValue(bitLine, field.bits);
    } else if (!field.valueFlagged) {
      fault =
          "field value " + field.value + " lies outside -2147483648 to 4294967295; its bits show 0";
      field.valueFlagged = true;
    }
  }
  Write(run, line, false);
  PadTo(run, kBitValueColumn);
  Write(run, "[", false);
  if (run.output) {
    WriteNumber(*run.output, value,
                bitLine.kind == BodyLineKind::kBitRange ? NumberForm::kFull : NumberForm::kShort,
                false);
  }
  Write(run, "]", true);
  // Unlike a missing dash, these faults follow the bit line, which is still written with the value
  // 0.
  if (!fault.empty()) WriteFault(run, fault);
  if (run.shown)
    Show(run, {field.title + ": " + BitLabel(line, bitLine), field.number, true, "", value});
}

void RunFieldBlock(ScriptRun& run, const std::string& line, double fieldNumber) {
  FieldState field;
  int32_t lines = run.layout.linesPerRecord;
  // Compared as floating-point numbers, before the cast below: a heading may hold a number no
  // int32_t can take, and only one within 1 to linesPerRecord is converted.
  field.valid = fieldNumber >= 1 && fieldNumber <= lines;
  if (field.valid) {
    field.number = static_cast<int32_t>(fieldNumber);
    field.value = run.values[field.number];
    field.bitsKnown = FieldBits(field.value, field.bits);
    Write(run, line + " [" + field.value + "]", true);
    if (run.shown) {
      field.title = FieldTitle(line, fieldNumber);
      Show(run, {field.title, field.number, false, field.value, 0});
    }
  } else {
    // The block goes on after this fault. Its body must still be read up to the empty line, or its
    // lines would be taken for script lines of their own.
    WriteFault(run, FieldNumberFault(fieldNumber, lines));
  }
  // A heading on the last line of the file ends the block as a body line would.
  while (!AtTextEnd(run.layoutFile)) {
    std::string body = ExpandTabs(NextScriptLine(run));
    BitLine bitLine = ParseBodyLine(body);
    switch (bitLine.kind) {
      // Only an empty line or the end of the file closes the block. Body lines never go through
      // ClassifyScriptLine, so a heading such as "5 - Name" inside a block is written as text.
      case BodyLineKind::kEmpty:
        Write(run, "", true);
        return;
      case BodyLineKind::kTooShort:
        WriteFault(run, ShortBodyLineFault(body));
        break;
      case BodyLineKind::kPlain:
        Write(run, body, true);
        break;
      case BodyLineKind::kSingleBit:
      case BodyLineKind::kBitRange:
        RunBitLine(run, body, bitLine, field);
        break;
    }
  }
}

void RunScriptLine(ScriptRun& run, const std::string& line) {
  double fieldNumber = 0;
  switch (ClassifyScriptLine(line, fieldNumber)) {
    case ScriptLineKind::kEmpty:
    case ScriptLineKind::kText:
      Write(run, line, true);
      break;
    case ScriptLineKind::kLineBlock:
      RunLineBlock(run, line);
      break;
    case ScriptLineKind::kFieldBlock:
      RunFieldBlock(run, line, fieldNumber);
      break;
    // The line is dropped: it starts with a number but is no field heading, and neither the record
    // text nor the collected values get anything from it.
    case ScriptLineKind::kNumberedText:
      break;
  }
}

}  // namespace

std::string ExpandTabs(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // Fills up to the next multiple of 8. After "ab" a TAB gives 6 blanks and the next character
      // lands at index 8; a TAB already on a multiple of 8 gives a full 8.
      result.append(8 - result.size() % 8, ' ');
    } else {
      result += c;
    }
  }
  return result;
}

int32_t DatabaseOfLayout(const RecordLayout& layout) {
  return DatabaseOfDataFile(layout.dataFileName);
}

// Returns the database's number, from 1, or 0 when the name is no database's data file.
// Directories and letter case do not count, but only the given name is lowered: a table key with a
// capital letter would never match.
int32_t DatabaseOfDataFile(const std::string& dataFileName) {
  std::string name = dataFileName;
  size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  name = ToLowerCase(name);
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    if (name == std::string(DatabaseTable(database).key) + ".dat") return database;
  }
  return 0;
}

LayoutBytes ReadLayoutBytes(const std::string& layoutPath) {
  LayoutBytes layout;
  DosFile file = OpenDosFile(layoutPath, OpenMode::kRead);
  std::string& bytes = layout.bytes;
  char block[16 * 1024];
  for (int64_t got; (got = ReadBytes(file, block, sizeof block)) > 0;)
    bytes.append(block, static_cast<size_t>(got));
  CloseDosFile(file);
  // The text ends at the first 1Ah, the DOS end-of-file character, and what follows is neither
  // kept nor counted. When there is none, find gives npos, the largest size_t, and min keeps the
  // full size.
  bytes.resize(std::min(bytes.size(), bytes.find('\x1A')));
  layout.byteOrderMark = StartsWith(bytes, kByteOrderMark);
  int32_t line = 1;
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    // A LF as the very first byte has no byte before it and counts as a lone LF. A CR without a LF
    // is not counted at all.
    if (at > 0 && bytes[at - 1] == '\r') {
      ++layout.crLfLines;
    } else {
      ++layout.lfLines;
      if (layout.firstLfLine == 0) layout.firstLfLine = line;
    }
    ++line;
  }
  return layout;
}

// Returns "" when no line ends in LF alone, which callers take as nothing to report.
std::string LineEndFault(const LayoutBytes& bytes, const std::string& layoutPath) {
  if (bytes.lfLines == 0) return "";
  // The command is typed in a shell, which would take a "\" away.
  std::string fix = "; convert the file with \"unix2dos " + ShellWord(HostPath(layoutPath)) +
                    "\" or save it with DOS (CR LF) line ends";
  if (EndsLinesInLfAlone(bytes))
    return "its lines end in LF only, but the browser needs CR LF" + fix;
  // The first such line is named by its number, so the count leaves it out: 3 lines give ", as do
  // 2 more".
  std::string more = bytes.lfLines > 1 ? ", as do " + WholeText(bytes.lfLines - 1) + " more" : "";
  return "line " + WholeText(bytes.firstLfLine) + " ends in LF only" + more +
         ", while the others end CR LF; the browser reads such a line and the next as one" + fix;
}

bool EndsLinesInLfAlone(const LayoutBytes& bytes) {
  // A file with no line end at all gives false: at least one LF is needed.
  return bytes.crLfLines == 0 && bytes.lfLines > 0;
}

// Goes by the two-byte mark at the start, in either byte order; UTF-16 text without a mark gives
// false.
bool IsUtf16Text(const std::string& bytes) {
  return StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF");
}

std::string Utf16Fault(const std::string& path) {
  return "the file is UTF-16 text, two bytes a character; the browser reads one: convert it "
         "with \"iconv -f UTF-16 -t CP437//TRANSLIT " +
         ShellWord(HostPath(path)) + "\" into a new file";
}

std::string ByteOrderMarkFault() {
  return "the file begins with a byte-order mark, which the browser reads as part of the data "
         "file name; save it without one (as plain text, code page 437)";
}

namespace {

// A header number that the data runs out before: when an editor's line ends
// or mark are why, the report says so and how to mend it.
double ReadHeaderNumber(TextFile& file, const std::string& layoutPath) {
  // The file's bytes are read again only when the number is not there. If neither line ends nor a
  // mark explain it, the end of the file is left for ReadTextNumber to meet.
  if (AtTextEnd(file)) {
    LayoutBytes bytes = ReadLayoutBytes(layoutPath);
    std::string cause = LineEndFault(bytes, layoutPath);
    if (cause.empty() && bytes.byteOrderMark) cause = ByteOrderMarkFault();
    if (!cause.empty()) FatalErrorReport(kInputPastEnd, layoutPath + ": " + cause);
  }
  return ReadTextNumber(file);
}

}  // namespace

// Hands the file back open at the first script line, where RunScript expects it; the caller closes
// it.
TextFile OpenLayoutFile(const std::string& layoutPath, RecordLayout& layout) {
  TextFile file = OpenTextInput(layoutPath);
  layout.dataFileName = ReadTextLine(file);
  layout.linesPerRecord =
      ToInt32(ReadHeaderNumber(file, layoutPath), "the lines per record of " + layoutPath);
  layout.hasCountLine = ReadHeaderNumber(file, layoutPath) != 0;
  // Must be taken right after the flag is read: fault line numbers are worked out from this
  // position.
  layout.scriptPosition = TextPosition(file);
  // 0 passes: the record then has no values, every field number is out of range, and a line block
  // takes only its heading line.
  if (layout.linesPerRecord < 0) {
    FatalErrorReport(kIndexOutOfRange, layoutPath + ": lines per record " +
                                           WholeText(layout.linesPerRecord) + " is below 0");
  }
  return file;
}

namespace {

// The report of a data file that is not there names the layout that names
// it, and what an editor of today may have put into that name.
[[noreturn]] void DataFileMissing(int error, const std::string& dataPath,
                                  const RecordLayout& layout, const std::string& layoutPath) {
  std::string report = "cannot open " + ShownPath(dataPath) + ": " + std::strerror(error) +
                       "; it is the data file that line 1 of " + layoutPath + " names";
  const std::string& name = layout.dataFileName;
  if (StartsWith(name, kByteOrderMark)) {
    report += ": " + ByteOrderMarkFault();
  } else if (IsUtf16Text(name)) {
    report +=
        ": the layout is UTF-16 text, two bytes a character; save it as plain text "
        "(code page 437)";
  } else if (HasBlankEnds(name)) {
    report += ", blanks and all: remove the blanks around the name";
  }
  FatalErrorReport(ErrorCodeForErrno(error, HostPath(dataPath)), report);
}

}  // namespace

TextFile OpenRecordData(const std::string& dataPath, const RecordLayout& layout,
                        const std::string& layoutPath, int32_t recordNumber) {
  // Checked before opening, so that the report can name the layout that asks for the file.
  if (int error = DosPathMissing(dataPath); error != 0) {
    DataFileMissing(error, dataPath, layout, layoutPath);
  }
  TextFile data = OpenTextInput(dataPath);
  // The number itself is not needed; reading it moves past the count line.
  if (layout.hasCountLine) ReadTextNumber(data);
  // Widened before multiplying, so that a large record number cannot overflow 32 bits. Record 3 of
  // 10 lines skips 20.
  int64_t skip = (static_cast<int64_t>(recordNumber) - 1) * layout.linesPerRecord;
  // Record 1 needs no skip. A record number below 1, or 0 lines per record, also leaves the data
  // at the first record.
  if (skip <= 0) return data;
  int64_t offset = TextPosition(data);
  // SkipTextLines moves offset to the start of the wanted record, which the SeekText below relies
  // on. Fewer lines skipped than asked means the data ended first.
  if (SkipTextLines(dataPath, offset, skip) < skip) {
    FatalErrorReport(kInputPastEnd, dataPath + " ends before record " + WholeText(recordNumber) +
                                        " of " + WholeText(layout.linesPerRecord) + " lines");
  }
  SeekText(data, offset);
  return data;
}

// Value i is line i of the record, counted from 1. The data must stand at the record's first line,
// as OpenRecordData leaves it, and stands after its last line on return.
OneBasedVector<std::string> ReadRecordValues(TextFile& data, const RecordLayout& layout,
                                             const std::string& dataPath, int32_t recordNumber,
                                             std::string* storedName) {
  OneBasedVector<std::string> values;
  for (int32_t i = 1; i <= layout.linesPerRecord; ++i) {
    if (AtTextEnd(data)) {
      FatalErrorReport(kInputPastEnd, dataPath + " ends at line " + WholeText(i) + " of " +
                                          WholeText(layout.linesPerRecord) + " of record " +
                                          WholeText(recordNumber));
    }
    std::string line = ReadTextLine(data);
    // The first line is handed over before trimming, so storedName keeps the blanks that the value
    // loses. A null pointer means the caller does not want it.
    if (i == 1 && storedName != nullptr) *storedName = line;
    values.push_back(TrimBlanks(line));
  }
  return values;
}

namespace {

void RunScript(ScriptRun& run) {
  if (AtTextEnd(run.layoutFile)) {
    FatalErrorReport(kInputPastEnd,
                     run.layoutPath + " holds no script line after its header lines");
  }
  // One pass may take many lines, since a line or field block reads its own; the loop resumes at
  // the line after the block.
  do {
    RunScriptLine(run, ExpandTabs(NextScriptLine(run)));
  } while (!AtTextEnd(run.layoutFile));
}

}  // namespace

void RunDisplayScript(TextFile& layoutFile, const std::string& layoutPath,
                      const RecordLayout& layout, const OneBasedVector<std::string>& values,
                      TextFile& output) {
  ScriptRun run{layoutFile, layoutPath, layout, values, &output, nullptr};
  RunScript(run);
}

// Walks the script just as RunDisplayScript does and leaves the file at its end, so another run
// over the same file needs it back at the script position first.
void ListShownValues(TextFile& layoutFile, const std::string& layoutPath,
                     const RecordLayout& layout, const OneBasedVector<std::string>& values,
                     std::vector<ShownValue>& shown) {
  ScriptRun run{layoutFile, layoutPath, layout, values, nullptr, &shown};
  RunScript(run);
}

// The layout file stays open in the result, at its script, for WriteRecordText to read. The data
// file can be closed here because the values are already in memory.
RecordSource ReadRecordSource(const std::string& layoutPath, const std::string& dataDirectory,
                              int32_t recordNumber) {
  RecordSource source;
  source.layoutPath = layoutPath;
  source.layoutFile = OpenLayoutFile(layoutPath, source.layout);
  std::string dataPath = dataDirectory + source.layout.dataFileName;
  TextFile data = OpenRecordData(dataPath, source.layout, layoutPath, recordNumber);
  source.values = ReadRecordValues(data, source.layout, dataPath, recordNumber);
  CloseTextFile(data);
  return source;
}

// Works once for each source: it reads the script to its end and closes the layout file.
void WriteRecordText(RecordSource& source, TextFile& output) {
  RunDisplayScript(source.layoutFile, source.layoutPath, source.layout, source.values, output);
  CloseTextFile(source.layoutFile);
}

ScriptLineKind ClassifyScriptLine(const std::string& line, double& fieldNumber) {
  if (line.empty()) return ScriptLineKind::kEmpty;
  if (StartsWith(line, "Line ")) return ScriptLineKind::kLineBlock;
  double leading = TextToNumber(line);
  // A line with no leading number reads as 0 and is text; so is "0 - Name", which therefore cannot
  // head a field block.
  if (leading == 0) return ScriptLineKind::kText;
  // Rounded in floating point, so a field number too large for any integer
  // is reported as out of range rather than ending the run.
  fieldNumber = std::nearbyint(leading);
  // The line must begin with the number exactly as WholeText writes it. "7 - Name" is a field
  // block, while "07 - Name" and "7.2 - Name" also give 7 but do not match. A number such as 0.4
  // rounds to 0 and is refused as well.
  if (fieldNumber != 0 && StartsWith(line, WholeText(fieldNumber) + " - ")) {
    return ScriptLineKind::kFieldBlock;
  }
  return ScriptLineKind::kNumberedText;
}

BitLine ParseBodyLine(const std::string& line) {
  BitLine bitLine;
  if (line.empty()) {
    bitLine.kind = BodyLineKind::kEmpty;
  } else if (line.size() < 4) {
    // Tested before the 4th character is looked at, which such a line does not have.
    bitLine.kind = BodyLineKind::kTooShort;
  } else if (line[3] != '*') {
    bitLine.kind = BodyLineKind::kPlain;
  } else if (MidText(line, 6, 4) == "bits") {
    bitLine.kind = BodyLineKind::kBitRange;
    // Searched from the 11th character, where the range begins, so a dash further left is not
    // taken for the range's own. 0 means not found.
    int32_t dash = FindText(11, line, "-");
    bitLine.hasDash = dash != 0;
    if (bitLine.hasDash) {
      // In "   * bits 8-15 Level" the dash is the 12th character: the first number is the 1
      // character from the 11th, "8", and the last is read from the 13th on, giving 15.
      bitLine.first = std::nearbyint(TextToNumber(MidText(line, 11, dash - 11)));
      bitLine.last = std::nearbyint(TextToNumber(TextFrom(line, dash + 1)));
    }
  } else {
    bitLine.kind = BodyLineKind::kSingleBit;
    bitLine.first = std::nearbyint(TextToNumber(TextFrom(line, 10)));
  }
  return bitLine;
}

std::string FieldNumberFault(double fieldNumber, int32_t linesPerRecord) {
  return "field number " + WholeText(fieldNumber) + " is outside 1 to " + WholeText(linesPerRecord);
}

std::string ShortBodyLineFault(const std::string& line) {
  return "body line \"" + line + "\" of 1 to 3 characters is neither a bit line nor text";
}

std::string MissingDashFault() {
  return "bit-range line without \"-\" after its 10th character";
}

std::string BitNumberFault(const BitLine& bits) {
  auto inRange = [](double bit) { return bit >= 0 && bit <= 31; };
  if (bits.kind == BodyLineKind::kSingleBit) {
    if (!inRange(bits.first)) return "bit number " + WholeText(bits.first) + " is outside 0 to 31";
    return "";
  }
  // A range without a dash gives no fault here, since its numbers were never read; callers report
  // it through MissingDashFault.
  if (bits.kind != BodyLineKind::kBitRange || !bits.hasDash) return "";
  std::string range = WholeText(bits.first) + "-" + WholeText(bits.last);
  if (!inRange(bits.first) || !inRange(bits.last)) {
    return "bit range " + range + " is outside 0 to 31";
  }
  // Equal ends pass, so "5-5" is a range of one bit.
  if (bits.last < bits.first) return "bit range " + range + " is reversed";
  return "";
}

bool FieldBits(const std::string& value, uint32_t& bits) {
  double number = std::nearbyint(TextToNumber(value));
  // The limits take in both signed and unsigned 32-bit values, so -1 and 4294967295 give the same
  // bits, FFFFFFFFh. On false, bits is left as it was.
  if (!(number >= -2147483648.0 && number <= 4294967295.0)) return false;
  // Goes through int64_t because converting a negative floating-point number straight to an
  // unsigned type is undefined in C++.
  bits = static_cast<uint32_t>(static_cast<int64_t>(number));
  return true;
}

// Needs bit numbers that BitNumberFault accepts; a shift by others would be undefined. For bits
// 4-7 of A5h the width is 4 and the mask 15, so the result is 0Ah.
uint32_t BitLineValue(const BitLine& bits, uint32_t fieldBits) {
  int first = static_cast<int>(bits.first);
  if (bits.kind == BodyLineKind::kSingleBit) return (fieldBits >> first) & 1u;
  int width = static_cast<int>(bits.last) - first + 1;
  // In 64 bits so that the full range 0-31 needs no special case.
  uint64_t mask = (uint64_t{1} << width) - 1;
  return static_cast<uint32_t>((uint64_t{fieldBits} >> first) & mask);
}

int32_t LayoutLineNumber(const std::string& layoutPath, int64_t position) {
  TextFile file = OpenTextInput(layoutPath);
  int32_t line = 1;
  while (!AtTextEnd(file)) {
    ReadTextLine(file);
    if (TextPosition(file) > position) break;
    ++line;
  }
  CloseTextFile(file);
  return line;
}

std::string FaultLine(const std::string& layoutPath, int32_t lineNumber, const std::string& fault) {
  return layoutPath + ":" + WholeText(lineNumber) + ": " + fault;
}

// Moves offset past the lines skipped and returns how many there were, fewer than count when the
// data ends first. The checker counts a whole file's lines by asking for the largest int64_t.
int64_t SkipTextLines(const std::string& dosPath, int64_t& offset, int64_t count) {
  LineScanner scanner = OpenLineScanner(dosPath, offset);
  int64_t skipped = 0;
  while (skipped < count) {
    // SkipLines counts in 32 bits, so a larger count is taken in pieces of at most INT32_MAX; a
    // piece that comes back short means the end of the data.
    int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count - skipped, INT32_MAX));
    int32_t done = SkipLines(scanner, chunk);
    skipped += done;
    if (done < chunk) break;
  }
  AtDataEnd(scanner);  // takes the LF of a line end that a block boundary split
  // Read only after AtDataEnd, which may still move the scanner over that LF; otherwise the next
  // read could begin with it.
  offset = Position(scanner);
  return skipped;
}
