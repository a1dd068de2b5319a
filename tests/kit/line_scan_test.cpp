// The bulk line scans on a file that another process cuts short while it is
// read: the scan ends where the data now ends, never with a bus error.
#include "kit/line_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

constexpr int kLines = 500000;  // 6 bytes each: 3 MB, more than one read block

std::string Lines() {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "line\r\n";
  return text;
}

TEST(LineScanner, AFileCutShortWhileScannedEndsItsData) {
  for (bool readLines : {false, true}) {
    SCOPED_TRACE(readLines ? "reading lines" : "skipping lines");
    TempWorkDir dir;
    WriteFileBytes("t.dat", Lines());
    LineScanner scanner = OpenLineScanner("t.dat");
    ASSERT_EQ(SkipLines(scanner, 1), 1);
    ASSERT_EQ(::truncate("t.dat", 1000), 0);
    int32_t lines = 1;
    std::string line;
    while (!AtDataEnd(scanner)) {
      if (readLines) {
        ASSERT_TRUE(ReadScannedLine(scanner, line));
        ASSERT_EQ(line, "line");
        ++lines;
      } else {
        lines += SkipLines(scanner, 1000);
      }
    }
    // What the first read took in, and nothing of what is gone.
    EXPECT_LT(lines, kLines);
    EXPECT_GE(lines, 1000 / 6);
  }
}

TEST(ReadLineAt, AnOffsetPastWhatIsLeftHasNoLine) {
  TempWorkDir dir;
  WriteFileBytes("t.dat", Lines());
  DosFile file = OpenDosFile("t.dat", OpenMode::kRead);
  LineWindow window;
  window.file = &file;
  std::string line;
  ASSERT_TRUE(ReadLineAt(window, 6, 4096, line));
  EXPECT_EQ(line, "line");
  ASSERT_EQ(::truncate("t.dat", 1000), 0);
  line.clear();
  EXPECT_FALSE(ReadLineAt(window, 2000000, 4096, line));
  EXPECT_EQ(line, "");
}

// A skip of many lines comes to the line that reading line by line comes
// to, whatever the lines end with and wherever the data ends.
TEST(SkipLines, LongSkipsEndWhereLineReadsEnd) {
  auto text = [](const char* end, int lines) {
    std::string bytes;
    for (int i = 0; i < lines; ++i)
      bytes += "n" + std::to_string(i) + (i % 7 == 3 ? "\n" : "") + end;
    return bytes;
  };
  const int kMany = 300000;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"CR LF", text("\r\n", kMany)},
      {"lone CRs", text("\r", kMany)},
      {"1Ah inside", text("\r\n", kMany / 2) + "\x1A" + text("\r\n", kMany / 2)},
      {"no last line end", text("\r\n", kMany) + "tail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkDir dir;
    WriteFileBytes("t.dat", c.bytes);
    std::vector<std::string> lines;
    LineScanner reader = OpenLineScanner("t.dat");
    for (std::string line; ReadScannedLine(reader, line);) lines.push_back(line);
    const auto total = static_cast<int32_t>(lines.size());
    for (int32_t before : {0, 5}) {
      for (int32_t skip : {65536, 100001, total - before - 1, total - before, total + 9}) {
        SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(skip));
        LineScanner scanner = OpenLineScanner("t.dat");
        ASSERT_EQ(SkipLines(scanner, before), before);
        const int32_t expected = std::min(skip, total - before);
        ASSERT_EQ(SkipLines(scanner, skip), expected);
        std::string line;
        const bool more = before + expected < total;
        ASSERT_EQ(ReadScannedLine(scanner, line), more);
        if (more) {
          EXPECT_EQ(line, lines[static_cast<size_t>(before + expected)]);
        }
      }
    }
  }
}

}  // namespace
