// The six databases' files: an index built from its data file in one buffered
// forward scan and put in place only when complete, an index loaded back under
// the number-reading rules, and the first line of every record read through it.
#include "app/database_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/block_scanner.h"
#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/temporary_files.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"

namespace {

constexpr DatabaseFiles kDatabases[kDatabaseTableSize] = {
    {"wrestlrs", "data\\wrestlrs.dat", "data\\wrestlrs.idx", 120},
    {"moves", "data\\moves.dat", "data\\moves.idx", 27},
    {"managers", "data\\managers.dat", "data\\managers.idx", 10},
    {"dives", "data\\dives.dat", "data\\dives.idx", 10},
    {"gimmicks", "data\\gimmicks.dat", "data\\gimmicks.idx", 7},
    {"objects", "data\\objects.dat", "data\\objects.idx", 40},
};

constexpr size_t kIndexFlush = size_t{1} << 16;
// The names are read a block at a time; each reader's block buffer is fresh
// memory, so it is kept small, since six readers are at work at once.
constexpr size_t kNameBlock = size_t{1} << 16;
constexpr size_t kNameProbe = size_t{1} << 12;
// The count line is short; a longer one just takes more reads.
constexpr size_t kCountLineBuffer = 512;
// Room set aside for a name before the names are read: memory set aside but
// never written costs nothing, while a text that outgrows its room is copied.
constexpr int64_t kNameRoom = 64;
constexpr char kEndOfData = 0x1A;

// The six databases may build their indexes at once; the registry of
// temporary files is shared with the signal handlers, so updates take turns.
std::mutex temporaryFilesLock;

// An index under construction: written under a name of its own in the same
// directory, so only a complete index ever carries the index file's name.
struct PendingIndex {
  std::string temporaryPath;
  DosFile file;
  bool placed = false;

  PendingIndex() = default;
  PendingIndex(const PendingIndex&) = delete;
  PendingIndex& operator=(const PendingIndex&) = delete;
  ~PendingIndex() {
    if (placed || temporaryPath.empty()) return;
    std::string hostPath = file.hostPath;
    if (file.descriptor >= 0) ::close(std::exchange(file.descriptor, -1));
    if (!hostPath.empty()) ::unlink(hostPath.c_str());
    std::lock_guard<std::mutex> hold(temporaryFilesLock);
    ForgetTemporaryFile(temporaryPath);
  }
};

void StartPendingIndex(PendingIndex& pending, const std::string& indexFile) {
  pending.temporaryPath = TemporaryIndexName(indexFile);
  {
    std::lock_guard<std::mutex> hold(temporaryFilesLock);
    RegisterTemporaryFile(pending.temporaryPath);
  }
  // Reports name the index file, which is what the user knows and can delete.
  pending.file.dosPath = indexFile;
  pending.file.hostPath = HostPath(pending.temporaryPath);
  do {
    pending.file.descriptor =
        ::open(pending.file.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (pending.file.descriptor < 0 && errno == EINTR);
  if (pending.file.descriptor < 0) FileFailure(errno, "create", indexFile);
}

void PlacePendingIndex(PendingIndex& pending, const std::string& indexFile) {
  if (::fsync(pending.file.descriptor) != 0 && errno != EINVAL) {
    FileFailure(errno, "write", indexFile);
  }
  CloseDosFile(pending.file);
  RenameDosFile(pending.temporaryPath, indexFile);
  pending.placed = true;
  std::lock_guard<std::mutex> hold(temporaryFilesLock);
  ForgetTemporaryFile(pending.temporaryPath);
}

// The full written form of a non-negative whole number and the line end.
void AppendIndexLine(std::string& text, int64_t offset) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, offset).ptr;
  text += ' ';
  text.append(digits, static_cast<size_t>(end - digits));
  text += " \r\n";
}

// The offset an index number stands for; -1 for one that no data file holds.
int64_t OffsetFromNumber(double value) {
  if (!(value >= 0) || value > 9.0e15) return -1;
  return static_cast<int64_t>(std::nearbyint(value));
}

// One number token as the number-reading rules take it, with its separator.
std::string ReadNumberToken(BlockScanner& s) {
  std::string token;
  char byte;
  while (PeekByte(s, byte) && byte != ' ' && byte != ',' && byte != '\r') {
    if (byte != '\t' && byte != '\n') token += byte;
    ++s.pos;
  }
  while (PeekByte(s, byte) && (byte == ' ' || byte == '\t' || byte == '\n')) ++s.pos;
  if (PeekByte(s, byte) && (byte == ',' || byte == '\r')) {
    ++s.pos;
    if (byte == '\r' && PeekByte(s, byte) && byte == '\n') ++s.pos;
  }
  return token;
}

// Index entries as written are plain digits; anything else takes the full rules.
double TokenValue(const std::string& token) {
  if (token.empty() || token.size() > 15) return TextToNumber(token);
  int64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return TextToNumber(token);
    value = value * 10 + (c - '0');
  }
  return static_cast<double>(value);
}

