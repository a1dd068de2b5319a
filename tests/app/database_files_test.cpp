// The index files: exact bytes of a built index, the complete-records rule,
// the number rules of a loaded index, the record count line, and that an
// index only ever appears under its own name once it is complete.
#include "app/database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "kit/fatal_error.h"
#include "kit/one_based.h"
#include "kit/parallel.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "support/catch_fatal.h"
#include "support/temp_dir.h"

namespace {

std::vector<int64_t> Entries(const OneBasedVector<int64_t>& offsets) {
  return std::vector<int64_t>(offsets.begin(), offsets.end());
}

struct BuildCase {
  const char* what;
  std::string data;
  int32_t linesPerRecord;
  std::string index;
  std::vector<int64_t> entries;
};

TEST(BuildRecordIndex, WritesOneLinePerCompleteRecord) {
  const BuildCase cases[] = {
      {"two-digit count line", "12\r\nA\r\nx\r\nB\r\ny\r\n", 2, " 4 \r\n 10 \r\n", {4, 10}},
      {"count line only", "0\r\n", 2, "", {}},
      {"count line without line end", "0", 2, "", {}},
      {"1Ah after the last record",
       "2\r\nA\r\nx\r\n\x1A"
       "B\r\ny\r\n",
       2,
       " 3 \r\n",
       {3}},
      {"last line without line end", "1\r\nA\r\nx", 2, " 3 \r\n", {3}},
      {"count larger than the records", "5\r\nA\r\nx\r\n", 2, " 3 \r\n", {3}},
      {"count smaller than the records", "1\r\nA\r\nx\r\nB\r\ny\r\n", 2, " 3 \r\n 9 \r\n", {3, 9}},
      {"partial last record", "2\r\nA\r\nx\r\nB\r\n", 2, " 3 \r\n", {3}},
      {"1Ah inside the last record", "2\r\nA\r\nx\r\nB\x1A\r\ny\r\n", 2, " 3 \r\n", {3}},
      {"blank lines short of a record", "1\r\nA\r\nx\r\ny\r\n\r\n\r\n", 3, " 3 \r\n", {3}},
      {"blank lines making a record", "1\r\nA\r\nx\r\n\r\n\r\n", 2, " 3 \r\n 9 \r\n", {3, 9}},
      {"lone LF is no line end", "1\r\nA\nB\r\nx\r\n", 2, " 3 \r\n", {3}},
      {"lone CR ends a line", "1\rA\r\nx\r\n", 2, " 2 \r\n", {2}},
      {"empty record lines", "2\r\n\r\n\r\n\r\n\r\n", 2, " 3 \r\n 7 \r\n", {3, 7}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkDir dir;
    WriteFileBytes("data/t.dat", c.data);
    OneBasedVector<int64_t> offsets;
    BuildRecordIndex("data\\t.dat", c.linesPerRecord, offsets, "data\\t.idx", 1);
    EXPECT_EQ(ReadFileBytes("data/t.idx"), c.index);
    EXPECT_EQ(Entries(offsets), c.entries);
    EXPECT_EQ(offsets.storage().at(0), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), {}), 2)
        << "nothing but the data file and its index";
  }
}

// Every record start a line-by-line text reader finds, for files past the
// scanner's block size with line ends and 1Ah placed anywhere.
std::vector<int64_t> ReferenceOffsets(const std::string& dosPath, int32_t lines) {
  TextFile file = OpenTextInput(dosPath);
  ReadTextLine(file);
  std::vector<int64_t> found;
  while (!AtTextEnd(file)) {
    int64_t start = TextPosition(file);
    int32_t read = 0;
    while (read < lines && !AtTextEnd(file)) ReadTextLine(file), ++read;
    if (read == lines) found.push_back(start);
  }
  CloseTextFile(file);
  return found;
}

TEST(BuildRecordIndex, AgreesWithLineReadsOnLargeRandomFiles) {
  std::mt19937 random(7);
  const char alphabet[] = "ab \r\n\r\n\r\n\n\r";
  for (int round = 0; round < 12; ++round) {
    TempWorkDir dir;
    std::string data = "9\r\n";
    size_t size = 200000 + random() % 400000;
    while (data.size() < size) data += alphabet[random() % (sizeof alphabet - 1)];
    if (round % 3 == 0) data[data.size() - 1 - random() % 1000] = 0x1A;
    WriteFileBytes("data/t.dat", data);
    int32_t lines = 1 + static_cast<int32_t>(random() % 5);
    OneBasedVector<int64_t> offsets;
    BuildRecordIndex("data\\t.dat", lines, offsets, "data\\t.idx", 1);
    std::vector<int64_t> expected = ReferenceOffsets("data\\t.dat", lines);
    std::string index;
    for (int64_t offset : expected) index += " " + std::to_string(offset) + " \r\n";
    ASSERT_EQ(ReadFileBytes("data/t.idx"), index) << "round " << round;
    // Offsets past the record limit are written but not kept.
    if (expected.size() > static_cast<size_t>(kMaxIndexEntries)) expected.resize(kMaxIndexEntries);
    ASSERT_EQ(Entries(offsets), expected) << "round " << round;
  }
}

