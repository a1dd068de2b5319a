// The record view: writes one record's text through its layout file into
// "browse.t!2", shows it in the text viewer and deletes it afterwards.
#include "app/record_view.h"

#include "app/layout_script.h"
#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/temporary_files.h"
#include "kit/text_file.h"
#include "ui/text_viewer.h"

namespace {

constexpr const char* kRecordTextFile = "browse.t!2";

}  // namespace

std::string BuildRecordText(const std::string& layoutPath, const std::string& dataDirectory,
                            int32_t recordNumber, const std::string& extraEndKeys) {
  // The record is read and the data file closed before the text file exists,
  // so a missing data file leaves nothing behind.
  NamingWhatRunsOutOfMemory(
      "writing record " + std::to_string(recordNumber) + " through " + layoutPath, [&] {
        RecordSource source = ReadRecordSource(layoutPath, dataDirectory, recordNumber);
        TextFile output = CreateTextOutput(kRecordTextFile);
        RegisterTemporaryFile(kRecordTextFile);
        WriteRecordText(source, output);
        CloseTextFile(output);
      });
  std::string key = ViewTextFile(kRecordTextFile, 1, 24, extraEndKeys);
  DeleteDosFile(kRecordTextFile);
  ForgetTemporaryFile(kRecordTextFile);
  return key;
}