// One entry as the loop of LoadRecordIndex reads it, from blanks before it to
// its separator, done inside the scanner's block when the entry ends there and
// is plain digits; false (nothing consumed) otherwise.
bool ReadPlainEntry(BlockScanner& s, int64_t& offset) {
  const char* bytes = s.bytes;
  size_t i = s.pos;
  const size_t used = s.used;
  while (i < used && bytes[i] == ' ') ++i;
  const size_t digitsStart = i;
  int64_t value = 0;
  while (i < used && bytes[i] >= '0' && bytes[i] <= '9' && i - digitsStart < 15) {
    value = value * 10 + (bytes[i++] - '0');
  }
  if (i == digitsStart || i >= used) return false;
  char byte = bytes[i];
  if (byte != ' ' && byte != ',' && byte != '\r') return false;  // more token, or a blank inside it
  while (i < used && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n')) ++i;
  if (i >= used) return false;
  if (bytes[i] == ',' || bytes[i] == '\r') {
    if (bytes[i++] == '\r') {
      if (i >= used) return false;
      if (bytes[i] == '\n') ++i;
    }
  }
  s.pos = i;
  offset = value;
  return true;
}

// Names are kept as 32-bit spans of one text.
void CheckListText(const std::string& text, const std::string& dataFile) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    FatalErrorReport(kOverflow, "the record names of " + dataFile + " pass 4 GiB");
  }
}

// Entries exactly as an index is written (a blank, up to 15 digits, a blank,
// CR LF), taken straight from the scanner's block while they last; whatever
// else the file holds is left to the general reading.
void ReadWrittenEntries(BlockScanner& s, std::vector<int64_t>& offsets) {
  const char* bytes = s.bytes;
  const size_t used = s.used;
  const size_t room = static_cast<size_t>(kMaxIndexEntries) + 1;
  size_t i = s.pos;
  // 19 bytes hold the longest such line.
  while (used - i >= 19 && offsets.size() < room && bytes[i] == ' ') {
    size_t j = i + 1;
    int64_t value = 0;
    for (; j - i <= 15 && static_cast<unsigned char>(bytes[j] - '0') < 10; ++j) {
      value = value * 10 + (bytes[j] - '0');
    }
    if (j == i + 1 || bytes[j] != ' ' || bytes[j + 1] != '\r' || bytes[j + 2] != '\n') break;
    offsets.push_back(value);
    i = j + 3;
  }
  s.pos = i;
}

[[noreturn]] void OffsetOutsideData(const std::string& indexFile, const std::string& dataFile,
                                    int32_t record) {
  FatalErrorReport(kInputPastEnd, "index file " + indexFile + " gives record " +
                                      std::to_string(record) + " an offset past the end of " +
                                      dataFile + "; deleting " + indexFile + " rebuilds it");
}

// A window on the data file for reading one line at a given offset. The
// bytes are copied into a buffer that stays in memory: mapping the file
// instead costs a fault per few pages and, with the databases loading side
// by side, mapping calls that hold up every other thread's faults.
struct LineWindow {
  DosFile file;
  int64_t length = 0;
  // Never cleared first: a byte is touched only when a read puts data there.
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
  const char* bytes = nullptr;
  int64_t start = 0;
  size_t used = 0;
};

