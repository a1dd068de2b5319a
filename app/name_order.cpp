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

uint64_t BigEndianWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// Eight bytes of name from at on, most significant first, past its end
// zero; small ASCII letters taken as capitals, eight at a time. Names compare
// as these words do, one after another, and then by length: a zero past the
// end of the shorter name never outweighs a real byte of the longer one.
// Every load stays inside the name: a word cut by the name's end is read as
// the name's last eight bytes, shifted up.
uint64_t MappedWord(std::string_view name, size_t at) {
  const size_t size = name.size();
  uint64_t word = 0;
  if (at + 8 <= size) {
    word = BigEndianWord(name.data() + at);
  } else if (at < size && size >= 8) {
    word = BigEndianWord(name.data() + size - 8) << (8 * (at + 8 - size));
  } else {
    for (size_t i = at; i < size; ++i) {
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

// Runs of rows up to this long are sorted by insertion.
constexpr size_t kShortRun = 32;

// The sort's working arrays, kept by each thread from one list to the next.
struct SortScratch {
  std::vector<uint64_t> keys;
  std::vector<uint64_t> spare;
  std::vector<uint32_t> counts;
  std::vector<std::pair<uint64_t, int32_t>> run;
  std::vector<std::pair<size_t, size_t>> ties;
  std::vector<uint64_t> tieKeys;
  std::vector<uint64_t> tieSpare;
};
thread_local SortScratch sortScratch;

// Each row becomes one 64-bit key: its name's first mapped bytes above, its
// row below, so that a radix sort moves eight bytes a row. prefixBytes is how
// many whole name bytes fit above the row bits.
struct KeyLayout {
  int prefixBytes;
  int rowBits;
};

KeyLayout LayoutFor(int32_t n) {
  int rowBits = std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(n))));
  return {(64 - rowBits) / 8, rowBits};
}

// A stable byte-at-a-time radix sort on the top bytes of the keys; a byte
// that every key shares costs no pass. The counts of all bytes come from one
// read.
void SortByTopBytes(std::vector<uint64_t>& keys, std::vector<uint64_t>& spare, int prefixBytes) {
  spare.resize(keys.size());
  std::vector<uint32_t>& counts = sortScratch.counts;
  counts.assign(8 * 257, 0);
  const int lowest = 8 - prefixBytes;
  for (uint64_t key : keys) {
    for (int digit = lowest; digit < 8; ++digit) {
      ++counts[static_cast<size_t>(digit * 257) + ((key >> (8 * digit)) & 0xFF) + 1];
    }
  }
  for (int digit = lowest; digit < 8; ++digit) {
    uint32_t* count = counts.data() + digit * 257;
    if (std::count(count + 1, count + 257, keys.size()) == 1) continue;
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    const int shift = 8 * digit;
    for (uint64_t key : keys) spare[count[(key >> shift) & 0xFF]++] = key;
    keys.swap(spare);
  }
}

// Rows whose names share the key's bytes, put in order by the rest of their
// names; equal names are noted as runs [start, end) of places, counted from
// first.
// nextWords[r - 1] is the word of row r's name that follows the key's bytes.
void OrderSharedPrefix(const TextList& names, size_t at, const uint64_t* nextWords, int32_t* rows,
                       size_t count, size_t first, std::vector<std::pair<size_t, size_t>>& ties) {
  std::vector<std::pair<uint64_t, int32_t>>& run = sortScratch.run;
  run.resize(count);
  for (size_t i = 0; i < count; ++i) run[i] = {nextWords[rows[i] - 1], rows[i]};
  // Names equal in their next eight bytes are told apart in full.
  auto before = [&](const std::pair<uint64_t, int32_t>& a, const std::pair<uint64_t, int32_t>& b) {
    if (a.first != b.first) return a.first < b.first;
    return CompareNamesFrom(names[static_cast<size_t>(a.second)],
                            names[static_cast<size_t>(b.second)], at + 8) < 0;
  };
  // Most such runs hold a few rows, where insertion beats the general sort.
  if (count <= kShortRun) {
    for (size_t i = 1; i < count; ++i) {
      std::pair<uint64_t, int32_t> item = run[i];
      size_t j = i;
      for (; j > 0 && before(item, run[j - 1]); --j) run[j] = run[j - 1];
      run[j] = item;
    }
  } else {
    std::sort(run.begin(), run.end(), before);
  }
  for (size_t i = 0; i < count; ++i) rows[i] = run[i].second;
  for (size_t i = 1; i < count; ++i) {
    if (run[i - 1].first != run[i].first || before(run[i - 1], run[i])) continue;
    if (ties.empty() || ties.back().second != first + i)
      ties.emplace_back(first + i - 1, first + i);
    ties.back().second = first + i + 1;
  }
}

