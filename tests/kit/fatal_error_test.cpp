// The fatal report of an allocation that fails says what was being done;
// every other failure passes through as it was.
#include "kit/fatal_error.h"

#include <gtest/gtest.h>

#include <new>

namespace {

FatalError CaughtFrom(const std::function<void()>& failing) {
  try {
    NamingWhatRunsOutOfMemory("loading the names of data\\moves.dat", failing);
  } catch (const FatalError& error) {
    return error;
  }
  return {0, "no fatal error"};
}

TEST(NamingWhatRunsOutOfMemory, AFailedAllocationIsReportedWithWhatWasBeingDone) {
  FatalError error = CaughtFrom([] { throw std::bad_alloc(); });
  EXPECT_EQ(error.status, kOutOfMemory);
  EXPECT_EQ(error.message,
            "Error 8\nout of memory loading the names of data\\moves.dat: the host refused an "
            "allocation\n");
  error = CaughtFrom([] { FatalErrorReport(kFileNotFound, "cannot open data\\moves.dat"); });
  EXPECT_EQ(error.status, kFileNotFound);
  EXPECT_EQ(error.message, "Error 53\ncannot open data\\moves.dat\n");
  error = CaughtFrom([] {});
  EXPECT_EQ(error.status, 0);
}

}  // namespace
