// The viewer's line index and its bulk text scans. Both read the text in big
// chunks straight from the file, so neither the build nor a search costs an
// allocation or a call per line.
#include "kit/line_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/line_scan.h"
#include "kit/parallel.h"
#include "kit/text_rules.h"

namespace {

// The index build reads chunks that stay in the processor's cache; the
// search reads larger ones so that a chunk's overlap costs little.
constexpr int64_t kIndexChunkBytes = int64_t{1} << 16;
// The index build scans parts of the text in parallel.
constexpr int64_t kPartBytes = int64_t{4} << 20;
constexpr size_t kMostWorkers = 8;
constexpr int64_t kChunkBytes = int64_t{1} << 20;
constexpr uint8_t kCr = static_cast<uint8_t>(kCarriageReturn);
constexpr uint8_t kLf = static_cast<uint8_t>(kLineFeed);

int64_t ReadAt(DosFile& file, int64_t offset, uint8_t* buffer, int64_t size) {
  return ReadBytesAt(file, offset, buffer, size);
}

// The line starts found in one part of the text, in order. A block of text
// may add up to 64 entries, so that much spare capacity is kept.
struct LineStarts {
  std::vector<uint32_t> entries = std::vector<uint32_t>(4096);
  size_t used = 0;

  void MakeRoom() {
    if (entries.size() < used + 64) entries.resize(entries.size() * 2);
  }
  void Add(int64_t offset) {
    MakeRoom();
    entries[used++] = static_cast<uint32_t>(offset);
  }
  // Every bit of starts is a line beginning at base + its bit number.
  void AddBlock(uint64_t starts, int64_t base) {
    MakeRoom();
    auto first = static_cast<uint32_t>(base);
    uint32_t* out = entries.data() + used;
    size_t found = 0;
    // Eight unconditional writes keep the loop free of branches that a
    // text's irregular line lengths would make unpredictable.
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      out[found] = first + static_cast<uint32_t>(std::countr_zero(starts));
      found += starts != 0;
      starts &= starts - 1;
    }
    while (starts != 0) {
      out[found++] = first + static_cast<uint32_t>(std::countr_zero(starts));
      starts &= starts - 1;
    }
    used += found;
  }
};

void WriteEntries(DosFile& index, LineStarts& starts) {
  if (starts.used == 0) return;
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i < starts.used; ++i) {
      uint32_t v = starts.entries[i];
      starts.entries[i] = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    }
  }
  WriteBytes(index, starts.entries.data(), static_cast<int64_t>(starts.used * sizeof(uint32_t)));
}

void ScanChunk(LineStartState& scan, const char* begin, int64_t size, int64_t base,
               LineStarts& writer) {
  int64_t i = 0;
  for (; i + 64 <= size; i += 64) {
    if (uint64_t starts = LineStartsInBlock(scan, begin + i)) writer.AddBlock(starts, base + i);
  }
  for (; i < size; ++i) {
    if (LineStartsAtByte(scan, begin[i])) writer.Add(base + i);
  }
}

// One part of the text, scanned on its own: the line starts in it and where
// a 1Ah in it ends the data.
struct PartScan {
  int64_t begin = 0;
  int64_t end = 0;
  LineStarts starts;
  int64_t stop = -1;
};

// The bytes just before the part say whether a line starts at its first bytes.
void ScanPart(const DosFile& file, PartScan& part) {
  char before[2] = {0, 0};
  if (part.begin > 0) {
    int64_t from = std::max<int64_t>(part.begin - 2, 0);
    ReadBytesAt(file, from, before + 2 - (part.begin - from), part.begin - from);
  }
  LineStartState scan = LineStartStateAfter(before[0], before[1]);
  std::vector<char> chunk(static_cast<size_t>(kIndexChunkBytes));
  for (int64_t base = part.begin; base < part.end;) {
    const int64_t want = std::min(kIndexChunkBytes, part.end - base);
    const int64_t got = ReadBytesAt(file, base, chunk.data(), want);
    const void* stop = std::memchr(chunk.data(), kEndOfData, static_cast<size_t>(got));
    const int64_t size = stop != nullptr ? static_cast<const char*>(stop) - chunk.data() : got;
    if (base == 0 && size > 0) part.starts.Add(0);
    ScanChunk(scan, chunk.data(), size, base, part.starts);
    base += size;
    if (stop != nullptr || got < want) {
      // A text that ends early (cut short while being read) ends its data there.
      part.stop = base;
      return;
    }
  }
}

// The LF of a CR LF pair belongs to no line; every other byte but CR does.
bool IsLineCharacter(uint8_t byte, uint8_t before) {
  return byte != kCr && !(byte == kLf && before == kCr);
}

// A Horspool search whose shift table is indexed by the raw text byte.
struct FoldedNeedle {
  const std::string& text;
  int64_t length;
  std::array<int64_t, 256> shift{};

  explicit FoldedNeedle(const std::string& needle)
      : text(needle), length(static_cast<int64_t>(needle.size())) {
    std::array<int64_t, 256> byFolded;
    byFolded.fill(length);
    for (int64_t j = 0; j + 1 < length; ++j) {
      byFolded[static_cast<uint8_t>(text[static_cast<size_t>(j)])] = length - 1 - j;
    }
    const auto& fold = LowerCaseTable();
    for (size_t b = 0; b < 256; ++b) shift[b] = byFolded[fold[b]];
  }

