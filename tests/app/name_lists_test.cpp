// The record list sets: the article rule, the name order and its tie order
// against a plain rendering of the exchange sort, and whole list sets built
// from small game directories, including the malformed ones.
#include "app/name_lists.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/database_files.h"
#include "app/name_order.h"
#include "kit/fatal_error.h"
#include "kit/parallel.h"
#include "support/catch_fatal.h"
#include "support/temp_dir.h"

namespace {

TEST(StripLeadingArticle, DropsOneLowercaseArticleAndOneBlank) {
  const struct {
    std::string name, stripped;
  } cases[] = {
      {"the Steel Chair", "Steel Chair"},
      {"a  Chair", " Chair"},
      {"The Rock", "The Rock"},
      {"an", "an"},
      {"an Axe", "Axe"},
      {"a ", ""},
      {"A Chair", "A Chair"},
      {" a Chair", " a Chair"},
      {"theChair", "theChair"},
      {"then what", "then what"},
      {"", ""},
      {"the the End", "the End"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripLeadingArticle(c.name), c.stripped) << c.name;
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CompareNames, SmallLettersSortAsCapitalsAndNothingElseIsMapped) {
  const struct {
    std::string a, b;
    int order;
  } cases[] = {
      {"bob", "Bob", 0},
      {"Bob", "BOB", 0},
      {"apple", "Banana", -1},
      {"", "a", -1},
      {"", "", 0},
      {" Zed", "0", -1},
      {" Zed", "Abe", -1},
      {"Bo", "Bob", -1},
      {"\x84gg", "zz", 1},
      {"\x8E", "\x84", 1},
      {"[", "a", 1},
      {"_x", "Zx", 1},
      {"abc\xFF", "ABC\xFF", 0},
      {"a b", "ab", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNames(c.a, c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareNames(c.b, c.a)), -c.order) << c.b << " / " << c.a;
  }
}

bool ComesAfter(const std::string& a, const std::string& b) {
  auto mapped = [](const std::string& s) {
    std::string out = s;
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return std::basic_string<unsigned char>(out.begin(), out.end());
  };
  return mapped(a) > mapped(b);
}

// The sort written out exchange by exchange.
void ExchangeSort(std::vector<std::string>& names, std::vector<int32_t>& numbers, int32_t n) {
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = 1; i <= n - gap; ++i) {
      for (int32_t j = i; j >= 1 && ComesAfter(names[j], names[j + gap]); j -= gap) {
        std::swap(names[j], names[j + gap]);
        std::swap(numbers[j], numbers[j + gap]);
      }
    }
  }
}

// n rows named at random from pool (rows 0 and past n spare) come out of the
// sort, on up to the given threads, as out of the literal exchange sort,
// names and numbers.
void ExpectExchangeSortOrder(const std::vector<std::string>& pool, int32_t n, std::mt19937& random,
                             const std::string& trace, TaskLimit limit = {1}) {
  std::vector<std::string> names(static_cast<size_t>(n) + 3, "spare");
  std::vector<int32_t> numbers(static_cast<size_t>(n) + 3, -7);
  for (int32_t r = 1; r <= n; ++r) names[r] = pool[random() % pool.size()], numbers[r] = r;
  std::vector<std::string> expectedNames = names;
  std::vector<int32_t> expectedNumbers = numbers;
  ExchangeSort(expectedNames, expectedNumbers, n);
  SortRecordRows(names, numbers, n, limit);
  ASSERT_EQ(names, expectedNames) << trace;
  ASSERT_EQ(numbers, expectedNumbers) << trace;
}

TEST(SortRecordRows, LeavesTiesWhereTheExchangeSortLeavesThem) {
  const std::string pool[] = {"",     "a",    "A",   "b",   "B",   "ab", "AB", "aB", " x",
                              "\x84", "\x8E", "bob", "Bob", "BOB", "z",  "Z1", "z1"};
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    int32_t n = static_cast<int32_t>(random() % 120);
    size_t spread = 2 + random() % (std::size(pool) - 1);
    ASSERT_NO_FATAL_FAILURE(ExpectExchangeSortOrder({pool, pool + spread}, n, random,
                                                    "round " + std::to_string(round)));
  }
}

