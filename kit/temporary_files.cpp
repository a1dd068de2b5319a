// The register of temporary files a signal must not leave behind. It lives in
// fixed static storage, and a slot's path is complete before the slot is
// marked in use, so a handler arriving at any moment reads whole paths only.
#include "kit/temporary_files.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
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
// Set once the run is ending; lock-free, so a handler may set it.
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A registered file is made right after its registration, so one that
// another thread is making as the run ends may not exist yet at the first
// pass; the wait gives it the time to appear.
constexpr long kCreationWaitNanoseconds = 10'000'000;

void UnlinkRegistered() {
  for (TemporarySlot& slot : slots)
    if (slot.used) ::unlink(slot.path);
}

bool SamePath(const TemporarySlot& slot, const std::string& path) {
  return slot.used && std::strcmp(slot.path, path.c_str()) == 0;
}

}  // namespace

void RegisterTemporaryFile(const std::string& dosPath) {
  // The run is ending in another thread: no new file may appear behind the
  // clean-up, so this thread waits for the process to end.
  while (ending) ::pause();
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

void DeleteTemporaryFilesAtTheEnd() {
  ending = true;
  UnlinkRegistered();
  timespec wait{0, kCreationWaitNanoseconds};
  ::nanosleep(&wait, nullptr);
  UnlinkRegistered();
}

void LeaveIfTheRunIsEnding(const std::string& hostPath) {
  if (!ending) return;
  ::unlink(hostPath.c_str());
  for (;;) ::pause();
}