// A line end split across two reads of the scan still ends one line, for
// blocks read (a pipe) and blocks mapped (a file).
TEST(BuildRecordIndex, LineEndAcrossReadBoundaries) {
  for (size_t block : {size_t{1} << 18, size_t{1} << 21})
    for (size_t shift : {0, 1, 2, 3}) {
      TempWorkDir dir;
      std::string data = "1\r\n" + std::string(block - 5 + shift, 'a') + "\r\nb\r\n";
      data += "c\r\nd\r\n";
      WriteFileBytes("data/t.dat", data);
      OneBasedVector<int64_t> offsets;
      BuildRecordIndex("data\\t.dat", 2, offsets, "data\\t.idx", 1);
      std::vector<int64_t> expected = ReferenceOffsets("data\\t.dat", 2);
      EXPECT_EQ(Entries(offsets), expected) << "block " << block << " shift " << shift;
      EXPECT_EQ(expected.size(), 2u);
    }
}

TEST(BuildRecordIndex, MissingFilesEndTheRunNamingThem) {
  TempWorkDir dir;
  OneBasedVector<int64_t> offsets;
  FatalError e =
      CatchFatal([&] { BuildRecordIndex("data\\none.dat", 2, offsets, "data\\none.idx", 1); });
  EXPECT_EQ(e.status, kPathNotFound);
  EXPECT_NE(e.message.find("data\\none.dat"), std::string::npos);
  std::filesystem::create_directory("data");
  e = CatchFatal([&] { BuildRecordIndex("data\\none.dat", 2, offsets, "data\\none.idx", 1); });
  EXPECT_EQ(e.status, kFileNotFound);
  WriteFileBytes("data/empty.dat", "");
  e = CatchFatal([&] { BuildRecordIndex("data\\empty.dat", 2, offsets, "data\\empty.idx", 1); });
  EXPECT_EQ(e.status, kInputPastEnd);
  EXPECT_NE(e.message.find("data\\empty.dat"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), {}), 1);
}

// The index is written under its temporary name and renamed when complete
// (the order itself is the file replacement's, tested in the kit). A pipe
// as the data file would hold the build half-way: it is refused at once,
// before any index file exists.
TEST(BuildRecordIndex, IndexAppearsOnlyWhenComplete) {
  TempWorkDir dir;
  std::filesystem::create_directory("data");
  EXPECT_EQ(TemporaryIndexName("data\\t.idx").rfind("data\\", 0), 0u) << "same directory";
  EXPECT_NE(TemporaryIndexName("data\\t.idx"), "data\\t.idx");
  std::string temporary = "data/" + TemporaryIndexName("data\\t.idx").substr(5);
  OneBasedVector<int64_t> offsets;
  WriteFileBytes("data/t.dat", "2\r\nA\r\nx\r\nB\r\ny\r\n");
  BuildRecordIndex("data\\t.dat", 2, offsets, "data\\t.idx", 1);
  EXPECT_EQ(ReadFileBytes("data/t.idx"), " 3 \r\n 9 \r\n");
  EXPECT_FALSE(std::filesystem::exists(temporary));

  ASSERT_EQ(::mkfifo("data/p.dat", 0600), 0);
  FatalError e = CatchFatal([&] { BuildRecordIndex("data\\p.dat", 2, offsets, "data\\p.idx", 1); });
  EXPECT_EQ(e.status, kAccessError);
  EXPECT_NE(e.message.find("data\\p.dat: not a regular file"), std::string::npos) << e.message;
  EXPECT_FALSE(std::filesystem::exists("data/p.idx"));
  EXPECT_FALSE(std::filesystem::exists("data/" + TemporaryIndexName("data\\p.idx").substr(5)));
}

