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
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "app/database_files.h"
#include "app/name_order.h"
#include "app/record_index.h"
#include "kit/fatal_error.h"
#include "kit/parallel.h"
#include "kit/screen_kit.h"

namespace {

int32_t RecordCapacities[3] = {0, 0, 0};

RecordListSet listSets[kDatabaseTableSize + 1];

// A start is bound by its largest database and by what the threads cost to
// start: a thread per database at most.
TaskLimit ListThreads() {
  return {std::min(UsableProcessors(), size_t{kDatabaseTableSize})};
}

// A sort shares the processors with the sorts not yet done, its own among
// them: the last, most often the largest database's, which then runs alone,
// may have them all.
TaskLimit SortThreads(size_t sortsLeft) {
  return {std::max<size_t>(UsableProcessors() / std::max<size_t>(sortsLeft, 1), 1)};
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

size_t ArticleLength(std::string_view name) {
  return name.size() - StripArticle(name).size();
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
  UnplacedRecordIndex unplaced;  // a built index, put in place while the list sorts
  BackgroundTasks placement;     // the putting in place, on a thread of its own
  std::exception_ptr placing;    // the failure to put it in place
  FirstLineReading reading;
  std::vector<std::exception_ptr> partFailures;
  std::atomic<size_t> partsLeft{0};
  std::atomic<size_t>* sortsLeft = nullptr;  // of the whole load, this one's among them
  std::exception_ptr failure;
};

void IndexDatabase(int32_t database, ListLoad& load) {
  const DatabaseFiles& files = DatabaseTable(database);
  int32_t count = ReadRecordCount(files.dataFile);
  OneBasedVector<int64_t>& offsets = load.set.RecordOffsetList;
  // The names are read into the list's own text, in record order; sorting
  // then puts only their spans in list order.
  TextList& names = load.set.RecordNameList;
  load.built = !FileExists(files.indexFile);
  if (load.built) {
    // The scan that builds the index passes every first line, so it keeps them.
    BuildRecordIndex(files.dataFile, files.linesPerRecord, offsets, files.indexFile, 1, names,
                     load.unplaced);
  } else {
    LoadRecordIndex(files.indexFile, offsets);
  }
  // A record without an index entry has no place to be read from.
  load.listed = std::min(count, offsets.count());
  if (!load.built) {
    // The article goes as each name is read.
    if (StripsArticles(database)) load.reading.leftOut = ArticleLength;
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
  // The names the index build kept still have their articles.
  if (load.built && StripsArticles(database)) {
    for (int32_t k = 1; k <= listed; ++k) {
      names.rows[static_cast<size_t>(k)].begin +=
          static_cast<uint32_t>(ArticleLength(names[static_cast<size_t>(k)]));
    }
  }

  OneBasedVector<int32_t>& at = set.RecordNumberList;
  at.reserve(capacity + 2);
  SortTextListRows(names, capacity, at.storage(), SortThreads(*load.sortsLeft));
  at.resize(capacity + 2, 0);
  for (int32_t row = 1; row <= capacity; ++row) {
    if (at[row] > listed) at[row] = 0;
  }
  set.RecordOffsetList.resize(capacity + 2, 0);
  set.capacity = capacity;
  listSets[database] = std::move(set);
}

// The sort, once every name is read; the failure kept is that of the first
// part in reading order, as a reading in one pass would meet it.
void FinishDatabase(int32_t database, ListLoad& load) {
  auto failed = std::find_if(load.partFailures.begin(), load.partFailures.end(),
                             [](const std::exception_ptr& failure) { return failure != nullptr; });
  if (failed != load.partFailures.end()) {
    load.failure = *failed;
  } else {
    load.failure = CaptureFailure([&] { SortDatabaseList(database, load); });
  }
  --*load.sortsLeft;
}

// The index of a database, then its names as tasks of their own, so that the
// threads done with the small databases help to read the large ones; the
// thread that reads the last part sorts.
void IndexThenQueueNames(TaskQueue& queue, int32_t database, ListLoad& load) {
  load.failure = CaptureFailure([&] { IndexDatabase(database, load); });
  const size_t parts = load.built ? 0 : load.reading.parts.size();
  if (load.failure) {
    --*load.sortsLeft;
    return;
  }
  if (load.built) {
    // The disk's time for the new index file is spent beside the sort, from
    // the moment the file is complete.
    load.placement = StartTasks(1, [&load](size_t) { PlaceRecordIndex(load.unplaced); });
  }
  if (parts == 0) return FinishDatabase(database, load);
  load.partFailures.assign(parts, nullptr);
  load.partsLeft = parts;
  for (size_t p = 0; p < parts; ++p) {
    AddTask(queue, [database, &load, p](TaskQueue&) {
      load.partFailures[p] = CaptureFailure([&] { ReadFirstLinePart(load.reading, p); });
      if (--load.partsLeft == 0) FinishDatabase(database, load);
    });
  }
}

using ListLoads = std::array<ListLoad, kDatabaseTableSize + 1>;

// The first database in menu order whose load failed, or 0.
int32_t FirstFailedDatabase(const ListLoads& loads) {
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    if (loads[database].placing || loads[database].failure) return database;
  }
  return 0;
}

bool IsDiskFull(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const FatalError& error) {
    return error.status == kDiskFull;
  } catch (...) {
    return false;
  }
}

// A start one database at a time ends at its first failure, before the
// databases after it in menu order build their indexes; those this load
// built beside it go again.
void RemoveIndexesPastTheFailure(ListLoads& loads) {
  int32_t database = FirstFailedDatabase(loads);
  if (database == 0) return;
  for (++database; database <= kDatabaseTableSize; ++database) {
    // The failure reported stays the one met first.
    if (loads[database].unplaced.file.placed)
      CaptureFailure([database] { DeleteDosFile(DatabaseTable(database).indexFile); });
  }
}

// The lists of the given databases in parallel, those with the longest
// records, which have the most to read, first; every database is loaded
// before the failures are looked at.
void LoadSideBySide(const std::vector<int32_t>& databases, ListLoads& loads) {
  std::atomic<size_t> sortsLeft{databases.size()};
  std::vector<QueuedTask> indexes;
  indexes.reserve(databases.size());
  for (int32_t database : databases) {
    loads[database].sortsLeft = &sortsLeft;
    indexes.push_back([database, &loads](TaskQueue& queue) {
      IndexThenQueueNames(queue, database, loads[database]);
    });
  }
  RunTaskQueue(std::move(indexes), ListThreads());
  for (ListLoad& load : loads) {
    load.placing = CaptureFailure([&load] { FinishTasks(load.placement); });
  }
  RemoveIndexesPastTheFailure(loads);
}

// The failure of the first database in menu order that failed, as a start
// one database at a time would meet it.
void PassOnTheFirstFailure(const ListLoads& loads) {
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    // Putting the index in place comes before the sort in a start one step at a time.
    if (loads[database].placing) std::rethrow_exception(loads[database].placing);
    if (loads[database].failure) {
      NamingWhatRunsOutOfMemory(
          std::string("loading the names of ") + DatabaseTable(database).dataFile,
          [&] { std::rethrow_exception(loads[database].failure); });
    }
  }
}

