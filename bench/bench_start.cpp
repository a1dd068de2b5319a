// Start-up time of the whole browser, from exec to the drawn main menu, with
// index files missing (cold) and present (warm), next to `wc -l` over the six
// data files in the same run; and the peak memory of a full-scale start.
// Usage: bench_start [DATADIR] (games made with generate_game when missing).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  std::printf("%s start 1/%d: %.3f s   wc -l: %.3f s   ratio %.2f", kind, denominator,
              m.start.seconds, m.wc, ratio);
  if (denominator == 1) {
    std::printf(" (target <= %g)%s", target, ratio <= target ? "" : "   MISSED");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(VLX_BINARY_DIR) / "bench-data";
  if (!fs::exists(BrowserBinary())) {
    std::fprintf(stderr, "bench_start: %s is not built\n", BrowserBinary().c_str());
    return 1;
  }
  long fullPeak = 0;
  double warmAtEighth = 0;
  for (int denominator : {8, 4, 2, 1}) {
    fs::path game = GeneratedGame(root, denominator, kSeed);
    Measure cold = BestStartAndCount(game, true);
    Measure warm = BestStartAndCount(game, false);
    if (cold.start.seconds < 0 || warm.start.seconds < 0) return 1;
    Report("cold", denominator, cold, 2.0);
    Report("warm", denominator, warm, 1.0);
    if (denominator == 8) warmAtEighth = warm.start.seconds;
    if (denominator == 1) {
      fullPeak = std::max(cold.start.peakKibibytes, warm.start.peakKibibytes);
      // Eight times the records may take at most eight times as long.
      double growth = warm.start.seconds / warmAtEighth;
      std::printf(
          "warm start 1/8 to 1/1: 8 times the records took %.2f times as long (linear: <= 8)%s\n",
          growth, growth <= 8.0 ? "" : "   MISSED");
    }
  }
  double mebibytes = static_cast<double>(fullPeak) / 1024.0;
  std::printf("peak memory 1/1: %.1f MiB (target <= 32)%s\n", mebibytes,
              mebibytes <= 32.0 ? "" : "   MISSED");
  return 0;
}
