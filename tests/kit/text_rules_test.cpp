// Tests of the text and number rules: written numbers, reading numbers back,
// integer conversion, lower-casing, trimming, search, the position pattern
// and the checks of the substring operations.
#include "kit/text_rules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "kit/fatal_error.h"

namespace {

// Runs the action and expects it to throw a FatalError whose status is the given code. A return
// without a throw counts as a failure, and an exception of another type passes through to the test
// framework.
void ExpectFatal(int code, const std::function<void()>& action) {
  try {
    action();
    // ADD_FAILURE records the failure without leaving the function, so the remaining cases of a
    // table still run.
    ADD_FAILURE() << "expected error " << code;
  } catch (const FatalError& error) {
    EXPECT_EQ(error.status, code) << error.message;
  }
}

// The first place holds a minus or a blank, and a blank follows the number. kFull keeps 15
// significant digits, so 0.1 + 0.2 reads 0.3; kShort keeps 7, so 12345678 becomes 12345680.
// Negative zero loses its sign.
TEST(WrittenNumber, Forms) {
  struct Case {
    double value;
    NumberForm form;
    std::string written;
  } cases[] = {
      {4, NumberForm::kFull, " 4 "},
      {-12, NumberForm::kFull, "-12 "},
      {0, NumberForm::kFull, " 0 "},
      {-0.0, NumberForm::kFull, " 0 "},
      {1, NumberForm::kShort, " 1 "},
      {2147483647, NumberForm::kFull, " 2147483647 "},
      {999999999999999, NumberForm::kFull, " 999999999999999 "},
      {1234567890123456789.0, NumberForm::kFull, " 1234567890123460000 "},
      {12345678, NumberForm::kShort, " 12345680 "},
      {0.5, NumberForm::kFull, " 0.5 "},
      {-2.25, NumberForm::kShort, "-2.25 "},
      {0.1 + 0.2, NumberForm::kFull, " 0.3 "},
      {1.0 / 3, NumberForm::kShort, " 0.3333333 "},
      {0.00012, NumberForm::kFull, " 0.00012 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrittenNumber(c.value, c.form), c.written) << c.value;
  }
  // NumberToText keeps the sign place but has no blank at the end.
  EXPECT_EQ(NumberToText(4), " 4");
  EXPECT_EQ(NumberToText(-12), "-12");
}

// The longest leading part that reads as a number counts and the rest is ignored. An exponent
// without digits is dropped, so "12E+" is 12. After a bare & the digits are octal: "&17" is 8 + 7
// = 15, while "&18" stops at the 8 and gives 1.
TEST(TextToNumber, Forms) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"12 - Strength", 12},
      {"  7", 7},
      {"\t\n 9", 9},
      {"Strength", 0},
      {"", 0},
      {"1 2", 1},
      {"-5", -5},
      {"+3.5", 3.5},
      {"- 5", 0},
      {".25", 0.25},
      {"5.", 5},
      {"1.2.3", 1.2},
      {"1.5E3", 1500},
      {"2e-2", 0.02},
      {"3D2", 300},
      {"4d+1", 40},
      {"12E", 12},
      {"12E+", 12},
      {"12abc", 12},
      {"&H1F", 31},
      {"&hff", 255},
      {"&O17", 15},
      {"&Q17", 15},
      {"&B101", 5},
      {"&17", 15},
      {"&18", 1},
      {"&Hxyz", 0},
      {"&", 0},
      {"&B102", 2},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << "\"" << c.text << "\"";
  }
}