// The lists of the given databases side by side. A failure is passed on,
// but a full disk: then the first database in menu order that failed is
// returned (0 when none did), once every file of this load is closed, so
// that the room the files took is free again.
int32_t LoadSideBySideUpToAFullDisk(const std::vector<int32_t>& databases) {
  ListLoads loads;
  LoadSideBySide(databases, loads);
  const int32_t failed = FirstFailedDatabase(loads);
  if (failed == 0) return 0;
  const ListLoad& first = loads[static_cast<size_t>(failed)];
  if (databases.size() > 1 && IsDiskFull(first.placing ? first.placing : first.failure))
    return failed;
  PassOnTheFirstFailure(loads);
  return 0;
}

// The lists of the given databases, side by side, ending in the failure that
// a start one database at a time would meet.
void LoadDatabaseLists(const std::vector<int32_t>& databases) {
  const int32_t failed = LoadSideBySideUpToAFullDisk(databases);
  if (failed == 0) return;
  // Side by side the index files shared the room that, one at a time, each
  // would have had after those before it. The disk now holds what a start
  // one database at a time had written before the one that failed; from it
  // on, the databases load so, and the first to find the disk full is
  // reported.
  for (int32_t database = failed; database <= kDatabaseTableSize; ++database) {
    if (std::find(databases.begin(), databases.end(), database) == databases.end()) continue;
    ListLoads alone;
    LoadSideBySide({database}, alone);
    PassOnTheFirstFailure(alone);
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
    // What a run killed outright left of its index builds goes now.
    std::vector<std::string> indexFiles;
    indexFiles.reserve(order.size());
    for (int32_t database : order) indexFiles.push_back(DatabaseTable(database).indexFile);
    RemoveAbandonedTemporaryIndexes(indexFiles);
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

std::string ListedName(int32_t database, const std::string& storedName) {
  return StripsArticles(database) ? StripLeadingArticle(storedName) : storedName;
}
