// The order of record names in a list: bytes compared with the small ASCII
// letters taken as capitals, and the gap-halving exchange sort whose way of
// leaving equal names is part of what the lists show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text_list.h"

// Negative, zero or positive as a comes before, equals or comes after b.
int CompareNames(std::string_view a, std::string_view b);

// Sorts rows 1..n of names, moving numbers[r] with names[r]; equal names end
// up exactly where the exchange sort leaves them. Both vectors have at least
// n + 1 elements; rows past n are untouched.
void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n);

// The same sort without moving anything: at[p] for p = 1..n is the row that
// ends up at row p (at[0] = 0; at gets n + 1 elements). names has at least
// n + 1 rows.
void ExchangeSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at);
// ExchangeSortPlaces, and then rows 1..n of names put in that order.
void SortTextListRows(TextList& names, int32_t n, std::vector<int32_t>& at);
