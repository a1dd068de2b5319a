// Tests of the viewer's line index and bulk search: the index bytes on disk
// for the line-end rules, agreement with the text-file reader across chunk
// boundaries, and the search against a line-by-line reference.
#include "kit/line_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "support/temp_dir.h"

namespace {

std::string LittleEndian(const std::vector<int64_t>& offsets) {
  std::string bytes;
  for (int64_t o : offsets) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((o >> shift) & 0xFF);
  }
  return bytes;
}

// Builds the index of text into "browse.ixf" and returns its bytes.
std::string IndexBytes(const std::string& text, LineIndexBuild* build = nullptr) {
  WriteFileBytes("text.txt", text);
  LineIndexBuild result;
  std::filesystem::remove("browse.ixf");
  {
    DosFile source = OpenDosFile("text.txt", OpenMode::kRead);
    DosFile index = OpenDosFile("browse.ixf", OpenMode::kReadWrite);
    result = BuildLineIndex(source, index);
  }
  if (build != nullptr) *build = result;
  return ReadFileBytes("browse.ixf");
}

// The line starts as the text-file reader sees them.
std::vector<int64_t> ReaderLineStarts(const std::string& path) {
  std::vector<int64_t> starts;
  TextFile file = OpenTextInput(path);
  while (!AtTextEnd(file)) {
    starts.push_back(TextPosition(file));
    ReadTextLine(file);
  }
  CloseTextFile(file);
  return starts;
}

struct IndexCase {
  const char* name;
  std::string text;
  std::vector<int64_t> offsets;
  int64_t dataEnd;
};

TEST(LineIndexTest, EntriesFollowTheLineRules) {
  TempWorkDir dir;
  const IndexCase cases[] = {
      {"empty text", "", {}, 0},
      {"one line without CR LF", "abc", {0}, 3},
      {"CR LF lines", "a\r\nbc\r\n", {0, 3}, 7},
      {"empty lines", "a\r\n\r\nb", {0, 3, 5}, 6},
      {"a lone LF is an ordinary character", "a\nb\r\nc", {0, 5}, 6},
      {"a lone CR ends a line", "a\rb", {0, 2}, 3},
      {"only one LF goes with the CR", "\r\n\nx", {0, 2}, 4},
      {"CR CR LF", "a\r\r\nb", {0, 2, 4}, 5},
      {"1Ah ends the data",
       "a\r\nb\x1A"
       "c\r\nd",
       {0, 3},
       4},
      {"1Ah at the start",
       "\x1A"
       "abc",
       {},
       0},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineIndexBuild build;
    EXPECT_EQ(IndexBytes(c.text, &build), LittleEndian(c.offsets));
    EXPECT_EQ(build.lineCount, static_cast<int32_t>(c.offsets.size()));
    EXPECT_EQ(build.dataEnd, c.dataEnd);
  }
}

TEST(LineIndexTest, LargeOffsetsAreLittleEndian) {
  TempWorkDir dir;
  std::string text(0x123456, 'x');
  text += "\r\nlast";
  EXPECT_EQ(IndexBytes(text), LittleEndian({0, 0x123458}));
  EXPECT_EQ(ReadFileBytes("browse.ixf").substr(4), std::string("\x58\x34\x12\x00", 4));
}

