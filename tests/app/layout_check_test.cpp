// The layout checker against small layout files, each with the exact
// findings it must report, with and without a data directory.
#include "app/layout_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace {

// Writes small layout files, in some cases with a data file and an index beside them, runs
// CheckLayoutFile on them and compares the findings as finished text lines. A CheckCase holds the
// bytes to write and the findings to expect; the parameterised test turns each case into files and
// each diagnostic into the line that is compared. Whether a case has data also decides whether the
// checker is given a data directory at all. A separate test covers directories standing where
// files belong, which the table cannot express because it only writes files.
struct CheckCase {
  const char* name;
  // A std::string and not a C string, because the Utf16 case holds zero bytes: it gives its
  // length, 20, where a C string would end at the zero after the first letter.
  std::string layout;
  // Empty means more than no file: the checker is then given no data directory either. A case
  // about a missing data file therefore still needs some data, as in DataMissing, whose layout
  // names none.dat while rec.dat is written.
  std::string data;  // "" for a check of the layout alone
  std::vector<std::string> expected;
  const char* dataName = "rec.dat";  // where data is written, below data/
  // Null writes no index, while an empty string writes an index file of no bytes;
  // DataWithLinuxLineEndsAndItsIndex depends on the difference. The test always writes it as
  // dives.idx, so it belongs with dives.dat as the data file.
  const char* index = nullptr;       // the database's index file, below data/
};

// A dive: ten lines, the first its name.
std::string Dive(const std::string& name) {
  // The name is the one part that varies, so it alone decides the length of a record: Moonsault
  // takes 11 bytes here and 39 for the whole record, Senton 8 and 36.
  std::string lines = name + "\r\n";
  for (int line = 2; line <= 10; ++line) lines += std::to_string(line) + "\r\n";
  return lines;
}
// L is 10 to match the lines Dive writes, and H is 1 to match the count line of kTwoDives. The
// script is one plain text line that yields no finding, so what a case reports comes from its data
// or index.
const std::string kDiveLayout = "dives.dat\r\n10\r\n1\r\nx\r\n";
// Record 1 starts at byte 3, behind the count line, and record 2 at 3 + 39 = 42, the two offsets
// that IndexThatFits lists. The string is built at start-up, in order of definition, so it has to
// stay above kCheckCases, which uses it.
const std::string kTwoDives = "2\r\n" + Dive("Moonsault") + Dive("Senton");

const std::string kHeader = "rec.dat\r\n3\r\n1\r\n";

