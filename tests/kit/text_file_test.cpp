// Tests of text files: line and number reading with the line-end and end-of-
// data rules, positions and seeking, and output with its column for padding.
#include "kit/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "kit/fatal_error.h"
#include "support/catch_fatal.h"
#include "support/temp_dir.h"

namespace {

// Reads lines until AtTextEnd, then checks that one more read fails with kInputPastEnd and names
// the path. Every test that uses it thus checks the end of the data too.
std::vector<std::string> ReadAllLines(const std::string& path) {
  TextFile file = OpenTextInput(path);
  std::vector<std::string> lines;
  while (!AtTextEnd(file)) lines.push_back(ReadTextLine(file));
  FatalError error = CatchFatal([&] { ReadTextLine(file); });
  EXPECT_EQ(error.status, kInputPastEnd);
  EXPECT_NE(error.message.find("reading past the end of " + path), std::string::npos)
      << error.message;
  CloseTextFile(file);
  return lines;
}

// A CR ends a line and takes one following LF with it, while a lone LF stays in the text. So
// "x\r\r\n" is "x" and an empty line: the first CR ends "x", the second ends nothing and takes the
// LF. A line end at the end of the data opens no further line, and 1Ah ends the data even in the
// middle of a line.
TEST(ReadTextLine, LineEndsAndEndOfData) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nlast", {"a", "last"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\rb\r\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\n\x1A"
       "b\r\n",
       {"a"}},
      {"ab\x1A\r\n", {"ab"}},
      {"\x1A", {}},
      {"a\r", {"a"}},
      {"x\r\r\n", {"x", ""}},
  };
  TempWorkDir dir;
  for (const Case& c : cases) {
    WriteFileBytes("in.txt", c.bytes);
    EXPECT_EQ(ReadAllLines("in.txt"), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(ReadTextLine, LinesLongerThanTheBuffer) {
  TempWorkDir dir;
  std::string longLine(200000, 'x');
  longLine[65535] = '\n';
  // The CR of the first line sits on the last byte of a buffer fill.
  std::string first(65535, 'a');
  // The 65535 letters fill offsets 0 to 65534, the CR is at 65535 and its LF opens the next fill.
  // The LF must still go with the CR, or the long line would begin with it. The LF inside the long
  // line is an ordinary character and has to survive.
  WriteFileBytes("in.txt", first + "\r\n" + longLine + "\r\nend");
  EXPECT_EQ(ReadAllLines("in.txt"), (std::vector<std::string>{first, longLine, "end"}));
}

// A number ends at a comma, a blank or a line end, and the blanks after it and one separator are
// consumed too: "-3.5 \t ,next" leaves "next". A tab between digits is passed over, so "1\t2" is
// 12. Letters after the digits are dropped with the token, a token without digits or an empty line
// counts as 0, and &H10 is read as hexadecimal 16.
TEST(ReadTextNumber, TokensAndSeparators) {
  struct Case {
    std::string bytes;
    double number;
    std::string rest;  // the next line after the number
  } cases[] = {
      {"5,7\r\n", 5, "7"},        {" 4 \r\nnext\r\n", 4, "next"}, {"12abc\r\nnext", 12, "next"},
      {"abc\r\nnext", 0, "next"}, {"1\t2\r\nnext", 12, "next"},   {"-3.5 \t ,next", -3.5, "next"},
      {"8 9\r\n", 8, "9"},        {"&H10\rnext", 16, "next"},     {"\r\nnext", 0, "next"},
      {"7\x1Aignored", 7, ""},
  };
  TempWorkDir dir;
  for (const Case& c : cases) {
    WriteFileBytes("in.txt", c.bytes);
    TextFile file = OpenTextInput("in.txt");
    EXPECT_DOUBLE_EQ(ReadTextNumber(file), c.number) << testing::PrintToString(c.bytes);
    // An empty rest stands for the end of the data, not for an empty line; reading a line there
    // would be fatal.
    if (c.rest.empty()) {
      EXPECT_TRUE(AtTextEnd(file));
    } else {
      EXPECT_EQ(ReadTextLine(file), c.rest) << testing::PrintToString(c.bytes);
    }
  }
}

TEST(ReadTextNumber, ThreeCapacitiesEitherLayout) {
  TempWorkDir dir;
  for (std::string bytes : {"100\r\n200\r\n300\r\n", "100,200,300\r\n", " 100 , 200 ,300"}) {
    WriteFileBytes("vlx.inf", bytes);
    TextFile file = OpenTextInput("vlx.inf");
    EXPECT_EQ(ReadTextNumber(file), 100);
    EXPECT_EQ(ReadTextNumber(file), 200);
    EXPECT_EQ(ReadTextNumber(file), 300);
    EXPECT_TRUE(AtTextEnd(file));
    EXPECT_EQ(CatchFatal([&] { ReadTextNumber(file); }).status, kInputPastEnd);
  }
  // Blanks alone hold no token, so the read fails as past the end, unlike an empty line with its
  // CR LF, which gives 0.
  WriteFileBytes("blank.txt", "   ");
  TextFile file = OpenTextInput("blank.txt");
  EXPECT_EQ(CatchFatal([&] { ReadTextNumber(file); }).status, kInputPastEnd);
}

TEST(TextPosition, SeekBackWithinAndBeyondTheBuffer) {
  TempWorkDir dir;
  std::string bytes;
  std::vector<int64_t> offsets;
  for (int i = 0; i < 30000; ++i) {
    offsets.push_back(static_cast<int64_t>(bytes.size()));
    bytes += "line " + std::to_string(i) + "\r\n";
  }
  WriteFileBytes("in.txt", bytes);
  TextFile file = OpenTextInput("in.txt");
  for (int i = 0; i < 30000; ++i) {
    // The position is that of the next unread byte, not of how far the buffer has been filled.
    ASSERT_EQ(TextPosition(file), offsets[i]);
    ReadTextLine(file);
  }
  EXPECT_TRUE(AtTextEnd(file));
  for (int i : {29999, 29990, 5, 0, 12345, 29999}) {
    SeekText(file, offsets[i]);
    EXPECT_EQ(ReadTextLine(file), "line " + std::to_string(i));
  }
  SeekText(file, static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(AtTextEnd(file));
}

TEST(TextFile, WrongModeGivesCode54) {
  TempWorkDir dir;
  TextFile out = CreateTextOutput("out.txt");
  FatalError error = CatchFatal([&] { AtTextEnd(out); });
  EXPECT_EQ(error.status, kBadFileMode);
  EXPECT_NE(error.message.find("out.txt"), std::string::npos);
  EXPECT_EQ(CatchFatal([&] { ReadTextLine(out); }).status, kBadFileMode);
  // The output is closed before the same file is opened for reading, to check the opposite case:
  // writing to an input file.
  CloseTextFile(out);
  TextFile in = OpenTextInput("out.txt");
  EXPECT_EQ(CatchFatal([&] { WriteText(in, "x", true); }).status, kBadFileMode);
}

TEST(OpenTextInput, MissingFileNamesTheFile) {
  TempWorkDir dir;
  // The test makes no data directory, hence the path status. The message must keep the name as the
  // caller wrote it, backslash included.
  FatalError error = CatchFatal([] { OpenTextInput("data\\moves.dat"); });
  EXPECT_EQ(error.status, kPathNotFound);
  EXPECT_NE(error.message.find("data\\moves.dat"), std::string::npos) << error.message;
}

TEST(WriteText, LinesNumbersAndColumn) {
  TempWorkDir dir;
  TextFile file = CreateTextOutput("out.txt");
  WriteText(file, "ab", false);
  // The column counts the characters written since the last line end: 2 after "ab", and 0 again
  // once the number has ended its line.
  EXPECT_EQ(file.column, 2);
  WriteNumber(file, 4, NumberForm::kFull, true);
  EXPECT_EQ(file.column, 0);
  WriteNumber(file, -12, NumberForm::kShort, false);
  WriteText(file, "", true);
  // The full form of 4 is " 4 ", with a blank in the place of the sign. The first line is thus 2 +
  // 3 + 2 = 7 bytes and the second, "-12 " with CR LF, is 6, which makes 13. The position is asked
  // for before the file is closed.
  EXPECT_EQ(TextPosition(file), 13);
  CloseTextFile(file);
  EXPECT_EQ(ReadFileBytes("out.txt"), "ab 4 \r\n-12 \r\n");
}

// Columns count from 1, so after 40 characters the next one is already in column 41 and nothing is
// added. After 45 the column is passed: a new line starts and gets 40 blanks. Column 256 is still
// reached with 255 blanks, while 257 acts like column 1, and so does 0: after 5 characters both
// give just a line end.
TEST(PadToColumn, InsideAndPastTheColumn) {
  struct Case {
    int32_t written;
    int32_t column;
    std::string padding;
  } cases[] = {
      {40, 41, ""},
      {45, 41, "\r\n" + std::string(40, ' ')},
      {0, 41, std::string(40, ' ')},
      {10, 60, std::string(49, ' ')},
      {0, 1, ""},
      {5, 0, "\r\n"},
      {5, 257, "\r\n"},
      {0, 256, std::string(255, ' ')},
  };
  TempWorkDir dir;
  for (const Case& c : cases) {
    TextFile file = CreateTextOutput("out.txt");
    std::string before(static_cast<size_t>(c.written), 'x');
    WriteText(file, before, false);
    PadToColumn(file, c.column);
    CloseTextFile(file);
    EXPECT_EQ(ReadFileBytes("out.txt"), before + c.padding) << c.written << " to " << c.column;
  }
}

TEST(WriteText, LargeOutputKeepsEveryByte) {
  TempWorkDir dir;
  TextFile file = CreateTextOutput("out.txt");
  std::string expected;
  std::string big(100000, 'b');
  for (int i = 0; i < 2000; ++i) {
    std::string line = std::to_string(i);
    WriteText(file, line, true);
    expected += line + "\r\n";
    if (i % 500 == 0) {
      WriteText(file, big, false);
      expected += big;
    }
  }
  CloseTextFile(file);
  EXPECT_EQ(ReadFileBytes("out.txt"), expected);
}

// CreateTextOutput refuses a device, so the full disk is a descriptor of /dev/full.
TEST(CloseTextFile, FullDiskGivesCode61) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this host";
  TextFile file;
  file.file.dosPath = "/dev/full";
  file.file.descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file.file.descriptor, 0);
  file.writing = true;
  file.buffer.resize(64 * 1024);
  // The text is far smaller than the 64 KiB buffer set above, so this call succeeds. The device
  // refuses the bytes when closing writes them out, and that is where the error must come up.
  WriteText(file, "some text", true);
  FatalError error = CatchFatal([&] { CloseTextFile(file); });
  EXPECT_EQ(error.status, kDiskFull);
  EXPECT_NE(error.message.find("disk full writing /dev/full"), std::string::npos) << error.message;
}

TEST(ReadTextLine, LargeFileReadsEveryLine) {
  TempWorkDir dir;
  std::string bytes;
  const int kLines = 500000;
  for (int i = 0; i < kLines; ++i) bytes += std::to_string(i) + " Some Wrestler Name\r\n";
  WriteFileBytes("big.dat", bytes);
  TextFile file = OpenTextInput("big.dat");
  int count = 0;
  int64_t total = 0;
  while (!AtTextEnd(file)) {
    std::string line = ReadTextLine(file);
    if (count % 99999 == 0) {
      EXPECT_EQ(line, std::to_string(count) + " Some Wrestler Name");
    }
    // The 2 puts back the CR LF that reading removed, so the total must equal the size of the
    // file. This covers the lines whose text is not compared, as just every 99999th is.
    total += static_cast<int64_t>(line.size()) + 2;
    ++count;
  }
  EXPECT_EQ(count, kLines);
  EXPECT_EQ(total, static_cast<int64_t>(bytes.size()));
}

}  // namespace
