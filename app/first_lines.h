// The first line of every record, read at the offsets an index gives: the
// records are divided into parts that any thread may read, each into a text
// of its own, and the parts are joined into one text list in reading order
// as soon as the parts before them are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/dos_file.h"
#include "kit/one_based.h"
#include "kit/text_list.h"

// The reserve made for each name before the names are read: memory reserved
// but never written costs nothing, while a text that outgrows its capacity
// is copied.
constexpr int64_t kNameRoom = 64;

// Names are kept as 32-bit spans of one text: a larger text ends the run.
void CheckListText(size_t size, const std::string& dataFile);
// lines[k] = table[k] for every row of table past row 0; lines has at least
// as many.
void CopyTextListRows(const TextList& table, OneBasedVector<std::string>& lines);

// lines[k] = the first line of record k for k = 1..count, each read at
// offsets[k]; an offset with no data there ends the run with code 62 naming
// the index file. lines has at least count elements.
void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const OneBasedVector<int64_t>& offsets, int32_t count,
                          OneBasedVector<std::string>& lines);
// The same lines as one text list: rows 1..count of lines.
void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const OneBasedVector<int64_t>& offsets, int32_t count, TextList& lines);

// A part of the records in reading order, [first, last), and the text its
// names were read into until it is joined to the list's.
struct FirstLinePart {
  size_t first = 0;
  size_t last = 0;
  std::string text;
  bool read = false;
};

// How many leading bytes of a line its row leaves out (a list that drops
// a leading article); none when not given.
using LeftOutBytes = size_t (*)(std::string_view line);

// ReadRecordFirstLines in parts: Start opens the data file and divides the
// records; each part is then read once, on any thread, and joined to the
// list's text as soon as every part before it is, by the reader that
// completes that run of parts; Finish closes the file. offsets and lines must stay until Finish
// returns. A part that fails ends the run as the one-pass reading would
// have, and the part read first in that reading is the one whose failure is
// passed on, so parts are best read (or their failures raised) in order.
struct FirstLineReading {
  DosFile file;
  std::string indexFile;
  const OneBasedVector<int64_t>* offsets = nullptr;
  std::vector<int32_t> order;  // the records in reading order; empty: record order
  TextList* lines = nullptr;
  LeftOutBytes leftOut = nullptr;
  std::vector<FirstLinePart> parts;
  std::mutex joining;  // held while parts are joined
  size_t joined = 0;   // the parts joined, all those before the first unread one
};
void StartFirstLineReading(FirstLineReading& reading, const std::string& dataFile,
                           const std::string& indexFile, const OneBasedVector<int64_t>& offsets,
                           int32_t count, TextList& lines);
void ReadFirstLinePart(FirstLineReading& reading, size_t part);
void FinishFirstLineReading(FirstLineReading& reading);
