// The six databases' files: an index built from its data file in one buffered
// forward scan and put in place only when complete, an index loaded back under
// the number-reading rules, and the first line of every record read through it.
#include "app/database_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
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
// memory, so it is kept small, since several readers are at work at once.
constexpr size_t kNameBlock = size_t{1} << 16;
constexpr size_t kNameProbe = size_t{1} << 12;
// A file's names are read a stretch of about this much at a time, so that
// threads done with their own files can take stretches of a larger one.
constexpr int64_t kNameStretch = int64_t{1} << 20;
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
void CheckListText(size_t size, const std::string& dataFile) {
  if (size > std::numeric_limits<uint32_t>::max()) {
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
  const DosFile* file = nullptr;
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
    got = ::pread(w.file->descriptor, w.buffer.get(), size, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  if (got < 0) FileFailure(errno, "read", w.file->dosPath);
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
      CheckListText(firstLines->text.size(), dataFile);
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

// A stretch of the records in reading order, [first, last). A stretch read
// by a helper has a text of its own, joined to the list's at the finish; a
// fault is kept for the finish to raise.
struct NameStretch {
  size_t first = 0;
  size_t last = 0;
  std::string text;
  std::exception_ptr failure;
};

// The reading of one file's names. Its owner reads the stretches from the
// front, straight into the list's text; helpers take them from the back.
// ends holds the next stretch from the front (low half) and one past the
// next from the back (high half): they meet when every stretch is taken.
struct FirstLineReading {
  DosFile file;
  int64_t length = 0;
  std::string indexFile;
  const std::vector<int64_t>* offsets = nullptr;
  std::vector<int32_t> order;  // the records in reading order; empty: record order
  TextList* lines = nullptr;
  std::vector<NameStretch> stretches;
  std::atomic<uint64_t> ends{0};
  std::atomic<size_t> helped{0};  // stretches taken from the back and read

  int32_t RecordAt(size_t i) const {
    return order.empty() ? static_cast<int32_t>(i) + 1 : order[i];
  }
};

namespace {

constexpr uint64_t kBackStep = uint64_t{1} << 32;

// Takes the next stretch from the front or the back; false once they meet.
bool TakeStretch(FirstLineReading& reading, bool fromBack, size_t& stretch) {
  uint64_t ends = reading.ends.load();
  uint64_t taken;
  do {
    const auto front = static_cast<uint32_t>(ends);
    const auto back = static_cast<uint32_t>(ends >> 32);
    if (front >= back) return false;
    stretch = fromBack ? back - 1 : front;
    taken = fromBack ? ends - kBackStep : ends + 1;
  } while (!reading.ends.compare_exchange_weak(ends, taken));
  return true;
}

// Reads a stretch's names onto the end of text; rows[record] gets the span
// of each within it.
void ReadNameStretch(const FirstLineReading& reading, LineWindow& window, NameStretch& stretch,
                     std::string& text) try {
  const std::vector<int64_t>& offsets = *reading.offsets;
  for (size_t i = stretch.first; i < stretch.last; ++i) {
    int32_t record = reading.RecordAt(i);
    int64_t offset = offsets[static_cast<size_t>(record)];
    // A record far from the next one gets a small read instead of a block.
    bool nextClose =
        i + 1 < stretch.last && offsets[static_cast<size_t>(reading.RecordAt(i + 1))] - offset <
                                    static_cast<int64_t>(kNameBlock);
    size_t begin = text.size();
    if (offset < 0 || !ReadLineAt(window, offset, nextClose ? kNameBlock : kNameProbe, text)) {
      OffsetOutsideData(reading.indexFile, reading.file.dosPath, record);
    }
    CheckListText(text.size(), reading.file.dosPath);
    reading.lines->rows[static_cast<size_t>(record)] = {static_cast<uint32_t>(begin),
                                                        static_cast<uint32_t>(text.size())};
  }
} catch (...) {
  stretch.failure = std::current_exception();
}

}  // namespace

std::shared_ptr<FirstLineReading> StartReadingFirstLines(const std::string& dataFile,
                                                         const std::string& indexFile,
                                                         const std::vector<int64_t>& offsets,
                                                         int32_t count, TextList& lines) {
  auto reading = std::make_shared<FirstLineReading>();
  reading->file = OpenDosFile(dataFile, OpenMode::kRead);
  reading->length = FileLength(reading->file);
  reading->indexFile = indexFile;
  reading->offsets = &offsets;
  reading->lines = &lines;
  const auto rows = static_cast<size_t>(std::max(count, 0));
  lines.text.clear();
  lines.text.reserve(static_cast<size_t>(
      std::min<int64_t>(reading->length, static_cast<int64_t>(rows) * kNameRoom)));
  lines.rows.reserve(rows + 3);
  lines.rows.assign(rows + 1, TextSpan());
  // Reading in offset order turns the reads into one forward pass over the
  // file; an index as built is in that order already.
  if (!std::is_sorted(offsets.begin() + 1, offsets.begin() + 1 + static_cast<ptrdiff_t>(rows))) {
    std::vector<int32_t>& order = reading->order;
    order.resize(rows);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return offsets[a] < offsets[b]; });
  }
  std::vector<NameStretch>& stretches = reading->stretches;
  stretches.resize(static_cast<size_t>(std::clamp<int64_t>(
      reading->length / kNameStretch, 1, std::max<int64_t>(static_cast<int64_t>(rows), 1))));
  for (size_t p = 0; p < stretches.size(); ++p) {
    stretches[p].first = rows * p / stretches.size();
    stretches[p].last = rows * (p + 1) / stretches.size();
  }
  reading->ends = static_cast<uint64_t>(stretches.size()) << 32;
  return reading;
}

bool HelpReadFirstLines(FirstLineReading& reading) {
  size_t p;
  if (!TakeStretch(reading, true, p)) return false;
  NameStretch& stretch = reading.stretches[p];
  LineWindow window;
  window.file = &reading.file;
  window.length = reading.length;
  stretch.text.reserve(static_cast<size_t>(std::min<int64_t>(
      reading.length, static_cast<int64_t>(stretch.last - stretch.first) * kNameRoom)));
  ReadNameStretch(reading, window, stretch, stretch.text);
  ++reading.helped;
  reading.helped.notify_all();
  return true;
}

void FinishReadingFirstLines(FirstLineReading& reading) {
  TextList& lines = *reading.lines;
  LineWindow window;
  window.file = &reading.file;
  window.length = reading.length;
  size_t front = 0;
  for (size_t p; TakeStretch(reading, false, p); front = p + 1) {
    ReadNameStretch(reading, window, reading.stretches[p], lines.text);
  }
  const size_t count = reading.stretches.size();
  for (size_t helped; (helped = reading.helped) < count - front;) reading.helped.wait(helped);
  // The fault raised is the one a reading in one pass would have met first.
  size_t total = lines.text.size();
  for (size_t p = 0; p < count; ++p) {
    if (reading.stretches[p].failure) std::rethrow_exception(reading.stretches[p].failure);
    total += reading.stretches[p].text.size();
  }
  CheckListText(total, reading.file.dosPath);
  // The helpers' texts follow the owner's; their rows move by what is before.
  for (size_t p = front; p < count; ++p) {
    NameStretch& stretch = reading.stretches[p];
    const auto shift = static_cast<uint32_t>(lines.text.size());
    lines.text += stretch.text;
    std::string().swap(stretch.text);
    for (size_t i = stretch.first; i < stretch.last; ++i) {
      TextSpan& span = lines.rows[static_cast<size_t>(reading.RecordAt(i))];
      span.begin += shift;
      span.end += shift;
    }
  }
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count, TextList& lines) {
  std::shared_ptr<FirstLineReading> reading =
      StartReadingFirstLines(dataFile, indexFile, offsets, count, lines);
  FinishReadingFirstLines(*reading);
}

void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count,
                          std::vector<std::string>& lines) {
  TextList table;
  ReadRecordFirstLines(dataFile, indexFile, offsets, count, table);
  CopyLines(table, 1, lines);
}
