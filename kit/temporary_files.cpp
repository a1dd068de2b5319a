// The register of temporary files a signal must not leave behind. It lives in
// fixed static storage, and a slot's path is complete before the slot is
// marked in use, so a handler arriving at any moment reads whole paths only.
#include "kit/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "kit/dos_file.h"

namespace {

constexpr int kSlots = 8;
constexpr size_t kLongestPath = 4096;

struct TemporarySlot {
  volatile sig_atomic_t used;
  char path[kLongestPath];
};

TemporarySlot slots[kSlots];
// Threads building indexes in parallel register concurrently; the handlers only read.
std::mutex slotsLock;

bool SamePath(const TemporarySlot& slot, const std::string& path) {
  return slot.used && std::strcmp(slot.path, path.c_str()) == 0;
}

}  // namespace

void RegisterTemporaryFile(const std::string& dosPath) {
  std::string path = HostPath(dosPath);
  // A path that does not fit is left unregistered: the run goes on, and only
  // an interrupted run would leave that file behind.
  if (path.empty() || path.size() >= kLongestPath) return;
  std::lock_guard<std::mutex> hold(slotsLock);
  for (const TemporarySlot& slot : slots)
    if (SamePath(slot, path)) return;
  for (TemporarySlot& slot : slots) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return;
  }
}

void ForgetTemporaryFile(const std::string& dosPath) {
  ForgetTemporaryHostFile(HostPath(dosPath));
}

void ForgetTemporaryHostFile(const std::string& hostPath) noexcept {
  std::lock_guard<std::mutex> hold(slotsLock);
  for (TemporarySlot& slot : slots)
    if (SamePath(slot, hostPath)) slot.used = 0;
}

void DeleteTemporaryFiles() {
  for (TemporarySlot& slot : slots) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}