// Large lists take the sort's other paths: names that share their first
// eight bytes, and more rows than 16-bit places can number; on one thread
// and shared by several.
TEST(SortRecordRows, LargeListsLeaveTiesWhereTheExchangeSortLeavesThem) {
  const std::string alphabet("aAbBzZ {`@\x84\x8E\0", 13);
  std::mt19937 random(5);
  for (size_t threads : {1, 3}) {
    for (int32_t n : {2, 3, 5000, 70000}) {
      std::vector<std::string> pool(static_cast<size_t>(n / 3) + 1);
      for (std::string& name : pool) {
        for (size_t length = random() % 20; name.size() < length;) {
          name += alphabet[random() % alphabet.size()];
        }
      }
      ASSERT_NO_FATAL_FAILURE(ExpectExchangeSortOrder(
          pool, n, random, "n " + std::to_string(n) + ", threads " + std::to_string(threads),
          {threads}));
    }
  }
}

// Long runs of equal names: one name throughout, and a list whose capacity
// leaves most rows empty; and, shared by threads, one run that spans every
// thread's share of the rows.
TEST(SortRecordRows, LongRunsOfEqualNamesLeaveTiesWhereTheExchangeSortLeavesThem) {
  std::mt19937 random(7);
  const struct {
    const char* what;
    std::vector<std::string> pool;
    int32_t n;
    size_t threads;
  } cases[] = {
      {"one name", {"Chair"}, 3000, 1},
      {"mostly empty", {"", "", "", "", "", "", "", "", "", "Bob", "ann", "Cy"}, 3000, 1},
      {"one name, threads", {"Chair"}, 40000, 4},
      {"mostly empty, threads", {"", "", "", "", "", "", "", "", "", "Bob", "ann", "Cy"}, 40000, 4},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(ExpectExchangeSortOrder(c.pool, c.n, random, c.what, {c.threads}));
  }
}

// A game made by the benchmarks' generator, whose names are words as a real
// roster has them: shared first words, articles in every case, repeats and
// case-only variants. Every list set it gives holds the literal exchange
// sort's order, names and numbers, whether its names come from the index
// build (the first start) or are read in parts through the index (the next).
TEST(SortRecordRows, RealisticGamesLeaveTiesWhereTheExchangeSortLeavesThem) {
  TempWorkDir dir;
  const std::string generator = std::string(VLX_BINARY_DIR) + "/bench/generate_game";
  ASSERT_EQ(std::system((generator + " " + dir.path().string() + " 0.25 3").c_str()), 0);
  for (const char* start : {"index built", "index read"}) {
    ResetDatabaseLists();
    SetRecordCapacities({8192, 8192, 8192});
    LoadAllDatabaseLists();
    for (int32_t database = 1; database <= 6; ++database) {
      SCOPED_TRACE(std::string(start) + ", database " + std::to_string(database));
      const DatabaseFiles& files = DatabaseTable(database);
      std::ifstream data(std::string("data/") + files.key + ".dat", std::ios::binary);
      std::vector<std::string> names{""};
      std::vector<int32_t> numbers{0};
      std::string line;
      for (int64_t k = 0; std::getline(data, line); ++k) {
        if (k == 0 || (k - 1) % files.linesPerRecord != 0) continue;
        line.pop_back();  // the CR
        const bool dropsArticle = database == 2 || database == 4 || database == 6;
        names.push_back(dropsArticle ? StripLeadingArticle(line) : line);
        numbers.push_back(static_cast<int32_t>(names.size()) - 1);
      }
      const auto n = static_cast<int32_t>(names.size()) - 1;
      ASSERT_EQ(n, 8192);
      ExchangeSort(names, numbers, n);
      const RecordListSet& set = DatabaseListSet(database);
      ASSERT_EQ(set.capacity, n);
      const std::vector<std::string> listed = TextListRows(set.RecordNameList);
      EXPECT_EQ(std::vector<std::string>(listed.begin() + 1, listed.begin() + n + 1),
                std::vector<std::string>(names.begin() + 1, names.end()));
      EXPECT_EQ(
          std::vector<int32_t>(set.RecordNumberList.begin(), set.RecordNumberList.begin() + n),
          std::vector<int32_t>(numbers.begin() + 1, numbers.end()));
    }
  }
  ResetDatabaseLists();
}

// Every byte value, and names that agree for many bytes before they differ.
TEST(CompareNames, AgreesWithTheByteWiseOrderOnRandomNames) {
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::string a;
    for (size_t length = random() % 20; a.size() < length;) a += static_cast<char>(random() % 256);
    std::string b = a.substr(0, random() % (a.size() + 1));
    if (random() % 2) {
      for (char& c : b) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    for (size_t extra = random() % 4; extra > 0; --extra) b += static_cast<char>(random() % 256);
    int expected = ComesAfter(a, b) ? 1 : ComesAfter(b, a) ? -1 : 0;
    ASSERT_EQ(Sign(CompareNames(a, b)), expected)
        << testing::PrintToString(a) << " / " << testing::PrintToString(b);
  }
}

