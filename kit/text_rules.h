// The text and number rules every part of the browser shares: conversions
// between text and numbers, padding patterns, lower-casing, trimming, search
// and the checked string operations. Positions are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The two written forms of a number: up to 15 significant digits, or up to 7.
enum class NumberForm { kFull, kShort };

// Sign position ("-" or a blank), the digits, and one trailing blank: 4 -> " 4 ".
// A value that is not whole shows its fraction ("0.25"), never an exponent.
std::string WrittenNumber(double value, NumberForm form);
// As WrittenNumber without the trailing blank: 4 -> " 4", -12 -> "-12".
std::string NumberToText(double value);
std::string NumberToText(double value, NumberForm form);
// The leading number of a text (decimal with fraction and exponent, or &H/&O/&B
// forms); 0 for a text that does not start with a number.
double TextToNumber(const std::string& text);

// The nearest whole number, an exact half going to the even neighbour.
double RoundHalfEven(double value);
// Whether the nearest whole number (RoundHalfEven) fits a 32-bit integer.
bool FitsInt32(double value);
// The nearest integer as RoundHalfEven gives it; a value outside the range
// of the integer (FitsInt32) ends the run with code 6.
int32_t ToInt32(double value);
// ToInt32 for a number read from a file: an overflow names what it was, as
// "the count line of data\moves.dat".
int32_t ToInt32(double value, const std::string& readFrom);
int16_t ToInt16(double value);

// A to Z and the code page 437 capitals with small forms to their small forms.
std::string ToLowerCase(std::string text);
// The same rule as a table of every byte's lower-case form, for the scans
// that lower-case byte by byte.
const std::array<uint8_t, 256>& LowerCaseTable();
std::string TrimLeftBlanks(const std::string& text);
std::string TrimRightBlanks(const std::string& text);
std::string TrimBlanks(const std::string& text);  // both ends
// True when text begins or ends with a blank, which trimming would take away.
bool HasBlankEnds(const std::string& text);

// First position at or after start where needle begins in text, or 0.
// start below 1 ends the run with code 5.
int32_t FindText(int32_t start, const std::string& text, const std::string& needle);

// The numeric "#" fields of pattern filled with numbers, literal text kept.
std::string FormatNumberPattern(const std::string& pattern, const std::vector<double>& numbers);

// Checked string operations; invalid arguments end the run with code 5.
std::string LeftText(const std::string& text, int32_t count);     // first count characters
std::string TextFrom(const std::string& text, int32_t position);  // from position on
std::string MidText(const std::string& text, int32_t position, int32_t count);
int CharacterCode(const std::string& text, int32_t position);  // byte value 0-255
std::string Blanks(int32_t count);
std::string RepeatCharacter(int32_t count, char character);
int32_t CountCharacter(const std::string& text, char character);
std::string RemoveCharacter(const std::string& text, char character);
