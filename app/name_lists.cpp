// The six record list sets, built once at start-up: index built or loaded,
// one line read per record, articles dropped where the database wants it,
// then the name sort. The databases are independent, so they build side by
// side.
#include "app/name_lists.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <numeric>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
#include "kit/screen_kit.h"

int32_t RecordCapacities[3] = {0, 0, 0};

namespace {

RecordListSet listSets[kDatabaseTableSize + 1];

// Each database gets a thread of its own where the processor has room: a
// start is bound by its largest database, the others are done beside it.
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
  if (!built) ReadRecordFirstLines(files.dataFile, files.indexFile, offsets, listed, names);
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

// A load of all six lists under way: its threads and what they report.
struct ListLoad {
  std::vector<std::jthread> threads;
  std::exception_ptr failures[kDatabaseTableSize + 1];
  int32_t claims[kDatabaseTableSize] = {};
  std::atomic<int32_t> next{0};
};
ListLoad listLoad;

}  // namespace

void StartLoadingDatabaseLists() {
  WaitForDatabaseLists();
  ListLoad& load = listLoad;
  for (std::exception_ptr& failure : load.failures) failure = nullptr;
  // The databases with the longest records have the most to read: they go
  // first, to the threads started first.
  std::iota(std::begin(load.claims), std::end(load.claims), 1);
  std::stable_sort(std::begin(load.claims), std::end(load.claims), [](int32_t a, int32_t b) {
    return DatabaseTable(a).linesPerRecord > DatabaseTable(b).linesPerRecord;
  });
  load.next = 0;
  auto work = [&load] {
    for (int32_t claim; (claim = load.next++) < kDatabaseTableSize;) {
      const int32_t database = load.claims[claim];
      try {
        LoadDatabaseList(database);
      } catch (...) {
        load.failures[database] = std::current_exception();
      }
    }
  };
  for (unsigned i = 0; i < ListThreads(); ++i) load.threads.emplace_back(work);
}

void WaitForDatabaseLists() {
  for (std::jthread& thread : listLoad.threads) thread.join();
  listLoad.threads.clear();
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