constexpr int kCountOfNames = INT32_MIN;

// A data file of the given names, each record the name and L - 1 field lines.
std::string DataFile(const std::vector<std::string>& names, int32_t lines,
                     int count = kCountOfNames) {
  if (count == kCountOfNames) count = static_cast<int>(names.size());
  std::string text = std::to_string(count) + "\r\n";
  for (const std::string& name : names) {
    text += name + "\r\n";
    for (int32_t i = 1; i < lines; ++i) text += std::to_string(i) + "\r\n";
  }
  return text;
}

void WriteDatabase(int32_t database, const std::vector<std::string>& names,
                   int count = kCountOfNames) {
  const DatabaseFiles& files = DatabaseTable(database);
  WriteFileBytes(std::string("data/") + files.key + ".dat",
                 DataFile(names, files.linesPerRecord, count));
}

class NameListsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetDatabaseLists();
    SetRecordCapacities({5, 2, 3});
    WriteDatabase(1, {"Zed", "adam", " Blank"});
    WriteDatabase(2, {"the Suplex", "a DDT", "The Rock Bottom", "an Armbar"});
    WriteDatabase(3, {});
    WriteDatabase(4, {"a Chair", "Chair", "The Chair"});
    WriteDatabase(5, {"a Chair", "Cage", "B"});
    WriteDatabase(6, {"a Chair", "The Chair", "Chair"});
  }
  void TearDown() override { ResetDatabaseLists(); }

  static std::vector<std::string> Names(int32_t database) {
    const RecordListSet& set = DatabaseListSet(database);
    std::vector<std::string> rows = TextListRows(set.RecordNameList);
    return {rows.begin() + 1, rows.begin() + 1 + set.capacity};
  }
  static std::vector<int32_t> Numbers(int32_t database) {
    const RecordListSet& set = DatabaseListSet(database);
    return {set.RecordNumberList.begin(), set.RecordNumberList.begin() + set.capacity};
  }

  TempWorkDir dir_;
};

TEST_F(NameListsTest, BuildsAllSixListSets) {
  for (int32_t database = 1; database <= 6; ++database) LoadDatabaseList(database);
  const struct {
    int32_t database;
    std::vector<std::string> names;
    std::vector<int32_t> numbers;
  } expected[] = {
      {1, {"", "", " Blank", "adam", "Zed"}, {0, 0, 3, 2, 1}},
      {2, {"Armbar", "DDT", "Suplex", "The Rock Bottom"}, {4, 2, 1, 3}},
      {3, {"", "", ""}, {0, 0, 0}},
      {4, {"Chair", "Chair", "The Chair"}, {1, 2, 3}},
      {5, {"a Chair", "B", "Cage"}, {1, 3, 2}},
      {6, {"Chair", "Chair", "The Chair"}, {1, 3, 2}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.database);
    const RecordListSet& set = DatabaseListSet(e.database);
    EXPECT_EQ(Names(e.database), e.names);
    EXPECT_EQ(Numbers(e.database), e.numbers);
    EXPECT_EQ(set.RecordNameList.size(), static_cast<size_t>(set.capacity) + 3);
    EXPECT_EQ(set.RecordNumberList.count(), set.capacity + 2);
    EXPECT_TRUE(
        std::filesystem::exists(std::string("data/") + DatabaseTable(e.database).key + ".idx"));
  }
  // 120 lines per wrestler record: "Zed" record at 3, each record 3 + 119 field lines.
  EXPECT_EQ(ReadFileBytes("data/wrestlrs.idx").substr(0, 5), " 3 \r\n");
  EXPECT_EQ(ReadFileBytes("data/managers.idx"), "");
  EXPECT_EQ(DatabaseListSet(2).RecordOffsetList.storage().at(1), 3);
  EXPECT_EQ(RecordForRow(1, 1), 0);
  EXPECT_EQ(RecordForRow(1, 3), 3);
  EXPECT_EQ(RecordForRow(1, 6), 0);
  EXPECT_EQ(RecordForRow(1, -1), 0);
}

