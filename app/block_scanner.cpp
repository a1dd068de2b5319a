// The block scanner: line ends are found thirty-two bytes at a time where the
// processor offers it, since a cold start scans every line of six files.
#include "app/block_scanner.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kScanBlock = size_t{1} << 18;
constexpr char kEndOfData = 0x1A;

// Called with the buffer consumed; false when no data is left.
bool Refill(BlockScanner& s) {
  if (s.noMore) return false;
  s.bufferStart += static_cast<int64_t>(s.used);
  s.pos = 0;
  s.used = 0;
  int64_t got = ReadBytes(s.file, s.buffer.data(), static_cast<int64_t>(s.buffer.size()));
  if (got <= 0) {
    s.noMore = true;
    return false;
  }
  s.used = static_cast<size_t>(got);
  if (const void* stop = std::memchr(s.buffer.data(), kEndOfData, s.used)) {
    s.used = static_cast<size_t>(static_cast<const char*>(stop) - s.buffer.data());
    s.noMore = true;
  }
  return s.used > 0;
}

// Finds up to need CRs in bytes[0..size); returns how many, with after set
// just past the last one found.
int32_t FindCarriageReturns(const char* bytes, size_t size, int32_t need, size_t& after) {
  int32_t found = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 32 <= size; i += 32) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, cr))) |
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, cr))) << 16;
    if (mask == 0) continue;
    after = i + static_cast<size_t>(31 - std::countl_zero(mask)) + 1;
    for (; mask != 0; mask &= mask - 1) {
      if (++found == need) {
        after = i + static_cast<size_t>(std::countr_zero(mask)) + 1;
        return need;
      }
    }
  }
#endif
  for (; i < size; ++i) {
    if (bytes[i] != '\r') continue;
    after = i + 1;
    if (++found == need) return need;
  }
  return found;
}

bool Available(BlockScanner& s) {
  if (s.pos == s.used && !Refill(s)) return false;
  if (s.afterCr) {
    s.afterCr = false;
    if (s.buffer[s.pos] == '\n' && ++s.pos == s.used && !Refill(s)) return false;
  }
  return true;
}

}  // namespace

BlockScanner OpenScanner(const std::string& dosPath) {
  BlockScanner scanner;
  scanner.file = OpenDosFile(dosPath, OpenMode::kRead);
  scanner.buffer.resize(kScanBlock);
  return scanner;
}

bool AtDataEnd(BlockScanner& s) {
  return !Available(s);
}

int64_t Position(const BlockScanner& s) {
  return s.bufferStart + static_cast<int64_t>(s.pos);
}

int32_t SkipLines(BlockScanner& s, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    if (!Available(s)) {
      if (!s.lineStarted) return done;
      s.lineStarted = false;
      ++done;
      continue;
    }
    size_t after = 0;
    int32_t found =
        FindCarriageReturns(s.buffer.data() + s.pos, s.used - s.pos, count - done, after);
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

bool ReadScannedLine(BlockScanner& s, std::string& line) {
  line.clear();
  if (!Available(s)) return false;
  for (;;) {
    const char* from = s.buffer.data() + s.pos;
    size_t left = s.used - s.pos;
    if (const void* cr = std::memchr(from, '\r', left)) {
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

bool PeekByte(BlockScanner& s, char& byte) {
  if (!Available(s)) return false;
  byte = s.buffer[s.pos];
  return true;
}
