// The six record list sets, built once at start-up: index built or loaded,
// one line read per record, articles dropped where the database wants it,
// then the name sort. The databases are independent, so they build side by
// side.
#include "app/name_lists.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string_view>
#include <thread>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
#include "kit/screen_kit.h"

int32_t RecordCapacities[3] = {0, 0, 0};

namespace {

RecordListSet listSets[kDatabaseTableSize + 1];

// The lists build side by side, but every thread costs its start-up and its
// own memory, and on this host page faults do not run in parallel: a warm
// start, all computing and fresh memory, gets a few threads. A database whose
// index is built mostly waits for the index to reach the disk, so a start
// that builds indexes gets a thread for each database.
constexpr unsigned kLoadThreads = 3;

unsigned ListThreads() {
  unsigned threads = kLoadThreads;
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    if (!FileExists(DatabaseTable(database).indexFile)) threads = kDatabaseTableSize;
  }
  return std::clamp(std::thread::hardware_concurrency(), 1u, threads);
}

// What one list needs only while it is built, kept by each thread from one
// list to the next, since fresh memory costs a page fault per page.
struct ListScratch {
  RecordLines firstLines;
  std::vector<std::string_view> names;
  std::vector<int32_t> at;
};
thread_local ListScratch listScratch;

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

std::string_view StripArticle(std::string_view name) {
  size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return name;
  std::string_view word = name.substr(0, blank);
  if (word == "a" || word == "an" || word == "the") return name.substr(blank + 1);
  return name;
}

}  // namespace

void LoadDatabaseList(int32_t database) {
  const DatabaseFiles& files = DatabaseTable(database);
  int32_t count = ReadRecordCount(files.dataFile);
  std::vector<int64_t> offsets;
  RecordLines& firstLines = listScratch.firstLines;
  bool built = !FileExists(files.indexFile);
  if (built) {
    // The scan that builds the index passes every first line, so it keeps them.
    BuildRecordIndex(files.dataFile, files.linesPerRecord, offsets, files.indexFile, 1, firstLines);
  } else {
    LoadRecordIndex(files.indexFile, offsets);
  }
  // A record without an index entry has no place to be read from.
  int32_t listed = std::min(count, static_cast<int32_t>(offsets.size()) - 1);
  int32_t capacity = ListCapacity(database, listed);
  if (!built) ReadRecordFirstLines(files.dataFile, files.indexFile, offsets, listed, firstLines);

  // The names are sorted where they were read, and each becomes a string once.
  std::vector<std::string_view>& names = listScratch.names;
  names.assign(static_cast<size_t>(capacity) + 1, std::string_view());
  for (int32_t k = 1; k <= listed; ++k) {
    names[k] = RecordLine(firstLines, k);
    if (StripsArticles(database)) names[k] = StripArticle(names[k]);
  }
  std::vector<int32_t>& at = listScratch.at;
  ExchangeSortPlaces(names, capacity, at);
  RecordListSet set;
  set.capacity = capacity;
  set.RecordNameList.reserve(static_cast<size_t>(capacity) + 3);
  set.RecordNameList.emplace_back();
  set.RecordNumberList.assign(static_cast<size_t>(capacity) + 3, 0);
  for (int32_t row = 1; row <= capacity; ++row) {
    set.RecordNameList.emplace_back(names[at[row]]);
    set.RecordNumberList[row] = at[row] <= listed ? at[row] : 0;
  }
  set.RecordNameList.resize(static_cast<size_t>(capacity) + 3);
  offsets.resize(static_cast<size_t>(capacity) + 3, 0);
  set.RecordOffsetList = std::move(offsets);
  listSets[database] = std::move(set);
}

void LoadAllDatabaseLists() {
  std::exception_ptr failures[kDatabaseTableSize + 1];
  std::atomic<int32_t> next{1};
  auto work = [&] {
    for (int32_t database; (database = next++) <= kDatabaseTableSize;) {
      try {
        LoadDatabaseList(database);
      } catch (...) {
        failures[database] = std::current_exception();
      }
    }
  };
  unsigned threads = ListThreads();
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  listScratch = ListScratch();
  // Every database is built before any failure is passed on; the one reported
  // is the one a one-at-a-time start would have met first.
  for (std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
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
