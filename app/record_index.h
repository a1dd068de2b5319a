// The record index of a data file: the offset of every complete record,
// found in one buffered forward scan and written to the index file under a
// temporary name that is renamed into place when complete; and loaded back
// under the number-reading rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/file_replacement.h"
#include "kit/one_based.h"
#include "kit/text_list.h"

// Record numbers are 16-bit, so no database lists more records.
constexpr int32_t kMaxRecords = 32767;
// Offsets kept by the index operations; entries past this are never listed.
constexpr int32_t kMaxIndexEntries = kMaxRecords;

// Fills offsets[1..] with the offset of every record start found in the data
// file after its header lines and writes the index file (under a temporary
// name, renamed into place when complete). Only complete records (all their
// lines present before the end of data) get an entry. offsets ends up with
// exactly the entries kept.
// With firstLines, also gives firstLines[k] = the first line of record k for
// the entries kept, as a line read at offsets[k] would return it.
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, OneBasedVector<std::string>* firstLines = nullptr);
// BuildRecordIndex giving the first lines as one text list (rows 1..entries
// kept), so that reading them costs no allocation per line.
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines);

// An index file complete under its temporary name, waiting for
// PlaceRecordIndex: the time the disk takes to put it in place need not hold
// up what is done with its offsets meanwhile. Dropped unplaced, it leaves
// nothing behind.
struct UnplacedRecordIndex {
  FileReplacement file;
};
// BuildRecordIndex into one text list that leaves the index file unplaced.
void BuildRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                      OneBasedVector<int64_t>& offsets, const std::string& indexFile,
                      int32_t headerLines, TextList& firstLines, UnplacedRecordIndex& unplaced);
// Writes the index file to the disk and renames it into place.
void PlaceRecordIndex(UnplacedRecordIndex& unplaced);
// The offsets BuildRecordIndex finds, without writing an index file: what
// an index file built from the data file as it stands now holds.
void ScanRecordIndex(const std::string& dataFile, int32_t linesPerRecord,
                     OneBasedVector<int64_t>& offsets, int32_t headerLines);

// Fills offsets[1..] from the index file's lines (offsets.count() entries
// afterwards); a number no data file can hold becomes -1.
void LoadRecordIndex(const std::string& indexFile, OneBasedVector<int64_t>& offsets);

// The name an index is written under until it is complete: same directory,
// never the index file's own name.
std::string TemporaryIndexName(const std::string& indexFile);
// Removes what a run that could not clean up (killed outright, or the
// machine stopped) left under such names: a file named for one of these
// indexes and a process that no longer runs here, untouched for a minute (so
// that no run on another machine sharing the directory loses the one it is
// writing). What cannot be looked at or removed is left as it is.
void RemoveAbandonedTemporaryIndexes(const std::vector<std::string>& indexFiles);
