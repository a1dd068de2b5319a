// Fuzz target: the number forms and the checked text operations on arbitrary
// text. A number read from text is finite, its written forms are short and
// read back close to it, and no operation reads outside its strings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/text_rules.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The written form of a number near the limits of a double is long but
// bounded: sign, 309 digits, or "0." and 323 zeros and the digits.
constexpr size_t kLongestWritten = 360;

void CheckWrittenForms(double value) {
  if (!std::isfinite(value)) std::abort();
  for (NumberForm form : {NumberForm::kFull, NumberForm::kShort}) {
    std::string text = NumberToText(value, form);
    if (text.size() > kLongestWritten || WrittenNumber(value, form) != text + " ") std::abort();
    double back = TextToNumber(text);
    double tolerance = std::fabs(value) * (form == NumberForm::kFull ? 1e-14 : 1e-6);
    // Values below the smallest normal double lose digits in any form.
    if (std::fabs(value) > 1e-300 && std::fabs(back - value) > tolerance) std::abort();
  }
}

void CheckIntegers(double value) {
  try {
    int32_t whole = ToInt32(value);
    if (std::fabs(whole - value) > 0.5) std::abort();
  } catch (const FatalError& error) {
    if (error.status != kOverflow) std::abort();
  }
  try {
    (void)ToInt16(value);
  } catch (const FatalError& error) {
    if (error.status != kOverflow) std::abort();
  }
}

// Positions and counts from the input, so the checked operations see
// arguments on both sides of their limits.
void CheckTextOperations(const std::string& text, int32_t a, int32_t b) {
  auto refused = [](auto operation) {
    try {
      operation();
    } catch (const FatalError& error) {
      if (error.status != kInvalidArgument) std::abort();
    }
  };
  refused([&] { (void)LeftText(text, a); });
  refused([&] { (void)TextFrom(text, a); });
  refused([&] { (void)MidText(text, a, b); });
  refused([&] { (void)CharacterCode(text, a); });
  refused([&] {
    int32_t found = FindText(a, text, text.substr(text.size() / 2));
    if (found < 0 || static_cast<size_t>(found) > text.size() + 1) std::abort();
  });
  (void)TrimBlanks(text);
  (void)ToLowerCase(text);
  (void)RemoveCharacter(text, ' ');
  (void)CountCharacter(text, '#');
}

int32_t SmallNumber(std::string_view& bytes) {
  return static_cast<int32_t>(TakeFuzzByte(bytes)) - 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int32_t a = SmallNumber(input);
  int32_t b = SmallNumber(input);
  std::string text(input);
  double value = TextToNumber(text);
  CheckWrittenForms(value);
  CheckIntegers(value);
  CheckTextOperations(text, a, b);
  // The text as a print pattern over numbers read from its own pieces.
  std::vector<double> numbers;
  for (size_t at = 0; at < text.size() && numbers.size() < 8; at += 1 + text.size() / 8) {
    numbers.push_back(TextToNumber(text.substr(at)));
  }
  (void)FormatNumberPattern(text, numbers);
  return 0;
}
