// The signal handlers. A handler may not call the terminal library, so the
// way back is prepared at start-up: a fixed byte string and a saved termios,
// written and set with plain system calls.
#include "kit/host_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "kit/temporary_files.h"

namespace {

struct TerminalRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
  char bytes[512];
  size_t length = 0;
  char clearBytes[256];
  size_t clearLength = 0;
  char belowPageBytes[64];
  volatile sig_atomic_t belowPageLength = 0;
};

TerminalRestore restore;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
// A byte in this pipe says a resize or a resume waits to be taken, so that a
// wait for input that began just before the signal came still ends.
int wakePipe[2] = {-1, -1};
bool installed = false;
pid_t mainThread = 0;

// Every signal whose default action ends the process without a core dump,
// and SIGQUIT, which a user types (Ctrl+\\) as one more way to stop.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// SIGXFSZ is ignored: a write past the file size limit then fails with EFBIG
// and is reported as the failed write it is.
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ};
constexpr int kSignalLimit = 65;
struct sigaction previous[kSignalLimit];

// A crash from a stack overflow needs a stack of its own to run on.
alignas(16) char alternateStack[64 * 1024];

// How long the way back waits for a terminal to take more bytes: one that
// has stopped reading (a stopped emulator, a stalled link) must not hold the
// end of the run for ever.
constexpr int kTerminalWaitMilliseconds = 1000;
// A terminal that reports room takes this many bytes without blocking (a
// tty reports room while fewer than 256 bytes wait to be read).
constexpr size_t kBytesPerWrite = 128;

