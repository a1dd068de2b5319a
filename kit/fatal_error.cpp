// The fatal error report: what the program entry prints after giving the
// terminal back.
#include "kit/fatal_error.h"

void FatalErrorReport(int code, const std::string& whatFailed) {
  throw FatalError{code, "Error " + std::to_string(code) + "\n" + whatFailed + "\n"};
}

void AbnormalTermination(const std::string& reason) {
  throw FatalError{1, "Abnormal program termination. Reason: " + reason + "\n"};
}
