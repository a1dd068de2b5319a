// The name sort alone, about half of a warm start's processor time: every
// list of the full-scale games, in record order as the browser reads it,
// sorted on one thread, the best of kRuns in processor time (so that the
// host's other work weighs little), beside the standard library's stable sort
// of the same rows by the same comparison, taken turn about. The stable sort
// leaves equal names in record order, not where the lists' sort leaves them,
// so it is a yardstick of the work, not of the result.
// Usage: bench_sort [DATADIR] (games made with generate_game when missing).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

#include "app/name_lists.h"
#include "app/name_order.h"
#include "support/bench_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 15;
constexpr const char* kSeed = "1";
constexpr const char* kListNames[] = {"wrestlers", "moves",    "managers",
                                      "dives",     "gimmicks", "objects"};

double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The rows a list sorts, rows 1..capacity, as they stood before the sort:
// each record's listed name in its record's row, the rows past the records
// empty, as the browser hands them to the sort.
TextList UnsortedRows(const RecordListSet& set) {
  TextList rows;
  rows.text = set.RecordNameList.text;
  rows.rows.assign(static_cast<size_t>(set.capacity) + 1, TextSpan());
  int32_t records = 0;
  for (int32_t row = 1; row <= set.capacity; ++row) records += set.RecordNumberList[row] > 0;
  int32_t empty = records;
  for (int32_t row = 1; row <= set.capacity; ++row) {
    int32_t record = set.RecordNumberList[row];
    rows.rows[static_cast<size_t>(record > 0 ? record : ++empty)] =
        set.RecordNameList.rows[static_cast<size_t>(row)];
  }
  return rows;
}

struct SortTimes {
  double lists = 1e30;
  double stableSort = 1e30;
};

SortTimes TimeSorts(const TextList& unsorted) {
  const auto n = static_cast<int32_t>(unsorted.size() - 1);
  SortTimes best;
  std::vector<int32_t> at;
  std::vector<int32_t> order(unsorted.size() - 1);
  for (int run = 0; run < kRuns; ++run) {
    TextList rows = unsorted;
    double start = ThreadSeconds();
    SortTextListRows(rows, n, at, {1});
    best.lists = std::min(best.lists, ThreadSeconds() - start);
    std::iota(order.begin(), order.end(), 1);
    start = ThreadSeconds();
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return CompareNames(unsorted[static_cast<size_t>(a)], unsorted[static_cast<size_t>(b)]) < 0;
    });
    best.stableSort = std::min(best.stableSort, ThreadSeconds() - start);
  }
  return best;
}

void MeasureGame(const char* title, const fs::path& game) {
  const fs::path before = fs::current_path();
  fs::current_path(game);
  ResetDatabaseLists();
  SetCapacitiesOfGame(game);
  std::printf("%s:\n", title);
  SortTimes total{0, 0};
  for (int32_t database = 1; database <= 6; ++database) {
    LoadDatabaseList(database);
    const TextList unsorted = UnsortedRows(DatabaseListSet(database));
    SortTimes one = TimeSorts(unsorted);
    std::printf("  %-9s %6zu rows: %6.2f ms   std::stable_sort: %6.2f ms   ratio %.2f\n",
                kListNames[database - 1], unsorted.size() - 1, one.lists * 1e3,
                one.stableSort * 1e3, one.lists / one.stableSort);
    total.lists += one.lists;
    total.stableSort += one.stableSort;
  }
  std::printf("  all six lists:    %6.2f ms   std::stable_sort: %6.2f ms   ratio %.2f\n",
              total.lists * 1e3, total.stableSort * 1e3, total.lists / total.stableSort);
  ResetDatabaseLists();
  fs::current_path(before);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = BenchDataRoot(argc, argv);
  std::printf("name sort on one thread, processor time, best of %d:\n", kRuns);
  MeasureGame("realistic names 1/1", GeneratedGame(root, 1, kSeed, GameNames::kRealistic));
  MeasureGame("random-letter names 1/1", GeneratedGame(root, 1, kSeed, GameNames::kLetters));
  return 0;
}
