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

// The files being made now, and those among them that this thread makes: a
// handler never waits for the thread it interrupted.
std::atomic<int> making{0};
static_assert(std::atomic<int>::is_always_lock_free);
thread_local int makingHere = 0;

// Long enough for any thread to finish creating a file; a thread stuck in
// its creation (a file system that does not answer) cannot hold the end back.
constexpr int kMakingWaitSteps = 1000;
constexpr long kMakingWaitStepNanoseconds = 1'000'000;

void UnlinkRegistered() {
  for (TemporarySlot& slot : slots)
    if (slot.used) ::unlink(slot.path);
}

bool SamePath(const TemporarySlot& slot, const std::string& path) {
  return slot.used && std::strcmp(slot.path, path.c_str()) == 0;
}

void RegisterHostPath(const std::string& path) {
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

}  // namespace

void RegisterTemporaryFile(const std::string& dosPath) {
  // The run is ending in another thread: no new file may appear behind the
  // clean-up, so this thread waits for the process to end.
  while (ending) ::pause();
  RegisterHostPath(HostPath(dosPath));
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
  // Every thread that counted itself in before `ending` was set is waited
  // for; one that counts itself in later sees `ending` and makes nothing.
  timespec step{0, kMakingWaitStepNanoseconds};
  for (int i = 0; i < kMakingWaitSteps && making.load() > makingHere; ++i)
    ::nanosleep(&step, nullptr);
  UnlinkRegistered();
}

TemporaryFileMaking::TemporaryFileMaking(const std::string& dosPath) {
  // This thread's count leads the shared one in and trails it out, so a
  // handler interrupting it in between never waits for it.
  ++makingHere;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ++making;
  if (ending) {
    --making;
    for (;;) ::pause();
  }
  hostPath_ = HostPath(dosPath);
  RegisterHostPath(hostPath_);
}

TemporaryFileMaking::~TemporaryFileMaking() {
  if (ending) ::unlink(hostPath_.c_str());
  --making;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  --makingHere;
  if (ending) {
    for (;;) ::pause();
  }
}
