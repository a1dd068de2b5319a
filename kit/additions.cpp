// The additions switch: one place decides whether the browser keeps exactly
// its classic keys (VLXBROWSE_CLASSIC=1) or has today's keys as well.
#include "kit/additions.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

std::optional<bool> additions;

// Any value but empty or "0" asks for the classic behaviour; "1" is the documented one.
bool ReadSwitch() {
  const char* classic = std::getenv("VLXBROWSE_CLASSIC");
  return classic == nullptr || *classic == '\0' || std::strcmp(classic, "0") == 0;
}

}  // namespace

bool AdditionsOn() {
  if (!additions) additions = ReadSwitch();
  return *additions;
}

void SetAdditionsOn(bool on) {
  additions = on;
}
