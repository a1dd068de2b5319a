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

constexpr int kRuns = 5;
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
  PtyOptions options;
  options.workingDirectory = game.string();
  std::string binary = std::string(VLX_BINARY_DIR) + "/vlxbrowse";
  StartResult result;
  double start = WallSeconds();
  PtySession session = StartPtySession({binary, "plugins", "1"}, options);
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

// The best of kRuns starts, so that a busy moment does not count.
StartResult BestStart(const fs::path& game, bool cold) {
  StartResult best;
  for (int run = 0; run < kRuns; ++run) {
    if (cold) DeleteIndexes(game);
    StartResult one = TimeOneStart(game);
    if (one.seconds < 0) return one;
    if (best.seconds < 0 || one.seconds < best.seconds) best.seconds = one.seconds;
    best.peakKibibytes = std::max(best.peakKibibytes, one.peakKibibytes);
  }
  return best;
}

double BestWordCount(const fs::path& game) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, WordCountSeconds(game));
  return best;
}

void Report(const char* kind, int denominator, double seconds, double wc, double target) {
  double ratio = seconds / wc;
  std::printf("%s start 1/%d: %.3f s   wc -l: %.3f s   ratio %.2f (target <= %g)%s\n", kind,
              denominator, seconds, wc, ratio, target, ratio <= target ? "" : "   MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(VLX_BINARY_DIR) / "bench-data";
  if (!fs::exists(std::string(VLX_BINARY_DIR) + "/vlxbrowse")) {
    std::fprintf(stderr, "bench_start: %s/vlxbrowse is not built\n", VLX_BINARY_DIR);
    return 1;
  }
  long fullPeak = 0;
  for (int denominator : {8, 4, 2, 1}) {
    fs::path game = GeneratedGame(root, denominator, kSeed);
    StartResult cold = BestStart(game, true);
    StartResult warm = BestStart(game, false);
    if (cold.seconds < 0 || warm.seconds < 0) return 1;
    double wc = BestWordCount(game);
    Report("cold", denominator, cold.seconds, wc, 2.0);
    Report("warm", denominator, warm.seconds, wc, 1.0);
    if (denominator == 1) fullPeak = std::max(cold.peakKibibytes, warm.peakKibibytes);
  }
  double mebibytes = static_cast<double>(fullPeak) / 1024.0;
  std::printf("peak memory 1/1: %.1f MiB (target <= 32)%s\n", mebibytes,
              mebibytes <= 32.0 ? "" : "   MISSED");
  return 0;
}
