// The one way the program ends on a failure it does not handle: FatalErrorReport
// throws FatalError, and only the program entry catches it, leaves full-screen
// mode and prints the report.
#pragma once

#include <functional>
#include <string>

// What ends the run: the exit status and the report for standard error.
struct FatalError {
  int status;           // the exit status (the error code for an error report)
  std::string message;  // complete report, lines ending "\n"
};

// Ends the run with "Error <code>" and, on the next line, what failed and on
// which file. Never returns.
[[noreturn]] void FatalErrorReport(int code, const std::string& whatFailed);

// The report of an allocation that failed, for the program entry to give
// when it meets std::bad_alloc (code 8, insufficient memory). A plain text,
// since memory may still be short when it is printed.
inline constexpr const char kOutOfMemoryReport[] =
    "Error 8\nout of memory: the host refused an allocation\n";

// Runs call; an allocation that fails in it ends the run with code 8 and a
// report that says what was being done ("loading the names of
// data\wrestlrs.dat"). What failed has been given back by then, so the
// report can be made; should that fail too, the entry's plain report stands.
void NamingWhatRunsOutOfMemory(const std::string& doing, const std::function<void()>& call);

// Ends the run with "Abnormal program termination. Reason: <reason>", status 1.
[[noreturn]] void AbnormalTermination(const std::string& reason);

// Error codes of the run-time system.
enum ErrorCode : int {
  kInvalidArgument = 5,
  kOutOfMemory = 8,
  kOverflow = 6,
  kIndexOutOfRange = 9,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kTooManyFiles = 67,
  kWriteProtected = 70,
  kAccessError = 75,
  kPathNotFound = 76,
};
