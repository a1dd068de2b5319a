// The text viewer's cost on a large reference document, driven through the
// real program in a pseudo-terminal: opening (index build and first page)
// beside `wc -l`, a search to a line near the end beside `grep -ci`, and the
// cost of PgDn, End, Home and Right at 1 MB and at 100 MB.
// Usage: bench_viewer [MEGABYTES] (default 100; the data is made when missing).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bench_runs.h"
#include "support/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr double kTimeout = 60;
// A redraw comes in one burst; this long without output ends it.
constexpr double kQuietSeconds = 0.05;
const char kFirstLine[] = "Reference-Document-Line-One";
const char kRareWord[] = "quixotry";
const char kHitMarker[] = "ENDMARK4242";
const char kStatusText[] = "when finished";

const char* const kWords[] = {"plugin", "value",  "script", "record", "field", "wrestler",
                              "move",   "damage", "the",    "of",     "and",   "returns",
                              "bit",    "packed", "layout", "number", "Table", "Match"};

// A document of about megabytes: short and long lines, the second line long
// enough to scroll sideways, the rare word once, five lines before the end.
void WriteDocument(const fs::path& path, int megabytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(20240601);
  const int64_t target = int64_t{megabytes} << 20;
  std::vector<std::string> lines{kFirstLine, std::string(200, '-')};
  int64_t size = 0;
  std::string text;
  auto flush = [&](bool all) {
    while (lines.size() > (all ? 0u : 6u)) {
      text += lines.front();
      text += "\r\n";
      lines.erase(lines.begin());
    }
    if (text.size() > (1u << 20) || all) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      size += static_cast<int64_t>(text.size());
      text.clear();
    }
  };
  while (size + static_cast<int64_t>(text.size()) < target) {
    bool longLine = random() % 10 == 0;
    size_t words = longLine ? 20 + random() % 60 : random() % 12;
    std::string line;
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) line += ' ';
      line += kWords[random() % std::size(kWords)];
    }
    lines.push_back(line);
    flush(false);
  }
  lines.insert(lines.end() - 5, std::string(40, ' ') + kHitMarker + " " + kRareWord);
  flush(true);
}

// A game directory whose databases are empty, so that the program starts at
// once, with the document as the plugin reference.
fs::path MakeGame(int megabytes) {
  fs::path dir = fs::path(VLX_BINARY_DIR) / "bench-data" / "viewer" / std::to_string(megabytes);
  fs::path doc = dir / "plugins" / "plugins.doc";
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "plugins");
  for (const char* name : {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"}) {
    std::ofstream(dir / "data" / (std::string(name) + ".dat"), std::ios::binary) << "0\r\n";
    fs::remove(dir / "data" / (std::string(name) + ".idx"));
  }
  std::ofstream(dir / "data" / "vlx.inf", std::ios::binary) << "0,0,0\r\n";
  if (!fs::exists(doc) || fs::file_size(doc) < (static_cast<uintmax_t>(megabytes) << 20)) {
    std::printf("writing %s\n", doc.c_str());
    WriteDocument(doc, megabytes);
  }
  return dir;
}

void Expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("the program did not show " + what);
}

// Seconds from sending bytes until text appears.
double TimeUntilText(PtySession& session, const std::string& bytes, const std::string& text) {
  MarkSession(session);
  double start = WallSeconds();
  WriteToSession(session, bytes);
  Expect(WaitForText(session, text, kTimeout), "\"" + text + "\"");
  return WallSeconds() - start;
}

// Seconds from sending a key until the last output it caused: a redraw is
// written in one burst, and the cells it changes are not known in advance.
double TimeUntilSettled(PtySession& session, const std::string& key) {
  double seconds = SecondsUntilQuiet(session, key, kQuietSeconds, kTimeout);
  Expect(seconds >= 0, "any change after a key");
  return seconds;
}

PtySession StartBrowser(const fs::path& game) {
  PtySession session = StartBrowserIn(game);
  Expect(WaitForText(session, "Which database", kTimeout), "the main menu");
  return session;
}