TEST_F(NameListsTest, WarmAndParallelStartsGiveTheSameLists) {
  for (int32_t database = 1; database <= 6; ++database) LoadDatabaseList(database);
  std::vector<std::vector<std::string>> cold;
  for (int32_t database = 1; database <= 6; ++database) cold.push_back(Names(database));
  std::string index = ReadFileBytes("data/moves.idx");
  LoadAllDatabaseLists();
  for (int32_t database = 1; database <= 6; ++database) {
    EXPECT_EQ(Names(database), cold[database - 1]) << database;
  }
  EXPECT_EQ(ReadFileBytes("data/moves.idx"), index);
  for (const auto& entry : std::filesystem::directory_iterator("data")) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with(".dat") || name.ends_with(".idx")) << name;
  }
}

// Databases large enough to be read in several parts, so that the threads
// done with the small ones take parts of them from the task queue.
TEST_F(NameListsTest, ParallelStartWithHelpGivesTheSameListsAsOneByOne) {
  std::mt19937 random(11);
  auto names = [&](int count) {
    std::vector<std::string> list;
    for (int k = 0; k < count; ++k) list.push_back("N" + std::to_string(random() % 5000));
    return list;
  };
  SetRecordCapacities({8000, 8000, 3});
  WriteDatabase(1, names(8000));
  WriteDatabase(2, names(8000));
  WriteDatabase(6, names(20000));
  for (int32_t database = 1; database <= 6; ++database) LoadDatabaseList(database);
  std::vector<std::vector<std::string>> names1;
  std::vector<std::vector<int32_t>> numbers1;
  for (int32_t database = 1; database <= 6; ++database) {
    names1.push_back(Names(database));
    numbers1.push_back(Numbers(database));
  }
  // The last round on the calling thread alone, as when the host refuses threads.
  for (int round = 0; round < 3; ++round) {
    RefuseThreadsForTests(round == 2);
    LoadAllDatabaseLists();
    RefuseThreadsForTests(false);
    for (int32_t database = 1; database <= 6; ++database) {
      SCOPED_TRACE(database);
      ASSERT_EQ(Names(database), names1[database - 1]);
      ASSERT_EQ(Numbers(database), numbers1[database - 1]);
    }
  }
}

TEST_F(NameListsTest, StaleIndexIsUsedUnchanged) {
  // Both entries point at field lines of the first gimmick record.
  WriteFileBytes("data/gimmicks.idx", " 12 \r\n 15 \r\n 18 \r\n");
  LoadDatabaseList(5);
  EXPECT_EQ(Names(5), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ReadFileBytes("data/gimmicks.idx"), " 12 \r\n 15 \r\n 18 \r\n");
}

// A run killed outright leaves its index under a temporary name; a later
// start removes it once its process is gone and it has rested a minute, and
// nothing else.
TEST_F(NameListsTest, AStartRemovesTheTemporaryIndexesOfRunsKilledOutright) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(getppid());
  const struct {
    std::string name;
    bool old;
    bool stays;
  } files[] = {
      {"data/dives.idx." + dead + ".tmp", true, false},
      {"data/wrestlrs.idx." + dead + ".tmp", true, false},
      {"data/moves.idx." + dead + ".tmp", false, true},    // it may still be written elsewhere
      {"data/objects.idx." + alive + ".tmp", true, true},  // its process runs
      {"data/dives.idx." + dead + ".tmp.keep", true, true},
      {"data/dives.idx.x" + dead + ".tmp", true, true},
      {"data/notes.idx." + dead + ".tmp", true, true},  // no index of the game's
  };
  for (const auto& file : files) {
    WriteFileBytes(file.name, " 3 \r\n");
    if (file.old) {
      const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
      std::filesystem::last_write_time(file.name, then);
    }
  }
  LoadAllDatabaseLists();
  for (const auto& file : files) {
    EXPECT_EQ(std::filesystem::exists(file.name), file.stays) << file.name;
  }
  EXPECT_EQ(Names(4), (std::vector<std::string>{"Chair", "Chair", "The Chair"}));
}

TEST_F(NameListsTest, CountAboveCapacityWidensTheList) {
  WriteDatabase(3, {"Jimmy", "ann", "Bobby", "Cal", "dee"});
  LoadDatabaseList(3);
  EXPECT_EQ(Names(3), (std::vector<std::string>{"ann", "Bobby", "Cal", "dee", "Jimmy"}));
  EXPECT_EQ(RecordForRow(3, 5), 1);
}

