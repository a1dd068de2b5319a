// Export of a database as a table: every record with its number, display
// name and one column per value the layout's script shows, as CSV (RFC 4180),
// a JSON array or JSON Lines, text in UTF-8.
#pragma once

#include <string>

enum class TableFormat { kCsv, kJson, kJsonLines };

struct ExportOptions {
  TableFormat format = TableFormat::kCsv;
  bool allFields = false;  // also the record lines no block shows, as "field N"
  bool terminal = false;   // lines end in a bare newline (no CR) for a terminal
};

void ExportRecords(const std::string& layoutPath, const std::string& dataDirectory,
                   const ExportOptions& options);
