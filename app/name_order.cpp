// The name order and the list sort. The exchange sort's decisions depend only
// on how names compare, so the names are put in order once, and each pass of
// the sort is replayed as the stable sort of every chain of rows it works on.
#include "app/name_order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// Eight bytes of name from at on, most significant first, past its end
// zero; small ASCII letters taken as capitals, eight at a time. Names compare
// as these words do, one after another, and then by length: a zero past the
// end of the shorter name never outweighs a real byte of the longer one.
uint64_t MappedWord(std::string_view name, size_t at) {
  uint64_t word = 0;
  if (at + 8 <= name.size()) {
    std::memcpy(&word, name.data() + at, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  } else {
    for (size_t i = at; i < name.size(); ++i) {
      word |= uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * (i - at));
    }
  }
  uint64_t low = word & ~kHighBits;
  uint64_t fromA = (low + (0x80 - 'a') * kEveryByte) & kHighBits;
  uint64_t pastZ = (low + (0x80 - 'z' - 1) * kEveryByte) & kHighBits;
  uint64_t small = fromA & ~pastZ & ~word;
  return word - (small >> 2);  // 80h >> 2 is the 20h between a letter's two forms
}

// CompareNames for names whose first at bytes are known to be equal.
int CompareNamesFrom(std::string_view a, std::string_view b, size_t at) {
  for (size_t end = std::max(a.size(), b.size()); at < end; at += 8) {
    uint64_t x = MappedWord(a, at);
    uint64_t y = MappedWord(b, at);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

struct KeyedRow {
  uint64_t prefix;
  int32_t row;
};

// The sort's working arrays, kept by each thread from one list to the next:
// fresh memory costs a page fault per page, more than the sort itself.
struct SortScratch {
  std::vector<KeyedRow> keyed;
  std::vector<KeyedRow> spare;
  std::vector<uint32_t> counts;
  std::vector<int32_t> row;
  std::vector<uint32_t> place;
  std::vector<uint32_t> nextFree;
  std::vector<std::pair<size_t, size_t>> ties;
};
thread_local SortScratch sortScratch;

// A stable byte-at-a-time radix sort on the prefixes; a byte that every key
// shares costs no pass. The counts of all eight bytes come from one read.
void SortByPrefix(std::vector<KeyedRow>& keyed) {
  std::vector<KeyedRow>& spare = sortScratch.spare;
  spare.resize(keyed.size());
  std::vector<uint32_t>& counts = sortScratch.counts;
  counts.assign(8 * 257, 0);
  for (const KeyedRow& k : keyed) {
    for (int digit = 0; digit < 8; ++digit) {
      ++counts[static_cast<size_t>(digit * 257) + ((k.prefix >> (8 * digit)) & 0xFF) + 1];
    }
  }
  for (int digit = 0; digit < 8; ++digit) {
    uint32_t* count = counts.data() + digit * 257;
    if (std::count(count + 1, count + 257, keyed.size()) == 1) continue;
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    const int shift = 8 * digit;
    for (const KeyedRow& k : keyed) spare[count[(k.prefix >> shift) & 0xFF]++] = k;
    keyed.swap(spare);
  }
}

// The rows in name order, and the runs of equal names in it as [start, end)
// places of that order.
void RowsInNameOrder(const std::vector<std::string_view>& names, int32_t n,
                     std::vector<int32_t>& order, std::vector<std::pair<size_t, size_t>>& ties) {
  std::vector<KeyedRow>& keyed = sortScratch.keyed;
  keyed.resize(static_cast<size_t>(n));
  for (int32_t r = 1; r <= n; ++r) keyed[r - 1] = {MappedWord(names[r], 0), r};
  SortByPrefix(keyed);
  order.resize(keyed.size());
  auto compare = [&](const KeyedRow& a, const KeyedRow& b) {
    return CompareNamesFrom(names[a.row], names[b.row], 8);
  };
  for (size_t start = 0; start < keyed.size();) {
    size_t end = start + 1;
    while (end < keyed.size() && keyed[end].prefix == keyed[start].prefix) ++end;
    // Names that share their first eight bytes are told apart in full.
    if (end - start > 1) {
      std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(start),
                keyed.begin() + static_cast<std::ptrdiff_t>(end),
                [&](const KeyedRow& a, const KeyedRow& b) { return compare(a, b) < 0; });
      for (size_t i = start + 1; i < end; ++i) {
        if (compare(keyed[i - 1], keyed[i]) != 0) continue;
        if (ties.empty() || ties.back().second != i) ties.emplace_back(i - 1, i);
        ties.back().second = i + 1;
      }
    }
    for (size_t i = start; i < end; ++i) order[i] = keyed[i].row;
    start = end;
  }
}

// p % d for p and d below 2^16 by multiplication.
struct SmallDivisor {
  uint32_t divisor;
  uint64_t inverse;  // ceil(2^32 / divisor), exact enough for such p and d
  explicit SmallDivisor(uint32_t d) : divisor(d), inverse((uint64_t{1} << 32) / d + 1) {}
  uint32_t Remainder(uint32_t p) const {
    return p - divisor * static_cast<uint32_t>((p * inverse) >> 32);
  }
};

// Equal names of a chain keep their order in a pass, so a run of equal names
// is taken in the order of their places.
void OrderTiesByPlace(std::vector<uint32_t>& place, std::vector<int32_t>& row,
                      const std::vector<std::pair<size_t, size_t>>& ties) {
  for (const auto& [start, end] : ties) {
    for (size_t i = start + 1; i < end; ++i) {
      uint32_t p = place[i];
      int32_t r = row[i];
      size_t j = i;
      for (; j > start && place[j - 1] > p; --j) {
        place[j] = place[j - 1];
        row[j] = row[j - 1];
      }
      place[j] = p;
      row[j] = r;
    }
  }
}

// One pass of the exchange sort with a given gap sorts every chain of places
// gap apart on its own, and keeps equal names of a chain in their order: so
// with the rows taken in name order, equal names in the order of their
// places, each row goes to the next free place of its chain. place[k] is the
// place of the row k-th in name order.
template <bool kSmall>
void ReplayPass(std::vector<uint32_t>& place, std::vector<uint32_t>& nextFree, uint32_t gap) {
  for (uint32_t c = 0; c < gap; ++c) nextFree[c] = c + 1;
  const SmallDivisor divisor(gap);
  uint32_t* free = nextFree.data();
  for (uint32_t& p : place) {
    uint32_t chain = kSmall ? divisor.Remainder(p - 1) : (p - 1) % gap;
    uint32_t to = free[chain];
    free[chain] = to + gap;
    p = to;
  }
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  return CompareNamesFrom(a, b, 0);
}

void ExchangeSortPlaces(const std::vector<std::string_view>& names, int32_t n,
                        std::vector<int32_t>& at) {
  at.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  if (n < 1) return;
  std::vector<int32_t>& row = sortScratch.row;
  std::vector<std::pair<size_t, size_t>>& ties = sortScratch.ties;
  ties.clear();
  RowsInNameOrder(names, n, row, ties);
  // Without equal names every sort leaves the same order; the last pass, with
  // a gap of 1, leaves the rows in name order and equal names by place.
  if (!ties.empty()) {
    std::vector<uint32_t>& place = sortScratch.place;
    place.assign(row.begin(), row.end());
    std::vector<uint32_t>& nextFree = sortScratch.nextFree;
    nextFree.resize(static_cast<size_t>(n / 2) + 1);
    for (int32_t gap = n / 2; gap > 1; gap /= 2) {
      OrderTiesByPlace(place, row, ties);
      if (n < 65536) {
        ReplayPass<true>(place, nextFree, static_cast<uint32_t>(gap));
      } else {
        ReplayPass<false>(place, nextFree, static_cast<uint32_t>(gap));
      }
    }
    OrderTiesByPlace(place, row, ties);
  }
  std::copy(row.begin(), row.end(), at.begin() + 1);
}

void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n) {
  if (n < 2) return;
  std::vector<std::string_view> views(names.begin(), names.begin() + n + 1);
  std::vector<int32_t> at;
  ExchangeSortPlaces(views, n, at);
  std::vector<int32_t> oldNumbers(numbers.begin(), numbers.begin() + n + 1);
  for (int32_t p = 1; p <= n; ++p) numbers[p] = oldNumbers[at[p]];
  // The names move along the cycles of the permutation, each once.
  for (int32_t start = 1; start <= n; ++start) {
    if (at[start] == start || at[start] == 0) continue;
    std::string held = std::move(names[start]);
    int32_t p = start;
    while (at[p] != start) {
      int32_t from = at[p];
      names[p] = std::move(names[from]);
      at[p] = 0;
      p = from;
    }
    names[p] = std::move(held);
    at[p] = 0;
  }
}
