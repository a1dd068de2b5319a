// The six record list sets, built once at start-up: index built or loaded,
// one line read per record, articles dropped where the database wants it,
// then the name sort. The databases are independent, so they build at once.
#include "app/name_lists.h"

#include <algorithm>
#include <future>
#include <string_view>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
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

}  // namespace

void LoadDatabaseList(int32_t database) {
  const DatabaseFiles& files = DatabaseTable(database);
  int32_t count = ReadRecordCount(files.dataFile);
  std::vector<int64_t> offsets;
  std::vector<std::string> builtNames;
  bool built = !FileExists(files.indexFile);
  if (built) {
    // The scan that builds the index passes every first line, so it keeps them.
    BuildRecordIndex(files.dataFile, files.linesPerRecord, offsets, files.indexFile, 1,
                     &builtNames);
  } else {
    LoadRecordIndex(files.indexFile, offsets);
  }
  // A record without an index entry has no place to be read from.
  int32_t listed = std::min(count, static_cast<int32_t>(offsets.size()) - 1);
  int32_t capacity = ListCapacity(database, listed);

  RecordListSet set;
  set.capacity = capacity;
  set.RecordNameList.assign(static_cast<size_t>(capacity) + 3, std::string());
  set.RecordNumberList.assign(static_cast<size_t>(capacity) + 3, 0);
  if (built) {
    std::move(builtNames.begin() + 1, builtNames.begin() + 1 + listed,
              set.RecordNameList.begin() + 1);
  } else {
    ReadRecordFirstLines(files.dataFile, files.indexFile, offsets, listed, set.RecordNameList);
  }
  for (int32_t k = 1; k <= listed; ++k) {
    set.RecordNumberList[k] = k;
    if (StripsArticles(database)) {
      set.RecordNameList[k] = StripLeadingArticle(set.RecordNameList[k]);
    }
  }
  offsets.resize(static_cast<size_t>(capacity) + 3, 0);
  set.RecordOffsetList = std::move(offsets);
  SortRecordRows(set.RecordNameList, set.RecordNumberList, capacity);
  listSets[database] = std::move(set);
}

void LoadAllDatabaseLists() {
  std::vector<std::future<void>> builds;
  for (int32_t database = 1; database <= kDatabaseTableSize; ++database) {
    builds.push_back(std::async(std::launch::async, LoadDatabaseList, database));
  }
  // get() hands a failure on to this thread; waiting in menu order reports
  // the one a one-at-a-time start would have met first.
  for (std::future<void>& build : builds) build.get();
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
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  std::string_view word(name.data(), blank);
  if (word == "a" || word == "an" || word == "the") return name.substr(blank + 1);
  return name;
}
