// The six databases' data and index files: the table of their names and
// lines per record, building a missing index from its data file, and loading
// an existing one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DatabaseFiles {
  const char* key;          // file base name, also the layout file's name
  const char* dataFile;     // "data\<key>.dat"
  const char* indexFile;    // "data\<key>.idx"
  int32_t linesPerRecord;   // L
};

// Database 1..6 in menu order.
const DatabaseFiles& DatabaseTable(int32_t database);

// Fills offsets[1..] with the offset of every record start found in the data
// file after its header lines and writes the index file (under a temporary
// name, renamed into place when complete).
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      std::vector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines);
// Fills offsets[1..] from the index file's lines.
void LoadRecordIndex(const std::string& indexFile, std::vector<int64_t>& offsets);
