// The name order and the lists' Shell sort. The sort's decisions depend only
// on how names compare, so the fast form puts the names in order once and
// replays each pass as the stable sort of every chain of rows it works on;
// the plain form, which it must match, stands beside it.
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

// Runs of rows up to this long are sorted by insertion, and from kLongRun on
// by a radix sort.
constexpr size_t kShortRun = 32;
constexpr size_t kLongRun = 256;
// Lists up to this long take the plain Shell sort as it stands.
constexpr int32_t kPlainSortRows = 16;

// A row of a run whose names agree before byte at: the mapped word of its
// name from at on, and its length, cut to at + 9 ("longer than this word").
// Rows compare as their names do from at on, as far as this word tells.
struct WordedRow {
  uint64_t word;
  uint32_t length;
  int32_t row;
};

bool WordedBefore(const WordedRow& a, const WordedRow& b) {
  if (a.word != b.word) return a.word < b.word;
  return a.length < b.length;
}

uint32_t LengthCut(std::string_view name, size_t at) {
  return static_cast<uint32_t>(std::min(name.size(), at + 9));
}

// Rows of a run still to be ordered: [start, end) of the run.
struct PendingRows {
  size_t start, end;
};

// A radix sort's second array and its digit counts.
template <typename Key>
struct RadixSpace {
  std::vector<Key> spare;
  std::vector<uint32_t> counts;
};

// The sort's working arrays, each for one purpose, kept by each thread from
// one list to the next.
struct SortScratch {
  std::vector<uint64_t> nameKeys;               // first name bytes above the row, radix sorted
  RadixSpace<uint64_t> nameRadix;               // for nameKeys
  std::vector<uint64_t> nextWords;              // each row's name word after the key's bytes
  std::vector<WordedRow> run;                   // rows whose keys agree, ordered word by word
  std::vector<PendingRows> runs;                // parts of run still to be ordered
  std::vector<PendingRows> pending;             // those of them left for the next word
  std::vector<uint32_t> places;                 // the places in run of their rows
  std::vector<WordedRow> wordSpare;             // the radix sort of a long run's other half
  std::vector<PendingRows> wordBuckets;         // its buckets still to be dealt
  std::vector<std::pair<size_t, size_t>> ties;  // runs of equal names, places of the order
  std::vector<uint64_t> movedRows;              // a bit for each row of a list put in order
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

// A stable byte-at-a-time radix sort on the top bytes of the keys (least
// significant digit first); a byte that every key shares costs no pass. The
// counts of all bytes come from one read.
template <typename Key>
void SortByTopBytes(std::vector<Key>& keys, RadixSpace<Key>& space, int topBytes) {
  constexpr int kDigits = sizeof(Key);
  std::vector<Key>& spare = space.spare;
  spare.resize(keys.size());
  std::vector<uint32_t>& counts = space.counts;
  counts.assign(kDigits * 257, 0);
  const int lowest = kDigits - topBytes;
  for (Key key : keys) {
    for (int digit = lowest; digit < kDigits; ++digit) {
      ++counts[static_cast<size_t>(digit * 257) + ((key >> (8 * digit)) & 0xFF) + 1];
    }
  }
  for (int digit = lowest; digit < kDigits; ++digit) {
    uint32_t* count = counts.data() + digit * 257;
    if (std::count(count + 1, count + 257, keys.size()) == 1) continue;
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    const int shift = 8 * digit;
    for (Key key : keys) spare[count[(key >> shift) & 0xFF]++] = key;
    keys.swap(spare);
  }
}

void InsertWordedRows(WordedRow* rows, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    WordedRow item = rows[i];
    size_t j = i;
    for (; j > 0 && WordedBefore(item, rows[j - 1]); --j) rows[j] = rows[j - 1];
    rows[j] = item;
  }
}

