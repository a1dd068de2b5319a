// The bulk line scans: line ends are found sixty-four bytes at a time where
// the processor offers it, since a cold start scans every line of six files.
#include "kit/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "kit/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kScanBlock = size_t{1} << 16;

// Called with the block consumed; false when no data is left.
bool Refill(LineScanner& s) {
  if (s.noMore) return false;
  s.bufferStart += static_cast<int64_t>(s.used);
  s.pos = 0;
  s.used = 0;
  if (s.buffer.empty()) s.buffer.resize(kScanBlock);
  int64_t got = ReadBytes(s.file, s.buffer.data(), static_cast<int64_t>(s.buffer.size()));
  s.bytes = s.buffer.data();
  s.used = got > 0 ? static_cast<size_t>(got) : 0;
  if (s.used == 0) {
    s.noMore = true;
    return false;
  }
  if (const void* stop = std::memchr(s.bytes, kEndOfData, s.used)) {
    s.used = static_cast<size_t>(static_cast<const char*>(stop) - s.bytes);
    s.noMore = true;
  }
  return s.used > 0;
}

// Finds up to need CRs in bytes[0..size); returns how many, with after set
// just past the last one found. Whole blocks are counted, and only the block
// that holds the last CR wanted is looked at one CR at a time.
[[gnu::always_inline]] inline int32_t CountCarriageReturns(const char* bytes, size_t size,
                                                           int32_t need, size_t& after) {
  int32_t found = 0;
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    uint64_t mask = ByteMask(bytes + i, kCarriageReturn);
    if (mask == 0) continue;
    auto inBlock = static_cast<int32_t>(std::popcount(mask));
    if (found + inBlock < need) {
      found += inBlock;
      after = i + static_cast<size_t>(63 - std::countl_zero(mask)) + 1;
      continue;
    }
    for (int32_t skip = need - found - 1; skip > 0; --skip) mask &= mask - 1;
    after = i + static_cast<size_t>(std::countr_zero(mask)) + 1;
    return need;
  }
  for (; i < size; ++i) {
    if (bytes[i] != kCarriageReturn) continue;
    after = i + 1;
    if (++found == need) return need;
  }
  return found;
}

#if defined(__x86_64__) || defined(__i386__)
// The same where the processor counts the bits of a word in one
// instruction: the baseline instruction set has none, and the call that
// replaces it costs more than the rest of the scan of a block.
[[gnu::target("popcnt")]] int32_t CountCarriageReturnsByPopcnt(const char* bytes, size_t size,
                                                               int32_t need, size_t& after) {
  return CountCarriageReturns(bytes, size, need, after);
}

// Asked once; a scan may begin before the static constructors have run.
bool HasPopcnt() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
  return has;
}
#endif

// CountCarriageReturns in the fastest form this processor runs.
int32_t FindCarriageReturns(const char* bytes, size_t size, int32_t need, size_t& after) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasPopcnt()) return CountCarriageReturnsByPopcnt(bytes, size, need, after);
#endif
  return CountCarriageReturns(bytes, size, need, after);
}

bool Available(LineScanner& s) {
  if (s.pos == s.used && !Refill(s)) return false;
  if (s.afterCr) {
    s.afterCr = false;
    if (s.bytes[s.pos] == kLineFeed && ++s.pos == s.used && !Refill(s)) return false;
  }
  return true;
}

// A skip of at least this many lines counts the line ends ahead in parts,
// side by side, before it moves: a record near the end of a large file lies
// millions of lines in.
constexpr int32_t kCountedSkipLines = 1 << 16;
constexpr int64_t kCountedPart = int64_t{1} << 18;

// The line ends of one part of a file: the CRs before the end of data, and
// whether the data ends within the part (a 1Ah, or the physical end).
struct CountedPart {
  int64_t start = 0;
  int64_t carriageReturns = 0;
  bool dataEnds = false;
};

