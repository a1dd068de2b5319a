// The six record list sets, built once at start-up: index built or loaded,
// one line read per record, articles dropped where the database wants it,
// then the name sort. The databases are independent, so they build side by
// side.
#include "app/name_lists.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
#include "kit/parallel.h"
#include "kit/screen_kit.h"

int32_t RecordCapacities[3] = {0, 0, 0};

namespace {

RecordListSet listSets[kDatabaseTableSize + 1];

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

}  // namespace

namespace {

// One database's list set on its way: the count and offsets, then its names
// (kept by the index build, or read in parts), then the sorted list.
struct ListLoad {
  RecordListSet set;
  int32_t listed = 0;
  bool built = false;
  FirstLineReading reading;
  std::exception_ptr failure;
};

void IndexDatabase(int32_t database, ListLoad& load) {
  const DatabaseFiles& files = DatabaseTable(database);
  int32_t count = ReadRecordCount(files.dataFile);
  std::vector<int64_t>& offsets = load.set.RecordOffsetList;
  // The names are read into the list's own text, in record order; sorting
  // then puts only their spans in list order.
  TextList& names = load.set.RecordNameList;
  load.built = !FileExists(files.indexFile);
  if (load.built) {
    // The scan that builds the index passes every first line, so it keeps them.
    BuildRecordIndex(files.dataFile, files.linesPerRecord, offsets, files.indexFile, 1, names);
  } else {
    LoadRecordIndex(files.indexFile, offsets);
  }
  // A record without an index entry has no place to be read from.
  load.listed = std::min(count, static_cast<int32_t>(offsets.size()) - 1);
  if (!load.built) {
    StartFirstLineReading(load.reading, files.dataFile, files.indexFile, offsets, load.listed,
                          names);
  }
}

void SortDatabaseList(int32_t database, ListLoad& load) {
  if (!load.built) FinishFirstLineReading(load.reading);
  RecordListSet& set = load.set;
  const int32_t listed = load.listed;
  int32_t capacity = ListCapacity(database, listed);
  TextList& names = set.RecordNameList;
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
  set.RecordOffsetList.resize(rows, 0);
  set.capacity = capacity;
  listSets[database] = std::move(set);
}

// One name part of one database's reading.
struct NamePart {
  int32_t database;
  size_t part;
};

// The lists of the given databases in three rounds of tasks: indexes, the
// names in parts of every database at once, then the sorts. Each round takes
// the databases with the longest records, which have the most to read, first.
// A database that fails leaves the later rounds; the failure passed on is
// that of the first database in menu order that failed, as a start one
// database at a time would meet it.
void LoadDatabaseLists(const std::vector<int32_t>& databases) {
  std::array<ListLoad, kDatabaseTableSize + 1> loads;
  auto failed = [&](int32_t database) { return loads[database].failure != nullptr; };
  RunTasks(databases.size(), [&](size_t i) {
    const int32_t database = databases[i];
    loads[database].failure = CaptureFailure([&] { IndexDatabase(database, loads[database]); });
  });
  std::vector<NamePart> parts;
  for (int32_t database : databases) {
    if (failed(database) || loads[database].built) continue;
    for (size_t p = 0; p < loads[database].reading.parts.size(); ++p)
      parts.push_back({database, p});
  }
  std::vector<std::exception_ptr> partFailures(parts.size());
  RunTasks(parts.size(), [&](size_t i) {
    ListLoad& load = loads[parts[i].database];
    partFailures[i] = CaptureFailure([&] { ReadFirstLinePart(load.reading, parts[i].part); });
  });
  // Within a database the parts are in reading order: its first failure is
  // the one a one-pass reading meets.
  for (size_t i = 0; i < parts.size(); ++i) {
    ListLoad& load = loads[parts[i].database];
    if (partFailures[i] && !load.failure) load.failure = partFailures[i];
  }
  RunTasks(databases.size(), [&](size_t i) {
    const int32_t database = databases[i];
    if (failed(database)) return;
    loads[database].failure = CaptureFailure([&] { SortDatabaseList(database, loads[database]); });
  });
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    if (failed(database)) std::rethrow_exception(loads[database].failure);
  }
}

// The start-up load, on a thread of its own while the screen is drawn.
BackgroundTasks listLoading;

}  // namespace

void LoadDatabaseList(int32_t database) {
  DatabaseTable(database);  // rejects a number outside 1..6
  LoadDatabaseLists({database});
}

void StartLoadingDatabaseLists() {
  WaitForDatabaseLists();
  listLoading = StartTasks(1, [](size_t) {
    const std::array<int32_t, kDatabaseTableSize> order = LongestRecordsFirst();
    LoadDatabaseLists({order.begin(), order.end()});
  });
}

void WaitForDatabaseLists() {
  WaitForTasks(listLoading);
}

void FinishLoadingDatabaseLists() {
  FinishTasks(listLoading);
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