// Writes the bytes while the terminal takes them; false when it stopped
// taking them, or failed.
bool WriteWhileTaken(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    pollfd room{fd, POLLOUT, 0};
    int ready = ::poll(&room, 1, kTerminalWaitMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (room.revents & POLLOUT) == 0) return false;
    ssize_t written = ::write(fd, bytes, length < kBytesPerWrite ? length : kBytesPerWrite);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Any thread may take a signal sent to the process, and the handlers work
// the terminal, as the main thread does while it starts: one that another
// thread takes is passed on to the main thread, so the two never interleave.
bool PassedToMainThread(int signalNumber) {
  if (mainThread == 0 || static_cast<pid_t>(::syscall(SYS_gettid)) == mainThread) return false;
  int savedErrno = errno;
  bool passed = ::syscall(SYS_tgkill, ::getpid(), mainThread, signalNumber) == 0;
  errno = savedErrno;
  return passed;
}

// The files go first: they go whatever the terminal does.
[[noreturn]] void EndRun(int signalNumber) {
  DeleteTemporaryFilesAtTheEnd();
  RestoreTerminalNow(PageOnRestore::kClear);
  ::_exit(128 + signalNumber);
}

void OnEndingSignal(int signalNumber) {
  if (!PassedToMainThread(signalNumber)) EndRun(signalNumber);
}

// A signal a thread raised on itself (raise, or abort when the C library
// gives up): that thread does not go on once the handler returns, since
// abort raises the signal again with the default action.
bool RaisedByThisThread(const siginfo_t* info) {
  return info != nullptr && info->si_code == SI_TKILL && info->si_pid == ::getpid();
}

// Waits, a while, for the main thread to end the run; async-signal-safe.
void WaitForTheMainThreadToEndTheRun() {
  const timespec step{0, 10 * 1000 * 1000};
  for (int i = 0; i < 200; ++i) nanosleep(&step, nullptr);
}

// Cleans up as an ending signal does, then lets the default action end the
// process with this signal, so the parent sees the crash as it was. The
// signal is unblocked before it is raised, so the process ends inside raise
// instead of after the handler returns: the loading threads get no time to
// create another temporary file once the files are deleted.
void OnCrashSignal(int signalNumber, siginfo_t* info, void*) {
  // A fault is handled by the thread that made it; only a crash signal sent
  // by someone (kill, raise) may go to the main thread. A thread that
  // raised one on itself waits for the main thread to end the run, which
  // would otherwise end before the terminal is given back; if the main
  // thread never does, the thread cleans up itself.
  bool sent = info == nullptr || info->si_code <= 0;
  if (sent && PassedToMainThread(signalNumber)) {
    if (!RaisedByThisThread(info)) return;
    WaitForTheMainThreadToEndTheRun();
  }
  DeleteTemporaryFilesAtTheEnd();
  RestoreTerminalNow(PageOnRestore::kClear);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
  sigset_t crash;
  sigemptyset(&crash);
  sigaddset(&crash, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &crash, nullptr);
  raise(signalNumber);
}

// Async-signal-safe; a full pipe wakes the waiter already.
void WakeTheWaiter() {
  if (wakePipe[1] < 0) return;
  int savedErrno = errno;
  const char byte = 1;
  (void)!::write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void SetHandler(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// Ctrl+Z: the shell gets the terminal as it was; the stop itself is the
// default action, taken here so the handler comes back on resume.
void OnStopSignal(int) {
  if (PassedToMainThread(SIGTSTP)) return;
  int savedErrno = errno;
  RestoreTerminalNow();
  SetHandler(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  SetHandler(SIGTSTP, OnStopSignal, SA_RESTART);
  resumed = 1;
  WakeTheWaiter();
  errno = savedErrno;
}

void OnResume(int) {
  resumed = 1;
  WakeTheWaiter();
}
void OnResize(int) {
  resized = 1;
  WakeTheWaiter();
}

}  // namespace

void SetTerminalRestore(int fd, const termios& saved, const RestoreBytes& bytes) {
  restore.armed = 0;
  restore.fd = fd;
  restore.saved = saved;
  restore.length =
      bytes.reset.size() < sizeof restore.bytes ? bytes.reset.size() : sizeof restore.bytes;
  std::memcpy(restore.bytes, bytes.reset.data(), restore.length);
  // Half a clearing or moving sequence could leave the terminal in a state of its own.
  restore.clearLength = bytes.clear.size() <= sizeof restore.clearBytes ? bytes.clear.size() : 0;
  std::memcpy(restore.clearBytes, bytes.clear.data(), restore.clearLength);
  SetBelowPageRestore(bytes.belowPage);
  restore.armed = 1;
}

void SetBelowPageRestore(const std::string& belowPage) {
  restore.belowPageLength = 0;
  if (belowPage.size() > sizeof restore.belowPageBytes) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(restore.belowPageBytes, belowPage.data(), belowPage.size());
  // The bytes are in place before a handler can see their length.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  restore.belowPageLength = static_cast<sig_atomic_t>(belowPage.size());
}

void ClearTerminalRestore() {
  restore.armed = 0;
}

void RestoreTerminalNow(PageOnRestore page) {
  if (!restore.armed) return;
  restore.armed = 0;
  int savedErrno = errno;
  // By the time a handler runs the shell may already hold the terminal (after
  // Ctrl+Z it takes it back as soon as the job stops); with SIGTTOU blocked the
  // settings are still put back instead of the process stopping in here.
  sigset_t ttou, previousMask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previousMask);
  bool taken = page == PageOnRestore::kClear
                   ? WriteWhileTaken(restore.fd, restore.clearBytes, restore.clearLength)
                   : WriteWhileTaken(restore.fd, restore.belowPageBytes,
                                     static_cast<size_t>(restore.belowPageLength));
  taken = taken && WriteWhileTaken(restore.fd, restore.bytes, restore.length);
  // The settings change after the bytes are out, unless the terminal has
  // stopped taking them: then at once, since waiting would never end.
  tcsetattr(restore.fd, taken ? TCSADRAIN : TCSANOW, &restore.saved);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  errno = savedErrno;
}

namespace {

sigset_t HeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : kEndingSignals) sigaddset(&held, s);
  for (int s : kCrashSignals) sigaddset(&held, s);
  sigaddset(&held, SIGTSTP);
  return held;
}

}  // namespace

void HoldHostSignals() {
  sigset_t held = HeldSignals();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void ReleaseHostSignals() {
  sigset_t held = HeldSignals();
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

void InstallHostSignals() {
  if (installed) return;
  installed = true;
  mainThread = static_cast<pid_t>(::syscall(SYS_gettid));
  // Without a descriptor to spare the waits for input stay short instead.
  if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  auto install = [](int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, &previous[signalNumber]);
  };
  for (int s : kEndingSignals) install(s, OnEndingSignal, 0);
  for (int s : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, &previous[s]);
  }
  install(SIGTSTP, OnStopSignal, SA_RESTART);
  install(SIGCONT, OnResume, SA_RESTART);
  // No SA_RESTART: a resize must wake a poll that is waiting for input.
  install(SIGWINCH, OnResize, 0);
  install(SIGXFSZ, SIG_IGN, 0);
}

void RemoveHostSignals() {
  if (!installed) return;
  installed = false;
  for (int s : kEndingSignals) sigaction(s, &previous[s], nullptr);
  for (int s : kCrashSignals) sigaction(s, &previous[s], nullptr);
  for (int s : kOtherSignals) sigaction(s, &previous[s], nullptr);
}

int SignalWakeDescriptor() {
  return wakePipe[0];
}

void ClearSignalWake() {
  char bytes[64];
  if (wakePipe[0] >= 0) {
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
  }
}

bool TakeResizeSignal() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TakeResumeSignal() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void EndRunAsHangup() {
  EndRun(SIGHUP);
}
