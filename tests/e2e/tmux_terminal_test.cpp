// The terminal of the end-to-end tests cleans up after itself: once it is
// gone, neither a tmux socket, a file of its own nor its server is left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "e2e/browser_fixture.h"

namespace {

namespace fs = std::filesystem;

bool Empty(const fs::path& dir) {
  return !fs::exists(dir) || fs::is_empty(dir);
}

TEST(TmuxTerminal, LeavesNoSocketFileOrServerBehind) {
  TempWorkDir scratch;
  // Where tmux puts the sockets of named servers, and where the terminal
  // makes its own directory.
  fs::path tmuxDirectory = scratch.path() / "tmux";
  fs::path temporary = scratch.path() / "tmp";
  fs::create_directories(tmuxDirectory);
  fs::create_directories(temporary);
  setenv("TMUX_TMPDIR", tmuxDirectory.c_str(), 1);
  setenv("TMPDIR", temporary.c_str(), 1);
  int shell = -1;
  {
    TmuxTerminal terminal;
    terminal.Start(scratch.path(), "sleep", {"600"});
    shell = terminal.ProgramPid();
    ASSERT_GT(shell, 0);
  }
  unsetenv("TMUX_TMPDIR");
  unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(temporary)) << "the terminal's directory is left";
  for (const auto& entry : fs::recursive_directory_iterator(tmuxDirectory)) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " is left";
  }
  // The program in the pane ends with the server.
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = !fs::exists("/proc/" + std::to_string(shell));
    if (!gone) usleep(20000);
  }
  EXPECT_TRUE(gone) << "the program in the pane still runs";
  EXPECT_TRUE(Empty(tmuxDirectory / ("tmux-" + std::to_string(getuid()))));
}

}  // namespace
