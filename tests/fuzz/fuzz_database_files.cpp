// Fuzz target: index building and loading and the record name lists on
// arbitrary data and index files. An index built from a data file must load
// back to the same offsets and name the same first lines, and a name list
// must list every record it counts exactly once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/database_files.h"
#include "app/name_lists.h"
#include "kit/fatal_error.h"
#include "kit/one_based.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Names as a DOS game directory copied from other media may spell them.
std::string HostName(const char* dosName, bool upperCase) {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
    if (upperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return name;
}

void CheckIndexRoundTrip(const std::string& dataFile, int32_t linesPerRecord) {
  OneBasedVector<int64_t> built;
  OneBasedVector<std::string> firstLines;
  BuildRecordIndex(dataFile, linesPerRecord, built, "data\\check.idx", 1, &firstLines);
  OneBasedVector<int64_t> loaded;
  LoadRecordIndex("data\\check.idx", loaded);
  if (loaded.storage() != built.storage() || firstLines.count() != built.count()) {
    std::abort();
  }
  const int32_t count = built.count();
  OneBasedVector<std::string> lines(count);
  ReadRecordFirstLines(dataFile, "data\\check.idx", built, count, lines);
  for (int32_t k = 1; k <= count; ++k) {
    if (lines[k] != firstLines[k]) std::abort();
  }
}

void CheckListSet(int32_t database) {
  const RecordListSet& set = DatabaseListSet(database);
  const size_t rows = static_cast<size_t>(set.capacity) + 3;
  if (set.RecordNameList.size() != rows || set.RecordNumberList.storage().size() != rows) {
    std::abort();
  }
  std::vector<int> seen(rows, 0);
  for (int32_t row = 1; row <= set.capacity; ++row) {
    int32_t record = RecordForRow(database, row);
    if (record < 0 || record > set.capacity) std::abort();
    if (record > 0 && ++seen[static_cast<size_t>(record)] > 1) std::abort();
  }
  if (RecordForRow(database, 0) != 0 || RecordForRow(database, set.capacity + 1) != 0) {
    std::abort();
  }
}

}  // namespace

// Parts split at "%%" lines: settings (database, whether an index file is
// there, capacity, upper-case names), the data file, the index file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterEmptyWorkDirectory();
  ResetDatabaseLists();
  std::vector<std::string> parts = SplitFuzzInput(data, size, 3);
  std::string_view settings(parts[0]);
  const uint32_t flags = TakeFuzzByte(settings);
  const int32_t database = static_cast<int32_t>(flags % kDatabaseTableSize) + 1;
  const bool withIndex = (flags & 8) != 0;
  const bool upperCase = (flags & 16) != 0;
  const int32_t capacity = static_cast<int32_t>(TakeFuzzByte(settings)) - 8;
  const int32_t linesPerRecord = static_cast<int32_t>(TakeFuzzByte(settings) % 12);
  const DatabaseFiles& files = DatabaseTable(database);
  WriteFuzzFile(HostName(files.dataFile, upperCase), parts[1]);
  if (withIndex) WriteFuzzFile(HostName(files.indexFile, upperCase), parts[2]);
  SetRecordCapacities({capacity, capacity, capacity});
  try {
    LoadDatabaseList(database);
    CheckListSet(database);
  } catch (const FatalError&) {
    // A data or index file the browser refuses, with its documented report.
  }
  try {
    CheckIndexRoundTrip(files.dataFile, linesPerRecord);
  } catch (const FatalError&) {
  }
  return 0;
}