// Rows ordered by a radix sort of their words, most significant byte first:
// the leading bytes that all rows of a bucket share are passed over at once,
// the first byte that tells them apart deals them into 256 buckets by one
// count and one move, and each bucket goes on from the next byte, down to
// buckets short enough for insertion. Rows of one word are then ordered by
// length. The buckets still to be dealt are kept as a list, not recursion.
void SortByWords(WordedRow* rows, size_t count) {
  std::vector<PendingRows>& buckets = sortScratch.wordBuckets;
  buckets.assign(1, {0, count});
  std::vector<WordedRow>& spare = sortScratch.wordSpare;
  spare.resize(std::max(spare.size(), count));
  while (!buckets.empty()) {
    const PendingRows bucket = buckets.back();
    buckets.pop_back();
    WordedRow* from = rows + bucket.start;
    const size_t size = bucket.end - bucket.start;
    uint64_t differing = 0;
    for (size_t i = 1; i < size; ++i) differing |= from[i].word ^ from[0].word;
    if (differing == 0) {
      std::sort(from, from + size, WordedBefore);
      continue;
    }
    const int shift = 56 - std::countl_zero(differing) / 8 * 8;
    uint32_t ends[257] = {};
    for (size_t i = 0; i < size; ++i) ++ends[((from[i].word >> shift) & 0xFF) + 1];
    for (size_t b = 1; b < 257; ++b) ends[b] += ends[b - 1];
    for (size_t i = 0; i < size; ++i) spare[ends[(from[i].word >> shift) & 0xFF]++] = from[i];
    std::copy(spare.begin(), spare.begin() + static_cast<ptrdiff_t>(size), from);
    // ends[b] is now where bucket b ends.
    for (size_t b = 0, start = 0; b < 256; start = ends[b++]) {
      const size_t part = ends[b] - start;
      if (part > kShortRun) {
        buckets.push_back({bucket.start + start, bucket.start + ends[b]});
      } else {
        InsertWordedRows(from + start, part);
      }
    }
  }
}

void SortWordedRows(WordedRow* rows, size_t count) {
  // Most runs hold a few rows, where insertion beats the general sort, and a
  // radix sort beats it on long ones.
  if (count <= kShortRun) {
    InsertWordedRows(rows, count);
  } else if (count < kLongRun) {
    std::sort(rows, rows + count, WordedBefore);
  } else {
    SortByWords(rows, count);
  }
}

// Rows [first, last) of a list: one thread's share of a step of the sort.
struct RowBlock {
  size_t first, last;
};

// Fewer rows than this a block are not worth a thread of their own.
constexpr size_t kRowsPerBlock = 8192;

// The rows [0, rows) in as many blocks as the threads can share, but no
// smaller than kRowsPerBlock.
std::vector<RowBlock> SplitRows(size_t rows, TaskLimit limit) {
  const size_t threads = limit.threads == 0 ? UsableProcessors() : limit.threads;
  const size_t count = std::clamp<size_t>(rows / kRowsPerBlock, 1, std::max<size_t>(threads, 1));
  std::vector<RowBlock> blocks(count);
  for (size_t b = 0; b < count; ++b) blocks[b] = {rows * b / count, rows * (b + 1) / count};
  return blocks;
}

// The list's rows radix sorted by their first name bytes: keys in that
// order, nextWords by row, the name bytes above nameShift in a key, and at,
// the byte where the next words begin.
struct RadixSortedRows {
  const TextList& names;
  const std::vector<uint64_t>& keys;
  const std::vector<uint64_t>& nextWords;
  int nameShift;
  size_t at;
};

