// The layout-script interpreter: reads a layout file's header and a record's
// lines, then turns the display script (line blocks, field blocks, bit lines)
// into record text. Faults of the script become a line of the text.
#include "app/layout_script.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kit/fatal_error.h"
#include "kit/line_scan.h"
#include "kit/text_rules.h"

namespace {

// Bit lines put their value at this column, line block values at the other.
constexpr int32_t kBitValueColumn = 60;
constexpr int32_t kLabelValueColumn = 41;

// A whole number as the script writes it: no sign blank, no fraction.
std::string WholeText(double value) {
  return TrimLeftBlanks(NumberToText(value));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// One run of the display script over one record.
struct ScriptRun {
  TextFile& layoutFile;
  const std::string& layoutPath;
  const RecordLayout& layout;
  const std::vector<std::string>& values;
  TextFile& output;
  int64_t linesRead = 0;
  int32_t firstLine = 0;  // line number of the first script line, found on the first fault
};

std::string NextScriptLine(ScriptRun& run) {
  ++run.linesRead;
  return ReadTextLine(run.layoutFile);
}

// Line numbers cost a second read of the layout file, so only faults pay it.
int32_t CurrentLineNumber(ScriptRun& run) {
  if (run.firstLine == 0)
    run.firstLine = LayoutLineNumber(run.layoutPath, run.layout.scriptPosition);
  return run.firstLine + static_cast<int32_t>(run.linesRead) - 1;
}

void WriteFault(ScriptRun& run, const std::string& fault) {
  WriteText(run.output, FaultLine(run.layoutPath, CurrentLineNumber(run), fault), true);
}

void RunLineBlock(ScriptRun& run, const std::string& line) {
  WriteText(run.output, line, true);
  int32_t blockLine = CurrentLineNumber(run);
  for (int32_t i = 0; i <= run.layout.linesPerRecord; ++i) {
    if (AtTextEnd(run.layoutFile)) {
      FatalErrorReport(kInputPastEnd,
                       FaultLine(run.layoutPath, blockLine,
                                 "the file ends inside the line block's heading and label lines"));
    }
    std::string next = NextScriptLine(run);
    if (i == 0) {
      WriteText(run.output, next, true);  // the heading keeps its TABs
      continue;
    }
    WriteText(run.output, ExpandTabs(next), false);
    PadToColumn(run.output, kLabelValueColumn);
    WriteText(run.output, "[ " + run.values[static_cast<size_t>(i - 1)] + " ]", true);
  }
}

// The state of one field block's bit lines.
struct FieldState {
  std::string value;
  bool valid = false;      // the field number names a record line
  bool bitsKnown = false;  // the value fits 32 bits
  bool valueFlagged = false;
  uint32_t bits = 0;
};

void RunBitLine(ScriptRun& run, const std::string& line, const BitLine& bitLine,
                FieldState& field) {
  if (!field.valid) {
    WriteText(run.output, line, true);
    return;
  }
  if (bitLine.kind == BodyLineKind::kBitRange && !bitLine.hasDash) {
    WriteFault(run, MissingDashFault());
    return;
  }
  std::string fault = BitNumberFault(bitLine);
  uint32_t value = 0;
  if (!fault.empty()) {
    fault += "; it shows 0";
  } else {
    if (field.bitsKnown) {
      value = BitLineValue(bitLine, field.bits);
    } else if (!field.valueFlagged) {
      fault =
          "field value " + field.value + " lies outside -2147483648 to 4294967295; its bits show 0";
      field.valueFlagged = true;
    }
  }
  WriteText(run.output, line, false);
  PadToColumn(run.output, kBitValueColumn);
  WriteText(run.output, "[", false);
  WriteNumber(run.output, value,
              bitLine.kind == BodyLineKind::kBitRange ? NumberForm::kFull : NumberForm::kShort,
              false);
  WriteText(run.output, "]", true);
  if (!fault.empty()) WriteFault(run, fault);
}

void RunFieldBlock(ScriptRun& run, const std::string& line, double fieldNumber) {
  FieldState field;
  int32_t lines = run.layout.linesPerRecord;
  field.valid = fieldNumber >= 1 && fieldNumber <= lines;
  if (field.valid) {
    field.value = run.values[static_cast<size_t>(fieldNumber) - 1];
    field.bitsKnown = FieldBits(field.value, field.bits);
    WriteText(run.output, line + " [" + field.value + "]", true);
  } else {
    WriteFault(run, FieldNumberFault(fieldNumber, lines));
  }
  // A heading on the last line of the file ends the block as a body line would.
  while (!AtTextEnd(run.layoutFile)) {
    std::string body = ExpandTabs(NextScriptLine(run));
    BitLine bitLine = ParseBodyLine(body);
    switch (bitLine.kind) {
      case BodyLineKind::kEmpty:
        WriteText(run.output, "", true);
        return;
      case BodyLineKind::kTooShort:
        WriteFault(run, ShortBodyLineFault(body));
        break;
      case BodyLineKind::kPlain:
        WriteText(run.output, body, true);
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
      WriteText(run.output, line, true);
      break;
    case ScriptLineKind::kLineBlock:
      RunLineBlock(run, line);
      break;
    case ScriptLineKind::kFieldBlock:
      RunFieldBlock(run, line, fieldNumber);
      break;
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
      result.append(8 - result.size() % 8, ' ');
    } else {
      result += c;
    }
  }
  return result;
}

TextFile OpenLayoutFile(const std::string& layoutPath, RecordLayout& layout) {
  TextFile file = OpenTextInput(layoutPath);
  layout.dataFileName = ReadTextLine(file);
  layout.linesPerRecord = ToInt32(ReadTextNumber(file));
  layout.hasCountLine = ReadTextNumber(file) != 0;
  layout.scriptPosition = TextPosition(file);
  if (layout.linesPerRecord < 0) {
    FatalErrorReport(kIndexOutOfRange, layoutPath + ": lines per record " +
                                           WholeText(layout.linesPerRecord) + " is below 0");
  }
  return file;
}

TextFile OpenRecordData(const std::string& dataPath, const RecordLayout& layout,
                        int32_t recordNumber) {
  TextFile data = OpenTextInput(dataPath);
  if (layout.hasCountLine) ReadTextNumber(data);
  int64_t skip = (static_cast<int64_t>(recordNumber) - 1) * layout.linesPerRecord;
  if (skip <= 0) return data;
  int64_t offset = TextPosition(data);
  if (SkipTextLines(dataPath, offset, skip) < skip) {
    FatalErrorReport(kInputPastEnd, dataPath + " ends before record " + WholeText(recordNumber) +
                                        " of " + WholeText(layout.linesPerRecord) + " lines");
  }
  SeekText(data, offset);
  return data;
}

std::vector<std::string> ReadRecordValues(TextFile& data, const RecordLayout& layout,
                                          const std::string& dataPath, int32_t recordNumber) {
  std::vector<std::string> values;
  for (int32_t i = 1; i <= layout.linesPerRecord; ++i) {
    if (AtTextEnd(data)) {
      FatalErrorReport(kInputPastEnd, dataPath + " ends at line " + WholeText(i) + " of " +
                                          WholeText(layout.linesPerRecord) + " of record " +
                                          WholeText(recordNumber));
    }
    values.push_back(TrimBlanks(ReadTextLine(data)));
  }
  return values;
}

void RunDisplayScript(TextFile& layoutFile, const std::string& layoutPath,
                      const RecordLayout& layout, const std::vector<std::string>& values,
                      TextFile& output) {
  if (AtTextEnd(layoutFile)) {
    FatalErrorReport(kInputPastEnd, layoutPath + " holds no script line after its header lines");
  }
  ScriptRun run{layoutFile, layoutPath, layout, values, output};
  do {
    RunScriptLine(run, ExpandTabs(NextScriptLine(run)));
  } while (!AtTextEnd(layoutFile));
}

RecordSource ReadRecordSource(const std::string& layoutPath, const std::string& dataDirectory,
                              int32_t recordNumber) {
  RecordSource source;
  source.layoutPath = layoutPath;
  source.layoutFile = OpenLayoutFile(layoutPath, source.layout);
  std::string dataPath = dataDirectory + source.layout.dataFileName;
  TextFile data = OpenRecordData(dataPath, source.layout, recordNumber);
  source.values = ReadRecordValues(data, source.layout, dataPath, recordNumber);
  CloseTextFile(data);
  return source;
}

void WriteRecordText(RecordSource& source, TextFile& output) {
  RunDisplayScript(source.layoutFile, source.layoutPath, source.layout, source.values, output);
  CloseTextFile(source.layoutFile);
}

ScriptLineKind ClassifyScriptLine(const std::string& line, double& fieldNumber) {
  if (line.empty()) return ScriptLineKind::kEmpty;
  if (StartsWith(line, "Line ")) return ScriptLineKind::kLineBlock;
  double leading = TextToNumber(line);
  if (leading == 0) return ScriptLineKind::kText;
  // Rounded in floating point, so a field number too large for any integer
  // is reported as out of range rather than ending the run.
  fieldNumber = std::nearbyint(leading);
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
    bitLine.kind = BodyLineKind::kTooShort;
  } else if (line[3] != '*') {
    bitLine.kind = BodyLineKind::kPlain;
  } else if (MidText(line, 6, 4) == "bits") {
    bitLine.kind = BodyLineKind::kBitRange;
    int32_t dash = FindText(11, line, "-");
    bitLine.hasDash = dash != 0;
    if (bitLine.hasDash) {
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
  if (bits.kind != BodyLineKind::kBitRange || !bits.hasDash) return "";
  std::string range = WholeText(bits.first) + "-" + WholeText(bits.last);
  if (!inRange(bits.first) || !inRange(bits.last)) {
    return "bit range " + range + " is outside 0 to 31";
  }
  if (bits.last < bits.first) return "bit range " + range + " is reversed";
  return "";
}

bool FieldBits(const std::string& value, uint32_t& bits) {
  double number = std::nearbyint(TextToNumber(value));
  if (!(number >= -2147483648.0 && number <= 4294967295.0)) return false;
  bits = static_cast<uint32_t>(static_cast<int64_t>(number));
  return true;
}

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

int64_t SkipTextLines(const std::string& dosPath, int64_t& offset, int64_t count) {
  LineScanner scanner = OpenLineScanner(dosPath, offset);
  int64_t skipped = 0;
  while (skipped < count) {
    int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count - skipped, INT32_MAX));
    int32_t done = SkipLines(scanner, chunk);
    skipped += done;
    if (done < chunk) break;
  }
  AtDataEnd(scanner);  // takes the LF of a line end that a block boundary split
  offset = Position(scanner);
  return skipped;
}