TEST(LoadRecordIndex, ReadsOneNumberPerEntry) {
  const struct {
    std::string index;
    std::vector<int64_t> entries;
  } cases[] = {
      {" 4 \r\n", {4}},
      {"4\r\n", {4}},
      {"4  \r\n", {4}},
      {"4", {4}},
      {"", {}},
      {"\x1A 4 \r\n", {}},
      {" 4 \r\n 10 \r\n", {4, 10}},
      {" 4 \r\n 10 \r\n   ", {4, 10}},
      {"4,7\r\n", {4, 7}},
      {"\r\n", {0}},
      {"12abc\r\n", {12}},
      {"2.5\r\n3.5\r\n", {2, 4}},
      {"-3\r\n", {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.index));
    TempWorkDir dir;
    WriteFileBytes("data/t.idx", c.index);
    OneBasedVector<int64_t> offsets{99, 99, 99};
    LoadRecordIndex("data\\t.idx", offsets);
    EXPECT_EQ(Entries(offsets), c.entries);
  }
}

// The index entries as the number-reading rules take them, written out one
// byte at a time: blanks, a token to a blank, comma or CR (tabs and LFs in it
// dropped), blanks, tabs and LFs after it, then its separator.
std::vector<int64_t> ReferenceEntries(std::string index) {
  index = index.substr(0, index.find('\x1A'));
  std::vector<int64_t> entries;
  size_t at = 0;
  auto next = [&] { return at < index.size() ? index[at] : '\x1A'; };
  while (entries.size() < static_cast<size_t>(kMaxIndexEntries)) {
    while (next() == ' ') ++at;
    if (at >= index.size()) break;
    std::string token;
    for (char c; (c = next()) != '\x1A' && c != ' ' && c != ',' && c != '\r'; ++at) {
      if (c != '\t' && c != '\n') token += c;
    }
    while (next() == ' ' || next() == '\t' || next() == '\n') ++at;
    if (next() == ',' || next() == '\r') {
      if (index[at++] == '\r' && next() == '\n') ++at;
    }
    double value = TextToNumber(token);
    entries.push_back(
        !(value >= 0) ? -1 : static_cast<int64_t>(std::nearbyint(std::min(value, 9.0e15))));
  }
  return entries;
}

// Random index files, some larger than a mapped block so that entries
// straddle its end, against the plain rendering of the rules.
TEST(LoadRecordIndex, AgreesWithTheNumberRulesOnRandomFiles) {
  const char* const pieces[] = {
      " ",   " ",  "\r\n", "\r", "\n",      "\t", ",", "7", "42", "1234567", "9999999999999999",
      "2.5", "-3", "1e3",  "x",  " 12 \r\n"};
  std::mt19937 random(9);
  for (int round = 0; round < 40; ++round) {
    TempWorkDir dir;
    size_t size = round % 8 == 0 ? (size_t{1} << 21) + random() % 64 : random() % 3000;
    std::string index;
    while (index.size() < size) index += pieces[random() % std::size(pieces)];
    if (round % 5 == 4) index[random() % index.size()] = '\x1A';
    WriteFileBytes("data/t.idx", index);
    OneBasedVector<int64_t> offsets;
    LoadRecordIndex("data\\t.idx", offsets);
    ASSERT_EQ(Entries(offsets), ReferenceEntries(index)) << "round " << round;
  }
}

// The reading in parts, in an order work stealing may give it: some parts
// taken first from the back on this thread, then the rest by worker threads
// in parallel; the failure raised is that of the first part in reading order.
void ReadFirstLinesStolenFirst(const OneBasedVector<int64_t>& offsets, int32_t count,
                               TextList& lines, int stolenFirst, int workers) {
  FirstLineReading reading;
  StartFirstLineReading(reading, "data\\t.dat", "data\\t.idx", offsets, count, lines);
  const size_t parts = reading.parts.size();
  std::vector<std::exception_ptr> failures(parts);
  auto read = [&](size_t p) {
    failures[p] = CaptureFailure([&] { ReadFirstLinePart(reading, p); });
  };
  const size_t fromBack = std::min(static_cast<size_t>(stolenFirst), parts);
  for (size_t k = 0; k < fromBack; ++k) read(parts - 1 - k);
  RunTasks(parts - fromBack, read, {static_cast<size_t>(workers) + 1});
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  FinishFirstLineReading(reading);
}

