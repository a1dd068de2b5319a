// The six databases' data and index files: the table of their names and
// lines per record, building a missing index from its data file, and loading
// an existing one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text_list.h"

struct DatabaseFiles {
  const char* key;         // file base name, also the layout file's name
  const char* dataFile;    // "data\<key>.dat"
  const char* indexFile;   // "data\<key>.idx"
  int32_t linesPerRecord;  // L
};

constexpr int32_t kDatabaseTableSize = 6;
// Record numbers are 16-bit, so no database lists more records.
constexpr int32_t kMaxRecords = 32767;
// Offsets kept by the index operations; entries past this are never listed.
constexpr int32_t kMaxIndexEntries = kMaxRecords;

// Database 1..6 in menu order.
const DatabaseFiles& DatabaseTable(int32_t database);

// Fills offsets[1..] with the offset of every record start found in the data
// file after its header lines and writes the index file (under a temporary
// name, renamed into place when complete). Only complete records (all their
// lines present before the end of data) get an entry. offsets ends up with
// exactly one element more than the entries kept.
// With firstLines, also gives firstLines[k] = the first line of record k for
// the entries kept, as a line read at offsets[k] would return it.
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, std::vector<std::string>* firstLines = nullptr);
// BuildRecordIndex giving the first lines as one text list (rows 1..entries
// kept), so that reading them costs no allocation per line.
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines);

// Fills offsets[1..] from the index file's lines (offsets.size() - 1 entries
// afterwards); a number no data file can hold becomes -1.
void LoadRecordIndex(const std::string& indexFile, std::vector<int64_t>& offsets);

// The name an index is written under until it is complete: same directory,
// never the index file's own name.
std::string TemporaryIndexName(const std::string& indexFile);

// The record count line of a data file as a count: negative counts give 0;
// a count above kMaxRecords ends the run with code 6.
int32_t ReadRecordCount(const std::string& dataFile);

// lines[k] = the first line of record k for k = 1..count, each read at
// offsets[k]; an offset with no data there ends the run with code 62 naming
// the index file. lines has at least count + 1 elements.
void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count,
                          std::vector<std::string>& lines);
// The same lines as one text list: rows 1..count of lines.
void ReadRecordFirstLines(const std::string& dataFile, const std::string& indexFile,
                          const std::vector<int64_t>& offsets, int32_t count, TextList& lines);

// ReadRecordFirstLines with help: Start opens the data file and divides the
// records into stretches; Help, on any thread, takes a stretch no one has
// taken and reads it (false when none is left); Finish, on the thread that
// started, reads the rest, waits for the stretches taken by helpers and puts
// every line in place, passing on the fault a one-pass read would have met
// first. offsets and lines must stay until Finish returns; a helper may hold
// the reading longer, and then only finds nothing to take.
struct FirstLineReading;
std::shared_ptr<FirstLineReading> StartReadingFirstLines(const std::string& dataFile,
                                                         const std::string& indexFile,
                                                         const std::vector<int64_t>& offsets,
                                                         int32_t count, TextList& lines);
bool HelpReadFirstLines(FirstLineReading& reading);
void FinishReadingFirstLines(FirstLineReading& reading);
