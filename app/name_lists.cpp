// The six record list sets, built once at start-up: index built or loaded,
// one line read per record, articles dropped where the database wants it,
// then the name sort. The databases are independent, so they build side by
// side.
#include "app/name_lists.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
#include "kit/screen_kit.h"

namespace {

int32_t RecordCapacities[3] = {0, 0, 0};

RecordListSet listSets[kDatabaseTableSize + 1];

// Each database gets a thread of its own where the processor has room: a
// start is bound by its largest database, and a thread done with its own
// helps to read the names of those still being read.
unsigned ListThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{kDatabaseTableSize});
}

// Moves, dives and foreign objects are listed without a leading article.
bool StripsArticles(int32_t database) {
  return database == 2 || database == 4 || database == 6;
}

// The first three databases take their capacity from the capacities file; a
// count above it widens the list rather than hiding records.
int32_t ListCapacity(int32_t database, int32_t listed) {
  if (database > 3) return listed;
  int32_t configured = std::clamp(RecordCapacities[database - 1], int32_t{0}, kMaxRecords);
  return std::max(configured, listed);
}

// The word before the first blank is an article exactly when the name
// begins with the article and a blank, so only the start is looked at.
std::string_view StripArticle(std::string_view name) {
  size_t length = 0;
  if (name.size() >= 2 && name[0] == 'a') {
    if (name[1] == ' ') length = 2;
    if (name[1] == 'n' && name.size() >= 3 && name[2] == ' ') length = 3;
  } else if (name.size() >= 4 && name[0] == 't' && name[1] == 'h' && name[2] == 'e' &&
             name[3] == ' ') {
    length = 4;
  }
  return name.substr(length);
}

// The databases with the longest records, which have the most to read, first.
std::array<int32_t, kDatabaseTableSize> LongestRecordsFirst() {
  std::array<int32_t, kDatabaseTableSize> order;
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
    return DatabaseTable(a).linesPerRecord > DatabaseTable(b).linesPerRecord;
  });
  return order;
}

// The name readings under way, for the threads with nothing else to do.
std::mutex readingsLock;
std::shared_ptr<FirstLineReading> readings[kDatabaseTableSize + 1];

void ShareNameReading(int32_t database, std::shared_ptr<FirstLineReading> reading) {
  std::lock_guard<std::mutex> hold(readingsLock);
  readings[database] = std::move(reading);
}

// Reads a stretch of some database's names; false when none is left.
bool HelpReadNames() {
  for (int32_t database : LongestRecordsFirst()) {
    std::shared_ptr<FirstLineReading> reading;
    {
      std::lock_guard<std::mutex> hold(readingsLock);
      reading = readings[database];
    }
    if (reading && HelpReadFirstLines(*reading)) return true;
  }
  return false;
}

// The names of a database, read with the help of any thread done with its
// own database while this one is still reading.
void ReadFirstLinesWithHelp(int32_t database, const std::vector<int64_t>& offsets, int32_t count,
                            TextList& names) {
  const DatabaseFiles& files = DatabaseTable(database);
  std::shared_ptr<FirstLineReading> reading =
      StartReadingFirstLines(files.dataFile, files.indexFile, offsets, count, names);
  ShareNameReading(database, reading);
  try {
    FinishReadingFirstLines(*reading);
  } catch (...) {
    ShareNameReading(database, nullptr);
    throw;
  }
  ShareNameReading(database, nullptr);
}

}  // namespace

