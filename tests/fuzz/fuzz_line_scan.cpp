// Fuzz target: the bulk line scans against the line reader. On arbitrary
// bytes, the scanner's line skips and line reads, the line index build and
// the reads at scattered offsets must find the same line starts and the same
// lines as reading one line at a time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/line_index.h"
#include "kit/line_scan.h"
#include "kit/text_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct ReadLine {
  int64_t position;
  std::string text;
};

std::vector<ReadLine> ReaderLines(const std::string& path, size_t size) {
  std::vector<ReadLine> lines;
  TextFile file = OpenTextInput(path);
  while (!AtTextEnd(file)) {
    int64_t position = TextPosition(file);
    lines.push_back({position, ReadTextLine(file)});
    if (lines.size() > size + 1) std::abort();
  }
  CloseTextFile(file);
  return lines;
}

// Skipping `step` lines at a time lands where the reader's lines start.
void CompareSkips(const std::string& path, const std::vector<ReadLine>& lines, int32_t step) {
  LineScanner scanner = OpenLineScanner(path);
  size_t at = 0;
  while (!AtDataEnd(scanner)) {
    if (at >= lines.size() || Position(scanner) != lines[at].position) std::abort();
    int32_t skipped = SkipLines(scanner, step);
    at += static_cast<size_t>(skipped);
    if (skipped < step) break;
  }
  AtDataEnd(scanner);
  if (at != lines.size()) std::abort();
}

void CompareScannedLines(const std::string& path, const std::vector<ReadLine>& lines) {
  LineScanner scanner = OpenLineScanner(path);
  std::string line;
  for (const ReadLine& expected : lines) {
    if (AtDataEnd(scanner) || Position(scanner) != expected.position) std::abort();
    if (!ReadScannedLine(scanner, line) || line != expected.text) std::abort();
  }
  if (!AtDataEnd(scanner)) std::abort();
}

void CompareLineIndex(const std::string& path, const std::vector<ReadLine>& lines) {
  DeleteDosFile("browse.ixf");
  DosFile text = OpenDosFile(path, OpenMode::kRead);
  DosFile index = OpenDosFile("browse.ixf", OpenMode::kReadWrite);
  LineIndexBuild build = BuildLineIndex(text, index);
  if (build.lineCount != static_cast<int32_t>(lines.size())) std::abort();
  for (size_t k = 0; k < lines.size(); ++k) {
    if (LineOffset(index, static_cast<int32_t>(k) + 1) != lines[k].position) std::abort();
  }
}

void CompareLinesAt(const std::string& path, const std::vector<ReadLine>& lines, size_t blockSize) {
  DosFile file = OpenDosFile(path, OpenMode::kRead);
  LineWindow window;
  window.file = &file;
  for (const ReadLine& expected : lines) {
    std::string line;
    if (!ReadLineAt(window, expected.position, blockSize, line) || line != expected.text) {
      std::abort();
    }
  }
}

}  // namespace

// The first byte pushes the rest near the end of a read block (of the index
// build's chunks or of the scanner's blocks), so that line ends straddling
// two reads are met; the second picks the lines skipped at a time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterEmptyWorkDirectory();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  uint32_t shift = TakeFuzzByte(input);
  int32_t step = static_cast<int32_t>(TakeFuzzByte(input) % 7) + 1;
  std::string bytes;
  if (shift & 0x80) bytes.assign((size_t{1} << 16) - (shift & 0x3f), 'x');
  if (shift & 0x40) bytes.assign((size_t{1} << 18) - (shift & 0x3f), 'y');
  bytes.append(input);
  WriteFuzzFile("in.txt", bytes);
  try {
    std::vector<ReadLine> lines = ReaderLines("in.txt", bytes.size());
    CompareSkips("in.txt", lines, step);
    CompareScannedLines("in.txt", lines);
    CompareLineIndex("in.txt", lines);
    CompareLinesAt("in.txt", lines, 1 + (shift & 0x3f));
  } catch (const FatalError&) {
    std::abort();  // every input is a readable text
  }
  return 0;
}
