// The six databases' data and index files: the table of their names and
// lines per record, and the record count line of a data file. The index and
// the first-line reading have headers of their own, included here.
#pragma once

#include <cstdint>
#include <string>

#include "app/first_lines.h"
#include "app/record_index.h"

struct DatabaseFiles {
  const char* key;         // file base name, also the layout file's name
  const char* dataFile;    // "data\<key>.dat"
  const char* indexFile;   // "data\<key>.idx"
  int32_t linesPerRecord;  // L
};

constexpr int32_t kDatabaseTableSize = 6;

// Database 1..6 in menu order.
const DatabaseFiles& DatabaseTable(int32_t database);

// The record count line of a data file as a count, rounded as it is stored:
// negative counts give 0; a count above kMaxRecords ends the run with code 6.
int32_t ReadRecordCount(const std::string& dataFile);
// A count line's number is above what a list holds.
bool RecordCountAboveLimit(double countLine);
