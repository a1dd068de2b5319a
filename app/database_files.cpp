// The database table and the record count line.
#include "app/database_files.h"

#include <cmath>

#include "kit/fatal_error.h"
#include "kit/text_file.h"

namespace {

constexpr DatabaseFiles kDatabases[kDatabaseTableSize] = {
    {"wrestlrs", "data\\wrestlrs.dat", "data\\wrestlrs.idx", 120},
    {"moves", "data\\moves.dat", "data\\moves.idx", 27},
    {"managers", "data\\managers.dat", "data\\managers.idx", 10},
    {"dives", "data\\dives.dat", "data\\dives.idx", 10},
    {"gimmicks", "data\\gimmicks.dat", "data\\gimmicks.idx", 7},
    {"objects", "data\\objects.dat", "data\\objects.idx", 40},
};

// The count line is short; a longer one just takes more reads.
constexpr size_t kCountLineBuffer = 512;

}  // namespace

const DatabaseFiles& DatabaseTable(int32_t database) {
  if (database < 1 || database > kDatabaseTableSize) {
    FatalErrorReport(kIndexOutOfRange, "no database number " + std::to_string(database));
  }
  return kDatabases[database - 1];
}

bool RecordCountAboveLimit(double countLine) {
  // The count is judged by the whole number it is stored as.
  return std::nearbyint(countLine) > kMaxRecords;
}

int32_t ReadRecordCount(const std::string& dataFile) {
  TextFile file = OpenTextInput(dataFile, kCountLineBuffer);
  double count = ReadTextNumber(file);
  CloseTextFile(file);
  if (RecordCountAboveLimit(count)) {
    FatalErrorReport(kOverflow, "data file " + dataFile + " has a record count above " +
                                    std::to_string(kMaxRecords));
  }
  count = std::nearbyint(count);
  if (!(count >= 0)) return 0;
  return static_cast<int32_t>(count);
}
