// Fuzz target: word wrapping and framed windows on arbitrary texts, widths
// and places. Wrapping may only turn blanks into "|" and add "|"; drawing
// may only touch the page, whatever the window's size and place.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/memory_platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

std::string WithoutBreaks(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '|') kept += c;
  }
  return kept;
}

int32_t SignedByte(std::string_view& bytes) {
  return static_cast<int8_t>(TakeFuzzByte(bytes));
}

}  // namespace

// Bytes 0-1 the width (signed 16 bits), 2-8 window place, size and colours;
// the rest is the text, its first "%%" line splitting off a title.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto platform = InstallMemoryPlatform();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int32_t width = static_cast<int16_t>(TakeFuzzByte(input) | (TakeFuzzByte(input) << 8));
  int32_t left = SignedByte(input), right = SignedByte(input);
  int32_t top = SignedByte(input), height = SignedByte(input);
  int32_t colours = static_cast<int32_t>(TakeFuzzByte(input));
  bool shadow = (SignedByte(input) & 1) != 0;
  int32_t textFg = SignedByte(input);
  auto parts = SplitFuzzInput(reinterpret_cast<const uint8_t*>(input.data()), input.size(), 2);
  const std::string& text = parts[1].empty() ? parts[0] : parts[1];
  const std::string title = parts[1].empty() ? std::string() : parts[0];

  std::string wrapped = WrapText(text, width);
  if (wrapped.size() < text.size() || WithoutBreaks(wrapped) != WithoutBreaks(text)) std::abort();
  (void)WindowTextWidth(wrapped);

  ResetScreen();
  OpenCentredWindow(top, {{colours & 15, colours >> 4}, textFg, shadow}, wrapped, title);
  DrawFramedWindow({left, right, top, height}, {{colours >> 4, colours & 15}, textFg, shadow}, text,
                   title);
  WriteTextAt(top, left, title);
  return 0;
}