void LoadWindow(LineWindow& w, int64_t at, size_t size) {
  if (w.capacity < size) {
    w.buffer = std::make_unique_for_overwrite<char[]>(size);
    w.capacity = size;
  }
  ssize_t got;
  do {
    got = ::pread(w.file.descriptor, w.buffer.get(), size, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  if (got < 0) FileFailure(errno, "read", w.file.dosPath);
  w.bytes = w.buffer.get();
  w.start = at;
  w.used = static_cast<size_t>(got);
}

// The first CR or 1Ah in [from, end), else end; sixteen bytes at a time
// where the processor offers it, since a name mostly ends within the first
// sixteen.
const char* FindLineStop(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i endOfData = _mm_set1_epi8(kEndOfData);
  for (; end - from >= 16; from += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, endOfData));
    if (int mask = _mm_movemask_epi8(stops))
      return from + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  for (; from < end; ++from) {
    if (*from == '\r' || *from == kEndOfData) return from;
  }
  return end;
}

// The line at offset as one line read would return it, added to the end of
// line; false when no data is there (past the end, or a 1Ah).
bool ReadLineAt(LineWindow& w, int64_t offset, size_t blockSize, std::string& line) {
  int64_t at = offset;
  for (bool first = true;; first = false) {
    if (at >= w.length) return !first;
    if (at < w.start || at >= w.start + static_cast<int64_t>(w.used)) {
      LoadWindow(w, at, blockSize);
      if (w.used == 0) return !first;
    }
    const char* from = w.bytes + (at - w.start);
    const char* end = w.bytes + w.used;
    if (first && *from == kEndOfData) return false;
    const char* stop = FindLineStop(from, end);
    line.append(from, static_cast<size_t>(stop - from));
    if (stop != end) return true;
    at = w.start + static_cast<int64_t>(w.used);
  }
}

}  // namespace

const DatabaseFiles& DatabaseTable(int32_t database) {
  if (database < 1 || database > kDatabaseTableSize) {
    FatalErrorReport(kIndexOutOfRange, "no database number " + std::to_string(database));
  }
  return kDatabases[database - 1];
}

std::string TemporaryIndexName(const std::string& indexFile) {
  return indexFile + "." + std::to_string(::getpid()) + ".tmp";
}

namespace {

void BuildIndex(const std::string& dataFile, int32_t linesPerRecord, std::vector<int64_t>& offsets,
                const std::string& indexFile, int32_t headerLines, TextList* firstLines) {
  BlockScanner data = OpenScanner(dataFile);
  if (SkipLines(data, headerLines) < headerLines) {
    FatalErrorReport(kInputPastEnd, "data file " + dataFile + " ends before its record count line");
  }
  int32_t lines = std::max(linesPerRecord, int32_t{1});
  PendingIndex pending;
  StartPendingIndex(pending, indexFile);
  offsets.assign(1, 0);
  offsets.reserve(static_cast<size_t>(kMaxIndexEntries) + 3);
  if (firstLines != nullptr) {
    firstLines->text.clear();
    firstLines->text.reserve(static_cast<size_t>(
        std::min<int64_t>(FileLength(data.file), int64_t{kMaxIndexEntries} * kNameRoom)));
    firstLines->rows.assign(1, TextSpan());
    firstLines->rows.reserve(static_cast<size_t>(kMaxIndexEntries) + 3);
  }
  std::string text;
  while (!AtDataEnd(data)) {
    int64_t start = Position(data);
    // Records past the limit are never listed, so neither offset nor name is kept.
    bool keep = offsets.size() <= static_cast<size_t>(kMaxIndexEntries);
    bool named = keep && firstLines != nullptr;
    size_t nameStart = named ? firstLines->text.size() : 0;
    int32_t skipped = 0;
    if (named) {
      skipped = AppendScannedLine(data, firstLines->text) ? 1 : 0;
      skipped += SkipLines(data, lines - 1);
      CheckListText(firstLines->text, dataFile);
    } else {
      skipped = SkipLines(data, lines);
    }
    if (skipped < lines) {
      if (named) firstLines->text.resize(nameStart);
      break;  // a record cut short is no record
    }
    if (keep) offsets.push_back(start);
    if (named) {
      firstLines->rows.push_back(
          {static_cast<uint32_t>(nameStart), static_cast<uint32_t>(firstLines->text.size())});
    }
    AppendIndexLine(text, start);
    if (text.size() >= kIndexFlush) {
      WriteBytes(pending.file, text.data(), static_cast<int64_t>(text.size()));
      text.clear();
    }
  }
  WriteBytes(pending.file, text.data(), static_cast<int64_t>(text.size()));
  CloseDosFile(data.file);
  PlacePendingIndex(pending, indexFile);
}

void CopyLines(const TextList& table, size_t first, std::vector<std::string>& lines) {
  for (size_t k = first; k < table.size(); ++k) lines[k].assign(table[k]);
}

}  // namespace

