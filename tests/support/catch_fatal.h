// Runs a step that must end the run and hands back the FatalError it threw,
// so that a test can check the code and the report in plain expectations.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "kit/fatal_error.h"

// The error the action threw; a failure of the test, and an empty error,
// when it returned instead.
inline FatalError CatchFatal(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "expected a fatal error";
  return FatalError{0, ""};
}
