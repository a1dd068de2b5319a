// The command tail and the start-up failures, seen from outside: refusals
// leave the terminal untouched; fatal errors report the code and the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

// Runs the browser as a separate process and checks its exit code and output for three kinds of
// start. Refused tails run with a pipe and no terminal, so the whole output can be compared.
// Broken or missing data files, and accepted tails, run inside a tmux terminal, where the exit is
// awaited before the error text is read. Each kind has its own parameter struct, fixture and value
// table, and the table's name field labels the case.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A status of -1 means no normal exit, such as death by a signal, so it can't be mistaken for an
// expected exit code.
struct RunResult {
  int status = -1;
  std::string output;
};

// Runs the browser with its standard output on a pipe and no terminal at all.
RunResult RunWithoutTerminal(const std::vector<std::string>& args) {
  int pipes[2];
  EXPECT_EQ(pipe(pipes), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  // Both streams share one pipe, so a stray line on standard error also breaks a test that
  // compares the output exactly.
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipes[0]);
  std::string program = BrowserPath();
  std::vector<char*> argv = {program.data()};
  // argv needs writable char pointers and args is const. The copies must outlive the spawn call
  // and must not be resized once their pointers are taken.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the loop below: while it stays open, read never
  // reports end of file and the test hangs.
  close(pipes[1]);
  RunResult result;
  char buffer[4096];
  ssize_t n;
  // Draining comes before waitpid, because a child that fills the pipe would block in its write
  // and never exit.
  while ((n = read(pipes[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  close(pipes[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct RefusedTail {
  const char* name;
  std::vector<std::string> args;
};

class CommandLineRefusal : public ::testing::TestWithParam<RefusedTail> {};

TEST_P(CommandLineRefusal, PrintsTheMessageAndExitsTwoWithoutTouchingAnything) {
  TempWorkDir dir;
  RunResult result = RunWithoutTerminal(GetParam().args);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "Sorry... you can't run this from the command line.\n");
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the refusal wrote a file";
}

// Compare with the accepted table: "C:\GAME" is refused here but "C:\GAME " passes there, so a
// blank after the first word decides. Leading blanks and a TAB don't count.
INSTANTIATE_TEST_SUITE_P(Tails, CommandLineRefusal,
                         ::testing::Values(RefusedTail{"Empty", {}},
                                           RefusedTail{"EmptyArgument", {""}},
                                           RefusedTail{"BlanksOnly", {"   "}},
                                           RefusedTail{"OneWord", {"C:\\GAME"}},
                                           RefusedTail{"TabInsteadOfBlank", {"C:\\GAME\t1"}},
                                           RefusedTail{"LeadingBlanksOneWord", {"   plugins"}}),
                         CaseName());

enum class DataDirectory { kThere, kMissing, kAFile };

// vlxInf matters only when data is kThere. An empty string there writes an empty file, unlike
// nullptr, which removes it.
struct StartFailure {
  const char* name;
  const char* vlxInf;  // nullptr: no file
  DataDirectory data;
  int code;
  bool saysWhereToRun = false;  // the file is missing: perhaps not a game directory
  const char* cause = nullptr;  // the system's words for the failure, where it has some
};

class StartUpFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartUpFailure, ReportsTheCodeAndTheFileAfterGivingTheTerminalBack) {
  TempWorkDir game;
  CopySampleGame(game.path());
  const StartFailure& c = GetParam();
  if (c.data != DataDirectory::kThere) {
    fs::remove_all(game.path() / "data");
    // With a regular file in the directory's place, the path lookup fails with "Not a directory"
    // instead of "No such file or directory".
    if (c.data == DataDirectory::kAFile) WriteFileBytes(game.path() / "data", "x\r\n");
  } else if (c.vlxInf == nullptr) {
    fs::remove(game.path() / "data" / "vlx.inf");
  } else {
    WriteFileBytes(game.path() / "data" / "vlx.inf", c.vlxInf);
  }
  TmuxTerminal terminal;
  StartBrowser(terminal, game.path());
  EXPECT_EQ(terminal.WaitExit(), c.code);
  std::string report = terminal.StandardError();
  // rfind from position 0 can match only at the very start, so the code line must come first in
  // the report.
  EXPECT_EQ(report.rfind("Error " + std::to_string(c.code) + "\n", 0), 0u) << report;
  EXPECT_NE(report.find("vlx.inf"), std::string::npos) << report;
  if (c.cause != nullptr) {
    EXPECT_NE(report.find(c.cause), std::string::npos) << report;
  }
  // Compares two booleans, so the hint must also be absent when saysWhereToRun is false, as in the
  // code 62 cases.
  EXPECT_EQ(report.find("cd GAME && vlxbrowse plugins 1\n") != std::string::npos, c.saysWhereToRun)
      << report;
  // The digits read: alternate screen off, cursor visible, no mouse reporting.
  EXPECT_EQ(terminal.PaneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}"), "010");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        StartFailure{"MissingFile", nullptr, DataDirectory::kThere, 53, true,
                     "No such file or directory"},
        StartFailure{"MissingDataDirectory", nullptr, DataDirectory::kMissing, 76, true,
                     "No such file or directory"},
        StartFailure{"DataIsAFile", nullptr, DataDirectory::kAFile, 76, true, "Not a directory"},
        StartFailure{"TwoNumbers", "500,800\r\n", DataDirectory::kThere, 62, false,
                     "it ends after 2 of its three numbers"},
        StartFailure{"NumbersApartByTabs", "500\t800\t60\r\n", DataDirectory::kThere, 62, false,
                     "after 1 of its three numbers, the list sizes of wrestlers, "
                     "moves and managers, which go one a line or with commas "
                     "between; a TAB between two numbers joins them into one"},
        // One number to the browser, the one line end a LF alone.
        StartFailure{"LinuxLineEnds", "500\n800\n60\n", DataDirectory::kThere, 62, false,
                     "its lines end in LF only"},
        StartFailure{"EmptyFile", "", DataDirectory::kThere, 62, false,
                     "it ends after 0 of its three numbers"}),
    CaseName());

struct AcceptedTail {
  const char* name;
  std::vector<std::string> args;
};

class CommandLineAccepted : public ::testing::TestWithParam<AcceptedTail> {};

// An accepted tail starts the browser; without a game directory it ends with
// the report of the missing data directory, not with the refusal.
TEST_P(CommandLineAccepted, StartsTheBrowser) {
  TempWorkDir empty;
  TmuxTerminal terminal;
  terminal.Start(empty.path(), BrowserPath(), GetParam().args);
  EXPECT_EQ(terminal.WaitExit(), 76);
  EXPECT_EQ(terminal.StandardError().rfind("Error 76\n", 0), 0u);
}

// "plugins" and "1" pass as separate arguments although neither holds a blank.
INSTANTIATE_TEST_SUITE_P(Tails, CommandLineAccepted,
                         ::testing::Values(AcceptedTail{"TrailingBlank", {"C:\\GAME "}},
                                           AcceptedTail{"TwoWords", {"plugins", "1"}},
                                           AcceptedTail{"LeadingBlanks", {"   C:\\GAME x"}}),
                         CaseName());

}  // namespace
