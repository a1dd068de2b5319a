// The order of record names in a list: bytes compared with the small ASCII
// letters taken as capitals, and the gap-halving Shell sort whose way of
// leaving equal names is part of what the lists show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/parallel.h"
#include "kit/text_list.h"

// Negative, zero or positive as a comes before, equals or comes after b.
int CompareNames(std::string_view a, std::string_view b);

// Sorts rows 1..n of names, moving numbers[r] with names[r]; equal names end
// up exactly where the Shell sort leaves them. Both vectors have at least
// n + 1 elements; rows past n are untouched. The limit bounds the threads
// that share the work; the order never depends on it.
void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n,
                    TaskLimit limit = {});

// The Shell sort without moving anything: at[p] for p = 1..n is the row that
// ends up at row p (at[0] = 0; at gets n + 1 elements). names has at least
// n + 1 rows. Gaps halve from n div 2 down to 1; each pass, for i = 1 .. n -
// gap, exchanges rows j and j + gap while row j's name comes after the other
// one's, going back by gap; equal names are never exchanged. Up to
// limit.threads threads share the work (1: the caller's alone).
void ShellSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at,
                     TaskLimit limit = {1});
// The same Shell sort exchange by exchange, as plainly as it is stated:
// ShellSortPlaces must leave every list as this does (and takes it for short
// lists); its time grows with about the square of n.
void PlainShellSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at);
// ShellSortPlaces, and then rows 1..n of names put in that order.
void SortTextListRows(TextList& names, int32_t n, std::vector<int32_t>& at, TaskLimit limit = {1});
