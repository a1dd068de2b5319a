// The browser under the shell's resource limits: a file size limit makes a
// write fail as a write, and running out of file descriptors is said as such;
// either way the report names the file and the terminal is given back.
#include <gtest/gtest.h>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"
#include "support/sanitizer_build.h"

namespace {

struct HostLimit {
  const char* name;
  const char* limit;      // the ulimit option and value
  int code;               // the fatal report's code and exit status
  const char* fileNamed;  // on the report's second line
  const char* absent;     // must not be in the report
  const char* leftNone;   // a file of the game directory that no part of may stay
};

void PrintTo(const HostLimit& limit, std::ostream* out) {
  *out << limit.name;
}

const HostLimit kLimits[] = {
    // 2 KB: the indexes fit, the first screen copy does not.
    {"FileSizeStopsTheFirstScreenCopy", "-f 2", 61, "tpcopy.9", nullptr, "tpcopy.9"},
    // Too few descriptors: with five mostly the terminal's streams or its
    // description cannot be opened, with eight a data file; the loading
    // threads open files meanwhile, so which one varies, the cause does not.
    {"FiveDescriptors", "-n 5", 67, ": Too many open files", "not known", nullptr},
    {"EightDescriptors", "-n 8", 67, ": Too many open files", "not known", nullptr},
};

class HostLimits : public BrowserTest, public ::testing::WithParamInterface<HostLimit> {};

TEST_P(HostLimits, EndWithTheReportOfTheFailureNamingTheFile) {
  const HostLimit& c = GetParam();
  if (kSanitizerBuild && c.code == 67) GTEST_SKIP() << kSanitizerSkip;
  std::string command =
      std::string("ulimit ") + c.limit + " && exec '" + BrowserPath() + "' plugins 1";
  terminal_.Start(game_.path(), "bash", {"-c", command});
  EXPECT_EQ(terminal_.WaitExit(), c.code) << terminal_.Capture().All();
  std::string report = terminal_.StandardError();
  std::string head = "Error " + std::to_string(c.code) + "\n";
  EXPECT_EQ(report.substr(0, head.size()), head) << report;
  std::string second = report.size() > head.size() ? report.substr(head.size()) : "";
  EXPECT_NE(second.find(c.fileNamed), std::string::npos) << report;
  if (c.absent != nullptr) {
    EXPECT_EQ(report.find(c.absent), std::string::npos) << report;
  }
  if (c.leftNone != nullptr) {
    EXPECT_FALSE(std::filesystem::exists(game_.path() / c.leftNone)) << c.leftNone;
  }
  // tmux may draw the program's last bytes a moment after the exit is seen.
  terminal_.WaitForText(TmuxTerminal::kShellMarker, 2);
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "") << terminal_.Capture().All();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostLimits, ::testing::ValuesIn(kLimits), CaseName());

// A full-scale start needs some 25 MiB, but its threads' stacks and
// allocator arenas are address space (it once reserved a gigabyte on fifteen
// processors): under an address-space limit of a few hundred MiB every start
// reaches the main menu, cold (the indexes built) and warm, not just the
// lucky ones.
TEST(AddressSpaceLimit, AFullScaleStartReachesTheMainMenuEveryTime) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizers' shadow memory needs terabytes of it";
  TempWorkDir scratch;
  const std::filesystem::path game = scratch.path() / "game";
  ASSERT_TRUE(GenerateGame(game, "1.0")) << "the game generator failed";
  for (int start = 1; start <= 5; ++start) {
    TmuxTerminal terminal;
    std::string command = "ulimit -v 300000 && exec '" + BrowserPath() + "' plugins 1";
    terminal.Start(game, "bash", {"-c", command});
    ASSERT_TRUE(terminal.WaitForText(kQuestion))
        << "start " << start << ": " << terminal.StandardError() << terminal.Capture().All();
    terminal.SendText("q");
    EXPECT_EQ(terminal.WaitExit(), 0);
  }
}

}  // namespace
