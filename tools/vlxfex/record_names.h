// The records of a layout's data file by name: the list the browser shows
// for it (the leading-article rule and the list order), and finding a record
// from a name as the list shows it or as typed in a UTF-8 shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NamedRecord {
  int32_t record = 0;
  std::string name;  // as the browser's list shows it
};

// Every record of the layout's data file, in record order, or in the order
// of the browser's pick list when sorted. note, when given, gets what the
// list leaves out and why, "" for nothing: the data file ends inside a
// record (the browser lists whole records only), or its lines end in LF
// alone (it is one line to the browser).
std::vector<NamedRecord> ListRecordNames(const std::string& layoutPath,
                                         const std::string& dataDirectory, bool sorted,
                                         std::string* note = nullptr);

// The first record whose stored or listed name is name, then the same with
// name taken as UTF-8 and converted to code page 437, then both again with
// case not mattering; 0 when none matches.
int32_t FindRecordByName(const std::string& layoutPath, const std::string& dataDirectory,
                         const std::string& name);
