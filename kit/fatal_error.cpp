// The fatal error report: what the program entry prints after giving the
// terminal back.
#include "kit/fatal_error.h"

#include <new>

void FatalErrorReport(int code, const std::string& whatFailed) {
  throw FatalError{code, "Error " + std::to_string(code) + "\n" + whatFailed + "\n"};
}

void NamingWhatRunsOutOfMemory(const std::string& doing, const std::function<void()>& call) {
  try {
    call();
  } catch (const std::bad_alloc&) {
    FatalErrorReport(kOutOfMemory, "out of memory " + doing + ": the host refused an allocation");
  }
}

void AbnormalTermination(const std::string& reason) {
  throw FatalError{1, "Abnormal program termination. Reason: " + reason + "\n"};
}
