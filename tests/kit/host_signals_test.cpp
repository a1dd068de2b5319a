// What a signal leaves behind: the terminal's reset bytes written, the
// registered temporary files gone, and the exit status the shell expects.
#include "kit/host_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kit/temporary_files.h"
#include "support/temp_dir.h"

namespace {

const std::string kReset = "\x1b[?1000l\x1b[?1049l";
const std::string kClear = "\x1b[37;40m\x1b[H\x1b[2J";

// Runs in the death test's child: arms the way back, registers a file, and
// receives the signal.
void ReceiveSignal(int signalNumber, int resetFd) {
  termios settings{};
  SetTerminalRestore(resetFd, settings, {.reset = kReset, .clear = kClear, .belowPage = ""});
  RegisterTemporaryFile("browse.t!2");
  InstallHostSignals();
  raise(signalNumber);
  _exit(99);  // the signal did not end the run
}

std::string ReadAvailable(int fd) {
  char bytes[256];
  ssize_t count = read(fd, bytes, sizeof bytes);
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : "";
}

class HostSignals : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_EQ(pipe(pipe_), 0);
    WriteFileBytes("browse.t!2", "record text");
  }
  void TearDown() override {
    close(pipe_[0]);
    close(pipe_[1]);
  }
  TempWorkDir directory_;
  int pipe_[2] = {-1, -1};
};

TEST_F(HostSignals, EndingSignalsClearGiveTheTerminalBackAndDeleteTheFiles) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU}) {
    WriteFileBytes("browse.t!2", "record text");
    EXPECT_EXIT(ReceiveSignal(signalNumber, pipe_[1]), testing::ExitedWithCode(128 + signalNumber),
                "")
        << strsignal(signalNumber);
    EXPECT_EQ(ReadAvailable(pipe_[0]), kClear + kReset) << strsignal(signalNumber);
    EXPECT_FALSE(std::filesystem::exists("browse.t!2")) << strsignal(signalNumber);
  }
}

// Fills the pipe, so that a blocking write to it would never return.
void FillPipe(int writeEnd) {
  int flags = fcntl(writeEnd, F_GETFL);
  fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(writeEnd, block.data(), block.size()) > 0) {
  }
  while (write(writeEnd, block.data(), 1) > 0) {
  }
  fcntl(writeEnd, F_SETFL, flags);
}

// A terminal that has stopped reading (a stopped emulator, a stalled link)
// still lets the run end and the files go; a watchdog ends a child that
// hangs instead, with a status of its own.
TEST_F(HostSignals, TerminalThatTakesNoMoreBytesStillLetsTheRunEnd) {
  FillPipe(pipe_[1]);
  auto receiveWithWatchdog = [this] {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(20));
      _exit(98);
    }).detach();
    ReceiveSignal(SIGTERM, pipe_[1]);
  };
  EXPECT_EXIT(receiveWithWatchdog(), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists("browse.t!2"));
}

TEST_F(HostSignals, CrashCleansUpAndDiesOfTheSameSignal) {
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    WriteFileBytes("browse.t!2", "record text");
    EXPECT_EXIT(ReceiveSignal(signalNumber, pipe_[1]), testing::KilledBySignal(signalNumber), "")
        << strsignal(signalNumber);
    EXPECT_EQ(ReadAvailable(pipe_[0]), kClear + kReset) << strsignal(signalNumber);
    EXPECT_FALSE(std::filesystem::exists("browse.t!2")) << strsignal(signalNumber);
  }
}

// Runs in the death test's child: a loading thread aborts (as the C library
// does when it cannot go on) while the main thread waits for input.
void AbortOnAnotherThread(int resetFd) {
  termios settings{};
  SetTerminalRestore(resetFd, settings, {.reset = kReset, .clear = kClear, .belowPage = ""});
  RegisterTemporaryFile("browse.t!2");
  InstallHostSignals();
  std::thread([] { std::abort(); }).detach();
  for (;;) pause();
}

TEST_F(HostSignals, AnAbortOnAnotherThreadStillGivesTheTerminalBack) {
  EXPECT_EXIT(AbortOnAnotherThread(pipe_[1]), testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(ReadAvailable(pipe_[0]), kClear + kReset);
  EXPECT_FALSE(std::filesystem::exists("browse.t!2"));
}

// Past the file size limit a write fails with EFBIG, which the file layer
// reports; the signal that comes with it does not end the run.
TEST_F(HostSignals, WritePastTheSizeLimitFailsAsAWrite) {
  auto writePastLimit = [] {
    InstallHostSignals();
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    int fd = open("big", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char bytes[64] = {};
    ssize_t first = write(fd, bytes, sizeof bytes);
    ssize_t second = write(fd, bytes, sizeof bytes);
    _exit(first == 16 && second < 0 && errno == EFBIG ? 0 : 1);
  };
  EXPECT_EXIT(writePastLimit(), testing::ExitedWithCode(0), "");
}

// Another thread is making a registered file, slowly, as a signal ends the
// run: the end waits for it, and the file goes with the rest.
TEST_F(HostSignals, FileAnotherThreadIsMakingIsWaitedForAndDeleted) {
  auto endWhileMaking = [this] {
    std::atomic<bool> counted{false};
    std::thread maker([&counted] {
      TemporaryFileMaking making("browse.ixf");
      counted = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      WriteFileBytes("browse.ixf", "line index");
      WriteFileBytes("made", "");  // not registered: it shows the file was made
    });
    maker.detach();
    while (!counted) std::this_thread::yield();
    ReceiveSignal(SIGTERM, pipe_[1]);
  };
  EXPECT_EXIT(endWhileMaking(), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_TRUE(std::filesystem::exists("made"));
  EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
}

// Runs in the death test's child: the signal is taken on another thread,
// whose handler cannot end a wait of this one, and the wake descriptor still
// says it came, until it is cleared; the signal itself is then taken.
void SeeTheWakeOf(int signalNumber) {
  InstallHostSignals();
  const int wake = SignalWakeDescriptor();
  if (wake < 0) _exit(2);
  std::thread([signalNumber] { raise(signalNumber); }).join();
  pollfd waiting{wake, POLLIN, 0};
  const bool woken = poll(&waiting, 1, 0) == 1;
  ClearSignalWake();
  const bool cleared = poll(&waiting, 1, 0) == 0;
  const bool taken = signalNumber == SIGWINCH ? TakeResizeSignal() : TakeResumeSignal();
  _exit(woken && cleared && taken ? 0 : 1);
}

TEST_F(HostSignals, AResizeOrResumeOnAnyThreadEndsAWaitForInput) {
  for (int signalNumber : {SIGWINCH, SIGCONT}) {
    EXPECT_EXIT(SeeTheWakeOf(signalNumber), testing::ExitedWithCode(0), "") << signalNumber;
  }
}

TEST_F(HostSignals, ForgottenFilesStay) {
  RegisterTemporaryFile("browse.t!2");
  ForgetTemporaryFile("browse.t!2");
  DeleteTemporaryFiles();
  EXPECT_TRUE(std::filesystem::exists("browse.t!2"));
  RegisterTemporaryFile("browse.t!2");
  RegisterTemporaryFile("browse.t!2");
  DeleteTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists("browse.t!2"));
}

}  // namespace