void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines) {
  BuildIndex(dataFile, linesPerRecord, offsets, indexFile, headerLines, &firstLines);
}

void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, std::vector<std::string>* firstLines) {
  if (firstLines == nullptr) {
    BuildIndex(dataFile, linesPerRecord, offsets, indexFile, headerLines, nullptr);
    return;
  }
  TextList table;
  BuildIndex(dataFile, linesPerRecord, offsets, indexFile, headerLines, &table);
  firstLines->assign(table.size(), std::string());
  CopyLines(table, 1, *firstLines);
}

void LoadRecordIndex(const std::string& indexFile, std::vector<int64_t>& offsets) {
  BlockScanner index = OpenScanner(indexFile);
  offsets.assign(1, 0);
  char byte;
  // An entry as written takes at least four bytes; the list set adds two rows.
  offsets.reserve(static_cast<size_t>(
      std::clamp<int64_t>(FileLength(index.file) / 4, 0, kMaxIndexEntries) + 3));
  while (offsets.size() <= static_cast<size_t>(kMaxIndexEntries)) {
    if (!AtDataEnd(index)) ReadWrittenEntries(index, offsets);
    if (offsets.size() > static_cast<size_t>(kMaxIndexEntries)) break;
    int64_t offset = 0;
    if (ReadPlainEntry(index, offset)) {
      offsets.push_back(offset);
      continue;
    }
    while (PeekByte(index, byte) && byte == ' ') ++index.pos;
    if (AtDataEnd(index)) break;  // blanks behind the last entry are no entry
    offsets.push_back(OffsetFromNumber(TokenValue(ReadNumberToken(index))));
  }
  CloseDosFile(index.file);
}

int32_t ReadRecordCount(const std::string& dataFile) {
  TextFile file = OpenTextInput(dataFile, kCountLineBuffer);
  double count = ReadTextNumber(file);
  CloseTextFile(file);
  if (count > kMaxRecords) {
    FatalErrorReport(kOverflow, "data file " + dataFile + " has a record count above " +
                                    std::to_string(kMaxRecords));
  }
  if (!(count >= 0)) return 0;
  return static_cast<int32_t>(std::nearbyint(count));
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count, TextList& lines) {
  LineWindow window;
  window.file = OpenDosFile(dataFile, OpenMode::kRead);
  window.length = FileLength(window.file);
  const auto rows = static_cast<size_t>(std::max(count, 0));
  lines.text.clear();
  lines.text.reserve(static_cast<size_t>(
      std::min<int64_t>(window.length, static_cast<int64_t>(rows) * kNameRoom)));
  lines.rows.reserve(rows + 3);
  lines.rows.assign(rows + 1, TextSpan());
  // Reading in offset order turns the reads into one forward pass over the
  // file; an index as built is in that order already.
  std::vector<int32_t> order;
  if (!std::is_sorted(offsets.begin() + 1, offsets.begin() + 1 + static_cast<ptrdiff_t>(rows))) {
    order.resize(rows);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return offsets[a] < offsets[b]; });
  }
  auto recordAt = [&](size_t i) { return order.empty() ? static_cast<int32_t>(i) + 1 : order[i]; };
  for (size_t i = 0; i < rows; ++i) {
    int32_t record = recordAt(i);
    int64_t offset = offsets[static_cast<size_t>(record)];
    // A record far from the next one gets a small read instead of a block.
    bool nextClose = i + 1 < rows && offsets[static_cast<size_t>(recordAt(i + 1))] - offset <
                                         static_cast<int64_t>(kNameBlock);
    size_t begin = lines.text.size();
    if (offset < 0 ||
        !ReadLineAt(window, offset, nextClose ? kNameBlock : kNameProbe, lines.text)) {
      OffsetOutsideData(indexFile, dataFile, record);
    }
    CheckListText(lines.text, dataFile);
    lines.rows[record] = {static_cast<uint32_t>(begin), static_cast<uint32_t>(lines.text.size())};
  }
  CloseDosFile(window.file);
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count,
                          std::vector<std::string>& lines) {
  TextList table;
  ReadRecordFirstLines(dataFile, indexFile, offsets, count, table);
  CopyLines(table, 1, lines);
}