// The words from byte at on of the rows of parts, whose names all go on past
// byte at. The rows' names lie all over the text; each is fetched a few rows
// ahead, its place in the list of rows before that, so that the reads
// overlap instead of waiting in turn.
void ReadNextWords(const TextList& names, size_t at, WordedRow* rows,
                   const std::vector<PendingRows>& parts) {
  std::vector<uint32_t>& places = sortScratch.places;
  places.clear();
  for (const PendingRows& part : parts) {
    for (size_t i = part.start; i < part.end; ++i) places.push_back(static_cast<uint32_t>(i));
  }
  constexpr size_t kTextAhead = 8;
  constexpr size_t kSpanAhead = 2 * kTextAhead;
  auto rowOf = [&](size_t k) { return static_cast<size_t>(rows[places[k]].row); };
  const size_t count = places.size();
  for (size_t k = 0; k < count; ++k) {
    if (k + kSpanAhead < count) __builtin_prefetch(&names.rows[rowOf(k + kSpanAhead)]);
    if (k + kTextAhead < count) {
      __builtin_prefetch(names.text.data() + names.rows[rowOf(k + kTextAhead)].begin + at);
    }
    WordedRow& worded = rows[places[k]];
    std::string_view name = names[static_cast<size_t>(worded.row)];
    worded.word = MappedWord(name, at);
    worded.length = LengthCut(name, at);
  }
}

// Rows of a run whose names agree before byte at, put in name order: a most
// significant digit first sort with eight bytes a digit. The parts of every
// run that agree so far are taken a digit at a time, all of them, so that the
// next words of all their rows are read in one stretch, where the reads of
// the names, out of row order, overlap one another. Runs of equal names are
// noted as [start, end) places counted from first.
void OrderRowsFrom(const TextList& names, size_t at, WordedRow* rows, size_t first,
                   std::vector<PendingRows>& parts, std::vector<std::pair<size_t, size_t>>& ties) {
  std::vector<PendingRows>& next = sortScratch.pending;
  for (; !parts.empty(); at += 8) {
    next.clear();
    for (const PendingRows& part : parts) {
      WordedRow* run = rows + part.start;
      const size_t size = part.end - part.start;
      SortWordedRows(run, size);
      for (size_t i = 0; i < size;) {
        size_t j = i + 1;
        while (j < size && run[j].word == run[i].word && run[j].length == run[i].length) ++j;
        if (j - i > 1) {
          // Equal words and lengths: the names end within the word and are
          // equal, or both go on and the next word tells.
          if (run[i].length <= at + 8) {
            ties.emplace_back(first + part.start + i, first + part.start + j);
          } else {
            next.push_back({part.start + i, part.start + j});
          }
        }
        i = j;
      }
    }
    ReadNextWords(names, at + 8, rows, next);
    parts.swap(next);
  }
}

// The runs of rows whose keys share their name bytes that begin in block,
// put in name order from byte at on; their ties are added to ties.
void OrderRunsFrom(const RadixSortedRows& sorted, RowBlock block, int32_t* order,
                   std::vector<std::pair<size_t, size_t>>& ties) {
  const auto& [names, keys, nextWords, nameShift, at] = sorted;
  std::vector<WordedRow>& run = sortScratch.run;
  run.resize(block.last - block.first);
  std::vector<PendingRows>& runs = sortScratch.runs;
  runs.clear();
  const size_t rows = keys.size();
  for (size_t start = block.first; start < block.last;) {
    const uint64_t prefix = keys[start] >> nameShift;
    size_t end = start + 1;
    while (end < rows && (keys[end] >> nameShift) == prefix) ++end;
    for (size_t i = start; i < end; ++i) run[i - block.first].row = order[i];
    if (end - start > 1) {
      runs.push_back({start - block.first, end - block.first});
      for (size_t i = start; i < end; ++i) {
        WordedRow& worded = run[i - block.first];
        worded.word = nextWords[static_cast<size_t>(worded.row - 1)];
        worded.length = LengthCut(names[static_cast<size_t>(worded.row)], at);
      }
    }
    start = end;
  }
  OrderRowsFrom(names, at, run.data(), block.first, runs, ties);
  for (size_t i = block.first; i < block.last; ++i) order[i] = run[i - block.first].row;
}