void LoadDatabaseList(int32_t database) {
  const DatabaseFiles& files = DatabaseTable(database);
  int32_t count = ReadRecordCount(files.dataFile);
  RecordListSet set;
  std::vector<int64_t>& offsets = set.RecordOffsetList;
  // The names are read into the list's own text, in record order; sorting
  // then puts only their spans in list order.
  TextList& names = set.RecordNameList;
  bool built = !FileExists(files.indexFile);
  if (built) {
    // The scan that builds the index passes every first line, so it keeps them.
    BuildRecordIndex(files.dataFile, files.linesPerRecord, offsets, files.indexFile, 1, names);
  } else {
    LoadRecordIndex(files.indexFile, offsets);
  }
  // A record without an index entry has no place to be read from.
  int32_t listed = std::min(count, static_cast<int32_t>(offsets.size()) - 1);
  int32_t capacity = ListCapacity(database, listed);
  if (!built) ReadFirstLinesWithHelp(database, offsets, listed, names);
  const auto rows = static_cast<size_t>(capacity) + 3;
  // Rows past the records read are empty: capacity left over, then the two
  // rows the choice menu may write.
  ResizeTextList(names, static_cast<size_t>(listed) + 1);
  ResizeTextList(names, rows);
  if (StripsArticles(database)) {
    for (int32_t k = 1; k <= listed; ++k) {
      std::string_view name = names[static_cast<size_t>(k)];
      names.rows[static_cast<size_t>(k)].begin +=
          static_cast<uint32_t>(name.size() - StripArticle(name).size());
    }
  }

  std::vector<int32_t>& at = set.RecordNumberList;
  at.reserve(rows);
  SortTextListRows(names, capacity, at);
  at.resize(rows, 0);
  for (int32_t row = 1; row <= capacity; ++row) {
    if (at[static_cast<size_t>(row)] > listed) at[static_cast<size_t>(row)] = 0;
  }
  offsets.resize(rows, 0);
  set.capacity = capacity;
  listSets[database] = std::move(set);
}

namespace {

// A load of all six lists under way: the databases in the order they are
// taken, what each load reports, and how many are done. The threads that
// take them are not waited for: one the host starts late finds nothing left
// and ends, and the thread that waits takes what is left itself.
struct ListLoad {
  std::exception_ptr failures[kDatabaseTableSize + 1];
  int32_t claims[kDatabaseTableSize] = {};
  std::atomic<int32_t> next{kDatabaseTableSize};
  std::atomic<int32_t> done{kDatabaseTableSize};
};
ListLoad listLoad;

// Loads databases while any is left to take; a thread that has loaded one
// then helps to read the names of those still being read. A database is
// counted done only after that, so nothing touches the shared readings once
// all six are done.
void LoadClaimedDatabases(ListLoad& load) {
  for (int32_t claim; (claim = load.next++) < kDatabaseTableSize;) {
    const int32_t database = load.claims[claim];
    try {
      LoadDatabaseList(database);
    } catch (...) {
      load.failures[database] = std::current_exception();
    }
    if (load.next >= kDatabaseTableSize) {
      while (HelpReadNames()) {
      }
    }
    if (++load.done == kDatabaseTableSize) load.done.notify_all();
  }
}

}  // namespace

void StartLoadingDatabaseLists() {
  WaitForDatabaseLists();
  ListLoad& load = listLoad;
  for (std::exception_ptr& failure : load.failures) failure = nullptr;
  // The databases with the longest records have the most to read: they go
  // first, to the threads started first.
  const std::array<int32_t, kDatabaseTableSize> order = LongestRecordsFirst();
  std::copy(order.begin(), order.end(), std::begin(load.claims));
  load.done = 0;
  load.next = 0;
  for (unsigned i = 0; i < ListThreads(); ++i) {
    std::thread([&load] { LoadClaimedDatabases(load); }).detach();
  }
}

void WaitForDatabaseLists() {
  ListLoad& load = listLoad;
  LoadClaimedDatabases(load);
  while (HelpReadNames()) {
  }
  for (int32_t done; (done = load.done) < kDatabaseTableSize;) load.done.wait(done);
}

void FinishLoadingDatabaseLists() {
  WaitForDatabaseLists();
  // Every database is built before any failure is passed on; the one reported
  // is the one a one-at-a-time start would have met first.
  for (std::exception_ptr& failure : listLoad.failures) {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  }
}

void LoadAllDatabaseLists() {
  StartLoadingDatabaseLists();
  FinishLoadingDatabaseLists();
}

void SetRecordCapacities(const std::array<int32_t, 3>& capacities) {
  std::copy(capacities.begin(), capacities.end(), std::begin(RecordCapacities));
}

void ResetDatabaseLists() {
  for (RecordListSet& set : listSets) set = RecordListSet();
  std::fill(std::begin(RecordCapacities), std::end(RecordCapacities), 0);
}

RecordListSet& DatabaseListSet(int32_t database) {
  DatabaseTable(database);  // rejects a number outside 1..6
  return listSets[database];
}

int32_t RecordForRow(int32_t database, int32_t row) {
  RecordListSet& set = DatabaseListSet(database);
  if (row < 1 || row > set.capacity) return 0;
  return set.RecordNumberList[row];
}

std::string StripLeadingArticle(const std::string& name) {
  return std::string(StripArticle(name));
}
