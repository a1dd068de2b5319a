// The layout checker: walks a layout file's script the way the record view
// does and reports what the view would drop or flag, each finding with its
// layout line; with a data directory, also the shape of the data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LayoutDiagnostic {
  int32_t line = 0;   // layout file line, 0 for the file as a whole
  bool error = true;  // false: a warning
  std::string message;
};

// dataDirectory "" checks the layout alone; otherwise it ends with its separator.
std::vector<LayoutDiagnostic> CheckLayoutFile(const std::string& layoutPath,
                                              const std::string& dataDirectory);

// "file:line: error: message" (or "warning"), without a line end.
std::string DiagnosticText(const std::string& layoutPath, const LayoutDiagnostic& diagnostic);