// order[0..n) gets the rows in name order; the runs of equal names in it are
// given as [start, end) places of that order. The reading of the names and
// the runs after the radix sort, which are independent of one another, are
// shared among the threads by blocks of rows.
void RowsInNameOrder(const TextList& names, int32_t n, int32_t* order,
                     std::vector<std::pair<size_t, size_t>>& ties, TaskLimit limit) {
  const KeyLayout layout = LayoutFor(n);
  const uint64_t rowMask = (uint64_t{1} << layout.rowBits) - 1;
  const int nameShift = 64 - 8 * layout.prefixBytes;
  const auto at = static_cast<size_t>(layout.prefixBytes);
  const auto rows = static_cast<size_t>(n);
  std::vector<uint64_t>& keys = sortScratch.nameKeys;
  keys.resize(rows);
  // The next word of every name too, read in row order for the runs below,
  // which would otherwise look each name up out of order.
  std::vector<uint64_t>& nextWords = sortScratch.nextWords;
  nextWords.resize(rows);
  std::vector<RowBlock> blocks = SplitRows(rows, limit);
  RunTasks(
      blocks.size(),
      [&](size_t b) {
        for (size_t k = blocks[b].first; k < blocks[b].last; ++k) {
          std::string_view name = names[k + 1];
          keys[k] = (MappedWord(name, 0) >> nameShift << nameShift) | static_cast<uint64_t>(k + 1);
          nextWords[k] = MappedWord(name, at);
        }
      },
      limit);
  SortByTopBytes(keys, sortScratch.nameRadix, layout.prefixBytes);
  for (size_t i = 0; i < rows; ++i) order[i] = static_cast<int32_t>(keys[i] & rowMask);
  // A block begins where a run begins, so that no run is split.
  for (size_t b = 1; b < blocks.size(); ++b) {
    size_t& first = blocks[b].first;
    first = std::max(first, blocks[b - 1].first);
    while (first > 0 && first < rows &&
           (keys[first] >> nameShift) == (keys[first - 1] >> nameShift))
      ++first;
    blocks[b - 1].last = first;
  }
  const RadixSortedRows sorted{names, keys, nextWords, nameShift, at};
  if (blocks.size() == 1) {
    OrderRunsFrom(sorted, blocks[0], order, ties);
    return;
  }
  std::vector<std::vector<std::pair<size_t, size_t>>> blockTies(blocks.size());
  RunTasks(
      blocks.size(), [&](size_t b) { OrderRunsFrom(sorted, blocks[b], order, blockTies[b]); },
      limit);
  for (const auto& found : blockTies) ties.insert(ties.end(), found.begin(), found.end());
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

// In the replay each row of the name order is one key, its place in the
// pass above its row, so that putting equal names in the order of their
// places moves one array. Lists of fewer than 65536 rows take 32-bit keys,
// which halve the memory every pass goes through.
template <typename Key>
struct Placing {
  static constexpr int kShift = 4 * sizeof(Key);
  static constexpr Key kRowBits = (Key{1} << kShift) - 1;
  std::vector<Key> placed;         // the name order's rows, each under its place
  std::vector<Key> sortedRun;      // a long run of equal names, radix sorted by place
  RadixSpace<Key> radix;           // for sortedRun
  std::vector<uint32_t> nextFree;  // each chain's next free place in the pass
};
thread_local Placing<uint32_t> smallPlacing;
thread_local Placing<uint64_t> largePlacing;

// The runs of equal names, split once for the passes: most are pairs, which
// are ordered without a branch, and the rest by insertion or radix sort.
struct TieRuns {
  std::vector<uint32_t> pairStarts;               // first places of runs of two
  std::vector<std::pair<size_t, size_t>> longer;  // runs of three or more
};
thread_local TieRuns tieRuns;

void SplitTies(const std::vector<std::pair<size_t, size_t>>& ties, TieRuns& runs) {
  runs.pairStarts.clear();
  runs.longer.clear();
  for (const auto& tie : ties) {
    if (tie.second - tie.first == 2) {
      runs.pairStarts.push_back(static_cast<uint32_t>(tie.first));
    } else {
      runs.longer.push_back(tie);
    }
  }
}

// The smaller and the larger of two keys without a branch: the keys of a
// run of equal names come in either order about as often, so a branch on
// which is smaller would be mispredicted half the time.
template <typename Key>
Key SmallerKey(Key a, Key b) {
  const Key bIsSmaller = static_cast<Key>(0 - static_cast<Key>(b < a));
  return static_cast<Key>((b & bIsSmaller) | (a & ~bIsSmaller));
}
template <typename Key>
Key LargerKey(Key a, Key b) {
  return static_cast<Key>(a ^ b ^ SmallerKey(a, b));
}

// Runs of equal names up to this long take the insertion without a branch,
// whose time grows with the square of the run.
constexpr size_t kSmallTie = 8;

// An insertion sort of a few keys without a branch on the keys: each key
// goes into the sorted keys before it by a pass over all of them, in which
// a place takes the middle one of the key below it, its own and the new key
// (the larger of the key below and the smaller of its own and the new one).
template <typename Key>
void OrderSmallTie(Key* keys, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    const Key key = keys[i];
    Key above = key;
    for (size_t j = i; j > 0; --j) {
      const Key below = keys[j - 1];
      keys[j] = LargerKey(below, SmallerKey(above, key));
      above = below;
    }
    keys[0] = SmallerKey(above, key);
  }
}