// Reads the part's bytes into bytes; their count, up to the end of data.
size_t ReadPart(const DosFile& file, int64_t start, std::vector<char>& bytes, bool& dataEnds) {
  bytes.resize(static_cast<size_t>(kCountedPart));
  const auto got = static_cast<size_t>(ReadBytesAt(file, start, bytes.data(), kCountedPart));
  dataEnds = got < bytes.size();
  if (const void* stop = std::memchr(bytes.data(), kEndOfData, got)) {
    dataEnds = true;
    return static_cast<size_t>(static_cast<const char*>(stop) - bytes.data());
  }
  return got;
}

thread_local std::vector<char> partBytes;

void CountPart(const DosFile& file, CountedPart& part) {
  size_t after = 0;
  const size_t size = ReadPart(file, part.start, partBytes, part.dataEnds);
  part.carriageReturns =
      FindCarriageReturns(partBytes.data(), size, std::numeric_limits<int32_t>::max(), after);
}

// Moves the scanner past up to need line ends of the file ahead, each a CR,
// counted a round of parts at a time on every processor; the lines skipped,
// 0 where the scanner is left as it was. The rest of a skip, a last line
// without a line end among it, is the ordinary scan's.
int32_t SkipCountedLines(LineScanner& s, int32_t need) {
  const int64_t from = Position(s);
  const int64_t length = FileLength(s.file);
  const size_t round = std::max<size_t>(UsableProcessors(), 1) * 4;
  int64_t found = 0;
  for (int64_t start = from; start < length;) {
    std::vector<CountedPart> parts;
    for (; parts.size() < round && start < length; start += kCountedPart) {
      parts.push_back({start, 0, false});
    }
    RunTasks(parts.size(), [&](size_t p) { CountPart(s.file, parts[p]); });
    for (const CountedPart& part : parts) {
      if (found + part.carriageReturns >= need || part.dataEnds) {
        // The last line end wanted lies in this part, or the last there is.
        const auto wanted =
            static_cast<int32_t>(std::min<int64_t>(need - found, part.carriageReturns));
        if (wanted == 0) return 0;
        bool dataEnds = false;
        const size_t size = ReadPart(s.file, part.start, partBytes, dataEnds);
        size_t after = 0;
        // A file changed meanwhile is left to the ordinary scan.
        if (FindCarriageReturns(partBytes.data(), size, wanted, after) != wanted) return 0;
        const int64_t to = part.start + static_cast<int64_t>(after);
        SeekTo(s.file, to);
        s.bufferStart = to;
        s.pos = 0;
        s.used = 0;
        s.afterCr = true;
        s.lineStarted = false;
        return static_cast<int32_t>(found + wanted);
      }
      found += part.carriageReturns;
    }
  }
  return 0;
}

void LoadWindow(LineWindow& w, int64_t at, size_t size) {
  if (w.capacity < size) {
    w.buffer = std::make_unique_for_overwrite<char[]>(size);
    w.capacity = size;
  }
  w.start = at;
  w.used =
      static_cast<size_t>(ReadBytesAt(*w.file, at, w.buffer.get(), static_cast<int64_t>(size)));
}

}  // namespace

uint64_t ByteMask(const char* bytes, char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)))}
            << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= uint64_t{bytes[i] == byte} << i;
  return mask;
#endif
}

// Sixteen bytes at a time where the processor offers it, since a name mostly
// ends within the first sixteen.
const char* FindLineStop(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i endOfData = _mm_set1_epi8(kEndOfData);
  for (; end - from >= 16; from += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, endOfData));
    if (int mask = _mm_movemask_epi8(stops))
      return from + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  for (; from < end; ++from) {
    if (*from == kCarriageReturn || *from == kEndOfData) return from;
  }
  return end;
}

LineStartState LineStartStateAfter(char before2, char before1) {
  LineStartState state;
  state.crAt2 = before2 == kCarriageReturn;
  state.crAt1 = before1 == kCarriageReturn;
  state.lfAt1 = before1 == kLineFeed;
  return state;
}

