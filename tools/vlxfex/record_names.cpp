// Names of records as the browser lists them, read straight from the data
// file (the index is the browser's and is neither read nor written here).
#include "tools/vlxfex/record_names.h"

#include <unistd.h>

#include <algorithm>

#include "app/database_files.h"
#include "app/layout_script.h"
#include "app/name_lists.h"
#include "app/name_order.h"
#include "kit/cp437.h"
#include "kit/dos_file.h"
#include "kit/one_based.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"

namespace {

struct StoredName {
  std::string stored;
  std::string listed;
};

// What the list leaves out when the data file ends inside a record of
// linesPerRecord lines: the reason a user can act on.
std::string IncompleteRecordNote(const std::string& dataPath, int32_t record, int32_t lines,
                                 int32_t linesPerRecord) {
  const LayoutBytes bytes = ReadLayoutBytes(dataPath);
  if (IsUtf16Text(bytes.bytes)) return dataPath + ": " + Utf16Fault(dataPath);
  if (EndsLinesInLfAlone(bytes)) {
    return dataPath + ": " + LineEndFault(bytes, dataPath) +
           " (the browser reads it as one line and lists no record of it)";
  }
  return dataPath + " ends inside record " + std::to_string(record) + ", after " +
         std::to_string(lines) + " of its " + std::to_string(linesPerRecord) +
         " lines; the browser lists whole records only";
}

// The name of record k at [k].
OneBasedVector<StoredName> ReadNames(const std::string& layoutPath,
                                     const std::string& dataDirectory, int32_t& database,
                                     int32_t& countLine, std::string* note = nullptr) {
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  CloseTextFile(layoutFile);
  database = DatabaseOfLayout(layout);
  const int32_t linesPerRecord = layout.linesPerRecord;
  OneBasedVector<StoredName> names;
  if (linesPerRecord < 1) return names;
  std::string dataPath = dataDirectory + layout.dataFileName;
  // A count above what a list can hold stops the browser's start: the
  // same report here.
  if (database != 0) ReadRecordCount(dataPath);
  TextFile data = OpenTextInput(dataPath);
  countLine = -1;
  if (layout.hasCountLine) {
    countLine = ToInt32(std::max(0.0, ReadTextNumber(data)), "the count line of " + dataPath);
  }
  while (!AtTextEnd(data)) {
    StoredName name;
    name.stored = ReadTextLine(data);
    int32_t line = 2;
    for (; line <= linesPerRecord && !AtTextEnd(data); ++line) ReadTextLine(data);
    if (line <= linesPerRecord) {  // an incomplete record is no record
      if (note != nullptr)
        *note = IncompleteRecordNote(dataPath, names.count() + 1, line - 1, linesPerRecord);
      break;
    }
    name.listed = ListedName(database, name.stored);
    names.push_back(std::move(name));
  }
  CloseTextFile(data);
  return names;
}

// The configured list capacity of the first three databases, from vlx.inf
// beside the data files; 0 without one.
int32_t ConfiguredCapacity(const std::string& dataDirectory, int32_t database) {
  std::string path = dataDirectory + "vlx.inf";
  if (database < 1 || database > 3 || access(HostPath(path).c_str(), R_OK) != 0) return 0;
  TextFile file = OpenTextInput(path);
  int32_t capacity = 0;
  for (int32_t entry = 1; entry <= database && !AtTextEnd(file); ++entry)
    capacity = ToInt32(ReadTextNumber(file), path);
  CloseTextFile(file);
  return std::clamp(capacity, int32_t{0}, kMaxRecords);
}

}  // namespace

std::vector<NamedRecord> ListRecordNames(const std::string& layoutPath,
                                         const std::string& dataDirectory, bool sorted,
                                         std::string* note) {
  int32_t database = 0, countLine = -1;
  OneBasedVector<StoredName> names =
      ReadNames(layoutPath, dataDirectory, database, countLine, note);
  int32_t listed = names.count();
  // The browser lists as many records as the count line says, when fewer
  // are present than that.
  if (sorted && countLine >= 0) listed = std::min(listed, countLine);
  std::vector<NamedRecord> records;
  if (!sorted) {
    for (int32_t k = 1; k <= listed; ++k) records.push_back({k, names[k].listed});
    return records;
  }
  // Sorted over the browser's whole capacity: the rows of empty names change
  // the sort's gaps, and with them where equal names end up.
  int32_t capacity = std::max(ConfiguredCapacity(dataDirectory, database), listed);
  OneBasedVector<std::string> rows(capacity);
  OneBasedVector<int32_t> numbers(capacity, 0);
  for (int32_t k = 1; k <= listed; ++k) {
    rows[k] = names[k].listed;
    numbers[k] = k;
  }
  SortRecordRows(rows.storage(), numbers.storage(), capacity);
  for (int32_t row = 1; row <= capacity; ++row) {
    if (numbers[row] > 0) records.push_back({numbers[row], rows[row]});
  }
  return records;
}

int32_t FindRecordByName(const std::string& layoutPath, const std::string& dataDirectory,
                         const std::string& name) {
  int32_t database = 0, countLine = -1;
  OneBasedVector<StoredName> names = ReadNames(layoutPath, dataDirectory, database, countLine);
  std::vector<std::string> wanted = {name};
  std::string converted;
  if (Utf8ToCp437(name, converted) && converted != name) wanted.push_back(converted);
  for (bool anyCase : {false, true}) {
    for (std::string want : wanted) {
      if (anyCase) want = ToLowerCase(want);
      for (int32_t k = 1; k <= names.count(); ++k) {
        for (const std::string* candidate : {&names[k].stored, &names[k].listed}) {
          if ((anyCase ? ToLowerCase(*candidate) : *candidate) == want) return k;
        }
      }
    }
  }
  return 0;
}