// Equal names of a chain keep their order in a pass, so a run of equal names
// is taken in the order of their places. A long run is radix sorted:
// insertion would take time growing with the square of the run, and a list
// with more capacity than records has a run of empty names as long as the
// rows left over.
template <typename Key>
void OrderTiesByPlace(Placing<Key>& placing, const TieRuns& ties) {
  Key* placed = placing.placed.data();
  for (const uint32_t start : ties.pairStarts) {
    const Key a = placed[start];
    const Key b = placed[start + 1];
    placed[start] = SmallerKey(a, b);
    placed[start + 1] = LargerKey(a, b);
  }
  for (const auto& [start, end] : ties.longer) {
    const size_t count = end - start;
    if (count > kShortRun) {
      placing.sortedRun.assign(placed + start, placed + end);
      SortByTopBytes(placing.sortedRun, placing.radix, static_cast<int>(sizeof(Key)) / 2);
      std::copy(placing.sortedRun.begin(), placing.sortedRun.end(), placed + start);
    } else if (count > kSmallTie) {
      for (size_t i = start + 1; i < end; ++i) {
        const Key key = placed[i];
        size_t j = i;
        for (; j > start && placed[j - 1] > key; --j) placed[j] = placed[j - 1];
        placed[j] = key;
      }
    } else {
      OrderSmallTie(placed + start, count);
    }
  }
}

// One pass of the Shell sort with a given gap is an insertion sort of every
// chain of places gap apart, which keeps equal names of a chain in their
// order: so with the rows taken in name order, equal names in the order of
// their places, each row goes to the next free place of its chain.
template <typename Key>
void ReplayPass(Placing<Key>& placing, uint32_t gap) {
  constexpr int kShift = Placing<Key>::kShift;
  uint32_t* free = placing.nextFree.data();
  for (uint32_t c = 0; c < gap; ++c) free[c] = c + 1;
  const SmallDivisor divisor(gap);
  for (Key& key : placing.placed) {
    const auto at = static_cast<uint32_t>((key >> kShift) - 1);
    const uint32_t chain = sizeof(Key) == 4 ? divisor.Remainder(at) : at % gap;
    const uint32_t to = free[chain];
    free[chain] = to + gap;
    key = static_cast<Key>(Key{to} << kShift | (key & Placing<Key>::kRowBits));
  }
}