uint64_t LineStartsInBlock(LineStartState& state, const char* bytes) {
  const uint64_t cr = ByteMask(bytes, kCarriageReturn);
  const uint64_t lf = ByteMask(bytes, kLineFeed);
  const uint64_t crShift1 = cr << 1 | uint64_t{state.crAt1};
  const uint64_t crShift2 = cr << 2 | uint64_t{state.crAt1} << 1 | uint64_t{state.crAt2};
  const uint64_t lfShift1 = lf << 1 | uint64_t{state.lfAt1};
  state.crAt1 = (cr >> 63) != 0;
  state.crAt2 = ((cr >> 62) & 1) != 0;
  state.lfAt1 = (lf >> 63) != 0;
  return (crShift1 & ~lf) | (crShift2 & lfShift1);
}

bool LineStartsAtByte(LineStartState& state, char byte) {
  bool starts = (state.crAt1 && byte != kLineFeed) || (state.crAt2 && state.lfAt1);
  state.crAt2 = state.crAt1;
  state.crAt1 = byte == kCarriageReturn;
  state.lfAt1 = byte == kLineFeed;
  return starts;
}

LineScanner OpenLineScanner(const std::string& dosPath, int64_t offset) {
  LineScanner scanner;
  scanner.file = OpenDosFile(dosPath, OpenMode::kRead);
  if (offset > 0) {
    SeekTo(scanner.file, offset);
    scanner.bufferStart = offset;
  }
  return scanner;
}

bool AtDataEnd(LineScanner& s) {
  return !Available(s);
}

int64_t Position(const LineScanner& s) {
  return s.bufferStart + static_cast<int64_t>(s.pos);
}

int32_t SkipLines(LineScanner& s, int32_t count) {
  int32_t done = 0;
  bool counted = false;
  while (done < count) {
    if (!Available(s)) {
      if (!s.lineStarted) return done;
      s.lineStarted = false;
      ++done;
      continue;
    }
    if (!counted && !s.noMore && count - done >= kCountedSkipLines) {
      counted = true;
      done += SkipCountedLines(s, count - done);
      continue;
    }
    size_t after = 0;
    int32_t found = FindCarriageReturns(s.bytes + s.pos, s.used - s.pos, count - done, after);
    if (found == 0) {
      s.pos = s.used;
      s.lineStarted = true;
      continue;
    }
    done += found;
    s.pos += after;
    s.afterCr = true;
    s.lineStarted = false;
  }
  return count;
}

bool ReadScannedLine(LineScanner& s, std::string& line) {
  line.clear();
  return AppendScannedLine(s, line);
}

bool AppendScannedLine(LineScanner& s, std::string& line) {
  if (!Available(s)) return false;
  for (;;) {
    const char* from = s.bytes + s.pos;
    size_t left = s.used - s.pos;
    if (const void* cr = std::memchr(from, kCarriageReturn, left)) {
      size_t length = static_cast<size_t>(static_cast<const char*>(cr) - from);
      line.append(from, length);
      s.pos += length + 1;
      s.afterCr = true;
      s.lineStarted = false;
      return true;
    }
    line.append(from, left);
    s.pos = s.used;
    if (!Available(s)) return true;
  }
}

bool PeekByte(LineScanner& s, char& byte) {
  if (!Available(s)) return false;
  byte = s.bytes[s.pos];
  return true;
}

bool ReadLineAt(LineWindow& w, int64_t offset, size_t blockSize, std::string& line) {
  int64_t at = offset;
  for (bool first = true;; first = false) {
    if (at < w.start || at >= w.start + static_cast<int64_t>(w.used)) {
      LoadWindow(w, at, blockSize);
      if (w.used == 0) return !first;
    }
    const char* from = w.buffer.get() + (at - w.start);
    const char* end = w.buffer.get() + w.used;
    if (first && *from == kEndOfData) return false;
    const char* stop = FindLineStop(from, end);
    line.append(from, static_cast<size_t>(stop - from));
    if (stop != end) return true;
    at = w.start + static_cast<int64_t>(w.used);
  }
}
