// The order of record names in a list: bytes compared with the small ASCII
// letters taken as capitals, and the gap-halving exchange sort whose way of
// leaving equal names is part of what the lists show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Negative, zero or positive as a comes before, equals or comes after b.
int CompareNames(const std::string& a, const std::string& b);

// Sorts rows 1..n of names, moving numbers[r] with names[r]; equal names end
// up exactly where the exchange sort leaves them. Both vectors have at least
// n + 1 elements; rows past n are untouched.
void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n);
