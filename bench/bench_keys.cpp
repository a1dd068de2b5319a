// What single keys cost in the running browser, driven through a
// pseudo-terminal: the bytes one Tab in the main menu writes, beside the
// first draw of the menu; and the time and bytes of Down, PgDn, End and a
// search that finds nothing in the wrestler pick list, at 1/8 and full scale.
// Usage: bench_keys [DATADIR] (games made with generate_game when missing).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bench_runs.h"
#include "support/pty_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSeed = "1";
constexpr int kRepeats = 31;
constexpr double kTimeout = 60;
// Ends a key's output: long against a redraw, which comes in one burst, and
// short enough for many keys; the times below stop at the last byte, so the
// window itself is not in them.
constexpr double kQuietSeconds = 0.03;
constexpr double kTabTarget = 400;
constexpr double kHighlightTarget = 200;
constexpr double kRatioTarget = 1.5;
constexpr double kSlackSeconds = 0.0002;

// Generated names never hold a '#'.
const char kMissingText[] = "zz#none#";

void Expect(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("the program did not show " + what);
}

struct KeyCost {
  double seconds = 0;  // from sending the key to the last byte it caused
  double bytes = 0;
  double bestSeconds = 0;  // of a series: the run least disturbed by the machine
};

// Sends a key and reads until kQuietSeconds pass without output.
KeyCost Settle(PtySession& session, const std::string& key) {
  double seconds = SecondsUntilQuiet(session, key, kQuietSeconds, kTimeout);
  Expect(seconds >= 0, "any change after a key");
  return {seconds, static_cast<double>(session.output.size() - session.mark)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

KeyCost MedianCost(const std::vector<KeyCost>& costs) {
  std::vector<double> seconds, bytes;
  for (const KeyCost& c : costs) {
    seconds.push_back(c.seconds);
    bytes.push_back(c.bytes);
  }
  return {Median(seconds), Median(bytes), *std::min_element(seconds.begin(), seconds.end())};
}

PtySession StartBrowser(const fs::path& game) {
  PtySession session = StartBrowserIn(game);
  Expect(WaitForText(session, "Which database", kTimeout), "the main menu");
  Expect(WaitForQuiet(session, 0.2, kTimeout), "a quiet main menu");
  return session;
}

struct MenuFigures {
  double firstDraw = 0;
  KeyCost tab;
  double worstTab = 0;
};

MenuFigures MeasureMenu(const fs::path& game) {
  MenuFigures figures;
  PtySession session = StartBrowser(game);
  figures.firstDraw = static_cast<double>(session.output.size());
  std::vector<KeyCost> tabs;
  for (int run = 0; run < kRepeats; ++run) {
    tabs.push_back(Settle(session, XtermKey::kTab));
    figures.worstTab = std::max(figures.worstTab, tabs.back().bytes);
  }
  figures.tab = MedianCost(tabs);
  EndSession(session);
  return figures;
}

// The measured keys of the pick list, in the order they are printed.
enum PickKey { kHighlightDown, kScrollDown, kPageDown, kEndKey, kSearch, kPickKeys };
const char* const kPickKeyNames[kPickKeys] = {"Down (highlight only)", "Down (scrolls)", "PgDn",
                                              "End", "search (to message)"};

// The two scales are measured turn about, key by key, so that a busy moment
// of the machine falls on both alike.
using Sessions = std::vector<PtySession*>;
using Costs = std::vector<KeyCost>;  // one per session

Costs Medians(const std::vector<Costs>& runs) {
  Costs result;
  for (size_t s = 0; s < runs.front().size(); ++s) {
    std::vector<KeyCost> one;
    for (const Costs& run : runs) one.push_back(run[s]);
    result.push_back(MedianCost(one));
  }
  return result;
}

// Each run from the top: Home, then the key.
Costs FromTop(const Sessions& sessions, const std::string& key) {
  std::vector<Costs> runs;
  for (int run = 0; run < kRepeats; ++run) {
    runs.emplace_back();
    for (PtySession* session : sessions) {
      Settle(*session, XtermKey::kHome);
      runs.back().push_back(Settle(*session, key));
    }
  }
  return Medians(runs);
}

// The key again and again from where setup leaves the bar.
Costs Repeated(const Sessions& sessions, const std::string& key, int setupDowns) {
  for (PtySession* session : sessions) {
    Settle(*session, XtermKey::kHome);
    for (int i = 0; i < setupDowns; ++i) Settle(*session, XtermKey::kDown);
  }
  std::vector<Costs> runs;
  for (int run = 0; run < kRepeats; ++run) {
    runs.emplace_back();
    for (PtySession* session : sessions) runs.back().push_back(Settle(*session, key));
  }
  return Medians(runs);
}

// From sending Enter on the prompt until the message; the bytes are those
// of the whole search, prompt and message included.
KeyCost SearchNotFound(PtySession& session) {
  size_t begin = session.output.size();
  MarkSession(session);
  WriteToSession(session, "s");
  Expect(WaitForText(session, "What string", kTimeout), "the search prompt");
  Expect(WaitForQuiet(session, kQuietSeconds, kTimeout), "a quiet prompt");
  WriteToSession(session, kMissingText);
  Expect(WaitForQuiet(session, kQuietSeconds, kTimeout), "the typed text");
  MarkSession(session);
  double start = WallSeconds();
  WriteToSession(session, "\r");
  Expect(WaitForText(session, "not found", kTimeout), "\"String not found !\"");
  double seconds = WallSeconds() - start;
  Expect(WaitForQuiet(session, kQuietSeconds, kTimeout), "a quiet message");
  KeyCost cost{seconds, static_cast<double>(session.output.size() - begin), seconds};
  Settle(session, "\r");
  return cost;
}

Costs SearchesNotFound(const Sessions& sessions) {
  std::vector<Costs> runs;
  for (int run = 0; run < kRepeats; ++run) {
    runs.emplace_back();
    for (PtySession* session : sessions) runs.back().push_back(SearchNotFound(*session));
  }
  return Medians(runs);
}

void OpenWrestlerList(PtySession& session) {
  MarkSession(session);
  WriteToSession(session, "w");
  Expect(WaitForText(session, "Please make your choice.", kTimeout), "the wrestler list");
  Expect(WaitForQuiet(session, 0.2, kTimeout), "a quiet wrestler list");
}

// figures[key][session]
std::vector<Costs> MeasurePickLists(const std::vector<fs::path>& games) {
  std::vector<PtySession> started;
  for (const fs::path& game : games) started.push_back(StartBrowser(game));
  Sessions sessions;
  for (PtySession& session : started) {
    OpenWrestlerList(session);
    sessions.push_back(&session);
  }
  std::vector<Costs> figures(kPickKeys);
  figures[kHighlightDown] = FromTop(sessions, XtermKey::kDown);
  // 17 Downs put the bar on the last of the 18 rows; each Down then scrolls.
  figures[kScrollDown] = Repeated(sessions, XtermKey::kDown, 17);
  figures[kPageDown] = Repeated(sessions, XtermKey::kPgDn, 0);
  figures[kEndKey] = FromTop(sessions, XtermKey::kEnd);
  figures[kSearch] = SearchesNotFound(sessions);
  for (PtySession& session : started) EndSession(session);
  return figures;
}

const char* Missed(bool met) {
  return met ? "" : "   MISSED";
}

void ReportMenu(const MenuFigures& menu) {
  std::printf(
      "main menu: first draw %6.0f bytes   one Tab %4.0f bytes (worst %.0f, %.2f ms)"
      "   target <= %.0f%s\n",
      menu.firstDraw, menu.tab.bytes, menu.worstTab, 1000 * menu.tab.seconds, kTabTarget,
      Missed(menu.worstTab <= kTabTarget));
}

// Judged on the best runs, as the medians move with the load of the machine;
// and a key whose work grew with the list would cost milliseconds more at
// full scale (the search shows the rate), so a difference below
// kSlackSeconds is the round trip through the terminal, not the list.
bool Flat(const KeyCost& eighth, const KeyCost& full) {
  return full.bestSeconds <= kRatioTarget * eighth.bestSeconds ||
         full.bestSeconds - eighth.bestSeconds <= kSlackSeconds;
}

void ReportPickList(const std::vector<Costs>& figures) {
  std::printf(
      "wrestler pick list, 1/8 and full scale measured turn about, %d runs each;\n"
      "ms to the last byte of output (a %.0f ms quiet window ends each key and is not in"
      " the time);\nratio: best at 1/1 over best at 1/8\n",
      kRepeats, 1000 * kQuietSeconds);
  std::printf("  %-21s %9s %9s  %9s %9s %6s  %9s %9s\n", "key", "med 1/8", "med 1/1", "best 1/8",
              "best 1/1", "ratio", "bytes 1/8", "bytes 1/1");
  for (int k = 0; k < kPickKeys; ++k) {
    const KeyCost& eighth = figures[static_cast<size_t>(k)][0];
    const KeyCost& full = figures[static_cast<size_t>(k)][1];
    char notes[160] = "";
    if (k == kHighlightDown) {
      bool met = std::max(eighth.bytes, full.bytes) <= kHighlightTarget;
      std::snprintf(notes, sizeof notes, "  target ratio ~1, bytes <= %.0f%s", kHighlightTarget,
                    Missed(Flat(eighth, full) && met));
    } else if (k != kSearch) {
      std::snprintf(notes, sizeof notes, "  target ratio ~1%s", Missed(Flat(eighth, full)));
    } else {
      std::snprintf(notes, sizeof notes, "  (scans every name; may grow)");
    }
    std::printf("  %-21s %9.2f %9.2f  %9.2f %9.2f %6.2f  %9.0f %9.0f%s\n", kPickKeyNames[k],
                1000 * eighth.seconds, 1000 * full.seconds, 1000 * eighth.bestSeconds,
                1000 * full.bestSeconds, full.bestSeconds / eighth.bestSeconds, eighth.bytes,
                full.bytes, notes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path root = BenchDataRoot(argc, argv);
  if (!fs::exists(BrowserBinary())) {
    std::fprintf(stderr, "bench_keys: %s is not built\n", BrowserBinary().c_str());
    return 1;
  }
  try {
    fs::path eighthGame = GeneratedGame(root, 8, kSeed);
    fs::path fullGame = GeneratedGame(root, 1, kSeed);
    MenuFigures menu = MeasureMenu(eighthGame);
    std::vector<Costs> pickList = MeasurePickLists({eighthGame, fullGame});
    ReportMenu(menu);
    ReportPickList(pickList);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_keys: %s\n", error.what());
    return 1;
  }
  return 0;
}