  bool MatchesAt(const uint8_t* data) const {
    const auto& fold = LowerCaseTable();
    for (int64_t j = 0; j < length; ++j) {
      if (fold[data[j]] != static_cast<uint8_t>(text[static_cast<size_t>(j)])) return false;
    }
    return true;
  }
};

// data[-1] is readable when hasBefore; candidates are data[0 .. limit).
int64_t SearchChunk(const FoldedNeedle& needle, const uint8_t* data, int64_t limit,
                    bool hasBefore) {
  auto before = [&](int64_t i) -> uint8_t { return (i > 0 || hasBefore) ? data[i - 1] : 0; };
  if (needle.length == 0) {
    for (int64_t i = 0; i < limit; ++i) {
      if (IsLineCharacter(data[i], before(i))) return i;
    }
    return -1;
  }
  const auto& fold = LowerCaseTable();
  const auto last = static_cast<uint8_t>(needle.text.back());
  const int64_t tail = needle.length - 1;
  for (int64_t i = 0; i < limit;) {
    uint8_t c = data[i + tail];
    if (fold[c] == last && needle.MatchesAt(data + i) && IsLineCharacter(data[i], before(i))) {
      return i;
    }
    i += needle.shift[c];
  }
  return -1;
}

}  // namespace

namespace {

// The parts in text order and the writing of their entries: whichever thread
// finishes the part next in line writes it and every finished one behind it,
// so entries reach the index in order while later parts are still scanned.
struct PartWriting {
  DosFile* index = nullptr;
  std::vector<PartScan> parts;
  std::vector<char> scanned;
  size_t nextToWrite = 0;
  std::atomic<bool> dataEnded{false};  // no part past the end of data is needed
  LineIndexBuild build;
  std::mutex lock;
};

void WriteFinishedParts(PartWriting& w, size_t finished) {
  std::lock_guard<std::mutex> hold(w.lock);
  w.scanned[finished] = 1;
  while (w.nextToWrite < w.parts.size() && w.scanned[w.nextToWrite]) {
    PartScan& part = w.parts[w.nextToWrite];
    if (!w.dataEnded) {
      WriteEntries(*w.index, part.starts);
      w.build.lineCount += static_cast<int32_t>(part.starts.used);
      if (part.stop >= 0) {
        w.build.dataEnd = part.stop;
        w.dataEnded = true;
      }
    }
    std::vector<uint32_t>().swap(part.starts.entries);
    ++w.nextToWrite;
  }
}

}  // namespace

LineIndexBuild BuildLineIndex(DosFile& text, DosFile& index) {
  const int64_t length = FileLength(text);
  const auto parts = static_cast<size_t>((length + kPartBytes - 1) / kPartBytes);
  PartWriting w;
  w.index = &index;
  w.parts.resize(parts);
  w.scanned.assign(parts, 0);
  w.build.dataEnd = length;
  for (size_t i = 0; i < parts; ++i) {
    w.parts[i].begin = static_cast<int64_t>(i) * kPartBytes;
    w.parts[i].end = std::min(length, w.parts[i].begin + kPartBytes);
  }
  const size_t threads = std::clamp<size_t>(UsableProcessors(), 1, kMostWorkers);
  RunTasks(parts,
           [&w, &text](size_t i) {
             if (!w.dataEnded) ScanPart(text, w.parts[i]);
             WriteFinishedParts(w, i);
           },
           {threads});
  return w.build;
}

int64_t LineOffset(DosFile& index, int32_t line) {
  uint8_t entry[4] = {0, 0, 0, 0};
  if (line < 1 || ReadAt(index, 4 * (int64_t{line} - 1), entry, 4) != 4) {
    FatalErrorReport(kInputPastEnd, "Reading line " + std::to_string(line) + " of the line index " +
                                        index.dosPath + ": the index has no such entry");
  }
  uint32_t value = uint32_t{entry[0]} | uint32_t{entry[1]} << 8 | uint32_t{entry[2]} << 16 |
                   uint32_t{entry[3]} << 24;
  return static_cast<int32_t>(value);
}

int32_t LineAtOffset(DosFile& index, int32_t lineCount, int64_t offset) {
  int32_t low = 1;
  int32_t high = lineCount;
  while (low < high) {
    int32_t middle = low + (high - low + 1) / 2;
    if (LineOffset(index, middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

int64_t FindFoldedText(DosFile& text, int64_t from, int64_t to, const std::string& foldedNeedle) {
  from = std::max<int64_t>(from, 0);
  // No line holds a CR, so such a needle can never match.
  if (foldedNeedle.find('\r') != std::string::npos) return -1;
  FoldedNeedle needle(foldedNeedle);
  const int64_t span = std::max<int64_t>(needle.length, 1);
  std::vector<uint8_t> buffer(static_cast<size_t>(kChunkBytes + needle.length + 1));
  for (int64_t start = from; start + span <= to; start += kChunkBytes) {
    const int64_t readFrom = start > 0 ? start - 1 : 0;
    const int64_t readEnd = std::min(start + kChunkBytes + needle.length, to);
    const int64_t got = ReadAt(text, readFrom, buffer.data(), readEnd - readFrom);
    const int64_t available = got - (start - readFrom);
    const int64_t limit = std::min(kChunkBytes, available - span + 1);
    if (limit <= 0) break;
    const int64_t hit = SearchChunk(needle, buffer.data() + (start - readFrom), limit, start > 0);
    if (hit >= 0) return start + hit;
  }
  return -1;
}
