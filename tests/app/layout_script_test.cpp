// The display script against exact record text: every kind of script line,
// the bit arithmetic, the faults written into the text, and the bulk skip
// over a data file's lines.
#include "app/layout_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/record_view.h"
#include "kit/fatal_error.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

// Renders display scripts against small data files and compares the output byte by byte, then
// checks how bad input ends the run, how lines are skipped in bulk and how tabs are expanded. The
// table of script cases goes through Render, which writes a layout and a data file, reads the
// record with ReadRecordSource, passes it to WriteRecordText and reads the output back. The output
// has to be closed before it is read, so that nothing is still waiting in a buffer. CrLf makes the
// CR LF text for both the input and the expectations.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string Blanks(size_t count) {
  return std::string(count, ' ');
}

// A line padded to column 60 with a bit line's value behind it.
std::string Bit(const std::string& line, const std::string& value) {
  // The value's bracket opens in column 60: the 18 characters of "   * bit  0 Aerial" get 41
  // blanks. The line may be at most 59 long, since the subtraction is unsigned and would wrap to a
  // huge count; LongBitLineWraps therefore spells out its expected lines by hand.
  return line + Blanks(59 - line.size()) + "[ " + value + " ]";
}

// Writes "rec.fex" and "data/rec.dat" (records of the given lines, with a count
// line when countLine) and returns the record text of recordNumber.
std::string Render(const std::string& layoutText, const std::vector<std::string>& records,
                   int32_t linesPerRecord, bool countLine = false, int32_t recordNumber = 1) {
  std::string header =
      "rec.dat\r\n" + std::to_string(linesPerRecord) + "\r\n" + (countLine ? "1" : "0") + "\r\n";
  WriteFileBytes("rec.fex", header + layoutText);
  std::string data = countLine ? " " + std::to_string(records.size()) + " \r\n" : "";
  WriteFileBytes("data/rec.dat", data + CrLf(records));
  RecordSource source = ReadRecordSource("rec.fex", "data\\", recordNumber);
  TextFile output = CreateTextOutput("out.txt");
  WriteRecordText(source, output);
  CloseTextFile(output);
  return ReadFileBytes("out.txt");
}

struct ScriptCase {
  const char* name;
  std::vector<std::string> script;
  std::vector<std::string> record;  // L is its size
  std::vector<std::string> expected;
};

// The two lengths lie on either side of the label limit in a line block. A label of 40 characters
// has its value right behind it; one of 41 stands alone, and its value goes on the next line after
// 40 blanks.
const std::string k40(40, 'a');
const std::string k41(41, 'b');

