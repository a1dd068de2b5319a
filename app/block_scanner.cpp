// The block scanner: line ends are counted sixty-four bytes at a time where
// the processor offers it, since a cold start scans every line of six files.
#include "app/block_scanner.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kScanBlock = size_t{1} << 18;
// Mapped blocks are given back as the scan leaves them, so a whole file is
// never resident at once.
constexpr size_t kMappedBlock = size_t{1} << 21;
constexpr char kEndOfData = 0x1A;

// The next block in place; false when the mapping failed, and the scan goes
// on from here with copies.
bool MapNextBlock(BlockScanner& s) {
  UnmapFilePart(s.mapped);
  int64_t left = s.mappedLength - s.bufferStart;
  if (left <= 0) return true;
  size_t length = static_cast<size_t>(std::min<int64_t>(left, int64_t{kMappedBlock}));
  if (!MapFilePart(s.file, s.bufferStart, length, s.mapped)) return false;
  s.bytes = s.mapped.bytes;
  s.used = length;
  return true;
}

// Called with the block consumed; false when no data is left.
bool Refill(BlockScanner& s) {
  if (s.noMore) return false;
  s.bufferStart += static_cast<int64_t>(s.used);
  s.pos = 0;
  s.used = 0;
  if (s.mappedLength >= 0 && !MapNextBlock(s)) {
    s.mappedLength = -1;
    SeekTo(s.file, s.bufferStart);
  }
  if (s.mappedLength < 0) {
    if (s.buffer.empty()) s.buffer.resize(kScanBlock);
    int64_t got = ReadBytes(s.file, s.buffer.data(), static_cast<int64_t>(s.buffer.size()));
    s.bytes = s.buffer.data();
    s.used = got > 0 ? static_cast<size_t>(got) : 0;
  }
  s.pos = std::min(std::exchange(s.startSkip, 0), s.used);
  if (s.used == s.pos) {
    s.noMore = true;
    return false;
  }
  if (const void* stop = std::memchr(s.bytes + s.pos, kEndOfData, s.used - s.pos)) {
    s.used = static_cast<size_t>(static_cast<const char*>(stop) - s.bytes);
    s.noMore = true;
  }
  return s.used > s.pos;
}

// The CRs of 64 bytes as a bit mask.
uint64_t CarriageReturnMask(const char* bytes) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)))}
            << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= uint64_t{bytes[i] == '\r'} << i;
  return mask;
#endif
}

// Finds up to need CRs in bytes[0..size); returns how many, with after set
// just past the last one found. Whole blocks are counted, and only the block
// that holds the last CR wanted is looked at one CR at a time.
int32_t FindCarriageReturns(const char* bytes, size_t size, int32_t need, size_t& after) {
  int32_t found = 0;
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    uint64_t mask = CarriageReturnMask(bytes + i);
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
    if (s.bytes[s.pos] == '\n' && ++s.pos == s.used && !Refill(s)) return false;
  }
  return true;
}

}  // namespace

MappedPart::MappedPart(MappedPart&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}

MappedPart& MappedPart::operator=(MappedPart&& other) noexcept {
  if (this != &other) {
    UnmapFilePart(*this);
    bytes = std::exchange(other.bytes, nullptr);
    length = std::exchange(other.length, 0);
  }
  return *this;
}

MappedPart::~MappedPart() {
  UnmapFilePart(*this);
}

int64_t MappableLength(const DosFile& file) {
  struct stat status {};
  if (::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<int64_t>(status.st_size);
}

bool MapFilePart(const DosFile& file, int64_t start, size_t length, MappedPart& part) {
  UnmapFilePart(part);
  if (length == 0) return false;
  void* bytes =
      ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.descriptor, static_cast<off_t>(start));
  if (bytes == MAP_FAILED) return false;
  part.bytes = static_cast<const char*>(bytes);
  part.length = length;
  return true;
}

void UnmapFilePart(MappedPart& part) {
  if (part.bytes != nullptr) ::munmap(const_cast<char*>(part.bytes), part.length);
  part.bytes = nullptr;
  part.length = 0;
}

BlockScanner OpenScanner(const std::string& dosPath, int64_t offset) {
  BlockScanner scanner;
  scanner.file = OpenDosFile(dosPath, OpenMode::kRead);
  scanner.mappedLength = MappableLength(scanner.file);
  if (offset > 0) {
    // Mappings start on page boundaries: the first block begins at the page
    // that holds offset, and the bytes before offset are stepped over.
    int64_t page = ::sysconf(_SC_PAGESIZE);
    int64_t start = scanner.mappedLength >= 0 ? offset - offset % page : offset;
    scanner.bufferStart = start;
    scanner.startSkip = static_cast<size_t>(offset - start);
    if (scanner.mappedLength < 0) SeekTo(scanner.file, offset);
  }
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

bool ReadScannedLine(BlockScanner& s, std::string& line) {
  line.clear();
  return AppendScannedLine(s, line);
}

bool AppendScannedLine(BlockScanner& s, std::string& line) {
  if (!Available(s)) return false;
  for (;;) {
    const char* from = s.bytes + s.pos;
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
  byte = s.bytes[s.pos];
  return true;
}
