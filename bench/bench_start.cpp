// Start-up time of the whole browser, from exec to the drawn main menu, with
// index files missing (cold) and present (warm), next to `wc -l` over the six
// data files in the same run; and the peak memory of a full-scale start. The
// targets are held on realistic names; random-letter names are the second
// data set. On two processors (run so, or the full-scale game again pinned to
// the first two this process may use) the targets are wider, and the start
// is set beside the six lists loaded one after another on one thread.
// Usage: bench_start [DATADIR] (games made with generate_game when missing).
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/name_lists.h"
#include "support/bench_runs.h"
#include "support/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;
constexpr const char* kSeed = "1";
constexpr const char* kKeys[] = {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"};
constexpr double kMenuTimeout = 60.0;

void DeleteIndexes(const fs::path& game) {
  for (const char* key : kKeys) fs::remove(game / "data" / (std::string(key) + ".idx"));
}

double WordCountSeconds(const fs::path& game) {
  std::vector<std::string> args{"wc", "-l"};
  for (const char* key : kKeys)
    args.push_back((game / "data" / (std::string(key) + ".dat")).string());
  double start = WallSeconds();
  if (!RunQuietly(args)) return -1;
  return WallSeconds() - start;
}

// The peak resident size of a running process in KiB, 0 when unknown.
long PeakKibibytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct StartResult {
  double seconds = -1;  // -1: the menu never appeared
  long peakKibibytes = 0;
};

StartResult TimeOneStart(const fs::path& game) {
  StartResult result;
  double start = WallSeconds();
  PtySession session = StartBrowserIn(game);
  if (WaitForText(session, "Which database", kMenuTimeout)) {
    result.seconds = WallSeconds() - start;
    result.peakKibibytes = PeakKibibytes(session.pid);
    WriteToSession(session, "q");
    WaitForExit(session, 10.0);
  } else {
    std::fprintf(stderr, "bench_start: no main menu; the browser wrote:\n%s\n",
                 session.output.c_str());
  }
  EndSession(session);
  return result;
}

// The best of kRuns starts and the best of as many `wc -l` runs, taken turn
// about, so that a busy moment of the host weighs on both alike.
struct Measure {
  StartResult start;
  double wc = 1e30;
};

Measure BestStartAndCount(const fs::path& game, bool cold) {
  Measure best;
  for (int run = 0; run < kRuns; ++run) {
    if (cold) DeleteIndexes(game);
    StartResult one = TimeOneStart(game);
    if (one.seconds < 0) return {one, 0};
    if (best.start.seconds < 0 || one.seconds < best.start.seconds) {
      best.start.seconds = one.seconds;
    }
    best.start.peakKibibytes = std::max(best.start.peakKibibytes, one.peakKibibytes);
    best.wc = std::min(best.wc, WordCountSeconds(game));
  }
  return best;
}

// The targets hold at full scale; the smaller games show how the time grows.
void Report(const char* kind, int denominator, const Measure& m, double target) {
  double ratio = m.start.seconds / m.wc;
  std::printf("  %s start 1/%d: %.3f s   wc -l: %.3f s   ratio %.2f", kind, denominator,
              m.start.seconds, m.wc, ratio);
  if (denominator == 1) {
    std::printf(" (target <= %g)%s", target, ratio <= target ? "" : "   MISSED");
  }
  std::printf("\n");
}

struct Targets {
  double cold;
  double warm;
};
constexpr Targets kManyProcessors = {2.0, 1.0};
constexpr Targets kTwoProcessors = {2.5, 1.5};

int ProcessorsAllowed() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// Keeps this process, and so every program it starts, to the first two
// processors it may use; the old set is given back by RestoreProcessors.
bool PinToTwoProcessors(cpu_set_t& old) {
  if (sched_getaffinity(0, sizeof old, &old) != 0) return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &old)) CPU_SET(cpu, &two), ++taken;
  }
  return taken == 2 && sched_setaffinity(0, sizeof two, &two) == 0;
}

void RestoreProcessors(const cpu_set_t& old) {
  sched_setaffinity(0, sizeof old, &old);
}

// The six lists of a game with index files, loaded in this process one after
// another on this thread, and all at once as the browser loads them; the
// best of kRuns each, turn about.
struct InProcessLoads {
  double oneThread = 1e30;
  double asTheBrowser = 1e30;
};