// order[0..n) gets the rows in name order; the runs of equal names in it are
// given as [start, end) places of that order.
void RowsInNameOrder(const TextList& names, int32_t n, int32_t* order,
                     std::vector<std::pair<size_t, size_t>>& ties) {
  const KeyLayout layout = LayoutFor(n);
  const uint64_t rowMask = (uint64_t{1} << layout.rowBits) - 1;
  const int nameShift = 64 - 8 * layout.prefixBytes;
  std::vector<uint64_t>& keys = sortScratch.keys;
  keys.resize(static_cast<size_t>(n));
  for (int32_t r = 1; r <= n; ++r) {
    uint64_t word = MappedWord(names[static_cast<size_t>(r)], 0);
    keys[static_cast<size_t>(r - 1)] = (word >> nameShift << nameShift) | static_cast<uint64_t>(r);
  }
  SortByTopBytes(keys, sortScratch.spare, layout.prefixBytes);
  const size_t rows = keys.size();
  for (size_t i = 0; i < rows; ++i) order[i] = static_cast<int32_t>(keys[i] & rowMask);
  // The radix sort's spare room is free again and in memory: it takes the
  // next word of every name, read in row order, for the runs below, which
  // would otherwise look each name up out of order.
  std::vector<uint64_t>& nextWords = sortScratch.spare;
  const auto at = static_cast<size_t>(layout.prefixBytes);
  for (int32_t r = 1; r <= n; ++r) {
    nextWords[static_cast<size_t>(r - 1)] = MappedWord(names[static_cast<size_t>(r)], at);
  }
  for (size_t start = 0; start < rows;) {
    const uint64_t prefix = keys[start] >> nameShift;
    size_t end = start + 1;
    while (end < rows && (keys[end] >> nameShift) == prefix) ++end;
    if (end - start > 1) {
      OrderSharedPrefix(names, at, nextWords.data(), order + start, end - start, start, ties);
    }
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

// A long run of equal names is put in the order of its places by a radix
// sort: insertion would take time growing with the square of the run, and a
// list with more capacity than records has a run of empty names as long as
// the rows left over.
void SortRunByPlace(uint64_t* place, int32_t* row, size_t count) {
  std::vector<uint64_t>& keys = sortScratch.tieKeys;
  keys.resize(count);
  for (size_t i = 0; i < count; ++i) keys[i] = place[i] << 32 | static_cast<uint32_t>(row[i]);
  SortByTopBytes(keys, sortScratch.tieSpare, 4);
  for (size_t i = 0; i < count; ++i) {
    place[i] = keys[i] >> 32;
    row[i] = static_cast<int32_t>(keys[i] & 0xFFFFFFFFu);
  }
}

// Equal names of a chain keep their order in a pass, so a run of equal names
// is taken in the order of their places.
void OrderTiesByPlace(std::vector<uint64_t>& place, int32_t* row,
                      const std::vector<std::pair<size_t, size_t>>& ties) {
  for (const auto& [start, end] : ties) {
    if (end - start > kShortRun) {
      SortRunByPlace(place.data() + start, row + start, end - start);
      continue;
    }
    for (size_t i = start + 1; i < end; ++i) {
      uint64_t p = place[i];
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
void ReplayPass(std::vector<uint64_t>& place, std::vector<uint64_t>& nextFree, uint32_t gap) {
  for (uint32_t c = 0; c < gap; ++c) nextFree[c] = c + 1;
  const SmallDivisor divisor(gap);
  uint64_t* free = nextFree.data();
  for (uint64_t& p : place) {
    const auto at = static_cast<uint32_t>(p - 1);
    uint32_t chain = kSmall ? divisor.Remainder(at) : at % gap;
    uint64_t to = free[chain];
    free[chain] = to + gap;
    p = to;
  }
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  return CompareNamesFrom(a, b, 0);
}

void ExchangeSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at) {
  at.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  if (n < 1) return;
  std::vector<std::pair<size_t, size_t>>& ties = sortScratch.ties;
  ties.clear();
  int32_t* row = at.data() + 1;
  RowsInNameOrder(names, n, row, ties);
  // Without equal names every sort leaves the same order; the last pass, with
  // a gap of 1, leaves the rows in name order and equal names by place.
  if (ties.empty()) return;
  // The keys and the radix sort's spare room are done with, and are already
  // in memory: they hold the places and the chains' next free places.
  std::vector<uint64_t>& place = sortScratch.keys;
  place.assign(row, row + n);
  std::vector<uint64_t>& nextFree = sortScratch.spare;
  nextFree.resize(std::max(nextFree.size(), static_cast<size_t>(n / 2) + 1));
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

void SortTextListRows(TextList& names, int32_t n, std::vector<int32_t>& at) {
  ExchangeSortPlaces(names, n, at);
  // The sort's keys are done with and already in memory: they hold the rows
  // while the rows are put in their new order.
  static_assert(sizeof(TextSpan) == sizeof(uint64_t));
  std::vector<uint64_t>& held = sortScratch.keys;
  held.resize(std::max(held.size(), static_cast<size_t>(std::max(n, 0))));
  for (int32_t r = 1; r <= n; ++r) {
    held[static_cast<size_t>(r - 1)] = std::bit_cast<uint64_t>(names.rows[static_cast<size_t>(r)]);
  }
  for (int32_t p = 1; p <= n; ++p) {
    names.rows[static_cast<size_t>(p)] =
        std::bit_cast<TextSpan>(held[static_cast<size_t>(at[static_cast<size_t>(p)] - 1)]);
  }
}

void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n) {
  if (n < 2) return;
  TextList list = MakeTextList({names.begin(), names.begin() + n + 1});
  std::vector<int32_t> at;
  ExchangeSortPlaces(list, n, at);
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