// The passes of the Shell sort down to a gap of 1 replayed on the rows of
// the name order: only the runs of equal names in row change their order.
template <typename Key>
void ReplayPasses(Placing<Key>& placing, int32_t* row, int32_t n,
                  const std::vector<std::pair<size_t, size_t>>& ties) {
  constexpr int kShift = Placing<Key>::kShift;
  const auto rows = static_cast<size_t>(n);
  placing.placed.resize(rows);
  // Before the first pass every row stands in its own place.
  for (size_t k = 0; k < rows; ++k) {
    const auto r = static_cast<Key>(row[k]);
    placing.placed[k] = static_cast<Key>(r << kShift | r);
  }
  placing.nextFree.resize(std::max(placing.nextFree.size(), rows / 2 + 1));
  SplitTies(ties, tieRuns);
  for (int32_t gap = n / 2; gap > 1; gap /= 2) {
    OrderTiesByPlace(placing, tieRuns);
    ReplayPass(placing, static_cast<uint32_t>(gap));
  }
  // The last pass, with a gap of 1, leaves equal names in the order of their places.
  OrderTiesByPlace(placing, tieRuns);
  for (const auto& [start, end] : ties) {
    for (size_t k = start; k < end; ++k) {
      row[k] = static_cast<int32_t>(placing.placed[k] & Placing<Key>::kRowBits);
    }
  }
}

// The Shell sort replayed: the rows put in name order once, then each pass
// replayed on the places of the rows, which moves only equal names.
void ReplayedShellSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at,
                             TaskLimit limit) {
  std::vector<std::pair<size_t, size_t>>& ties = sortScratch.ties;
  ties.clear();
  int32_t* row = at.data() + 1;
  RowsInNameOrder(names, n, row, ties, limit);
  // Without equal names every sort leaves the same order.
  if (ties.empty()) return;
  if (n < 65536) {
    ReplayPasses(smallPlacing, row, n, ties);
  } else {
    ReplayPasses(largePlacing, row, n, ties);
  }
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  return CompareNamesFrom(a, b, 0);
}

void PlainShellSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at) {
  at.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  for (int32_t p = 1; p <= n; ++p) at[static_cast<size_t>(p)] = p;
  auto name = [&](int32_t p) { return names[static_cast<size_t>(at[static_cast<size_t>(p)])]; };
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = 1; i <= n - gap; ++i) {
      for (int32_t j = i; j >= 1 && CompareNames(name(j), name(j + gap)) > 0; j -= gap) {
        std::swap(at[static_cast<size_t>(j)], at[static_cast<size_t>(j + gap)]);
      }
    }
  }
}

void ShellSortPlaces(const TextList& names, int32_t n, std::vector<int32_t>& at, TaskLimit limit) {
  if (n <= kPlainSortRows) {
    PlainShellSortPlaces(names, n, at);
    return;
  }
  at.assign(static_cast<size_t>(n) + 1, 0);
  ReplayedShellSortPlaces(names, n, at, limit);
}

void SortTextListRows(TextList& names, int32_t n, std::vector<int32_t>& at, TaskLimit limit) {
  ShellSortPlaces(names, n, at, limit);
  // The rows move along the cycles of the permutation, each once, in place:
  // a copy of them would cost as much fresh memory again.
  std::vector<uint64_t>& moved = sortScratch.movedRows;
  moved.assign(static_cast<size_t>(std::max(n, 0)) / 64 + 1, 0);
  auto isMoved = [&](size_t r) { return (moved[r / 64] >> (r % 64) & 1) != 0; };
  auto markMoved = [&](size_t r) { moved[r / 64] |= uint64_t{1} << (r % 64); };
  std::vector<TextSpan>& rows = names.rows;
  for (size_t start = 1; start <= static_cast<size_t>(std::max(n, 0)); ++start) {
    if (isMoved(start)) continue;
    const TextSpan held = rows[start];
    size_t p = start;
    for (auto from = static_cast<size_t>(at[p]); from != start; from = static_cast<size_t>(at[p])) {
      rows[p] = rows[from];
      markMoved(p);
      p = from;
    }
    rows[p] = held;
    markMoved(p);
  }
}

void SortRecordRows(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n,
                    TaskLimit limit) {
  if (n < 2) return;
  TextList list = MakeTextList({names.begin(), names.begin() + n + 1});
  std::vector<int32_t> at;
  ShellSortPlaces(list, n, at, limit);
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
