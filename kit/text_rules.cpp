// The text and number rules: how numbers are written and read back, the
// integer conversions, lower-casing, trimming, search and the checked
// substring operations that every layer shares.
#include "kit/text_rules.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/fatal_error.h"

namespace {

// Decimal digits of |value| rounded to `digits` significant digits, without an
// exponent and without trailing fraction zeros. A value below 1 keeps its
// leading "0" so the text reads back unambiguously.
std::string DecimalDigits(double magnitude, int digits) {
  if (magnitude == 0) return "0";
  if (std::isinf(magnitude)) return "inf";
  if (std::isnan(magnitude)) return "nan";
  char scientific[64];
  // One digit stands before the point, so digits - 1 behind it gives the wanted number of
  // significant digits, already rounded: 0.25 at 7 digits becomes "2.500000e-01".
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, magnitude);
  std::string mantissa;
  const char* cursor = scientific;
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor != '.') mantissa += *cursor;
  }
  int exponent = std::atoi(cursor + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int mantissaLength = static_cast<int>(mantissa.size());
  // For 0.025 the mantissa is "25" and the exponent -2, so one zero goes in between: "0.025".
  if (exponent < 0) return "0." + std::string(-exponent - 1, '0') + mantissa;
  // All digits lie before the point, and zeros fill the missing places: 1200 has mantissa "12" and
  // exponent 3, so 4 - 2 = 2 zeros follow.
  if (exponent + 1 >= mantissaLength) {
    return mantissa + std::string(exponent + 1 - mantissaLength, '0');
  }
  // The point falls inside the digits: 12.5 has mantissa "125" and exponent 1, giving "12", the
  // point and "5".
  return mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than every base used here, so any other character ends the number in BasedNumber.
  return 99;
}

// The "&" forms: the digits of the base right behind the marker.
double BasedNumber(const std::string& text, size_t pos) {
  // Without a letter the digits are octal: "&17" is 15, while "&H1F" is 31.
  int base = 8;
  if (pos < text.size()) {
    switch (text[pos]) {
      case 'H':
      case 'h':
        base = 16, ++pos;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        base = 8, ++pos;
        break;
      case 'B':
      case 'b':
        base = 2, ++pos;
        break;
      default:
        break;
    }
  }
  double value = 0;
  for (; pos < text.size() && DigitValue(text[pos]) < base; ++pos) {
    // The cap keeps a very long run of digits finite instead of letting it reach infinity.
    value = std::min(value * base + DigitValue(text[pos]), DBL_MAX);
  }
  return value;
}

// Reads an exponent's digits, saturating far beyond any double's range so an
// absurdly long exponent cannot overflow.
int64_t ExponentDigits(const std::string& text, size_t& pos) {
  int64_t value = 0;
  for (; pos < text.size() && IsDecimalDigit(text[pos]); ++pos) {
    // The cap is applied at every digit, so the product stays near 10^10 at most and fits 64 bits.
    // The remaining digits are still passed over.
    value = std::min<int64_t>(value * 10 + (text[pos] - '0'), 1000000000);
  }
  return value;
}

// The decimal form: sign, digits with one point, optional exponent.
double DecimalNumber(const std::string& text, size_t pos) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::string whole, fraction;
  while (pos < text.size() && IsDecimalDigit(text[pos])) whole += text[pos++];
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDecimalDigit(text[pos])) fraction += text[pos++];
  }
  // A text such as "-", "." or "abc" has no digits and counts as 0, even if an exponent letter
  // follows.
  if (whole.empty() && fraction.empty()) return 0;
  int64_t exponent = 0;
  if (pos < text.size() && IsExponentLetter(text[pos])) {
    size_t at = pos + 1;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negativeExponent = text[at++] == '-';
    }
    // "12E" without exponent digits stops before the letter.
    if (at < text.size() && IsDecimalDigit(text[at])) {
      exponent = ExponentDigits(text, at);
      if (negativeExponent) exponent = -exponent;
    }
  }
  // The parts are put together in one regular form for from_chars, so ".5" becomes "0.5e0" and "7"
  // becomes "7.e0". The sign is left out and applied at the end.
  std::string normal =
      (whole.empty() ? "0" : whole) + "." + fraction + "e" + std::to_string(exponent);
  double value = 0;
  auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  (void)end;
  // from_chars leaves value unchanged when the result is out of range, so the value has to be
  // chosen here.
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: pick the nearest finite end.
    size_t firstNonZero = whole.find_first_not_of('0');
    // magnitude estimates the decimal place of the first nonzero digit. "1e400" gives 400 + 1 =
    // 401, so DBL_MAX is taken.
    int64_t magnitude = exponent;
    if (firstNonZero != std::string::npos) {
      magnitude += static_cast<int64_t>(whole.size() - firstNonZero);
    } else {
      // An out-of-range number has a nonzero digit somewhere, so if the whole part has none, the
      // fraction does. "0.001e-400" gives -400 - 2 = -402, so the result is 0.
      magnitude -= static_cast<int64_t>(fraction.find_first_not_of('0'));
    }
    value = magnitude > 0 ? DBL_MAX : 0.0;
  }
  return negative ? -value : value;
}

