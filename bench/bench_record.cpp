// The record view's cost for the last record of a full wrestler database:
// reading the layout, skipping to the record and writing its text, next to
// `wc -l` over the same data file and `sed -n` printing the same lines.
// Usage: bench_record [GAMEDIR] (made with generate_game when missing).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/layout_script.h"
#include "kit/text_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs a program with its output thrown away; false when it fails.
bool RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best of kRuns, so that a cold cache or a busy moment does not count.
template <typename Work>
double BestTime(Work work) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    work();
    best = std::min(best, Milliseconds(start, Clock::now()));
  }
  return best;
}

void WriteLastRecord(int32_t record) {
  RecordSource source = ReadRecordSource("plugins\\wrestlrs.fex", "data\\", record);
  TextFile output = CreateTextOutput("browse.t!2");
  WriteRecordText(source, output);
  CloseTextFile(output);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path game = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vlx_bench_game";
  if (!fs::exists(game / "data" / "wrestlrs.dat")) {
    std::string generator = std::string(VLX_BINARY_DIR) + "/bench/generate_game";
    if (!RunQuietly({generator, game.string(), "1", "7"})) {
      std::fprintf(stderr, "bench_record: %s could not make %s\n", generator.c_str(), game.c_str());
      return 1;
    }
  }
  fs::current_path(game);
  std::ifstream countLine("data/wrestlrs.dat");
  int32_t records = 0;
  countLine >> records;
  if (records < 1) {
    std::fprintf(stderr, "bench_record: data/wrestlrs.dat holds no records\n");
    return 1;
  }
  const int64_t linesPerRecord = 120;
  const int64_t first = 2 + (records - 1) * linesPerRecord;
  const std::string range =
      std::to_string(first) + "," + std::to_string(first + linesPerRecord - 1) + "p";

  double view = BestTime([&] { WriteLastRecord(records); });
  double wc = BestTime([] { RunQuietly({"wc", "-l", "data/wrestlrs.dat"}); });
  double sed = BestTime([&] { RunQuietly({"sed", "-n", range, "data/wrestlrs.dat"}); });
  fs::remove("browse.t!2");

  std::printf("record text of record %d (%lld lines skipped), best of %d:\n", records,
              static_cast<long long>(first - 2), kRuns);
  std::printf("  vlxbrowse record view  %8.2f ms  (%.2f x wc -l)\n", view, view / wc);
  std::printf("  wc -l                  %8.2f ms\n", wc);
  std::printf("  sed -n '%s'  %8.2f ms\n", range.c_str(), sed);
  return 0;
}
