// What a signal leaves behind: the terminal's reset bytes written, the
// registered temporary files gone, and the exit status the shell expects.
#include "kit/host_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/temporary_files.h"
#include "support/temp_dir.h"

namespace {

const std::string kReset = "\x1b[?1000l\x1b[?1049l";

// Runs in the death test's child: arms the way back, registers a file, and
// receives the signal.
void ReceiveSignal(int signalNumber, int resetFd) {
  termios settings{};
  SetTerminalRestore(resetFd, settings, kReset);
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

TEST_F(HostSignals, EndingSignalsGiveTheTerminalBackAndDeleteTheFiles) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    WriteFileBytes("browse.t!2", "record text");
    EXPECT_EXIT(ReceiveSignal(signalNumber, pipe_[1]), testing::ExitedWithCode(128 + signalNumber),
                "");
    EXPECT_EQ(ReadAvailable(pipe_[0]), kReset) << signalNumber;
    EXPECT_FALSE(std::filesystem::exists("browse.t!2")) << signalNumber;
  }
}

TEST_F(HostSignals, CrashGivesTheTerminalBackAndDiesOfTheSameSignal) {
  for (int signalNumber : {SIGSEGV, SIGABRT}) {
    EXPECT_EXIT(ReceiveSignal(signalNumber, pipe_[1]), testing::KilledBySignal(signalNumber), "");
    EXPECT_EQ(ReadAvailable(pipe_[0]), kReset) << signalNumber;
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