const CheckCase kCheckCases[] = {
    {"Clean",
     kHeader + "Text\r\n\r\nLine x\r\n\thead\r\na\r\nb\r\nc\r\n3 - F\r\n   * bit  31\r\n"
               "   * bits 0-31 all\r\n7 - Height\r\n\r\n0 - Notes\r\n",
     "",
     {"rec.fex:14: warning: field 7 is shown as text of field 3's block, not as a field: put an "
      "empty line before \"7 - Height\""}},
    {"DroppedLines",
     kHeader + "  2 - Weight\r\n2: x\r\n0.5 - Notes\r\n&H10 - Flags\r\n1e1 - x\r\n\t1 - tab\r\n",
     "",
     {"rec.fex:4: warning: line \"  2 - Weight\" is dropped: it is indented",
      "rec.fex:5: warning: line \"2: x\" is dropped: its number is not followed by \" - \"",
      "rec.fex:6: warning: line \"0.5 - Notes\" is dropped: its number has a fraction or an "
      "exponent",
      "rec.fex:7: warning: line \"&H10 - Flags\" is dropped: its number is not written in decimal",
      "rec.fex:8: warning: line \"1e1 - x\" is dropped: its number has a fraction or an exponent",
      "rec.fex:9: warning: line \"        1 - tab\" is dropped: it is indented"}},
    {"ScriptErrors",
     kHeader + "4 - Out\r\n   * bits 3\r\n\r\n1 - F\r\nab\r\n   * bit  32\r\n   * bits 5-2\r\n"
               "   * bits 0-40\r\n   * bits\r\n   * bit  -1\r\n2 - Weight\r\n",
     "",
     {"rec.fex:4: error: field number 4 is outside 1 to 3",
      "rec.fex:5: error: bit-range line without \"-\" after its 10th character",
      "rec.fex:8: error: body line \"ab\" of 1 to 3 characters is neither a bit line nor text",
      "rec.fex:9: error: bit number 32 is outside 0 to 31",
      "rec.fex:10: error: bit range 5-2 is reversed",
      "rec.fex:11: error: bit range 0-40 is outside 0 to 31",
      "rec.fex:12: error: bit-range line without \"-\" after its 10th character",
      "rec.fex:13: error: bit number -1 is outside 0 to 31",
      "rec.fex:14: warning: field 2 is shown as text of field 1's block, not as a field: put an "
      "empty line before \"2 - Weight\""}},
    {"LineBlockPastEnd",
     kHeader + "x\r\nLine block\r\nhead\r\na\r\n",
     "",
     {"rec.fex:5: error: line block needs a heading and 3 label lines; the file ends after 2"}},
    {"NoScript", kHeader, "", {"rec.fex: error: the file holds no script after its header lines"}},
    {"EmptyFile",
     "",
     "",
     {"rec.fex: error: the file is empty; it needs a data file name, L, H and a script"}},
    {"HeaderNotWhole",
     "rec.dat\r\n2.5\r\nyes\r\n1 - F\r\n",
     "",
     {"rec.fex:2: error: lines per record (L) \"2.5\" is not a whole number; the browser rounds "
      "it to 2",
      "rec.fex:3: error: line 3 must be the header flag (H), 0 or 1, not \"yes\""}},
    // Whole numbers the browser takes, but not as written, or not at all.
    {"HeaderNotPlainDigits",
     "rec.dat\r\n1e1\r\n0\r\n1 - F\r\n",
     "",
     {"rec.fex:2: warning: lines per record (L) \"1e1\" is not written in plain digits; the "
      "browser reads 10"}},
    // The browser asks only whether H is 0.
    {"FlagNeither0Nor1",
     "rec.dat\r\n1\r\n0.4\r\n1 - F\r\n",
     "",
     {"rec.fex:3: error: header flag (H) \"0.4\" is not written as 1; the browser reads it as not "
      "0: the data file begins with a record count line"}},
    {"FlagTooLargeForAnInteger",
     "rec.dat\r\n1\r\n1e10\r\n1 - F\r\n",
     "",
     {"rec.fex:3: error: header flag (H) \"1e10\" is not written as 1; the browser reads it as "
      "not 0: the data file begins with a record count line"}},
    // The script is followed with L as the browser rounds it.
    {"LinesRoundedForTheScript",
     "rec.dat\r\n2.4\r\n0\r\nLine x\r\nhead\r\nlab1\r\n2 - Weight\r\n1998 was the year\r\n",
     "",
     {"rec.fex:2: error: lines per record (L) \"2.4\" is not a whole number; the browser rounds "
      "it to 2",
      "rec.fex:8: warning: line \"1998 was the year\" is dropped: its number is not followed by "
      "\" - \""}},
    {"HeaderTooLarge",
     "rec.dat\r\n99999999999\r\n0\r\n1 - F\r\n",
     "",
     {"rec.fex:2: error: lines per record (L) \"99999999999\" does not fit a 32-bit integer, so "
      "the browser stops with error 6"}},
    {"LinesBelowOne",
     "rec.dat\r\n0\r\n0\r\nx\r\n",
     "",
     {"rec.fex:2: error: lines per record (L) must be at least 1"}},
    {"HeaderEndsEarly",
     "rec.dat\r\n3\r\n",
     "",
     {"rec.fex: error: the file ends before its header flag (H)"}},
    // With a data directory.
    {"DataMatches", kHeader + "x\r\n", "2\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", {}},
    {"DataNotWholeRecords",
     kHeader + "x\r\n",
     "1\r\na\r\nb\r\nc\r\nd\r\n",
     {"rec.fex:2: error: data file data/rec.dat holds 4 record lines, not a whole number of "
      "records of 3 lines"}},
    {"CountDisagrees",
     kHeader + "x\r\n",
     "5\r\na\r\nb\r\nc\r\n\x1A"
     "d\r\n",
     {"rec.fex:3: error: data file data/rec.dat counts 5 records in its count line, but holds 1"}},
    {"DataMissing",
     "none.dat\r\n3\r\n1\r\nx\r\n",
     "1\r\n",
     {"rec.fex:1: error: data file data/none.dat cannot be read: No such file or directory"}},
    // What an editor on another system may have saved.
    {"LfLineEnds",
     "rec.dat\n3\n1\nx\n",
     "",
     {"rec.fex:1: error: its lines end in LF only, but the browser needs CR LF; convert the file "
      "with \"unix2dos rec.fex\" or save it with DOS (CR LF) line ends"}},
    {"MixedLineEnds",
     kHeader + "x\r\ny\nz\n\r\n",
     "",
     {"rec.fex:5: error: line 5 ends in LF only, as do 1 more, while the others end CR LF; the "
      "browser reads such a line and the next as one; convert the file with \"unix2dos rec.fex\" "
      "or save it with DOS (CR LF) line ends"}},
    {"ByteOrderMark",
     "\xEF\xBB\xBF" + kHeader + "x\r\n",
     "",
     {"rec.fex:1: error: the file begins with a byte-order mark, which the browser reads as part "
      "of the data file name; save it without one (as plain text, code page 437)"}},
    {"Utf8Text",
     kHeader + "Gr\xC3\xB6\xC3\x9F"
               "e\r\nGr\x94\xE1"
               "e\r\n",
     "",
     {"rec.fex:4: warning: the line looks like UTF-8; the browser shows code page 437: convert "
      "the file with \"iconv -f UTF-8 -t CP437//TRANSLIT rec.fex\" into a new file"}},
    {"ControlCode",
     kHeader + "x\x1B]0;t\x07\r\n\ty\f\r\n",
     "",
     {"rec.fex:4: warning: the line holds the control code ESC (1Bh), which a terminal may act "
      "on; remove it",
      "rec.fex:5: warning: the line holds the control code FF (0Ch), which a terminal may act "
      "on; remove it"}},
    {"FieldInsideBlock",
     kHeader + "1 - A\r\n    text\r\n2 - B\r\n   * bit  0 x\r\n\r\n3 - C\r\n",
     "",
     {"rec.fex:6: warning: field 2 is shown as text of field 1's block, not as a field: put an "
      "empty line before \"2 - B\""}},
    {"LeadingZeroAndSign",
     kHeader + "05 - x\r\n+2 - y\r\n",
     "",
     {"rec.fex:4: warning: line \"05 - x\" is dropped: its number has a leading zero; write it "
      "without one, as \"5 - \"",
      "rec.fex:5: warning: line \"+2 - y\" is dropped: its number has a plus sign; write it "
      "without one"}},
    {"BlanksAroundTheDataFileName",
     "rec.dat  \r\n1\r\n0\r\nx\r\n",
     "",
     {"rec.fex:1: error: the data file name \"rec.dat  \" has blanks around it, which the browser "
      "takes as part of the name: remove them"}},
    // A bit line off by a column: no value shown, or another bit's.
    {"BitLinesOffByAColumn",
     kHeader + "1 - Flags\r\n\t* bit  0 Under\r\n   * bit1 In\r\n    * bit  2 By\r\n"
               "   * bits2-5 Size\r\n   * bit  3 Fine\r\n   * bit12 Twelve\r\n",
     "",
     {"rec.fex:5: warning: line \"        * bit  0 Under\" is shown as text, not as a bit line: "
      "its \"*\" must be the 4th character, after three blanks (a TAB counts as up to 8)",
      "rec.fex:6: warning: line \"   * bit1 In\" shows bit 0: the browser reads the bit number "
      "from the 10th character on; write it as \"* bit  1\"",
      "rec.fex:7: warning: line \"    * bit  2 By\" is shown as text, not as a bit line: its "
      "\"*\" must be the 4th character, after three blanks (a TAB counts as up to 8)",
      "rec.fex:8: warning: line \"   * bits2-5 Size\" shows another range than meant: the "
      "browser reads the range from the 11th character on; put a blank after \"bits\"",
      "rec.fex:10: warning: line \"   * bit12 Twelve\" shows bit 2: the browser reads the bit "
      "number from the 10th character on; write it as \"* bit 12\""}},
    {"CountLineReadAsARecordLine",
     "dives.dat\r\n10\r\n0\r\nx\r\n",
     kTwoDives,
     {"rec.fex:3: error: H is 0, but the first line of data file data/dives.dat counts its 2 "
      "records: H must be 1, or every value is read one line off"},
     "dives.dat"},
    {"Utf16",
     std::string("\xFF\xFEr\0e\0c\0.\0d\0a\0t\0\r\0\n\0", 20),
     "",
     {"rec.fex:1: error: the file is UTF-16 text, two bytes a character; the browser reads one: "
      "convert it with \"iconv -f UTF-16 -t CP437//TRANSLIT rec.fex\" into a new file"}},
    {"BlockEndedByALineOfATab",
     kHeader + "1 - A\r\n\t\r\n2 - B\r\n",
     "",
     {"rec.fex:6: warning: field 2 is shown as text of field 1's block, not as a field: line 5 "
      "looks empty but holds blanks or a TAB, which do not end a block: make it empty"}},
    {"HeaderWord",
     "rec.dat\r\nthree\r\n1\r\nx\r\n",
     "",
     {"rec.fex:2: error: line 2 must be the number of lines per record (L), not \"three\""}},
    {"AnotherDatabasesFile",
     "dives.dat\r\n1\r\n1\r\nx\r\n",
     "2\r\na\r\nb\r\n",
     {"rec.fex:2: warning: L is 1, but dives.dat is the data file of the dives database, whose "
      "records the browser reads as 10 lines: line 1 or line 2 is another database's"},
     "dives.dat"},
    // The index the browser would build: record 2 begins after the count
    // line and record 1's 10 lines (3 + 11 + 8 * 3 + 4 bytes).
    {"DataWithLinuxLineEnds",
     kDiveLayout,
     "2\nMoonsault\n2\n3\n",
     {"rec.fex:1: error: data file data/dives.dat: its lines end in LF only, but the browser "
      "needs CR LF; convert the file with \"unix2dos data/dives.dat\" or save it with DOS (CR "
      "LF) line ends"},
     "dives.dat"},
    // A blank line put above the header by mistake.
    {"EmptyFirstLine",
     "\r\n10\r\n1\r\nx\r\n",
     kTwoDives,
     {"rec.fex:1: error: line 1 is empty, but must name the data file"},
     "dives.dat"},
    {"DataInUtf16",
     kDiveLayout,
     std::string("\xFF\xFE"
                 "2\0\r\0\n\0M\0o\0o\0n\0\r\0\n\0",
                 16),
     {"rec.fex:1: error: data file data/dives.dat: the file is UTF-16 text, two bytes a "
      "character; the browser reads one: convert it with \"iconv -f UTF-16 -t CP437//TRANSLIT "
      "data/dives.dat\" into a new file"},
     "dives.dat"},
    {"DataWithAByteOrderMark",
     kDiveLayout,
     "\xEF\xBB\xBF" + kTwoDives,
     {"rec.fex:1: error: data file data/dives.dat begins with a byte-order mark, which the "
      "browser reads as part of its first line; save it without one (as plain text, code page "
      "437)",
      "rec.fex:3: error: data file data/dives.dat counts 0 records in its count line, but holds 2"},
     "dives.dat"},
    {"CountAboveWhatAListHolds",
     kDiveLayout,
     "40000\r\n" + Dive("Moonsault") + Dive("Senton"),
     {"rec.fex:1: error: data file data/dives.dat counts 40000 records in its first line, above "
      "the 32767 a list holds: the browser will not start (error 6)",
      "rec.fex:3: error: data file data/dives.dat counts 40000 records in its count line, but "
      "holds 2"},
     "dives.dat"},
    // The browser started on such a file built an index of no records.
    {"DataWithLinuxLineEndsAndItsIndex",
     kDiveLayout,
     "2\nMoonsault\n2\n3\n",
     {"rec.fex:1: error: data file data/dives.dat: its lines end in LF only, but the browser "
      "needs CR LF; convert the file with \"unix2dos data/dives.dat\" or save it with DOS (CR "
      "LF) line ends; then delete data/dives.idx, which the browser built from the file as it is"},
     "dives.dat",
     ""},
    // A record added with LF line ends: one line to the browser, so the
    // line count and the count line disagree as well.
    {"RecordAddedWithLinuxLineEnds",
     kDiveLayout,
     kTwoDives + "Splash\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
     {"rec.fex:1: error: data file data/dives.dat: its last 10 lines end in LF alone, after lines "
      "that end CR LF, and the browser reads them as one line; convert the file with \"unix2dos "
      "data/dives.dat\"",
      "rec.fex:2: error: data file data/dives.dat holds 21 record lines, not a whole number of "
      "records of 10 lines"},
     "dives.dat"},
    {"IndexThatFits", kDiveLayout, kTwoDives, {}, "dives.dat", " 3 \r\n 42 \r\n"},
    {"IndexOfAnEarlierDataFile",
     kDiveLayout,
     kTwoDives,
     {"rec.fex:1: warning: index file data/dives.idx does not fit data/dives.dat as it stands "
      "(record 2 begins at byte 42, the index says 50): the browser reads the names where the "
      "index says; delete data/dives.idx and the browser builds it again"},
     "dives.dat",
     " 3 \r\n 50 \r\n"},
    {"IndexWithoutTheLastRecord",
     kDiveLayout,
     kTwoDives,
     {"rec.fex:1: warning: index file data/dives.idx does not fit data/dives.dat as it stands "
      "(1 entry for 2 records): the browser reads the names where the index says; delete "
      "data/dives.idx and the browser builds it again"},
     "dives.dat",
     " 3 \r\n"},
};

