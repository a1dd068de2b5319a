// The bulk line scans on a file that another process cuts short while it is
// read: the scan ends where the data now ends, never with a bus error.
#include "kit/line_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

}  // namespace
