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
// from here on a thread that registers a file waits for the end instead of
// creating it, and a file registered a moment before and still being
// created goes in a second pass. Async-signal-safe; takes about 10 ms.
void DeleteTemporaryFilesAtTheEnd();
// Called by a thread right after it has created a registered file: when the
// run has begun to end meanwhile, the clean-up may have passed the file by,
// so the thread deletes it itself and waits for the end. Whichever of the two
// looks second sees the file, so none stays behind.
void LeaveIfTheRunIsEnding(const std::string& hostPath);
