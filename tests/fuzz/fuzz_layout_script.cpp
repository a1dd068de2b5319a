// Fuzz target: the layout-script interpreter and the layout checker on
// arbitrary layout files and record lines. Both must finish with text or a
// documented refusal, whatever the header, the script or the data say.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout_check.h"
#include "app/layout_script.h"
#include "kit/fatal_error.h"
#include "kit/text_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kLayoutPath = "plugins\\fz.fex";

void WriteRecord(int32_t recordNumber) {
  RecordSource source = ReadRecordSource(kLayoutPath, "data\\", recordNumber);
  TextFile output = CreateTextOutput("browse.t!2");
  WriteRecordText(source, output);
  CloseTextFile(output);
}

void CheckLayout() {
  for (const LayoutDiagnostic& diagnostic : CheckLayoutFile(kLayoutPath, "data\\")) {
    (void)DiagnosticText(kLayoutPath, diagnostic);
  }
}

}  // namespace

// Parts split at "%%" lines: settings (the record number), the layout file
// (its first line names the data file, "fz.dat" in the seeds), the data file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterEmptyWorkDirectory();
  std::vector<std::string> parts = SplitFuzzInput(data, size, 3);
  std::string_view settings(parts[0]);
  const int32_t recordNumber = static_cast<int32_t>(TakeFuzzByte(settings) % 16) - 1;
  WriteFuzzFile("plugins/fz.fex", parts[1]);
  WriteFuzzFile("data/fz.dat", parts[2]);
  try {
    WriteRecord(recordNumber);
  } catch (const FatalError&) {
    // A layout or data file the browser refuses, with its documented report.
  }
  try {
    CheckLayout();
  } catch (const FatalError&) {
  }
  return 0;
}
