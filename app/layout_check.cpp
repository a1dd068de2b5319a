// The layout checker: the script walked with the interpreter's own line
// classification, so that what it reports is exactly what the view does.
#include "app/layout_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/database_files.h"
#include "app/layout_script.h"
#include "app/record_index.h"
#include "app/record_view.h"
#include "kit/cp437.h"
#include "kit/dos_file.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"

namespace {

uint8_t Byte(char c) {
  return static_cast<uint8_t>(c);
}

struct CheckRun {
  const std::string& layoutPath;
  TextFile file;
  int32_t nextLine = 1;  // layout line of the next ReadTextLine
  bool linesKnown = false;
  int32_t linesPerRecord = 0;
  bool hasCountLine = false;
  int32_t linesLine = 2;  // where L and H stand
  int32_t flagLine = 3;
  std::vector<LayoutDiagnostic> found = {};
};

void Report(CheckRun& run, int32_t line, bool error, const std::string& message) {
  run.found.push_back({line, error, message});
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A header number as written: from its first non-blank byte up to a blank,
// a comma or a CR, the bytes ReadTextNumber takes as its token.
std::string RawToken(const std::string& path, int64_t from, int64_t to) {
  DosFile file = OpenDosFile(path, OpenMode::kRead);
  SeekTo(file, from);
  std::string raw(static_cast<size_t>(to - from), '\0');
  raw.resize(static_cast<size_t>(ReadBytes(file, raw.data(), to - from)));
  CloseDosFile(file);
  size_t start = raw.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  return raw.substr(start, raw.find_first_of(" ,\r", start) - start);
}

bool IsWholeNumberText(const std::string& token) {
  size_t start = !token.empty() && (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (start == token.size()) return false;
  return token.find_first_not_of("0123456789", start) == std::string::npos;
}

// Whether a header number written otherwise than in plain digits is read as
// the browser reads it (the number fits and is whole), so that it is only
// a matter of how it is written.
bool ReadAsWritten(double value) {
  return RoundHalfEven(value) == value && FitsInt32(value);
}

// Why a header number the browser takes is not a plain whole number, and what
// the browser makes of it.
std::string NotPlainReason(double value) {
  double nearest = RoundHalfEven(value);
  if (!FitsInt32(value)) {
    return "does not fit a 32-bit integer, so the browser stops with error 6";
  }
  if (nearest == value)
    return "is not written in plain digits; the browser reads " +
           std::to_string(static_cast<int64_t>(nearest));
  return "is not a whole number; the browser rounds it to " +
         std::to_string(static_cast<int64_t>(nearest));
}

// What the browser makes of a header flag that is not written as 0 or 1: it
// asks only whether the number is 0.
std::string FlagReason(double value) {
  return value != 0 ? "is not written as 1; the browser reads it as not 0: the data file begins "
                      "with a record count line"
                    : "is not written as 0; the browser reads it as 0: no record count line";
}

// Reads one header number and its line; false when the file ends first. A
// number not written in plain digits is reported with what the browser
// makes of it (reason), and known is whether the browser reads a number
// from it at all.
bool ReadHeaderNumber(CheckRun& run, const char* what, const char* meaning,
                      std::string (*reason)(double), double& value, bool& known, int32_t& line) {
  if (AtTextEnd(run.file)) {
    Report(run, 0, true, std::string("the file ends before its ") + what);
    return false;
  }
  int64_t from = TextPosition(run.file);
  line = LayoutLineNumber(run.layoutPath, from);
  value = ReadTextNumber(run.file);
  std::string token = RawToken(run.layoutPath, from, TextPosition(run.file));
  known = token.find_first_of("0123456789") != std::string::npos;
  const bool plain = IsWholeNumberText(token) && FitsInt32(value);
  if (!known) {
    Report(run, line, true,
           "line " + std::to_string(line) + " must be " + meaning + ", not " + Quoted(token));
  } else if (!plain) {
    // Only the writing differs where the browser reads the number as written.
    Report(run, line, !ReadAsWritten(value),
           std::string(what) + " " + Quoted(token) + " " + reason(value));
  }
  return true;
}

// False when the file ends inside its three header lines.
bool CheckHeader(CheckRun& run) {
  if (AtTextEnd(run.file)) {
    Report(run, 0, true, "the file is empty; it needs a data file name, L, H and a script");
    return false;
  }
  const std::string dataFileName = ReadTextLine(run.file);
  if (dataFileName.empty()) {
    Report(run, 1, true, "line 1 is empty, but must name the data file");
  } else if (HasBlankEnds(dataFileName)) {
    Report(run, 1, true,
           "the data file name " + Quoted(dataFileName) + " has blanks around it, which the " +
               "browser takes as part of the name: remove them");
  }
  double lines = 0, flag = 0;
  bool known = false;
  if (!ReadHeaderNumber(run, "lines per record (L)", "the number of lines per record (L)",
                        NotPlainReason, lines, known, run.linesLine))
    return false;
  // The script is followed with L as the browser reads it: rounded.
  const double rounded = RoundHalfEven(lines);
  known = known && FitsInt32(lines);
  if (known && rounded < 1) {
    Report(run, run.linesLine, true, "lines per record (L) must be at least 1");
  } else if (known) {
    run.linesKnown = true;
    run.linesPerRecord = static_cast<int32_t>(rounded);
  }
  if (!ReadHeaderNumber(run, "header flag (H)", "the header flag (H), 0 or 1", FlagReason, flag,
                        known, run.flagLine))
    return false;
  run.hasCountLine = flag != 0;
  return true;
}

std::string NumberedTextReason(const std::string& line) {
  if (line[0] == ' ') return "it is indented";
  if (line[0] == '&') return "its number is not written in decimal";
  size_t digits = line.find_first_not_of("+-0123456789");
  if (digits != std::string::npos && std::string(".eEdD").find(line[digits]) != std::string::npos) {
    return "its number has a fraction or an exponent";
  }
  if (line[0] == '+') return "its number has a plus sign; write it without one";
  size_t first = line[0] == '-' ? 1 : 0;
  if (line.size() > first + 1 && line[first] == '0' && std::isdigit(Byte(line[first + 1]))) {
    return "its number has a leading zero; write it without one, as \"" +
           TrimLeftBlanks(NumberToText(TextToNumber(line))) + " - \"";
  }
  return "its number is not followed by \" - \"";
}

std::string NextLine(CheckRun& run) {
  ++run.nextLine;
  return ReadTextLine(run.file);
}

void CheckLineBlock(CheckRun& run, int32_t blockLine) {
  int32_t needed = run.linesKnown ? run.linesPerRecord + 1 : 1;
  int32_t present = 0;
  while (present < needed && !AtTextEnd(run.file)) {
    NextLine(run);
    ++present;
  }
  if (present < needed) {
    Report(run, blockLine, true,
           "line block needs a heading and " + std::to_string(needed - 1) +
               " label lines; the file ends after " + std::to_string(present));
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A bit line an editor of today may have put off by a column: the browser
// knows a bit line only by a "*" as its 4th character, and reads the bit
// number from the 10th on (the range from the 11th), so such a line shows
// no value, or another bit's.
void CheckBitLineColumns(CheckRun& run, const std::string& body, const BitLine& bitLine,
                         int32_t line) {
  const size_t star = body.find_first_not_of(' ');
  if (bitLine.kind == BodyLineKind::kPlain && star != std::string::npos && body[star] == '*' &&
      body.compare(star, 5, "* bit") == 0) {
    Report(run, line, false,
           "line " + Quoted(body) + " is shown as text, not as a bit line: its \"*\" must be " +
               "the 4th character, after three blanks (a TAB counts as up to 8)");
  } else if (bitLine.kind == BodyLineKind::kSingleBit && MidText(body, 6, 3) == "bit" &&
             body.size() >= 9 && IsDigit(body[8])) {
    // The number meant begins at the 9th character; it goes one on, after
    // blanks that keep it in the column of the others.
    const size_t end = body.find_first_not_of("0123456789", 8);
    const std::string meant = body.substr(8, end == std::string::npos ? end : end - 8);
    Report(run, line, false,
           "line " + Quoted(body) + " shows bit " + TrimLeftBlanks(NumberToText(bitLine.first)) +
               ": the browser reads the bit number from the 10th character on; write it " +
               "as \"* bit " + (meant.size() == 1 ? " " : "") + meant + "\"");
  } else if (bitLine.kind == BodyLineKind::kBitRange && body.size() >= 10 && IsDigit(body[9])) {
    Report(run, line, false,
           "line " + Quoted(body) + " shows another range than meant: the browser reads " +
               "the range from the 11th character on; put a blank after \"bits\"");
  }
}

void CheckBodyLine(CheckRun& run, const std::string& body, int32_t line) {
  BitLine bitLine = ParseBodyLine(body);
  CheckBitLineColumns(run, body, bitLine, line);
  if (bitLine.kind == BodyLineKind::kTooShort) {
    Report(run, line, true, ShortBodyLineFault(body));
  } else if (bitLine.kind == BodyLineKind::kBitRange && !bitLine.hasDash) {
    Report(run, line, true, MissingDashFault());
  } else if (std::string fault = BitNumberFault(bitLine); !fault.empty()) {
    Report(run, line, true, fault);
  }
}

void CheckFieldBlock(CheckRun& run, double fieldNumber, int32_t blockLine) {
  if (run.linesKnown && !(fieldNumber >= 1 && fieldNumber <= run.linesPerRecord)) {
    Report(run, blockLine, true, FieldNumberFault(fieldNumber, run.linesPerRecord));
  }
  int32_t blanksOnly = 0;  // the last line that looks empty but is not
  while (!AtTextEnd(run.file)) {
    int32_t line = run.nextLine;
    std::string body = ExpandTabs(NextLine(run));
    if (body.empty()) return;
    double bodyField = 0;
    if (ClassifyScriptLine(body, bodyField) == ScriptLineKind::kFieldBlock) {
      // Only an empty line ends a block, so this heading is shown as text.
      std::string inner = TrimLeftBlanks(NumberToText(bodyField));
      const std::string remedy = blanksOnly == line - 1
                                     ? "line " + std::to_string(blanksOnly) +
                                           " looks empty but holds blanks or a TAB, " +
                                           "which do not end a block: make it empty"
                                     : "put an empty line before " + Quoted(body);
      std::string message = "field " + inner + " is shown as text of field ";
      message += TrimLeftBlanks(NumberToText(fieldNumber));
      message += "'s block, not as a field: ";
      message += remedy;
      Report(run, line, false, message);
      continue;
    }
    if (body.find_first_not_of(' ') == std::string::npos) blanksOnly = line;
    CheckBodyLine(run, body, line);
  }
}

void CheckScript(CheckRun& run) {
  int64_t scriptPosition = TextPosition(run.file);
  run.nextLine = LayoutLineNumber(run.layoutPath, scriptPosition);
  if (AtTextEnd(run.file)) {
    Report(run, 0, true, "the file holds no script after its header lines");
    return;
  }
  while (!AtTextEnd(run.file)) {
    int32_t line = run.nextLine;
    std::string text = ExpandTabs(NextLine(run));
    double fieldNumber = 0;
    switch (ClassifyScriptLine(text, fieldNumber)) {
      case ScriptLineKind::kLineBlock:
        CheckLineBlock(run, line);
        break;
      case ScriptLineKind::kFieldBlock:
        CheckFieldBlock(run, fieldNumber, line);
        break;
      case ScriptLineKind::kNumberedText:
        Report(run, line, false,
               "line " + Quoted(text) + " is dropped: " + NumberedTextReason(text));
        break;
      default:
        break;
    }
  }
}

// The names of the control codes, for a warning that says which one.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Text above 7Fh that is also well-formed UTF-8 is almost surely UTF-8.
bool LooksLikeUtf8(const std::string& line) {
  bool high = false;
  for (size_t at = 0; at < line.size();) {
    char32_t codePoint = 0;
    if (!DecodeUtf8(line, at, codePoint)) return false;
    high = high || codePoint >= 0x80;
  }
  return high;
}

// The traps of an editor in the file's bytes: line ends, a byte-order mark,
// UTF-8 text and control codes, each line as the browser counts lines.
// False when the line ends leave nothing else worth checking.
bool CheckBytes(CheckRun& run) {
  LayoutBytes bytes = ReadLayoutBytes(run.layoutPath);
  // UTF-16 (what an editor on Windows calls "Unicode") puts a zero byte
  // beside every character, the line ends' too: neither its line ends nor
  // its text can be read as the browser reads them.
  if (IsUtf16Text(bytes.bytes)) {
    Report(run, 1, true, Utf16Fault(run.layoutPath));
    return false;
  }
  if (bytes.byteOrderMark) Report(run, 1, true, ByteOrderMarkFault());
  std::string lineEnds = LineEndFault(bytes, run.layoutPath);
  if (!lineEnds.empty())
    Report(run, EndsLinesInLfAlone(bytes) ? 1 : bytes.firstLfLine, true, lineEnds);
  if (EndsLinesInLfAlone(bytes)) return false;
  size_t start = bytes.byteOrderMark ? 3 : 0;
  for (int32_t line = 1; start < bytes.bytes.size() || line == 1; ++line) {
    size_t end = bytes.bytes.find('\r', start);
    if (end == std::string::npos) end = bytes.bytes.size();
    std::string text = bytes.bytes.substr(start, end - start);
    start = end + (bytes.bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (LooksLikeUtf8(text)) {
      Report(run, line, false,
             // TRANSLIT: a character the code page lacks (a dash, a curly
             // quote) becomes a look-alike instead of stopping the conversion.
             "the line looks like UTF-8; the browser shows code page 437: convert the file with "
             "\"iconv -f UTF-8 -t CP437//TRANSLIT " +
                 ShellWord(run.layoutPath) + "\" into a new file");
    }
    for (char c : text) {
      auto byte = Byte(c);
      if (byte < 0x20 && c != '\t' && c != '\n') {
        char code[8];
        std::snprintf(code, sizeof code, "%02Xh", byte);
        Report(run, line, false,
               std::string("the line holds the control code ") + kControlNames[byte] + " (" + code +
                   "), which a terminal may act on; remove it");
        break;
      }
    }
  }
  return true;
}

// A layout for one of the six data files that counts its records in other
// lines than the browser does is most likely another database's layout.
void CheckDatabase(CheckRun& run, const std::string& dataFileName) {
  int32_t database = DatabaseOfDataFile(dataFileName);
  if (database == 0 || !run.linesKnown) return;
  const DatabaseFiles& files = DatabaseTable(database);
  if (files.linesPerRecord == run.linesPerRecord) return;
  Report(run, run.linesLine, false,
         "L is " + std::to_string(run.linesPerRecord) + ", but " + dataFileName +
             " is the data file of the " + files.key + " database, whose records the browser " +
             "reads as " + std::to_string(files.linesPerRecord) +
             " lines: line 1 or line 2 is another database's");
}

// The index file the browser keeps beside the data file the layout names,
// "" when that is no database's data file.
std::string IndexFileBeside(const std::string& dataDirectory, const std::string& dataFileName) {
  const int32_t database = DatabaseOfDataFile(dataFileName);
  if (database == 0) return "";
  return dataDirectory + DatabaseTable(database).key + ".idx";
}

bool Exists(const std::string& path) {
  return access(HostPath(path).c_str(), F_OK) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat found {};
  return stat(HostPath(path).c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

void CheckDataFile(CheckRun& run, const std::string& dataDirectory,
                   const std::string& dataFileName) {
  const std::string dataPath = dataDirectory + dataFileName;
  if (dataFileName.empty()) return;  // the header's finding
  // A data file that is not there, or a directory at its name, is the
  // layout's (or the directory's) finding; one that is there but cannot be
  // read ends the check as any file that cannot be read does, with its cause.
  if (access(HostPath(dataPath).c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    Report(run, 1, true,
           "data file " + ShownPath(dataPath) + " cannot be read: " + std::strerror(errno));
    return;
  }
  if (IsDirectory(dataPath)) {
    Report(run, 1, true, "data file " + ShownPath(dataPath) + " is a directory");
    return;
  }
  // A data file whose every line ends in LF alone (an archive unpacked or a
  // checkout made for Linux) is one long line to the browser, which then
  // lists empty names; a lone LF among CR LF lines may be part of a value.
  const LayoutBytes bytes = ReadLayoutBytes(dataPath);
  if (IsUtf16Text(bytes.bytes)) {
    Report(run, 1, true, "data file " + dataPath + ": " + Utf16Fault(dataPath));
    return;
  }
  if (bytes.byteOrderMark) {
    Report(run, 1, true,
           "data file " + dataPath + " begins with a byte-order mark, which the browser reads " +
               "as part of its first line; save it without one (as plain text, code page 437)");
  }
  if (EndsLinesInLfAlone(bytes)) {
    // A start on the file as it is has built its index from that one line.
    const std::string indexPath = IndexFileBeside(dataDirectory, dataFileName);
    const std::string andIndex =
        !indexPath.empty() && Exists(indexPath)
            ? "; then delete " + indexPath + ", which the browser built from the file as it is"
            : "";
    Report(run, 1, true, "data file " + dataPath + ": " + LineEndFault(bytes, dataPath) + andIndex);
    return;
  }
  // Lines added at the end by a tool of today (echo >>, a script) end in LF
  // alone after lines that end CR LF: to the browser they are one line, so
  // the records they hold are not there.
  if (bytes.lfLines > 0 && bytes.firstLfLine == bytes.crLfLines + 1) {
    Report(run, 1, true,
           "data file " + dataPath + ": " +
               (bytes.lfLines == 1 ? std::string("its last line ends")
                                   : "its last " + std::to_string(bytes.lfLines) + " lines end") +
               " in LF alone, after lines that end CR LF, and the browser reads them as one " +
               "line; convert the file with \"unix2dos " + ShellWord(HostPath(dataPath)) + "\"");
  }
  TextFile data = OpenTextInput(dataPath);
  double count = 0;
  if (run.hasCountLine) {
    if (AtTextEnd(data)) {
      Report(run, run.flagLine, true, "data file " + dataPath + " has no count line");
      return;
    }
    count = ReadTextNumber(data);
  }
  // The browser reads every database's count, whatever H says, and will not
  // start on one above what a list holds; with H = 1 it is the count read.
  if (DatabaseOfDataFile(dataFileName) != 0) {
    double stored = count;
    if (!run.hasCountLine) {
      TextFile countFile = OpenTextInput(dataPath);
      stored = ReadTextNumber(countFile);
      CloseTextFile(countFile);
    }
    if (RecordCountAboveLimit(stored)) {
      Report(run, 1, true,
             "data file " + dataPath + " counts " + TrimLeftBlanks(NumberToText(stored)) +
                 " records in its first line, above the " + std::to_string(kMaxRecords) +
                 " a list holds: the browser will not start (error 6)");
    }
  }
  int64_t offset = TextPosition(data);
  CloseTextFile(data);
  if (!run.linesKnown) return;
  int64_t lines = SkipTextLines(dataPath, offset, std::numeric_limits<int64_t>::max());
  int64_t records = lines / run.linesPerRecord;
  // One line more than whole records, the first a count of them: the file
  // has a count line that H = 0 makes the first line of record 1.
  if (!run.hasCountLine && lines % run.linesPerRecord == 1) {
    // The first line as the browser reads it: up to the first CR.
    const std::string firstLine = bytes.bytes.substr(0, bytes.bytes.find('\r'));
    const int64_t whole = (lines - 1) / run.linesPerRecord;
    if (TrimBlanks(firstLine) == std::to_string(whole)) {
      Report(run, run.flagLine, true,
             "H is 0, but the first line of data file " + dataPath + " counts its " +
                 std::to_string(whole) + " records: H must be 1, or every value is read one " +
                 "line off");
      return;
    }
  }
  if (lines % run.linesPerRecord != 0) {
    Report(run, run.linesLine, true,
           "data file " + dataPath + " holds " + std::to_string(lines) + " record lines, not a " +
               "whole number of records of " + std::to_string(run.linesPerRecord) + " lines");
  }
  if (run.hasCountLine && count != static_cast<double>(records)) {
    Report(run, run.flagLine, true,
           "data file " + dataPath + " counts " + TrimLeftBlanks(NumberToText(count)) +
               " records in its count line, but holds " + std::to_string(records));
  }
}

// The browser reads a database's names at the offsets its index file gives
// and never looks whether the file still fits the data file: an index left
// from before an edit of the data file lists other text as names, or leaves
// records out, or stops the start.
void CheckIndexFile(CheckRun& run, const std::string& dataDirectory,
                    const std::string& dataFileName) {
  const std::string indexPath = IndexFileBeside(dataDirectory, dataFileName);
  const std::string dataPath = dataDirectory + dataFileName;
  if (indexPath.empty() || !Exists(indexPath)) return;
  if (!Exists(dataPath) || IsDirectory(dataPath)) return;  // a finding of its own
  if (IsDirectory(indexPath)) {
    Report(run, 1, true,
           "index file " + indexPath + " is a directory: the browser stops at it; remove it");
    return;
  }
  // As the browser builds it: the database's own L, after the count line.
  OneBasedVector<int64_t> indexed, present;
  LoadRecordIndex(indexPath, indexed);
  ScanRecordIndex(dataPath, DatabaseTable(DatabaseOfDataFile(dataFileName)).linesPerRecord, present,
                  1);
  std::string mismatch;
  for (int32_t k = 1; k <= std::min(indexed.count(), present.count()) && mismatch.empty(); ++k) {
    if (indexed[k] != present[k]) {
      mismatch = "record " + std::to_string(k) + " begins at byte " + std::to_string(present[k]) +
                 ", the index says " + std::to_string(indexed[k]);
    }
  }
  if (mismatch.empty() && indexed.count() != present.count()) {
    mismatch = std::to_string(indexed.count()) +
               (indexed.count() == 1 ? " entry for " : " entries for ") +
               std::to_string(present.count()) + (present.count() == 1 ? " record" : " records");
  }
  if (mismatch.empty()) return;
  Report(run, 1, false,
         "index file " + indexPath + " does not fit " + dataPath + " as it stands (" + mismatch +
             "): the browser reads the names where the index says; delete " + indexPath +
             " and the browser builds it again");
}

}  // namespace

std::vector<LayoutDiagnostic> CheckLayoutFile(const std::string& layoutPath,
                                              const std::string& dataDirectory) {
  CheckRun run{layoutPath, OpenTextInput(layoutPath)};
  if (!CheckBytes(run)) {
    CloseTextFile(run.file);
    return run.found;
  }
  bool headerRead = CheckHeader(run);
  if (headerRead) CheckScript(run);
  CloseTextFile(run.file);
  if (headerRead && !dataDirectory.empty()) {
    TextFile layout = OpenTextInput(layoutPath);
    std::string dataFileName = ReadTextLine(layout);
    CloseTextFile(layout);
    CheckDatabase(run, dataFileName);
    CheckDataFile(run, dataDirectory, dataFileName);
    CheckIndexFile(run, dataDirectory, dataFileName);
  }
  return run.found;
}

std::string DiagnosticText(const std::string& layoutPath, const LayoutDiagnostic& diagnostic) {
  std::string where = layoutPath + ":";
  if (diagnostic.line > 0) where += std::to_string(diagnostic.line) + ":";
  return where + (diagnostic.error ? " error: " : " warning: ") + diagnostic.message;
}
