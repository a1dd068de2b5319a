// Peer programs run quietly and timed, and the shared generated games.
#include "support/bench_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/name_lists.h"
#include "support/pty_session.h"

// Runs peer programs and the game generator as child processes, and prepares the games that
// benchmarks work on. The data root chosen from the command line is what the game lookup takes,
// and the directory it returns is what the browser start, the capacities and the record count read
// from. Timing and generating share one spawn-and-wait function that reduces a child's end to true
// or false, and both callers turn false into an exception.
extern char** environ;

std::string BrowserBinary() {
  const char* other = std::getenv("VLX_BENCH_BROWSER");
  // A variable set to nothing counts as unset.
  if (other != nullptr && *other != '\0') return other;
  return std::string(VLX_BINARY_DIR) + "/vlxbrowse";
}

PtySession StartBrowserIn(const std::filesystem::path& game) {
  PtyOptions options;
  options.workingDirectory = game.string();
  return StartPtySession({BrowserBinary(), "plugins", "1"}, options);
}

// Takes its own copy of args because posix_spawnp wants writable strings; the list must not be
// empty, since its first entry is the program. A death by signal counts as failure, like a nonzero
// exit status.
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

double BestProgramSeconds(const std::vector<std::string>& args, int runs) {
  // With runs at 0 or below the loop is skipped and this start value is returned.
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    double start = WallSeconds();
    if (!RunQuietly(args)) throw std::runtime_error("cannot run " + args[0]);
    best = std::min(best, WallSeconds() - start);
  }
  return best;
}

namespace {
// Part of the marker name in GeneratedGame: unless it changes along with the generator, games made
// earlier are reused as they are.
constexpr const char* kGeneratorVersion = "3";
}  // namespace

std::filesystem::path BenchDataRoot(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: %s [DATADIR] (the games are made there when missing)\n",
                 std::filesystem::path(argv[0]).filename().c_str());
    std::exit(2);
  }
  return argc == 2 ? std::filesystem::path(argv[1])
                   : std::filesystem::path(VLX_BINARY_DIR) / "bench-data";
}

std::filesystem::path GeneratedGame(const std::filesystem::path& root, int denominator,
                                    const std::string& seed, GameNames names) {
  const bool letters = names == GameNames::kLetters;
  std::filesystem::path game =
      root / ((letters ? "letters-1-" : "start-1-") + std::to_string(denominator));
  std::string style = letters ? "letters" : "realistic";
  // The marker names what made the game, so that a game of an older
  // generator is made again.
  std::filesystem::path marker =
      game / (".made-" + style + "-" + kGeneratorVersion + "-seed-" + seed);
  if (std::filesystem::exists(marker)) return game;
  // A denominator of 8 gives "0.125000" here and the directory "start-1-8" or "letters-1-8" above.
  std::string scale = std::to_string(1.0 / denominator);
  std::string generator = std::string(VLX_BINARY_DIR) + "/bench/generate_game";
  if (!RunQuietly({generator, game.string(), scale, seed, style}))
    throw std::runtime_error("cannot make the game in " + game.string());
  // Written last, so a first run that fails or is cut short leaves no marker and the next call
  // generates again.
  std::ofstream(marker) << "complete\n";
  return game;
}

void SetCapacitiesOfGame(const std::filesystem::path& game) {
  std::ifstream file(game / "data" / "vlx.inf");
  // Starts at zero, so a missing file hands over three zeros rather than stale values.
  std::array<int32_t, 3> capacities{};
  for (int32_t& capacity : capacities) file >> capacity;
  SetRecordCapacities(capacities);
}

int32_t WrestlerRecordCount(const std::filesystem::path& game) {
  std::ifstream countLine(game / "data" / "wrestlrs.dat");
  int32_t records = 0;
  // A file that cannot be opened leaves records at 0 and ends in the same exception.
  countLine >> records;
  if (records < 1) throw std::runtime_error("data/wrestlrs.dat holds no records");
  return records;
}