// Values too large for a double stop at DBL_MAX with their sign, and values too small become 0.
TEST(TextToNumber, HugeInputsStayFinite) {
  std::string digits(5000, '9');
  EXPECT_EQ(TextToNumber(digits), DBL_MAX);
  EXPECT_EQ(TextToNumber("-" + digits), -DBL_MAX);
  EXPECT_EQ(TextToNumber("1e999999999999999999999"), DBL_MAX);
  EXPECT_EQ(TextToNumber("1e-999999999999999999999"), 0);
  EXPECT_EQ(TextToNumber("0." + std::string(400, '0') + "1"), 0);
  // Digits and exponent must be weighed together: clamping the 401 digits to DBL_MAX before
  // applying e-400 would not give 1.
  EXPECT_DOUBLE_EQ(TextToNumber("1" + std::string(400, '0') + "e-400"), 1);
  EXPECT_EQ(TextToNumber("&H" + std::string(400, 'F')), DBL_MAX);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST(IntegerConversion, NearestWithHalfToEven) {
  struct Case {
    double value;
    int32_t nearest;
  } cases[] = {
      {2.5, 2},   {3.5, 4},         {-2.5, -2},
      {-3.5, -4}, {2.4999, 2},      {2.6, 3},
      {-0.4, 0},  {32767.4, 32767}, {2147483647, 2147483647},
      {0.5, 0},   {1.5, 2},         {-2147483648.0, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt32(c.value), c.nearest) << c.value;
  EXPECT_EQ(ToInt16(32767.4), 32767);
  EXPECT_EQ(ToInt16(-32768), -32768);
  // The range applies to the rounded value: -32768.5 ties to the even -32768 and fits, while
  // 32767.5 below ties to 32768 and overflows.
  EXPECT_EQ(ToInt16(-32768.5), -32768);
  for (double outside :
       {2147483647.5, 2147483648.0, -2147483649.0, double(NAN), double(INFINITY)}) {
    ExpectFatal(kOverflow, [&] { ToInt32(outside); });
  }
  for (double outside : {32767.5, 32768.0, -32769.0, double(NAN)}) {
    ExpectFatal(kOverflow, [&] { ToInt16(outside); });
  }
}

// Bytes other than A to Z and the listed capitals must come back unchanged.
TEST(ToLowerCase, EveryByte) {
  const std::pair<int, int> capitals[] = {{0x8E, 0x84}, {0x99, 0x94}, {0x9A, 0x81}, {0x90, 0x82},
                                          {0xA5, 0xA4}, {0x8F, 0x86}, {0x80, 0x87}};
  // The counter is an int because an 8-bit one would wrap before reaching 256.
  for (int byte = 0; byte < 256; ++byte) {
    int expected = byte;
    if (byte >= 'A' && byte <= 'Z') expected = byte + 32;
    for (auto [capital, small] : capitals) {
      if (byte == capital) expected = small;
    }
    std::string lowered = ToLowerCase(std::string(1, static_cast<char>(byte)));
    // Where char is signed, 0x84 would compare as -124 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(lowered[0]), expected) << "byte " << byte;
  }
}

// Only the space character is trimmed; a tab stops the trimming, even with spaces beyond it.
TEST(Trim, BlanksOnly) {
  EXPECT_EQ(TrimLeftBlanks("  a b  "), "a b  ");
  EXPECT_EQ(TrimRightBlanks("  a b  "), "  a b");
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimLeftBlanks("\t a"), "\t a");
  EXPECT_EQ(TrimRightBlanks("a\t "), "a\t");
  EXPECT_EQ(TrimLeftBlanks("   "), "");
  EXPECT_EQ(TrimRightBlanks(""), "");
}

// Positions count from 1 at the beginning of the text, whatever the start, and 0 means not found.
// An empty needle is found at the start itself while that lies within the text: start 3 in "abc"
// gives 3, start 4 gives 0.
TEST(FindText, Cases) {
  struct Case {
    int32_t start;
    std::string text, needle;
    int32_t found;
  } cases[] = {
      {1, "", "", 0},      {1, "abc", "", 1},      {3, "abc", "", 3},      {4, "abc", "", 0},
      {4, "abc", "c", 0},  {1, "abcabc", "bc", 2}, {3, "abcabc", "bc", 5}, {1, "abc", "B", 0},
      {1, "ab", "abc", 0}, {1, "a-b", "-", 2},     {2, "aXa", "a", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindText(c.start, c.text, c.needle), c.found)
        << c.start << " \"" << c.text << "\" \"" << c.needle << "\"";
  }
  ExpectFatal(kInvalidArgument, [] { FindText(0, "abc", "a"); });
  // The start is checked even when text and needle are empty.
  ExpectFatal(kInvalidArgument, [] { FindText(-1, "", ""); });
}

// Each run of # takes one number, rounded and right-aligned. A number too wide for its field is
// written whole after a %: 999.5 rounds to 1000, which does not fit "###". The pattern repeats
// while numbers remain, and output stops at a field that has none left. Here 2.5 gives 3, unlike
// ToInt32, which gives 2.
TEST(FormatNumberPattern, Fields) {
  struct Case {
    std::string pattern;
    std::vector<double> numbers;
    std::string out;
  } cases[] = {
      {"#####/##### [###%]", {7, 120, 5.83}, "    7/  120 [  6%]"},
      {"#####", {123456}, "%123456"},
      {"###", {2.5}, "  3"},
      {"###", {2.4}, "  2"},
      {"###", {999.5}, "%1000"},
      {"###", {0}, "  0"},
      {"a ## b", {5}, "a  5 b"},
      {"[##]", {1, 2}, "[ 1][ 2]"},
      {"no field", {1}, "no field"},
      {"x ## y", {}, "x "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberPattern(c.pattern, c.numbers), c.out) << c.pattern;
  }
}

// Lengths beyond the end are cut to what is there, and a start past the end gives an empty text.
TEST(CheckedStringOperations, ValidArguments) {
  EXPECT_EQ(LeftText("abc", 2), "ab");
  EXPECT_EQ(LeftText("abc", 9), "abc");
  EXPECT_EQ(LeftText("abc", 0), "");
  EXPECT_EQ(TextFrom("abc", 2), "bc");
  EXPECT_EQ(TextFrom("abc", 4), "");
  EXPECT_EQ(TextFrom("abc", 99), "");
  EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(MidText("abc", 2, 99), "bc");
  EXPECT_EQ(MidText("abc", 9, 1), "");
  EXPECT_EQ(CharacterCode("a\xE9", 2), 0xE9);
  EXPECT_EQ(Blanks(3), "   ");
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(RepeatCharacter(3, '*'), "***");
  EXPECT_EQ(CountCharacter("a|b||c", '|'), 3);
  EXPECT_EQ(RemoveCharacter("&Save & quit", '&'), "Save  quit");
}

// CharacterCode needs an existing position, so 4 in "abc" is an error although TextFrom accepts
// it.
TEST(CheckedStringOperations, InvalidArgumentsEndWithCode5) {
  const std::function<void()> invalid[] = {
      [] { LeftText("abc", -1); },      [] { TextFrom("abc", 0); },
      [] { MidText("abc", 0, 1); },     [] { MidText("abc", 1, -1); },
      [] { CharacterCode("", 1); },     [] { CharacterCode("abc", 0); },
      [] { CharacterCode("abc", 4); },  [] { Blanks(-1); },
      [] { RepeatCharacter(-2, 'x'); },
  };
  for (const auto& action : invalid) ExpectFatal(kInvalidArgument, action);
}

}  // namespace