// Names read at random offsets of a file larger than the blocks it is read
// through, some lines running across a block's end, in and out of order, by
// one thread and by several in parallel.
TEST(ReadRecordFirstLines, AgreesWithLinesReadAtEachOffset) {
  std::mt19937 random(4);
  TempWorkDir dir;
  std::string data;
  const char alphabet[] =
      "ab \r\n\r\n\x1A\x1A"
      "cd";
  while (data.size() < (size_t{13} << 20)) data += alphabet[random() % (sizeof alphabet - 1)];
  WriteFileBytes("data/t.dat", data);
  std::vector<int64_t> offsets;
  for (int64_t block = int64_t{1} << 16; block < static_cast<int64_t>(data.size());
       block += int64_t{1} << 21) {
    for (int64_t d = -6; d < 3; ++d) offsets.push_back(block + d);
  }
  for (int k = 0; k < 6000; ++k) offsets.push_back(static_cast<int64_t>(random() % data.size()));
  OneBasedVector<int64_t> kept;
  for (int64_t offset : offsets) {
    if (data[static_cast<size_t>(offset)] != '\x1A') kept.push_back(offset);
  }
  for (bool ordered : {true, false}) {
    if (ordered) std::sort(kept.begin(), kept.end());
    if (!ordered) std::shuffle(kept.begin(), kept.end(), random);
    const int32_t count = kept.count();
    OneBasedVector<std::string> expected(count);
    for (int32_t k = 1; k <= count; ++k) {
      expected[k] = data.substr(static_cast<size_t>(kept[k]), 1000);
      expected[k] = expected[k].substr(0, expected[k].find_first_of(std::string("\r\x1A")));
    }
    OneBasedVector<std::string> lines(count, "old");
    lines.storage()[0] = "old";
    ReadRecordFirstLines("data\\t.dat", "data\\t.idx", kept, count, lines);
    EXPECT_EQ(lines.storage()[0], "old");
    lines.storage()[0] = "";
    ASSERT_EQ(lines.storage(), expected.storage()) << "ordered " << ordered;
    const struct {
      int stolenFirst;
      int workers;
    } runs[] = {{0, 0}, {5, 0}, {100, 0}, {0, 2}, {1, 7}};
    for (const auto& run : runs) {
      TextList list;
      ReadFirstLinesStolenFirst(kept, count, list, run.stolenFirst, run.workers);
      ASSERT_EQ(TextListRows(list), expected.storage())
          << "ordered " << ordered << " stolen " << run.stolenFirst << "+" << run.workers;
    }
  }
}

// With several threads reading, more than one part may meet a bad entry:
// the one reported is the one a single reader would have met first.
TEST(ReadRecordFirstLines, ReportsTheFirstBadEntryInReadingOrder) {
  TempWorkDir dir;
  std::string data(size_t{13} << 20, 'n');
  for (size_t at = 99; at < data.size(); at += 100) data[at] = '\r';
  OneBasedVector<int64_t> offsets;
  for (int64_t at = 0; at < static_cast<int64_t>(data.size()); at += 100) offsets.push_back(at);
  const int32_t count = offsets.count();
  // A 1Ah where a record should start means no record is there.
  for (int32_t record : {(count + 1) / 2, count - 1}) {
    data[static_cast<size_t>(offsets[record])] = '\x1A';
  }
  WriteFileBytes("data/t.dat", data);
  const std::string first = "record " + std::to_string((count + 1) / 2) + " ";
  // With parts stolen from the back first, the later bad entry is met before
  // the earlier one.
  for (int stolenFirst : {0, 2, 100}) {
    TextList list;
    FatalError e =
        CatchFatal([&] { ReadFirstLinesStolenFirst(offsets, count, list, stolenFirst, 0); });
    EXPECT_EQ(e.status, kInputPastEnd);
    EXPECT_NE(e.message.find(first), std::string::npos) << stolenFirst << ": " << e.message;
  }
}

TEST(ReadRecordCount, TakesTheCountLineAsANumber) {
  const struct {
    std::string data;
    int32_t count;
  } cases[] = {
      {"12\r\nA\r\n", 12},
      {" 3 \r\n", 3},
      {"0", 0},
      {"-5\r\n", 0},
      {"abc\r\n", 0},
      {"12.5\r\n", 12},
      {"32767\r\n", 32767},
      {"32767.4\r\n", 32767},
      {"-0.4\r\n", 0},  // judged by the whole number stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    TempWorkDir dir;
    WriteFileBytes("data/t.dat", c.data);
    EXPECT_EQ(ReadRecordCount("data\\t.dat"), c.count);
  }
}

TEST(ReadRecordCount, CountAboveTheRecordLimitIsAnOverflow) {
  for (const char* line : {"32768\r\n", "1e10\r\n", "32767.5\r\n"}) {
    TempWorkDir dir;
    WriteFileBytes("data/t.dat", line);
    SCOPED_TRACE(line);
    FatalError e = CatchFatal([] { ReadRecordCount("data\\t.dat"); });
    EXPECT_EQ(e.status, kOverflow);
    EXPECT_NE(e.message.find("data\\t.dat"), std::string::npos);
  }
}

}  // namespace