// In WorkedExample 13 is 1101 in binary: bit 0 is 1, and bits 1-3 are 110, which is 6. In
// BitArithmetic -1 and 4294967295 are the same 32 bits, so both show 4294967295 for bits 0-31. An
// empty script line ends a field block, and a heading inside one is plain text, as "7 - Height"
// shows. A bit number out of range still shows its line, with 0 and the fault beneath. A value
// outside 32 bits is reported once in its block, at the first bit line; a later one shows just 0.
const ScriptCase kScriptCases[] = {
    {"TextAndEmptyLines", {"Plain text", "", "0 - Notes"}, {"x"}, {"Plain text", "", "0 - Notes"}},
    {"NumberedTextDropped",
     {"0.4 text", "0.5 - Notes", "&H10 - Flags", "  1 - Weight", "1998 was the year", "1-x",
      "\t1 - Tabbed", "end"},
     {"x"},
     {"end"}},
    {"FieldBlockHeadingAndBody",
     {"2 - Weight ", "in pounds", "7 - Height", "", "after"},
     {"name", "  250  "},
     {"2 - Weight  [250]", "in pounds", "7 - Height", "", "after"}},
    {"NegativeFieldNumberIsOutside",
     {"-1 - x", "body", ""},
     {"v"},
     {"rec.fex:4: field number -1 is outside 1 to 1", "body", ""}},
    {"WorkedExample",
     {"5 - Flags", "   * bit  0 Aerial", "   * bits 1-3 Height class", ""},
     {"a", "b", "c", "d", "13"},
     {"5 - Flags [13]", Bit("   * bit  0 Aerial", "1"), Bit("   * bits 1-3 Height class", "6"),
      ""}},
    {"LineBlock",
     {"Line block", "\tHead\tline", k40, k41, "", "3 - Height", "a\tb"},
     {"v1", "v2", "v3", "v4", "v5"},
     {"Line block", "\tHead\tline", k40 + "[ v1 ]", k41, Blanks(40) + "[ v2 ]",
      Blanks(40) + "[ v3 ]", "3 - Height" + Blanks(30) + "[ v4 ]",
      "a" + Blanks(7) + "b" + Blanks(31) + "[ v5 ]"}},
    {"LongBitLineWraps",
     {"1 - F", "   * bit  0 " + std::string(60, 'x')},
     {"1"},
     {"1 - F [1]", "   * bit  0 " + std::string(60, 'x'), Blanks(59) + "[ 1 ]"}},
    {"ShortSingleBitLineShowsBit0",
     {"1 - F", "   * b", "   * bit", ""},
     {"5"},
     {"1 - F [5]", Bit("   * b", "1"), Bit("   * bit", "1"), ""}},
    {"NonNumericValueShowsZero",
     {"1 - Name", "   * bit  0", "   * bits 0-7", ""},
     {"Hulk"},
     {"1 - Name [Hulk]", Bit("   * bit  0", "0"), Bit("   * bits 0-7", "0"), ""}},
    {"LastLineBodyAddsNothing", {"1 - F", "text"}, {"5"}, {"1 - F [5]", "text"}},
    {"HeadingOnLastLine", {"1 - F"}, {"5"}, {"1 - F [5]"}},
    {"BitArithmetic",
     {"1 - F", "   * bit  31", "   * bits 0-31", "   * bits 28-31", "   * bit 0", "", "2 - G",
      "   * bits 0-31", "   * bits 31-31", "", "3 - H", "   * bit  31", "   * bits 4-7", ""},
     {"-1", "4294967295", "-2147483648"},
     {"1 - F [-1]", Bit("   * bit  31", "1"), Bit("   * bits 0-31", "4294967295"),
      Bit("   * bits 28-31", "15"), Bit("   * bit 0", "1"), "", "2 - G [4294967295]",
      Bit("   * bits 0-31", "4294967295"), Bit("   * bits 31-31", "1"), "", "3 - H [-2147483648]",
      Bit("   * bit  31", "1"), Bit("   * bits 4-7", "0"), ""}},
    {"TabsExpandedInBody",
     {"1 - F", "\t* bit  0", "   *\tbit  0", ""},
     {"1"},
     {"1 - F [1]", Blanks(8) + "* bit  0", Bit("   *    bit  0", "1"), ""}},
    // Faults: the record is shown, with one line naming the layout line.
    {"FieldNumberOutside",
     {"2 - Missing", "   * bit  0", "kept", "", "1 - F [x]", ""},
     {"5"},
     {"rec.fex:4: field number 2 is outside 1 to 1", "   * bit  0", "kept", "", "1 - F [x] [5]",
      ""}},
    {"HugeFieldNumber",
     {"99999999999 - x", ""},
     {"5"},
     {"rec.fex:4: field number 99999999999 is outside 1 to 1", ""}},
    {"ShortBodyLine",
     {"1 - F", "ab", "   * bit  0", ""},
     {"1"},
     {"1 - F [1]",
      "rec.fex:5: body line \"ab\" of 1 to 3 characters is neither a bit line nor text",
      Bit("   * bit  0", "1"), ""}},
    {"RangeWithoutDash",
     {"1 - F", "   * bits 3", "   * bits", ""},
     {"1"},
     {"1 - F [1]", "rec.fex:5: bit-range line without \"-\" after its 10th character",
      "rec.fex:6: bit-range line without \"-\" after its 10th character", ""}},
    {"BitNumbersOutside",
     {"1 - F", "   * bit  32", "   * bit  -1", "   * bits 5-2", "   * bits 30-33", ""},
     {"-1"},
     {"1 - F [-1]", Bit("   * bit  32", "0"),
      "rec.fex:5: bit number 32 is outside 0 to 31; it shows 0", Bit("   * bit  -1", "0"),
      "rec.fex:6: bit number -1 is outside 0 to 31; it shows 0", Bit("   * bits 5-2", "0"),
      "rec.fex:7: bit range 5-2 is reversed; it shows 0", Bit("   * bits 30-33", "0"),
      "rec.fex:8: bit range 30-33 is outside 0 to 31; it shows 0", ""}},
    {"ValueOutside32Bits",
     {"1 - F", "   * bit  0", "   * bits 0-3", "", "2 - G", "   * bit  0", ""},
     {"4294967296", "-2147483649"},
     {"1 - F [4294967296]", Bit("   * bit  0", "0"),
      "rec.fex:5: field value 4294967296 lies outside -2147483648 to 4294967295; its bits show 0",
      Bit("   * bits 0-3", "0"), "", "2 - G [-2147483649]", Bit("   * bit  0", "0"),
      "rec.fex:9: field value -2147483649 lies outside -2147483648 to 4294967295; its bits show 0",
      ""}},
};

class ScriptCaseTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptCaseTest, WritesExactText) {
  TempWorkDir dir;
  const ScriptCase& c = GetParam();
  EXPECT_EQ(Render(CrLf(c.script), c.record, static_cast<int32_t>(c.record.size())),
            CrLf(c.expected));
}

INSTANTIATE_TEST_SUITE_P(LayoutScript, ScriptCaseTest, testing::ValuesIn(kScriptCases), CaseName());

TEST(LayoutScript, RecordFoundByCountingLinesWithAndWithoutCountLine) {
  TempWorkDir dir;
  // Three records of two lines. The blanks around r2b show that a value is trimmed before it goes
  // into the brackets.
  std::vector<std::string> records = {"r1a", "r1b", "r2a", " r2b ", "r3a", "r3b"};
  std::string script = CrLf({"1 - A", "", "2 - B", ""});
  for (bool countLine : {false, true}) {
    // Record 2 begins after (2 - 1) * 2 = 2 lines, or after 3 when a count line comes first.
    EXPECT_EQ(Render(script, records, 2, countLine, 2),
              CrLf({"1 - A [r2a]", "", "2 - B [r2b]", ""}));
    EXPECT_EQ(Render(script, records, 2, countLine, 3),
              CrLf({"1 - A [r3a]", "", "2 - B [r3b]", ""}));
  }
}

TEST(LayoutScript, HeaderNumbersOnOneLineKeepLineNumbers) {
  TempWorkDir dir;
  WriteFileBytes("rec.fex", "rec.dat\r\n1,0\r\n2 - x\r\n");
  WriteFileBytes("data/rec.dat", "v\r\n");
  RecordSource source = ReadRecordSource("rec.fex", "data\\", 1);
  TextFile output = CreateTextOutput("out.txt");
  WriteRecordText(source, output);
  CloseTextFile(output);
  EXPECT_EQ(ReadFileBytes("out.txt"), "rec.fex:3: field number 2 is outside 1 to 1\r\n");
}

struct FailureCase {
  const char* name;
  std::string layout;
  std::string data;
  int32_t record;
  int code;
  // Looked for anywhere in the message, so a case pins just the words that tell its fault from
  // others.
  const char* messagePart;
};

const FailureCase kFailureCases[] = {
    {"NoScript", "rec.dat\r\n1\r\n0\r\n", "a\r\n", 1, kInputPastEnd, "rec.fex holds no script"},
    {"LabelsPastEnd", "rec.dat\r\n2\r\n0\r\nLine x\r\nhead\r\nlabel\r\n", "a\r\nb\r\n", 1,
     kInputPastEnd, "rec.fex:4: the file ends inside"},
    {"DataEndsInsideRecord", "rec.dat\r\n2\r\n0\r\nx\r\n", "a\r\nb\r\nc\r\n", 2, kInputPastEnd,
     "data\\rec.dat ends at line 2 of 2 of record 2"},
    {"DataEndsBeforeRecord", "rec.dat\r\n2\r\n0\r\nx\r\n", "a\r\nb\r\nc\r\n", 3, kInputPastEnd,
     "data\\rec.dat ends before record 3"},
    {"DataEndsAt1Ah", "rec.dat\r\n1\r\n0\r\nx\r\n",
     "a\r\n\x1A"
     "b\r\n",
     3, kInputPastEnd, "data\\rec.dat ends before record 3"},
    {"MissingDataFile", "none.dat\r\n1\r\n0\r\nx\r\n", "", 1, kFileNotFound,
     "cannot open data\\none.dat: No such file or directory; it is the data file that line 1 of "
     "rec.fex names"},
    // What an editor of today may add to the name: said, not just shown.
    {"DataFileNameWithAByteOrderMark", "\xEF\xBB\xBFrec.dat\r\n1\r\n0\r\nx\r\n", "", 1,
     kFileNotFound, "names: the file begins with a byte-order mark"},
    {"LayoutInUtf16", std::string("\xFF\xFEr\0e\0c\0\r\0\n\0", 12) + "1\r\n0\r\nx\r\n", "", 1,
     kFileNotFound, "names: the layout is UTF-16 text"},
    {"DataFileNameWithBlanksAfterIt", "rec.dat  \r\n1\r\n0\r\nx\r\n", "", 1, kFileNotFound,
     "cannot open \"data\\rec.dat  \": No such file or directory; it is the data file that line 1 "
     "of rec.fex names, blanks and all: remove the blanks around the name"},
    {"MissingDataDirectory", "sub\\none.dat\r\n1\r\n0\r\nx\r\n", "", 1, kPathNotFound, "none.dat"},
    {"NegativeLinesPerRecord", "rec.dat\r\n-2\r\n0\r\nx\r\n", "a\r\n", 1, kIndexOutOfRange,
     "lines per record -2"},
    {"LinesPerRecordOverflow", "rec.dat\r\n99999999999\r\n0\r\nx\r\n", "a\r\n", 1, kOverflow,
     "99999999999 in the lines per record of rec.fex does not fit"},
};

class FailureCaseTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureCaseTest, EndsTheRunWithCode) {
  TempWorkDir dir;
  const FailureCase& c = GetParam();
  WriteFileBytes("rec.fex", c.layout);
  // Written even when the case has no data, so that the data directory exists. A missing file then
  // gives kFileNotFound, and kPathNotFound is left to the case that names a missing directory.
  WriteFileBytes("data/rec.dat", c.data);
  try {
    RecordSource source = ReadRecordSource("rec.fex", "data\\", c.record);
    TextFile output = CreateTextOutput("out.txt");
    WriteRecordText(source, output);
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.status, c.code);
    EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
  }
}

// Shares its prefix with the instantiation above, which is allowed because the full names differ
// in the suite part.
INSTANTIATE_TEST_SUITE_P(LayoutScript, FailureCaseTest, testing::ValuesIn(kFailureCases),
                         CaseName());

TEST(LayoutScript, MissingLayoutFile) {
  TempWorkDir dir;
  try {
    // Nothing here creates the plugins directory, so the path is what is missing and not just the
    // file, hence the different code.
    ReadRecordSource("plugins\\none.fex", "data\\", 1);
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.status, kPathNotFound);
  }
}

// The bulk skip must agree with reading the same lines one by one.
TEST(SkipTextLines, AgreesWithReadTextLine) {
  TempWorkDir dir;
  const std::string big(1 << 20, 'x');  // puts a CR LF across the skip's read boundary
  // Lone CRs and LFs, empty lines, a 1Ah byte and text without a last line end are covered. In the
  // first large sample the CR is byte 1048575, the last of the first MiB, and its LF begins the
  // next. In the last sample the second line starts at byte 1048578, so its CR is byte 3145727,
  // just below 3 MiB.
  const std::vector<std::string> samples = {
      "",
      "a\r\nb\r\nc\r\n",
      "a\rb\nc\r\n\r\nlast",
      "\n\n\r\n\r\r\n",
      "a\r\nb\x1A"
      "c\r\nd\r\n",
      "\x1A"
      "a\r\n",
      big.substr(0, (1 << 20) - 1) + "\r\nnext\r\nlast",
      big + "\r\nnext\r\n",
      big + "tail",
      // From the second line, the CR is the last byte of the first mapped
      // window and its LF the first of the next.
      big + "\r\n" + std::string((2 << 20) - 3, 'y') + "\r\nnext\r\n",
  };
  for (size_t s = 0; s < samples.size(); ++s) {
    WriteFileBytes("t.txt", samples[s]);
    for (int64_t start : {0, 1}) {
      TextFile reader = OpenTextInput("t.txt");
      // An empty sample, or one that begins with 1Ah, has no first line to read, so both rounds
      // then start at the same place.
      if (start == 1 && !AtTextEnd(reader)) ReadTextLine(reader);
      int64_t from = TextPosition(reader);
      // A count of 0 must leave the offset alone, and 6 is more lines than each sample holds, so
      // the stop at the end of the text is reached as well.
      for (int64_t count = 0; count <= 6; ++count) {
        int64_t offset = from;
        // The offset goes in as the start and comes back as the place reached, hence the fresh
        // copy for each count.
        int64_t skipped = SkipTextLines("t.txt", offset, count);
        TextFile check = OpenTextInput("t.txt");
        SeekText(check, from);
        int64_t expected = 0;
        while (expected < count && !AtTextEnd(check)) {
          ReadTextLine(check);
          ++expected;
        }
        EXPECT_EQ(skipped, expected) << "sample " << s << " count " << count;
        EXPECT_EQ(offset, TextPosition(check)) << "sample " << s << " count " << count;
        CloseTextFile(check);
      }
      CloseTextFile(reader);
    }
  }
}

TEST(ExpandTabs, BlanksToTheNextTabStop) {
  // A tab fills up to the next multiple of 8: after 7 characters it is 1 blank, after 8 a full 8.
  // An LF counts as an ordinary character and does not restart the columns, so in the last row the
  // tab follows 3 characters and gives 5 blanks.
  struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"\t", Blanks(8)},
      {"abc\tx", "abc" + Blanks(5) + "x"},
      {"1234567\tx", "1234567 x"},
      {"12345678\tx", "12345678" + Blanks(8) + "x"},
      {"\t\tx", Blanks(16) + "x"},
      {"a\nb\tc", "a\nb" + Blanks(5) + "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandTabs(c.in), c.out) << c.in;
}

}  // namespace
