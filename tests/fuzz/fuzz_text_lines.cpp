// Fuzz target: text files under the browser's rules. Reads arbitrary bytes
// as lines and as number tokens, seeks back to every line start, and writes
// the lines back out: what was read must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/text_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

struct ReadLine {
  int64_t position;
  std::string text;
};

// Every line with the offset it started at; more lines than bytes is a loop.
std::vector<ReadLine> ReadAllLines(const std::string& path, size_t size) {
  std::vector<ReadLine> lines;
  TextFile file = OpenTextInput(path);
  while (!AtTextEnd(file)) {
    int64_t position = TextPosition(file);
    lines.push_back({position, ReadTextLine(file)});
    if (TextPosition(file) <= position || lines.size() > size + 1) std::abort();
  }
  CloseTextFile(file);
  return lines;
}

// Number tokens until the data ends; every token must consume input.
void ReadAllNumbers(const std::string& path, size_t size) {
  TextFile file = OpenTextInput(path);
  size_t reads = 0;
  while (!AtTextEnd(file)) {
    int64_t position = TextPosition(file);
    (void)ReadTextNumber(file);
    if (TextPosition(file) <= position || ++reads > size + 1) std::abort();
  }
  CloseTextFile(file);
}

// Seeks to the line starts in the order the selector bytes pick, so seeks
// inside the buffer and behind it both happen.
void RereadLines(const std::string& path, const std::vector<ReadLine>& lines,
                 std::string_view selectors) {
  if (lines.empty()) return;
  TextFile file = OpenTextInput(path);
  for (char selector : selectors) {
    const ReadLine& line = lines[static_cast<uint8_t>(selector) % lines.size()];
    SeekText(file, line.position);
    if (ReadTextLine(file) != line.text) std::abort();
  }
  CloseTextFile(file);
}

void WriteAndCompare(const std::vector<ReadLine>& lines) {
  TextFile out = CreateTextOutput("copy.txt");
  for (const ReadLine& line : lines) WriteText(out, line.text, true);
  CloseTextFile(out);
  std::vector<ReadLine> again = ReadAllLines("copy.txt", 0x7fffffff);
  if (again.size() != lines.size()) std::abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (again[i].text != lines[i].text) std::abort();
  }
}

}  // namespace

// The first byte places the rest near the end of the read buffer (a long
// first line pushes it there), so line ends that straddle two reads are met.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterEmptyWorkDirectory();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  uint32_t shift = TakeFuzzByte(input);
  std::string bytes;
  if (shift & 0x80) bytes.assign(kBufferSize - (shift & 0x7f), 'x');
  bytes.append(input);
  WriteFuzzFile("in.txt", bytes);
  try {
    std::vector<ReadLine> lines = ReadAllLines("in.txt", bytes.size());
    ReadAllNumbers("in.txt", bytes.size());
    RereadLines("in.txt", lines, input.substr(0, 64));
    WriteAndCompare(lines);
  } catch (const FatalError&) {
    // A documented refusal of the input, not a fault.
  }
  return 0;
}
