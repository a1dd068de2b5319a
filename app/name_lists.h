// The record name lists: for every database the display names of its records,
// sorted, with the record number and data-file offset behind each row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/one_based.h"
#include "kit/text_list.h"

// One database's list set. Rows are 1-based and there are N + 2 of them:
// the two rows past N are the ones the choice menu may write.
struct RecordListSet {
  int32_t capacity = 0;                      // N
  TextList RecordNameList;                   // display names, sorted (rows 1..N)
  OneBasedVector<int32_t> RecordNumberList;  // record number behind each row, 0 = none
  OneBasedVector<int64_t> RecordOffsetList;  // data-file offset of record k
};

// The capacities of the wrestler, move and manager lists, from "data\vlx.inf";
// set before the lists are loaded.
void SetRecordCapacities(const std::array<int32_t, 3>& capacities);

// Builds the list set of database 1..6 (menu order), indexing its data file
// first when its index file is missing.
void LoadDatabaseList(int32_t database);
// LoadDatabaseList for all six on a few threads, begun by Start so that the
// caller can go on meanwhile; Finish waits for them and passes on a failure
// as the first database in menu order that failed. Wait waits without
// passing anything on (a run that ends for another reason). When no thread
// can be had, Finish and Wait do the loading on the calling thread.
void StartLoadingDatabaseLists();
void FinishLoadingDatabaseLists();
void WaitForDatabaseLists();
// Start and finish at once.
void LoadAllDatabaseLists();
// Empties every list set and the capacities (tests).
void ResetDatabaseLists();
RecordListSet& DatabaseListSet(int32_t database);
// The record number behind row r of the database's list, 0 for none.
int32_t RecordForRow(int32_t database, int32_t row);

std::string StripLeadingArticle(const std::string& name);
// A record's name as the database's list shows it: the lists of moves, dives
// and foreign objects drop a leading article.
std::string ListedName(int32_t database, const std::string& storedName);