InProcessLoads TimeInProcessLoads(const fs::path& game) {
  fs::path before = fs::current_path();
  fs::current_path(game);
  InProcessLoads best;
  for (int run = 0; run < kRuns; ++run) {
    ResetDatabaseLists();
    SetCapacitiesOfGame(game);
    double start = WallSeconds();
    for (int32_t database = 1; database <= 6; ++database) LoadDatabaseList(database);
    best.oneThread = std::min(best.oneThread, WallSeconds() - start);
    ResetDatabaseLists();
    SetCapacitiesOfGame(game);
    start = WallSeconds();
    LoadAllDatabaseLists();
    best.asTheBrowser = std::min(best.asTheBrowser, WallSeconds() - start);
  }
  ResetDatabaseLists();
  fs::current_path(before);
  return best;
}

// One data set at every scale; the full-scale figures are returned.
struct FullScale {
  Measure cold, warm;
};

bool MeasureNames(const fs::path& root, GameNames names, const Targets& targets, FullScale& full) {
  double warmAtEighth = 0;
  for (int denominator : {8, 4, 2, 1}) {
    fs::path game = GeneratedGame(root, denominator, kSeed, names);
    Measure cold = BestStartAndCount(game, true);
    Measure warm = BestStartAndCount(game, false);
    if (cold.start.seconds < 0 || warm.start.seconds < 0) return false;
    Report("cold", denominator, cold, targets.cold);
    Report("warm", denominator, warm, targets.warm);
    if (denominator == 8) warmAtEighth = warm.start.seconds;
    if (denominator == 1) {
      full = {cold, warm};
      // Eight times the records may take at most eight times as long.
      double growth = warm.start.seconds / warmAtEighth;
      std::printf(
          "  warm start 1/8 to 1/1: 8 times the records took %.2f times as long (linear: <= "
          "8)%s\n",
          growth, growth <= 8.0 ? "" : "   MISSED");
    }
  }
  return true;
}

// The full-scale realistic game on two processors: the start against its
// wider targets, and the browser's own loading against one thread's.
bool MeasureTwoProcessors(const fs::path& game, bool alreadyTwo) {
  Measure cold = BestStartAndCount(game, true);
  Measure warm = BestStartAndCount(game, false);
  if (cold.start.seconds < 0 || warm.start.seconds < 0) return false;
  if (!alreadyTwo) {
    Report("cold", 1, cold, kTwoProcessors.cold);
    Report("warm", 1, warm, kTwoProcessors.warm);
  }
  InProcessLoads loads = TimeInProcessLoads(game);
  std::printf(
      "  six lists in process 1/1: %.1f ms as the browser loads them, %.1f ms one after "
      "another on one thread%s\n",
      loads.asTheBrowser * 1e3, loads.oneThread * 1e3,
      loads.asTheBrowser <= loads.oneThread * 1.05 ? "" : "   SLOWER");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = BenchDataRoot(argc, argv);
  if (!fs::exists(BrowserBinary())) {
    std::fprintf(stderr, "bench_start: %s is not built\n", BrowserBinary().c_str());
    return 1;
  }
  const bool alreadyTwo = ProcessorsAllowed() <= 2;
  const Targets& targets = alreadyTwo ? kTwoProcessors : kManyProcessors;
  std::printf("realistic names, %d processors:\n", ProcessorsAllowed());
  FullScale realistic;
  if (!MeasureNames(root, GameNames::kRealistic, targets, realistic)) return 1;
  long fullPeak = std::max(realistic.cold.start.peakKibibytes, realistic.warm.start.peakKibibytes);
  std::printf("random-letter names, %d processors:\n", ProcessorsAllowed());
  FullScale letters;
  if (!MeasureNames(root, GameNames::kLetters, targets, letters)) return 1;
  fs::path fullGame = GeneratedGame(root, 1, kSeed);
  if (alreadyTwo) {
    if (!MeasureTwoProcessors(fullGame, true)) return 1;
  } else {
    cpu_set_t old;
    if (PinToTwoProcessors(old)) {
      std::printf("realistic names, pinned to two processors:\n");
      bool ok = MeasureTwoProcessors(fullGame, false);
      RestoreProcessors(old);
      if (!ok) return 1;
    }
  }
  double mebibytes = static_cast<double>(fullPeak) / 1024.0;
  std::printf("peak memory 1/1: %.1f MiB (target <= 32)%s\n", mebibytes,
              mebibytes <= 32.0 ? "" : "   MISSED");
  return 0;
}
