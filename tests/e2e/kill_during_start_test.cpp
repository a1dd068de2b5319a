// kill -9 at random moments of a cold start on a large game: an index file
// that exists afterwards is always the complete one, so a later start lists
// the same names as a start from scratch.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "e2e/browser_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kKeys[] = {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"};
const char* const kHotLetters[] = {"w", "m", "a", "d", "g", "f"};
constexpr int kKills = 50;
constexpr unsigned kSeed = 20240917;
// The largest game: every database at the record limit, so a cold start
// takes long enough for kills to land while the indexes are written.
constexpr const char* kScale = "1.0";

fs::path IndexFile(const fs::path& game, const char* key) {
  return game / "data" / (std::string(key) + ".idx");
}

// Removes what the previous kill left: the index files (for a cold start)
// and the temporary files that a kill -9 cannot clean up.
void ClearIndexFiles(const fs::path& game, bool keepIndexes) {
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(game / "data")) {
    std::string ext = entry.path().extension().string();
    if (ext == ".tmp" || (ext == ".idx" && !keepIndexes)) doomed.push_back(entry.path());
  }
  for (const fs::path& path : doomed) fs::remove(path);
}

// The first page of every database's list as the terminal shows it.
std::vector<std::string> FirstPages(TmuxTerminal& terminal) {
  std::vector<std::string> pages;
  for (const char* letter : kHotLetters) {
    terminal.SendText(letter);
    EXPECT_TRUE(terminal.WaitForText(kChoiceTitle)) << terminal.Capture().All();
    terminal.SendKey("Home");
    EXPECT_TRUE(terminal.WaitForNoText(" Cancel ")) << terminal.Capture().All();
    pages.push_back(terminal.Capture().All());
    terminal.SendKey("End");
    EXPECT_TRUE(terminal.WaitForText(" Cancel ")) << terminal.Capture().All();
    terminal.SendKey("Enter");
    EXPECT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  }
  return pages;
}

TEST(KillDuringStart, NeverLeavesAnIndexFileThatShowsWrongNames) {
  TempWorkDir scratch;
  fs::path game = scratch.path() / "game";
  ASSERT_TRUE(GenerateGame(game, kScale)) << "the game generator did not run";
  std::map<std::string, std::string> data = SnapshotFiles(game / "data");

  // A start from scratch: the complete index files, the lists they give,
  // and how long a cold start takes here.
  std::map<std::string, std::string> complete;
  std::vector<std::string> referencePages;
  double coldStart = 0;
  {
    TmuxTerminal terminal;
    StartBrowser(terminal, game);
    ASSERT_GT(terminal.ProgramPid(), 0);
    Clock::time_point started = Clock::now();
    ASSERT_TRUE(terminal.WaitForText(kQuestion, 60)) << terminal.Capture().All();
    coldStart = std::chrono::duration<double>(Clock::now() - started).count();
    referencePages = FirstPages(terminal);
    terminal.SendText("q");
    ASSERT_EQ(terminal.WaitExit(), 0) << terminal.StandardError();
    for (const char* key : kKeys) complete[key] = ReadFileBytes(IndexFile(game, key));
  }

  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> moment(0.0, coldStart * 1.1);
  int partialSets = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    ClearIndexFiles(game, false);
    double delay = moment(random);
    TmuxTerminal terminal;
    StartBrowser(terminal, game);
    int pid = terminal.ProgramPid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    ::kill(pid, SIGKILL);
    ASSERT_NE(terminal.WaitExit(), -1) << "kill " << kill << ": the program did not end";
    int present = 0;
    for (const char* key : kKeys) {
      fs::path index = IndexFile(game, key);
      if (!fs::exists(index)) continue;
      ++present;
      EXPECT_TRUE(ReadFileBytes(index) == complete[key])
          << "kill " << kill << " after " << delay << " s left " << key << ".idx of "
          << fs::file_size(index) << " bytes; the complete one has " << complete[key].size();
    }
    if (present > 0 && present < 6) ++partialSets;
  }
  RecordProperty("cold_start_seconds", std::to_string(coldStart));
  RecordProperty("kills_with_some_index_files", partialSets);
  // Kills that all fell before or after the index writing would prove nothing.
  EXPECT_GT(partialSets, 0) << "no kill landed while the index files were being written";

  // A normal start after the last kill, on whatever index files it left.
  ClearIndexFiles(game, true);
  TmuxTerminal terminal;
  StartBrowser(terminal, game);
  ASSERT_TRUE(terminal.WaitForText(kQuestion, 60)) << terminal.Capture().All();
  EXPECT_EQ(FirstPages(terminal), referencePages);
  terminal.SendText("q");
  EXPECT_EQ(terminal.WaitExit(), 0) << terminal.StandardError();
  for (const char* key : kKeys) {
    EXPECT_TRUE(ReadFileBytes(IndexFile(game, key)) == complete[key]) << key << ".idx";
  }
  for (const auto& [name, bytes] : data) {
    EXPECT_TRUE(ReadFileBytes(game / "data" / name) == bytes) << name << " changed";
  }
}

}  // namespace