class CheckCaseTest : public testing::TestWithParam<CheckCase> {};

// Builds the case's files, runs the checker once and compares all findings in one go, so a
// missing, extra or reordered finding fails as surely as a wrong word.
TEST_P(CheckCaseTest, ReportsExactly) {
  TempWorkDir dir;
  const CheckCase& c = GetParam();
  WriteFileBytes("rec.fex", c.layout);
  if (!c.data.empty()) WriteFileBytes(std::string("data/") + c.dataName, c.data);
  // Tested for null and not for empty, so that an index of no bytes is still written and the
  // checker can ask for its removal.
  if (c.index != nullptr) WriteFileBytes("data/dives.idx", c.index);
  std::vector<std::string> found;
  // The same condition as for writing the data: an empty directory name limits the check to the
  // layout, so a layout that names rec.dat gets no finding about a missing data file.
  for (const auto& diagnostic : CheckLayoutFile("rec.fex", c.data.empty() ? "" : "data/")) {
    found.push_back(DiagnosticText("rec.fex", diagnostic));
  }
  EXPECT_EQ(found, c.expected);
}

// A TEST_P body runs only through an instantiation; ValuesIn picks up a new row of the table
// without a change here. GoogleTest wants the names made by CaseName() to be unique within the
// suite and to hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LayoutCheck, CheckCaseTest, testing::ValuesIn(kCheckCases), CaseName());