// CR LF pairs split across the boundaries of chunks and of the parts that
// are scanned in parallel, and random text over several parts, give the
// same line starts as the reader; a 1Ah in a middle part ends the data.
TEST(LineIndexTest, AgreesWithTheReaderAcrossChunksAndParts) {
  TempWorkDir dir;
  constexpr int kChunk = 1 << 16, kPart = 4 << 20;
  std::string split(2 * kPart + 10, 'a');
  split[kChunk - 1] = '\r';
  split[kChunk] = '\n';
  split[kPart - 1] = '\r';
  split[kPart] = '\n';
  split[2 * kPart - 2] = '\r';
  split[2 * kPart - 1] = '\n';
  EXPECT_EQ(IndexBytes(split), LittleEndian({0, kChunk + 1, kPart + 1, 2 * kPart}));

  std::mt19937 random(7);
  const char alphabet[] = "ab \r\n\r\n";
  std::string text;
  for (int i = 0; i < 2 * kPart + kPart / 2; ++i) text += alphabet[random() % 7];
  std::string ended = text;
  ended[kPart + 12345] = '\x1A';
  LineIndexBuild build;
  std::string bytes = IndexBytes(text, &build);
  EXPECT_EQ(bytes, LittleEndian(ReaderLineStarts("text.txt")));
  EXPECT_EQ(build.dataEnd, static_cast<int64_t>(text.size()));
  bytes = IndexBytes(ended, &build);
  EXPECT_EQ(bytes, LittleEndian(ReaderLineStarts("text.txt")));
  EXPECT_EQ(build.dataEnd, kPart + 12345);
}

struct Line {
  int64_t start;
  std::string text;
};

// The search of the viewer done the plain way: line by line from the first
// line starting at or after from, up to the lines starting before to.
int64_t ReferenceFind(const std::vector<Line>& lines, int64_t from, int64_t to,
                      const std::string& needle) {
  for (const Line& line : lines) {
    if (line.start < from || line.start >= to) continue;
    int32_t c = FindText(1, ToLowerCase(line.text), needle);
    if (c != 0) return line.start + c - 1;
  }
  return -1;
}

TEST(LineIndexTest, SearchAgreesWithLineByLineSearch) {
  TempWorkDir dir;
  std::mt19937 random(11);
  const char alphabet[] = "aAbB \n\r\r\n";
  std::string text;
  for (int i = 0; i < 200000; ++i) text += alphabet[random() % 9];
  IndexBytes(text);
  std::vector<Line> lines;
  TextFile reader = OpenTextInput("text.txt");
  while (!AtTextEnd(reader)) {
    int64_t start = TextPosition(reader);
    lines.push_back({start, ReadTextLine(reader)});
  }
  CloseTextFile(reader);
  const std::string needles[] = {"", "a", "ab", "b a", "abba", "\nab", "a\nb", "bbbbbbbbbb"};
  DosFile source = OpenDosFile("text.txt", OpenMode::kRead);
  DosFile index = OpenDosFile("browse.ixf", OpenMode::kRead);
  auto count = static_cast<int32_t>(lines.size());
  for (const std::string& needle : needles) {
    for (int32_t k : {1, 2, count / 2, count}) {
      SCOPED_TRACE("needle \"" + needle + "\" from line " + std::to_string(k));
      int64_t from = lines[static_cast<size_t>(k - 1)].start;
      int64_t expected = ReferenceFind(lines, from, static_cast<int64_t>(text.size()), needle);
      EXPECT_EQ(FindFoldedText(source, from, static_cast<int64_t>(text.size()), needle), expected);
      expected = ReferenceFind(lines, 0, from, needle);
      EXPECT_EQ(FindFoldedText(source, 0, from, needle), expected);
      if (expected >= 0) {
        int32_t line = LineAtOffset(index, count, expected);
        EXPECT_LE(lines[static_cast<size_t>(line - 1)].start, expected);
        EXPECT_TRUE(line == count || lines[static_cast<size_t>(line)].start > expected);
      }
    }
  }
}

TEST(LineIndexTest, SearchIgnoresCaseOfTheTextOnly) {
  TempWorkDir dir;
  WriteFileBytes("text.txt",
                 "xx\r\nthe RING\r\n\x8E"
                 "A\r\n");
  DosFile source = OpenDosFile("text.txt", OpenMode::kRead);
  EXPECT_EQ(FindFoldedText(source, 0, 19, "ring"), 8);
  EXPECT_EQ(FindFoldedText(source, 0, 19,
                           "\x84"
                           "a"),
            14);
  EXPECT_EQ(FindFoldedText(source, 0, 19, "RING"), -1);
  EXPECT_EQ(FindFoldedText(source, 0, 19, "x\r"), -1);
  EXPECT_EQ(FindFoldedText(source, 0, 8, "ring"), -1);
}

}  // namespace
