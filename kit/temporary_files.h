// Files the program makes and must not leave behind when a signal ends it:
// the record text, the line index, an index under construction. The signal
// handlers delete what is registered here, so registration keeps the host
// path in storage a handler may read.
#pragma once

#include <string>

void RegisterTemporaryFile(const std::string& dosPath);
void ForgetTemporaryFile(const std::string& dosPath);
// ForgetTemporaryFile by the host path; allocates nothing, so a destructor
// may call it when memory has run out.
void ForgetTemporaryHostFile(const std::string& hostPath) noexcept;
// Deletes every registered file; async-signal-safe.
void DeleteTemporaryFiles();
// The same for a run that is ending now, with other threads still running:
// from here on a thread that starts to make a temporary file waits for the
// end instead, and the files being made by other threads at this moment are
// waited for (a second at most) and deleted with the rest. Async-signal-safe.
void DeleteTemporaryFilesAtTheEnd();

// The making of a registered file by a thread the run may end beside: made
// before the file is created and dropped once it exists (or its creation has
// failed). While one lives, the clean-up at the end waits for it; when the
// run has begun to end by the time it goes, the clean-up may have passed the
// file by, so it deletes the file itself and the thread waits for the end.
class TemporaryFileMaking {
 public:
  // Registers dosPath, or waits for the end when the run is ending.
  explicit TemporaryFileMaking(const std::string& dosPath);
  ~TemporaryFileMaking();
  TemporaryFileMaking(const TemporaryFileMaking&) = delete;
  TemporaryFileMaking& operator=(const TemporaryFileMaking&) = delete;

 private:
  std::string hostPath_;
};
