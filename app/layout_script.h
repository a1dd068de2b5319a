// The layout-script interpreter: a record layout file's header, the record's
// lines from its data file, and the display script that turns them into text.
// The browser and vlxfex both write record text through these functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/one_based.h"
#include "kit/text_file.h"

// The three header lines of a layout file.
struct RecordLayout {
  std::string dataFileName;    // relative to the data directory, unchanged
  int32_t linesPerRecord = 0;  // L
  bool hasCountLine = false;   // H is not 0
  int64_t scriptPosition = 0;  // file offset of the first script line
};

// The database 1..6 whose data file the layout names (its file name, case
// aside, whatever directory it stands in), 0 for none.
int32_t DatabaseOfLayout(const RecordLayout& layout);
int32_t DatabaseOfDataFile(const std::string& dataFileName);

// The line ends and the start of a layout file's bytes (up to the end of its
// data): what an editor of today may have saved that the browser, which
// needs CR LF and code page 437, cannot read as meant.
struct LayoutBytes {
  std::string bytes;           // the file's data, without what follows a 1Ah
  bool byteOrderMark = false;  // begins with the UTF-8 byte-order mark
  int32_t crLfLines = 0;       // lines that end CR LF
  int32_t lfLines = 0;         // lines that end in a LF alone
  int32_t firstLfLine = 0;     // the first of them, counted as an editor counts lines
};
LayoutBytes ReadLayoutBytes(const std::string& layoutPath);
// What is wrong with the line ends and how to put it right, "" when every
// line ends CR LF.
std::string LineEndFault(const LayoutBytes& bytes, const std::string& layoutPath);
std::string ByteOrderMarkFault();
// Every line of the bytes ends in a LF alone: a file saved for Linux, which
// the browser reads as one line.
bool EndsLinesInLfAlone(const LayoutBytes& bytes);
// Bytes that begin as UTF-16 text does (what an editor on Windows calls
// "Unicode"), two bytes a character; what is wrong with such a file and how
// to put it right.
bool IsUtf16Text(const std::string& bytes);
std::string Utf16Fault(const std::string& path);

// Opens a layout file and reads its header; the file is left at the script.
// A header cut short by LF line ends or a byte-order mark ends the run with
// code 62 naming that cause.
TextFile OpenLayoutFile(const std::string& layoutPath, RecordLayout& layout);

// Opens the data file and leaves it at the first line of the record; a data
// file that ends before it ends the run with code 62, one that is not there
// with 53 (or 76) and a report naming layoutPath, whose line 1 names it.
TextFile OpenRecordData(const std::string& dataPath, const RecordLayout& layout,
                        const std::string& layoutPath, int32_t recordNumber);
// The next L lines of an open data file as values 1..L, each trimmed of blanks
// at both ends; storedName, when given, gets the first line as it stands,
// the record's name untrimmed.
OneBasedVector<std::string> ReadRecordValues(TextFile& data, const RecordLayout& layout,
                                             const std::string& dataPath, int32_t recordNumber,
                                             std::string* storedName = nullptr);

// Runs the display script of an open layout file (at its first script line)
// over the record values v(1)..v(L) and writes the record text to output.
// Faults of the script are written into the text as one line naming the
// layout file, its line and the fault.
void RunDisplayScript(TextFile& layoutFile, const std::string& layoutPath,
                      const RecordLayout& layout, const OneBasedVector<std::string>& values,
                      TextFile& output);

// One value the record text shows: a field block's value, a line block's
// value, or the value of one bit line.
struct ShownValue {
  std::string title;        // the field's title, "title: bit label", or the label line
  int32_t fieldNumber = 0;  // the record line it comes from
  bool isBits = false;      // a bit line: bits holds the value, text is empty
  std::string text;         // the record line as the text shows it
  uint32_t bits = 0;
};
// Walks the display script as RunDisplayScript does and lists, in script
// order, what the record text would show, instead of writing it.
void ListShownValues(TextFile& layoutFile, const std::string& layoutPath,
                     const RecordLayout& layout, const OneBasedVector<std::string>& values,
                     std::vector<ShownValue>& shown);

// A record ready to be written: its layout file open at the script, and its
// values read and the data file closed.
struct RecordSource {
  std::string layoutPath;
  RecordLayout layout;
  TextFile layoutFile;
  OneBasedVector<std::string> values;
};
// Reads the layout header and record recordNumber of dataDirectory + the
// layout's data file name (the directory ends with its separator).
RecordSource ReadRecordSource(const std::string& layoutPath, const std::string& dataDirectory,
                              int32_t recordNumber);
// Runs the script over the record into output and closes the layout file.
void WriteRecordText(RecordSource& source, TextFile& output);

// Tabs become blanks up to the next multiple of 8 columns, as the layout
// lines are read.
std::string ExpandTabs(const std::string& text);

// The kinds of script line, tested in this order.
enum class ScriptLineKind { kEmpty, kLineBlock, kFieldBlock, kNumberedText, kText };

// The kind of a script line after ExpandTabs; for a field block, the field
// number it names (outside int32 range kept as a double).
ScriptLineKind ClassifyScriptLine(const std::string& line, double& fieldNumber);

// The body line kinds of a field block.
enum class BodyLineKind { kEmpty, kTooShort, kSingleBit, kBitRange, kPlain };

struct BitLine {
  BodyLineKind kind = BodyLineKind::kPlain;
  double first = 0;     // bit number, or the start of the range
  double last = 0;      // end of the range
  bool hasDash = true;  // a bit-range line names its end after a "-"
};
BitLine ParseBodyLine(const std::string& line);

// The faults of a script, as the record text and the checker name them.
std::string FieldNumberFault(double fieldNumber, int32_t linesPerRecord);
std::string ShortBodyLineFault(const std::string& line);
std::string MissingDashFault();
// The fault of a bit line's numbers, or "" when they are bits 0 to 31 in order.
std::string BitNumberFault(const BitLine& bits);
// The 32 bits of a field value, false when the value lies outside
// -2147483648 .. 4294967295.
bool FieldBits(const std::string& value, uint32_t& bits);
// The value a sound bit line shows for the bits of a field.
uint32_t BitLineValue(const BitLine& bits, uint32_t fieldBits);

// The layout file's line number of a file offset (1-based).
int32_t LayoutLineNumber(const std::string& layoutPath, int64_t position);
// "file:line: fault", the form of every fault report.
std::string FaultLine(const std::string& layoutPath, int32_t lineNumber, const std::string& fault);

// Skips up to count lines of a text file from offset under the text-file
// rules in one bulk scan; offset moves past them. Returns the lines skipped,
// fewer than count when the data ends first.
int64_t SkipTextLines(const std::string& dosPath, int64_t& offset, int64_t count);