TEST_F(NameListsTest, OnlyRecordsWithAnIndexEntryAreListed) {
  const struct {
    const char* what;
    std::string data;
    const char* index;  // nullptr: built
    std::vector<std::string> names;
  } cases[] = {
      {"partial last record",
       DataFile({"Cage", "B"}, 7, 3) + "Last\r\n1\r\n",
       nullptr,
       {"B", "Cage"}},
      {"trailing blank lines", DataFile({"Cage", "B"}, 7) + "\r\n\r\n\r\n", nullptr, {"B", "Cage"}},
      {"index shorter than the count", DataFile({"Cage", "B"}, 7), " 3 \r\n", {"Cage"}},
      {"count below the records", DataFile({"Cage", "B"}, 7, 1), nullptr, {"Cage"}},
      {"negative count", DataFile({"Cage"}, 7, -4), nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("data/gimmicks.idx");
    WriteFileBytes("data/gimmicks.dat", c.data);
    if (c.index != nullptr) WriteFileBytes("data/gimmicks.idx", c.index);
    LoadDatabaseList(5);
    EXPECT_EQ(Names(5), c.names);
    EXPECT_EQ(DatabaseListSet(5).capacity, static_cast<int32_t>(c.names.size()));
  }
}

TEST_F(NameListsTest, IndexEntryOutsideTheDataNamesTheIndex) {
  const struct {
    const char* index;
    const char* where;
  } cases[] = {{" 3 \r\n 9999 \r\n", "record 2 an offset past the end of data\\objects.dat"},
               {" 3 \r\n-20\r\n", "record 2 a negative offset, before the start of"},
               // Written for Linux: one number of 26 digits.
               {"3\n79\n149\n218\n276\n355\n433\n506\n556\n",
                "record 1 an offset past the end of data\\objects.dat; its lines end in LF only"}};
  for (const auto& c : cases) {
    WriteFileBytes("data/objects.idx", c.index);
    SCOPED_TRACE(c.index);
    FatalError e = CatchFatal([] { LoadDatabaseList(6); });
    EXPECT_EQ(e.status, kInputPastEnd);
    EXPECT_NE(e.message.find("data\\objects.idx"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(c.where), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("deleting"), std::string::npos) << e.message;
  }
}

TEST_F(NameListsTest, CountAboveTheRecordLimitEndsTheRunBeforeIndexing) {
  WriteDatabase(1, {"Zed"}, 40000);
  FatalError e = CatchFatal([] { LoadDatabaseList(1); });
  EXPECT_EQ(e.status, kOverflow);
  EXPECT_NE(e.message.find("data\\wrestlrs.dat"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("data/wrestlrs.idx"));
}

TEST_F(NameListsTest, ParallelStartReportsTheFirstFailureInMenuOrder) {
  WriteDatabase(2, {"Suplex"}, 40000);
  std::filesystem::remove("data/managers.dat");
  FatalError e = CatchFatal([] { LoadAllDatabaseLists(); });
  EXPECT_EQ(e.status, kOverflow);
  EXPECT_NE(e.message.find("data\\moves.dat"), std::string::npos);
}

// A start that fails leaves the indexes a start one database at a time
// would have built before the failure, and no others.
TEST_F(NameListsTest, FailedStartBuildsNoIndexPastTheFailure) {
  for (const char* index : {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"})
    std::filesystem::remove(std::string("data/") + index + ".idx");
  std::filesystem::remove("data/managers.dat");
  FatalError e = CatchFatal([] { LoadAllDatabaseLists(); });
  EXPECT_EQ(e.status, kFileNotFound);
  EXPECT_TRUE(std::filesystem::exists("data/wrestlrs.idx"));
  EXPECT_TRUE(std::filesystem::exists("data/moves.idx"));
  for (const char* index : {"managers", "dives", "gimmicks", "objects"})
    EXPECT_FALSE(std::filesystem::exists(std::string("data/") + index + ".idx")) << index;
}

TEST_F(NameListsTest, FullDatabaseKeepsARowForCancel) {
  std::vector<std::string> names;
  for (int32_t k = 0; k < kMaxRecords; ++k) names.push_back("g" + std::to_string(k % 977));
  WriteDatabase(5, names);
  LoadDatabaseList(5);
  RecordListSet& set = DatabaseListSet(5);
  ASSERT_EQ(set.capacity, kMaxRecords);
  ASSERT_EQ(set.RecordNameList.size(), static_cast<size_t>(kMaxRecords) + 3);
  SetTextRow(set.RecordNameList, kMaxRecords + 1, "Cancel");
  EXPECT_EQ(RecordForRow(5, kMaxRecords + 1), 0);
  EXPECT_EQ(set.RecordNameList[1], "g0");
  EXPECT_GT(RecordForRow(5, kMaxRecords), 0);
}

}  // namespace