double BestOpen(PtySession& session) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    best = std::min(best, TimeUntilText(session, "p", kStatusText));
    WaitForQuiet(session, 0.1, kTimeout);
    TimeUntilText(session, "q", "Which database");
    WaitForQuiet(session, 0.1, kTimeout);
  }
  return best;
}

// From the top each time: the prompt is cleared with Ctrl+Backspace first
// (08h from a terminal).
double BestSearch(PtySession& session) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    TimeUntilText(session, "/", "search for ?");
    WriteToSession(session, std::string("\x08") + kRareWord);
    WaitForQuiet(session, 0.1, kTimeout);
    best = std::min(best, TimeUntilText(session, "\r", kHitMarker));
    WaitForQuiet(session, 0.1, kTimeout);
    TimeUntilSettled(session, XtermKey::kHome);
  }
  return best;
}

struct KeyCost {
  const char* name;
  std::string key;
  std::string back;   // undoes the key, so every run starts from the same view
  std::string setup;  // puts the view where the key has something to do
};

double BestKey(PtySession& session, const KeyCost& cost) {
  if (!cost.setup.empty()) TimeUntilSettled(session, cost.setup);
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    best = std::min(best, TimeUntilSettled(session, cost.key));
    TimeUntilSettled(session, cost.back);
  }
  return best;
}

struct Figures {
  double open = 0;
  double search = 0;
  std::vector<double> keys;
};

const std::vector<KeyCost>& Keys() {
  static const std::vector<KeyCost> keys = {
      {"PgDn", XtermKey::kPgDn, XtermKey::kHome, ""},
      {"End", XtermKey::kEnd, XtermKey::kHome, ""},
      {"Home", XtermKey::kHome, XtermKey::kEnd, XtermKey::kEnd},
      {"Right", XtermKey::kRight, XtermKey::kLeft, XtermKey::kHome},
  };
  return keys;
}

Figures MeasureBrowser(const fs::path& game) {
  Figures figures;
  PtySession session = StartBrowser(game);
  figures.open = BestOpen(session);
  TimeUntilText(session, "p", kStatusText);
  WaitForQuiet(session, 0.1, kTimeout);
  figures.search = BestSearch(session);
  // A hit near the end shrinks the page for that viewing; the keys get a fresh one.
  TimeUntilText(session, "q", "Which database");
  WaitForQuiet(session, 0.1, kTimeout);
  TimeUntilText(session, "p", kStatusText);
  WaitForQuiet(session, 0.1, kTimeout);
  for (const KeyCost& cost : Keys()) figures.keys.push_back(BestKey(session, cost));
  EndSession(session);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
  if (argc > 2 || megabytes < 1) {
    std::fprintf(stderr, "usage: bench_viewer [MEGABYTES] (a whole number, 100 unless given)\n");
    return 2;
  }
  try {
    fs::path small = MakeGame(1);
    fs::path large = MakeGame(megabytes);
    std::string doc = (large / "plugins" / "plugins.doc").string();
    double wc = BestProgramSeconds({"wc", "-l", doc}, kRuns);
    double grep = BestProgramSeconds({"grep", "-ci", kRareWord, doc}, kRuns);
    Figures big = MeasureBrowser(large);
    Figures little = MeasureBrowser(small);
    std::printf("document: %s (%lld bytes)\n", doc.c_str(),
                static_cast<long long>(fs::file_size(doc)));
    std::printf(
        "open (index + first page)  %8.1f ms   wc -l       %8.1f ms   ratio %.2f (target <= 1.5)\n",
        1000 * big.open, 1000 * wc, big.open / wc);
    std::printf(
        "search to a line near end  %8.1f ms   grep -ci    %8.1f ms   ratio %.2f (target <= 2)\n",
        1000 * big.search, 1000 * grep, big.search / grep);
    for (size_t i = 0; i < Keys().size(); ++i) {
      std::printf("%-6s at %3d MB %8.2f ms   at 1 MB %8.2f ms\n", Keys()[i].name, megabytes,
                  1000 * big.keys[i], 1000 * little.keys[i]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_viewer: %s\n", error.what());
    return 1;
  }
  return 0;
}
