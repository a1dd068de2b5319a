// vlxfex export of a full wrestler database (CSV and JSON) beside
// `vlxfex render --all` of the same file, the record text of every record.
// Usage: bench_export [DATADIR] (the game is made with generate_game when missing).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bench_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr const char* kSeed = "1";
constexpr double kTarget = 2.0;

std::string Vlxfex() {
  return std::string(VLX_BINARY_DIR) + "/vlxfex";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    fs::path root = BenchDataRoot(argc, argv);
    if (!fs::exists(Vlxfex())) throw std::runtime_error(Vlxfex() + " is not built");
    fs::path game = GeneratedGame(root, 1, kSeed);
    const std::string layout = (game / "plugins" / "wrestlrs.fex").string();
    const std::string data = (game / "data").string();
    // One run first, so that the file cache holds the data file for every peer.
    RunQuietly({Vlxfex(), "render", "--all", layout, data});
    double render = BestProgramSeconds({Vlxfex(), "render", "--all", layout, data}, kRuns);
    double csv = BestProgramSeconds({Vlxfex(), "export", "--format", "csv", layout, data}, kRuns);
    double json = BestProgramSeconds({Vlxfex(), "export", "--format", "json", layout, data}, kRuns);
    double ratio = std::max(csv, json) / render;
    std::printf(
        "export of %d wrestlers: csv %.0f ms   json %.0f ms   render --all: %.0f ms   ratio %.2f "
        "(target <= %g)%s\n",
        WrestlerRecordCount(game), csv * 1e3, json * 1e3, render * 1e3, ratio, kTarget,
        ratio <= kTarget ? "" : "   MISSED");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_export: %s\n", e.what());
    return 1;
  }
  return 0;
}