std::string FormatValue(double value) {
  char text[64];
  // 17 significant digits tell any two doubles apart, so a message shows a value just past a limit
  // as different from the limit.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

[[noreturn]] void InvalidArgument(const std::string& operation, int32_t argument) {
  FatalErrorReport(kInvalidArgument,
                   "invalid argument " + std::to_string(argument) + " to " + operation);
}

}  // namespace

std::string WrittenNumber(double value, NumberForm form) {
  return NumberToText(value, form) + " ";
}

std::string NumberToText(double value) {
  return NumberToText(value, NumberForm::kFull);
}

std::string NumberToText(double value, NumberForm form) {
  // Rounding to 15 digits hides binary residue: 0.1 + 0.2 is written as " 0.3".
  const int digits = form == NumberForm::kFull ? 15 : 7;
  std::string text = DecimalDigits(std::fabs(value), digits);
  // The digits come from the absolute value and the sign is decided here. Negative zero is not
  // below 0, so it gets the blank.
  const bool negative = value < 0 && text != "0";
  return (negative ? "-" : " ") + text;
}

double TextToNumber(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  // The marker counts only directly behind the leading blanks, tabs and LFs. With a sign before
  // it, the text goes to DecimalNumber, which finds no digits and returns 0.
  if (pos < text.size() && text[pos] == '&') return BasedNumber(text, pos + 1);
  return DecimalNumber(text, pos);
}

double RoundHalfEven(double value) {
  double down = std::floor(value);
  double rest = value - down;
  // An exact half moves up only from an odd floor: 2.5 stays at 2 and 3.5 becomes 4. The test is
  // for nonzero because fmod keeps the sign: -2.5 has floor -3 and remainder -1, and becomes -2.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0)) return down + 1;
  return down;
}

int32_t ToInt32(double value) {
  return ToInt32(value, "");
}

bool FitsInt32(double value) {
  double nearest = RoundHalfEven(value);
  // The limits apply after rounding: 2147483647.4 fits, 2147483647.5 rounds up and does not. NaN
  // fails both comparisons and so does not fit.
  return nearest >= INT32_MIN && nearest <= INT32_MAX;
}

int32_t ToInt32(double value, const std::string& readFrom) {
  double nearest = RoundHalfEven(value);
  // The check must come before the cast, because converting an out-of-range double to an integer
  // is undefined.
  if (!FitsInt32(value)) {
    FatalErrorReport(kOverflow, "overflow: " + FormatValue(value) +
                                    (readFrom.empty() ? "" : " in " + readFrom) +
                                    " does not fit a 32-bit integer");
  }
  return static_cast<int32_t>(nearest);
}

int16_t ToInt16(double value) {
  double nearest = RoundHalfEven(value);
  // The negated form also catches NaN, for which both comparisons are false. 32767.4 passes as
  // 32767, while 32767.5 rounds to 32768 and ends the run.
  if (!(nearest >= INT16_MIN && nearest <= INT16_MAX)) {
    FatalErrorReport(kOverflow,
                     "overflow: " + FormatValue(value) + " does not fit a 16-bit integer");
  }
  return static_cast<int16_t>(nearest);
}

const std::array<uint8_t, 256>& LowerCaseTable() {
  // The table is built once, on the first call, and the language makes that safe when several
  // threads call at once. Later calls only hand out the same constant table.
  static const std::array<uint8_t, 256> kLower = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint8_t>(c + 32);
    // The two arrays pair up by index, so an entry added to one needs its partner in the other and
    // a higher loop count below.
    const uint8_t capitals[] = {0x8E, 0x99, 0x9A, 0x90, 0xA5, 0x8F, 0x80};
    const uint8_t smalls[] = {0x84, 0x94, 0x81, 0x82, 0xA4, 0x86, 0x87};
    for (int i = 0; i < 7; ++i) table[capitals[i]] = smalls[i];
    return table;
  }();
  return kLower;
}

std::string ToLowerCase(std::string text) {
  const std::array<uint8_t, 256>& lower = LowerCaseTable();
  // The cast to an unsigned byte is needed for the index: where char is signed, bytes from 80h up
  // would give a negative one.
  for (char& c : text) c = static_cast<char>(lower[static_cast<uint8_t>(c)]);
  return text;
}

