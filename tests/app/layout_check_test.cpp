// The layout checker against small layout files, each with the exact
// findings it must report, with and without a data directory.
#include "app/layout_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct CheckCase {
  const char* name;
  std::string layout;
  std::string data;  // "" for a check of the layout alone
  std::vector<std::string> expected;
};

const std::string kHeader = "rec.dat\r\n3\r\n1\r\n";

const CheckCase kCheckCases[] = {
    {"Clean",
     kHeader + "Text\r\n\r\nLine x\r\n\thead\r\na\r\nb\r\nc\r\n3 - F\r\n   * bit  31\r\n"
               "   * bits 0-31 all\r\n7 - Height\r\n\r\n0 - Notes\r\n",
     "",
     {}},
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
      "rec.fex:13: error: bit number -1 is outside 0 to 31"}},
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
     {"rec.fex:2: error: lines per record (L) \"2.5\" is not a whole number",
      "rec.fex:3: error: header flag (H) \"yes\" is not a whole number"}},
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
     {"rec.fex:1: error: data file data/none.dat cannot be read"}},
};

class CheckCaseTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCaseTest, ReportsExactly) {
  TempWorkDir dir;
  const CheckCase& c = GetParam();
  WriteFileBytes("rec.fex", c.layout);
  if (!c.data.empty()) WriteFileBytes("data/rec.dat", c.data);
  std::vector<std::string> found;
  for (const auto& diagnostic : CheckLayoutFile("rec.fex", c.data.empty() ? "" : "data/")) {
    found.push_back(DiagnosticText("rec.fex", diagnostic));
  }
  EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(LayoutCheck, CheckCaseTest, testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
