// Index building and loading: the scan keeps every first line it passes, so
// a cold start reads each data file once; loading takes index lines as
// written straight from the scanner's block and leaves the rest to the
// number rules.
#include "app/record_index.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>

#include "app/first_lines.h"
#include "kit/fatal_error.h"
#include "kit/file_replacement.h"
#include "kit/line_scan.h"
#include "kit/text_rules.h"

namespace {

constexpr size_t kIndexFlush = size_t{1} << 16;

// The full written form of a non-negative whole number and the line end.
void AppendIndexLine(std::string& text, int64_t offset) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, offset).ptr;
  text += ' ';
  text.append(digits, static_cast<size_t>(end - digits));
  text += " \r\n";
}

// The offset an index number stands for: -1 for one below zero, and a
// number larger than any data file stands past the end of every one.
int64_t OffsetFromNumber(double value) {
  if (!(value >= 0)) return -1;
  return static_cast<int64_t>(std::nearbyint(std::min(value, 9.0e15)));
}

// One number token as the number-reading rules take it, with its separator.
std::string ReadNumberToken(LineScanner& s) {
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
bool ReadPlainEntry(LineScanner& s, int64_t& offset) {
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

// CR LF), taken straight from the scanner's block while they last; whatever
// else the file holds is left to the general reading.
void ReadWrittenEntries(LineScanner& s, std::vector<int64_t>& offsets) {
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

}  // namespace

constexpr char kTemporarySuffix[] = ".tmp";

std::string TemporaryIndexName(const std::string& indexFile) {
  return indexFile + "." + std::to_string(::getpid()) + kTemporarySuffix;
}

namespace {

// Seconds a temporary index of no running process is left alone.
constexpr time_t kAbandonedAfter = 60;

// The process number in a name made by TemporaryIndexName for an index of
// the given name, else 0.
pid_t TemporaryIndexProcess(const std::string& name, const std::string& indexName) {
  const std::string suffix = kTemporarySuffix;
  if (name.size() <= indexName.size() + 1 + suffix.size() ||
      name.compare(0, indexName.size() + 1, indexName + ".") != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string digits =
      name.substr(indexName.size() + 1, name.size() - indexName.size() - 1 - suffix.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::stol(digits));
}

bool ProcessRuns(pid_t process) {
  return ::kill(process, 0) == 0 || errno == EPERM;
}

}  // namespace

void RemoveAbandonedTemporaryIndexes(const std::vector<std::string>& indexFiles) {
  namespace fs = std::filesystem;
  std::map<std::string, std::vector<std::string>> namesByDirectory;
  for (const std::string& indexFile : indexFiles) {
    // Where TemporaryIndexName puts them, under the index's name as written.
    const size_t separator = indexFile.find_last_of("\\/");
    const std::string written =
        indexFile.substr(separator == std::string::npos ? 0 : separator + 1);
    // The directory is looked up as such: a name that is not there (the
    // temporary index of this run) would cost a search of the directory.
    const std::string directory =
        separator == std::string::npos ? "" : HostPath(indexFile.substr(0, separator + 1));
    namesByDirectory[directory].push_back(written);
  }
  const time_t now = ::time(nullptr);
  for (const auto& [directory, indexNames] : namesByDirectory) {
    std::error_code error;
    for (fs::directory_iterator entry(directory.empty() ? "." : directory, error), end;
         !error && entry != end; entry.increment(error)) {
      const std::string name = entry->path().filename().string();
      for (const std::string& indexName : indexNames) {
        const pid_t process = TemporaryIndexProcess(name, indexName);
        struct stat status {};
        if (process <= 0 || process == ::getpid() || ProcessRuns(process) ||
            ::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            now - status.st_mtime < kAbandonedAfter) {
          continue;
        }
        ::unlink(entry->path().c_str());
      }
    }
  }
}

namespace {

// The scan of the data file; the index file is written under pending's
// temporary name, unless pending is null.
void BuildIndex(const std::string& dataFile, int32_t linesPerRecord, std::vector<int64_t>& offsets,
                const std::string& indexFile, int32_t headerLines, TextList* firstLines,
                FileReplacement* pending) {
  LineScanner data = OpenLineScanner(dataFile);
  if (SkipLines(data, headerLines) < headerLines) {
    FatalErrorReport(kInputPastEnd, "data file " + dataFile + " ends before its record count line");
  }
  int32_t lines = std::max(linesPerRecord, int32_t{1});
  if (pending != nullptr) StartFileReplacement(*pending, indexFile, TemporaryIndexName(indexFile));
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
    if (pending == nullptr) continue;
    AppendIndexLine(text, start);
    if (text.size() >= kIndexFlush) {
      WriteBytes(pending->file, text.data(), static_cast<int64_t>(text.size()));
      text.clear();
    }
  }
  if (pending != nullptr) WriteBytes(pending->file, text.data(), static_cast<int64_t>(text.size()));
  CloseDosFile(data.file);
}

void BuildPlacedIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList* firstLines) {
  FileReplacement pending;
  BuildIndex(dataFile, linesPerRecord, offsets, indexFile, headerLines, firstLines, &pending);
  PlaceFileReplacement(pending);
}

}  // namespace

void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines) {
  BuildPlacedIndex(dataFile, linesPerRecord, offsets.storage(), indexFile, headerLines,
                   &firstLines);
}

void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines, UnplacedRecordIndex& unplaced) {
  BuildIndex(dataFile, linesPerRecord, offsets.storage(), indexFile, headerLines, &firstLines,
             &unplaced.file);
}

void ScanRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                     OneBasedVector<int64_t>& offsets, int32_t headerLines) {
  BuildIndex(dataFile, linesPerRecord, offsets.storage(), "", headerLines, nullptr, nullptr);
}

void PlaceRecordIndex(UnplacedRecordIndex& unplaced) {
  PlaceFileReplacement(unplaced.file);
}

void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, OneBasedVector<std::string>* firstLines) {
  if (firstLines == nullptr) {
    BuildPlacedIndex(dataFile, linesPerRecord, offsets.storage(), indexFile, headerLines, nullptr);
    return;
  }
  TextList table;
  BuildPlacedIndex(dataFile, linesPerRecord, offsets.storage(), indexFile, headerLines, &table);
  firstLines->assign(offsets.count(), std::string());
  CopyTextListRows(table, *firstLines);
}

void LoadRecordIndex(const std::string& indexFile, OneBasedVector<int64_t>& entries) {
  // The scan appends to the storage itself, whose element 0 it sets first.
  std::vector<int64_t>& offsets = entries.storage();
  LineScanner index = OpenLineScanner(indexFile);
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