std::string TrimLeftBlanks(const std::string& text) {
  // Only the blank is trimmed; tabs and line ends stay. A text of nothing but blanks becomes
  // empty.
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRightBlanks(const std::string& text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimBlanks(const std::string& text) {
  return TrimLeftBlanks(TrimRightBlanks(text));
}

bool HasBlankEnds(const std::string& text) {
  // The empty test comes first because front and back need at least one character.
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

int32_t FindText(int32_t start, const std::string& text, const std::string& needle) {
  if (start < 1) InvalidArgument("FindText start", start);
  // This precedes the test for an empty needle, so an empty needle is found at start only when
  // start lies within the text.
  if (text.empty() || static_cast<size_t>(start) > text.size()) return 0;
  if (needle.empty()) return start;
  // The search counts from 0 and the result from 1: looking for "b" in "abab" from 3 searches from
  // index 2, finds index 3 and returns 4.
  size_t found = text.find(needle, static_cast<size_t>(start) - 1);
  return found == std::string::npos ? 0 : static_cast<int32_t>(found + 1);
}

std::string FormatNumberPattern(const std::string& pattern, const std::vector<double>& numbers) {
  std::string out;
  size_t pos = 0;
  // The field search below runs until it meets a "#", so a pattern without one has to be returned
  // before the loop.
  if (pattern.find('#') == std::string::npos) return pattern;
  // Each pass fills one field and copies the literal text up to the next, so pos ends at a "#" or
  // at the end of the pattern. "## of ##" with 3 and 12 gives " 3 of 12".
  for (double number : numbers) {
    // A pattern with fewer fields than numbers starts over, as a print-using
    // statement does with its format.
    if (pos >= pattern.size()) pos = 0;
    while (pattern[pos] != '#') out += pattern[pos++];
    size_t width = 0;
    while (pos < pattern.size() && pattern[pos] == '#') ++width, ++pos;
    // The largest double has 309 digits before the point, so the sign and the closing zero byte
    // fit as well.
    char digits[400];
    // Halves go away from zero here, unlike in RoundHalfEven: 2.5 is shown as 3.
    double whole = std::round(number);
    if (whole == 0) whole = 0;  // no "-0"
    std::snprintf(digits, sizeof digits, "%.0f", whole);
    size_t length = std::strlen(digits);
    // A number too wide for its field is written in full behind a "%": 123 in "##" gives "%123".
    if (length > width) {
      out += '%';
    } else {
      out.append(width - length, ' ');
    }
    out += digits;
    while (pos < pattern.size() && pattern[pos] != '#') out += pattern[pos++];
  }
  // With no numbers, only the literal text before the first field is returned.
  if (numbers.empty()) out = pattern.substr(0, pattern.find('#'));
  return out;
}

std::string LeftText(const std::string& text, int32_t count) {
  if (count < 0) InvalidArgument("LeftText count", count);
  // A count beyond the length gives the whole text, since substr stops at the end.
  return text.substr(0, static_cast<size_t>(count));
}

std::string TextFrom(const std::string& text, int32_t position) {
  if (position < 1) InvalidArgument("TextFrom position", position);
  // substr throws for a start beyond the end, so such positions return an empty text here.
  if (static_cast<size_t>(position) > text.size()) return std::string();
  return text.substr(static_cast<size_t>(position) - 1);
}

std::string MidText(const std::string& text, int32_t position, int32_t count) {
  if (position < 1) InvalidArgument("MidText position", position);
  if (count < 0) InvalidArgument("MidText count", count);
  if (static_cast<size_t>(position) > text.size()) return std::string();
  // Fewer characters come back when the text ends first: position 2 and count 5 in "abcd" give
  // "bcd".
  return text.substr(static_cast<size_t>(position) - 1, static_cast<size_t>(count));
}

int CharacterCode(const std::string& text, int32_t position) {
  // There is no byte to return past the end, so such a position ends the run here, where MidText
  // would return an empty text.
  if (position < 1 || static_cast<size_t>(position) > text.size()) {
    InvalidArgument("CharacterCode position", position);
  }
  return static_cast<unsigned char>(text[static_cast<size_t>(position) - 1]);
}

std::string Blanks(int32_t count) {
  // A negative count would turn into a huge size in the cast below.
  if (count < 0) InvalidArgument("Blanks count", count);
  return std::string(static_cast<size_t>(count), ' ');
}

std::string RepeatCharacter(int32_t count, char character) {
  if (count < 0) InvalidArgument("RepeatCharacter count", count);
  return std::string(static_cast<size_t>(count), character);
}

int32_t CountCharacter(const std::string& text, char character) {
  return static_cast<int32_t>(std::count(text.begin(), text.end(), character));
}

std::string RemoveCharacter(const std::string& text, char character) {
  std::string kept;
  // The result is never longer than the text, so one reservation is enough.
  kept.reserve(text.size());
  for (char c : text) {
    if (c != character) kept += c;
  }
  return kept;
}