// A directory where the data file or its index should be is a finding, and
// the findings before it are kept.
TEST(LayoutCheckFile, DirectoryAtTheDataFileOrTheIndexIsAFinding) {
  const struct {
    const char* directory;
    const char* finding;
  } cases[] = {
      {"data/dives.dat", "rec.fex:1: error: data file data/dives.dat is a directory"},
      {"data/dives.idx",
       "rec.fex:1: error: index file data/dives.idx is a directory: the browser stops at it; "
       "remove it"},
  };
  for (const auto& c : cases) {
    // A new one for each row: in a shared directory the second row would try to write
    // data/dives.dat where the first row has left a directory.
    TempWorkDir dir;
    WriteFileBytes("rec.fex", kDiveLayout + "05 - Lead\r\n");
    WriteFileBytes("data/dives.dat", kTwoDives);
    // Clears the way for the directory, which cannot be made where a regular file stands. In the
    // index row nothing is there yet, and remove then returns false without an error.
    std::filesystem::remove(c.directory);
    std::filesystem::create_directories(c.directory);
    std::vector<std::string> found;
    for (const auto& diagnostic : CheckLayoutFile("rec.fex", "data/"))
      found.push_back(DiagnosticText("rec.fex", diagnostic));
    // ASSERT and not EXPECT, because the next lines index two entries and a shorter list would be
    // read past its end. It leaves the whole test, so a failure in the first row skips the second.
    ASSERT_EQ(found.size(), 2u) << c.directory;
    EXPECT_NE(found[0].find("\"05 - Lead\" is dropped"), std::string::npos) << found[0];
    EXPECT_EQ(found[1], c.finding);
  }
}

}  // namespace
