// The record view of the last record of a full wrestler database, through the
// real browser in a pseudo-terminal: from the key that opens the list,
// through its search and the choice, to the drawn viewer, beside `wc -l`
// over the data file and `sed -n` printing the same lines.
// Usage: bench_record [DATADIR] (the game is made with generate_game when missing).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/layout_script.h"
#include "kit/text_file.h"
#include "support/bench_runs.h"
#include "support/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;
constexpr const char* kSeed = "1";
constexpr double kTimeout = 60;
constexpr double kStartTimeout = 180;
constexpr double kTarget = 1.5;
constexpr int64_t kLinesPerRecord = 120;
// generate_game names the last record of every database so.
const char kLastName[] = "Zzyzx Last Record";
const char kSearchWord[] = "Zzyzx";
const char kMenuText[] = "Which database";
const char kChoiceTitle[] = "Please make your choice.";
const char kSearchQuestion[] = "What string do you want to search for ?";
const char kStatusText[] = "Press 'q' when finished.";

// True when the wrestler file ends with the record the search can find.
bool LastRecordIsNamed(const fs::path& game) {
  fs::path data = game / "data" / "wrestlrs.dat";
  std::ifstream in(data, std::ios::binary);
  if (!in) return false;
  std::streamoff size = static_cast<std::streamoff>(fs::file_size(data));
  std::streamoff tail = std::min<std::streamoff>(size, 4096);
  in.seekg(size - tail);
  std::string bytes(static_cast<size_t>(tail), '\0');
  in.read(bytes.data(), tail);
  return bytes.find(std::string("\r\n") + kLastName + "\r\n") != std::string::npos;
}

// The full-scale game that the start-up benchmark also uses, made when it
// is missing; it must end with the named last record.
fs::path PrepareGame(const fs::path& root) {
  fs::path game = GeneratedGame(root, 1, kSeed);
  if (!LastRecordIsNamed(game))
    throw std::runtime_error("cannot make the game in " + game.string());
  return game;
}

void Expect(PtySession& session, bool ok, const std::string& what) {
  if (ok) return;
  size_t from = session.output.size() > 4000 ? session.output.size() - 4000 : 0;
  throw std::runtime_error("the browser did not show " + what + "; its last output:\n" +
                           session.output.substr(from));
}

void SendAndWait(PtySession& session, const std::string& keys, const std::string& text) {
  MarkSession(session);
  WriteToSession(session, keys);
  Expect(session, WaitForText(session, text, kTimeout), "\"" + text + "\"");
}

// What the user waits for, from the main menu: the key that opens the
// wrestler list, the list's search for the last record's name, the choice,
// and the record drawn in the viewer; the clock runs through all of it, and
// a second clock from the choice alone. Back to the menu afterwards.
struct ViewTime {
  double whole = 0;
  double fromChoice = 0;
};

ViewTime TimeOneView(PtySession& session) {
  ViewTime time;
  double start = WallSeconds();
  SendAndWait(session, "w", kChoiceTitle);
  SendAndWait(session, "s", kSearchQuestion);
  SendAndWait(session, std::string(kSearchWord) + "\r", kLastName);
  MarkSession(session);
  double choice = WallSeconds();
  WriteToSession(session, "\r");
  Expect(session, WaitForText(session, kStatusText, kTimeout), "the viewer's status row");
  Expect(session, WaitForText(session, kLastName, kTimeout), "the record's name in the viewer");
  double end = WallSeconds();
  time.whole = end - start;
  time.fromChoice = end - choice;
  Expect(session, WaitForQuiet(session, 0.1, kTimeout), "a quiet viewer");
  SendAndWait(session, "q", kMenuText);
  Expect(session, WaitForQuiet(session, 0.1, kTimeout), "a quiet main menu");
  return time;
}

struct ViewTimes {
  double best = 1e30;
  double median = 0;
  double bestFromChoice = 1e30;
};

ViewTimes TimeViews(const fs::path& game) {
  PtySession session = StartBrowserIn(game);
  std::vector<double> seconds;
  ViewTimes times;
  try {
    Expect(session, WaitForText(session, kMenuText, kStartTimeout), "the main menu");
    Expect(session, WaitForQuiet(session, 0.2, kTimeout), "a quiet main menu");
    // One view first, so that the file cache holds the data file as it does for the peers.
    TimeOneView(session);
    for (int run = 0; run < kRuns; ++run) {
      ViewTime one = TimeOneView(session);
      seconds.push_back(one.whole);
      times.bestFromChoice = std::min(times.bestFromChoice, one.fromChoice);
    }
    WriteToSession(session, "q");
    WaitForExit(session, 10.0);
  } catch (...) {
    EndSession(session);
    throw;
  }
  EndSession(session);
  std::sort(seconds.begin(), seconds.end());
  times.best = seconds.front();
  times.median = seconds[seconds.size() / 2];
  return times;
}

// The record text alone, written in this process: layout, skip and script.
double BestInProcessSeconds(const fs::path& game, int32_t record) {
  fs::path before = fs::current_path();
  fs::current_path(game);
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    double start = WallSeconds();
    RecordSource source = ReadRecordSource("plugins\\wrestlrs.fex", "data\\", record);
    TextFile output = CreateTextOutput("browse.t!2");
    WriteRecordText(source, output);
    CloseTextFile(output);
    best = std::min(best, WallSeconds() - start);
  }
  fs::remove("browse.t!2");
  fs::current_path(before);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    fs::path root = BenchDataRoot(argc, argv);
    if (!fs::exists(BrowserBinary())) throw std::runtime_error(BrowserBinary() + " is not built");
    fs::path game = PrepareGame(root);
    int32_t records = WrestlerRecordCount(game);
    const int64_t first = 2 + (records - 1) * kLinesPerRecord;
    const std::string range =
        std::to_string(first) + "," + std::to_string(first + kLinesPerRecord - 1) + "p";
    const std::string data = (game / "data" / "wrestlrs.dat").string();

    ViewTimes view = TimeViews(game);
    double wc = BestProgramSeconds({"wc", "-l", data}, kRuns);
    double sed = BestProgramSeconds({"sed", "-n", range, data}, kRuns);
    double inProcess = BestInProcessSeconds(game, records);

    double ratio = view.best / wc;
    std::printf(
        "record view, last of %d wrestlers, from the list key: %.1f ms   wc -l: %.1f ms   ratio "
        "%.2f (target <= %g)   sed -n: %.1f ms%s\n",
        records, view.best * 1e3, wc * 1e3, ratio, kTarget, sed * 1e3,
        ratio <= kTarget ? "" : "   MISSED");
    std::printf(
        "  median of %d: %.1f ms; from the choice alone: %.1f ms; record text alone, in "
        "process: %.1f ms\n",
        kRuns, view.median * 1e3, view.bestFromChoice * 1e3, inProcess * 1e3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_record: %s\n", e.what());
    return 1;
  }
  return 0;
}
