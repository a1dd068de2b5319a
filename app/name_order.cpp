// The name order and the list sort. The exchange sort's decisions depend only
// on how names compare, so it runs on integer ranks of the names and moves
// the names themselves once at the end.
#include "app/name_order.h"

#include <algorithm>
#include <utility>

namespace {

unsigned char MappedByte(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

// The first eight mapped bytes, most significant first, so that most pairs
// of names are told apart by one integer comparison.
uint64_t NamePrefix(const std::string& name) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    prefix = prefix << 8 | (i < name.size() ? MappedByte(name[i]) : 0u);
  }
  return prefix;
}

struct KeyedRow {
  uint64_t prefix;
  int32_t row;
};

// A stable byte-at-a-time radix sort on the prefixes; a byte that every key
// shares costs no pass.
void SortByPrefix(std::vector<KeyedRow>& keyed) {
  std::vector<KeyedRow> spare(keyed.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t counts[257] = {};
    for (const KeyedRow& k : keyed) ++counts[((k.prefix >> shift) & 0xFF) + 1];
    if (std::count(std::begin(counts) + 1, std::end(counts), keyed.size()) == 1) continue;
    for (size_t b = 1; b < 257; ++b) counts[b] += counts[b - 1];
    for (const KeyedRow& k : keyed) spare[counts[(k.prefix >> shift) & 0xFF]++] = k;
    keyed.swap(spare);
  }
}

// A row and the rank of its name packed in one integer, rank in the high
// half, so that the sort moves one word per step.
template <typename Packed>
constexpr int kRowBits = sizeof(Packed) * 4;

template <typename Packed>
Packed RankOf(Packed packed) {
  return packed >> kRowBits<Packed>;
}

template <typename Packed>
int32_t RowOf(Packed packed) {
  return static_cast<int32_t>(packed & ((Packed{1} << kRowBits<Packed>)-1));
}

// rows[r] for rows 1..n: equal names share a rank, a later name a higher one.
template <typename Packed>
std::vector<Packed> NameRanks(const std::vector<std::string>& names, int32_t n) {
  std::vector<KeyedRow> keyed(static_cast<size_t>(n));
  for (int32_t r = 1; r <= n; ++r) keyed[r - 1] = {NamePrefix(names[r]), r};
  SortByPrefix(keyed);
  auto byName = [&](const KeyedRow& a, const KeyedRow& b) {
    return CompareNames(names[a.row], names[b.row]) < 0;
  };
  std::vector<Packed> ranked(static_cast<size_t>(n) + 1, 0);
  Packed rank = 0;
  for (size_t start = 0; start < keyed.size();) {
    size_t end = start + 1;
    while (end < keyed.size() && keyed[end].prefix == keyed[start].prefix) ++end;
    // Names that share their first eight bytes are told apart in full.
    if (end - start > 1) std::sort(keyed.begin() + start, keyed.begin() + end, byName);
    for (size_t i = start; i < end; ++i) {
      if (i > 0 && (i == start || byName(keyed[i - 1], keyed[i]))) ++rank;
      ranked[keyed[i].row] = rank << kRowBits<Packed> | static_cast<Packed>(keyed[i].row);
    }
    start = end;
  }
  return ranked;
}

// Each pass moves the row at i + gap down while the row gap places before it
// comes after it: the chain of exchanges of the sort, done as a shift. Before
// step i the rows i - gap and i are in order, so after a first exchange made
// without a branch (whether it happens is what the processor cannot guess)
// the chain goes on only when row i - gap now comes after row i.
template <typename Packed>
void ShellSortRanks(std::vector<Packed>& rows, int32_t n) {
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = 1; i <= n - gap; ++i) {
      Packed low = rows[i];
      Packed high = rows[i + gap];
      Packed flip = (low ^ high) & (Packed{0} - static_cast<Packed>(RankOf(low) > RankOf(high)));
      Packed moving = low ^ flip;  // the row now at i
      rows[i] = moving;
      rows[i + gap] = high ^ flip;
      if (i <= gap || RankOf(rows[i - gap]) <= RankOf(moving)) continue;
      int32_t j = i - gap;
      while (j >= 1 && RankOf(rows[j]) > RankOf(moving)) {
        rows[j + gap] = rows[j];
        j -= gap;
      }
      rows[j + gap] = moving;
    }
  }
}

template <typename Packed>
void SortRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n) {
  std::vector<Packed> rows = NameRanks<Packed>(names, n);
  ShellSortRanks(rows, n);
  std::vector<std::string> sortedNames(names.size());
  std::vector<int32_t> sortedNumbers(numbers);
  sortedNames[0] = std::move(names[0]);
  for (int32_t r = 1; r <= n; ++r) {
    sortedNames[r] = std::move(names[RowOf(rows[r])]);
    sortedNumbers[r] = numbers[RowOf(rows[r])];
  }
  for (size_t r = static_cast<size_t>(n) + 1; r < names.size(); ++r) {
    sortedNames[r] = std::move(names[r]);
  }
  names.swap(sortedNames);
  numbers.swap(sortedNumbers);
}

}  // namespace

int CompareNames(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    unsigned char x = MappedByte(a[i]);
    unsigned char y = MappedByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n) {
  if (n < 2) return;
  if (n < 65536) {
    SortRows<uint32_t>(names, numbers, n);
  } else {
    SortRows<uint64_t>(names, numbers, n);
  }
}
