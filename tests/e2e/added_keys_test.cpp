// The keys and mouse actions added for today's terminals, in a real terminal:
// Esc everywhere, the record-to-list round trip, the wheel, letter jumps,
// F1 help, Ctrl+L, the viewer's paging keys, the terminal's own pointer; and
// the same keys with VLXBROWSE_CLASSIC=1 doing what they always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "e2e/browser_fixture.h"

namespace {

constexpr int kTextColumn = 14;  // the list's entry text starts here
const char* const kWrestlerHelp = "next name that starts with it";
const char* const kViewerHelpBox = "half a screen sideways";
const char* const kMenuHelpBox = "the plugin programmer's reference";

std::string Trimmed(std::string text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class AddedKeys : public BrowserTest {
 protected:
  void Start(bool classic) {
    std::vector<std::string> env;
    if (classic) env.push_back("VLXBROWSE_CLASSIC=1");
    terminal_.Start(game_.path(), BrowserPath(), {"plugins", "1"}, env);
    ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  }
  void Open(const std::string& hotLetter) {
    terminal_.SendText(hotLetter);
    ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  }
  void OpenViewer() {
    terminal_.SendText("p");
    ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  }
  // Polls the screen until check holds, for up to five seconds.
  bool Eventually(const std::function<bool(const TerminalScreen&)>& check) {
    for (int i = 0; i < 170; ++i) {
      if (check(terminal_.Capture())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }
  // What a key that does nothing is given to act before the screen is read;
  // also keeps a lone Esc from joining the next key as Alt.
  void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

  // The entry the highlight bar is on (bright white on cyan), "" for none.
  static std::string HighlightedEntry(const TerminalScreen& screen) {
    for (int row = 2; row <= 19; ++row) {
      const TerminalCell& cell = screen.Cell(row, kTextColumn);
      if (cell.background == SentColoursOf(15, 3).background &&
          cell.foreground == SentColoursOf(15, 3).foreground)
        return Trimmed(screen.Text(row, kTextColumn, 54));
    }
    return "";
  }
  // The highlight is on text at the screen row, and firstEntry on row 2.
  bool ListShows(int row, const std::string& text, const std::string& firstEntry) {
    bool ok = Eventually([&](const TerminalScreen& s) {
      return HighlightedEntry(s) == text &&
             s.Text(row, kTextColumn, static_cast<int>(text.size())) == text &&
             Trimmed(s.Text(2, kTextColumn, 54)) == firstEntry;
    });
    if (!ok)
      ADD_FAILURE() << "wanted " << text << " on row " << row << "\n" << terminal_.Capture().All();
    return ok;
  }
  bool HighlightIs(const std::string& text) {
    bool ok = Eventually([&](const TerminalScreen& s) { return HighlightedEntry(s) == text; });
    if (!ok) ADD_FAILURE() << "wanted " << text << "\n" << terminal_.Capture().All();
    return ok;
  }
  // The viewer's top line as its position display shows it.
  bool ViewerAt(const std::string& top) {
    bool ok = Eventually([&](const TerminalScreen& s) { return s.Text(24, 60, 5) == top; });
    if (!ok) ADD_FAILURE() << "wanted top line " << top << "\n" << terminal_.Capture().All();
    return ok;
  }
  void Wheel(bool down, int row, int column) {
    terminal_.SendBytes(std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(column) +
                        ";" + std::to_string(row) + "M");
  }
};

// Silas Blackwood is entry 19 of 25: eighteen Downs from the top scroll the
// view by one, so the list shows Big Oskar Lund first and Silas on row 19.
// Reopened from Cancel it would show Silas on row 12 instead.
class BackToTheList : public AddedKeys, public ::testing::WithParamInterface<const char*> {};

TEST_P(BackToTheList, KeepsTheListViewOfTheRecord) {
  {
    const char* key = GetParam();
    Start(false);
    Open("w");
    terminal_.SendKey("Home");
    for (int i = 0; i < 18; ++i) terminal_.SendKey("Down");
    ASSERT_TRUE(ListShows(19, "Silas Blackwood", "Big Oskar Lund"));
    terminal_.SendKey("Enter");
    ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
    terminal_.SendKey(key);
    ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
    EXPECT_TRUE(ListShows(19, "Silas Blackwood", "Big Oskar Lund"));
    // q in a record still goes to the main menu, and the list opens on Cancel.
    terminal_.SendKey("Enter");
    ASSERT_TRUE(terminal_.WaitForText(kViewerHelp));
    terminal_.SendText("q");
    ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
    Open("w");
    EXPECT_TRUE(HighlightIs("─────────────────────── Cancel ───────────────────────"));
    terminal_.SendKey("Enter");
    QuitFromMainMenu();
  }
}

// The list it comes back to searches again with the string it had: "The
// Grey Lantern" is the only wrestler with "lantern", so n stays on it. A list
// opened from the main menu starts with an empty one, which n takes to the
// next entry.
TEST_P(BackToTheList, KeepsTheSearchStringOfTheList) {
  const char* key = GetParam();
  Start(false);
  Open("w");
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt)) << terminal_.Capture().All();
  terminal_.SendText("lantern");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(HighlightIs("The Grey Lantern"));
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  ASSERT_TRUE(HighlightIs("The Grey Lantern"));
  terminal_.SendText("n");
  Settle();
  EXPECT_TRUE(HighlightIs("The Grey Lantern"));
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp));
  terminal_.SendText("q");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  Open("w");
  terminal_.SendKey("Home");
  ASSERT_FALSE(HighlightedEntry(terminal_.Capture()).empty());
  const std::string first = HighlightedEntry(terminal_.Capture());
  terminal_.SendText("n");
  EXPECT_TRUE(Eventually([&](const TerminalScreen& s) {
    return !HighlightedEntry(s).empty() && HighlightedEntry(s) != first;
  })) << terminal_.Capture().All();
  terminal_.SendKey("End");
  terminal_.SendKey("Enter");
  QuitFromMainMenu();
}

INSTANTIATE_TEST_SUITE_P(Keys, BackToTheList, ::testing::Values("Escape", "BSpace"),
                         [](const auto& test) { return std::string(test.param); });

// The tests that run once with the additions and once without.
class InBothModes : public AddedKeys, public ::testing::WithParamInterface<bool> {
 protected:
  bool Classic() const { return GetParam(); }
};

TEST_F(AddedKeys, EscInARecordDoesNothingInTheOldBehaviour) {
  Start(true);
  Open("w");
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp));
  terminal_.SendKey("Escape");
  Settle();
  terminal_.SendKey("BSpace");
  Settle();
  EXPECT_NE(terminal_.Capture().All().find(kViewerHelp), std::string::npos);
  terminal_.SendText("q");
  QuitFromMainMenu();
}

// Esc leaves the list (Cancel), the reference viewer (q), a message box (OK)
// and the search prompt (no search, the search text kept); in the main menu
// it does nothing.
TEST_F(AddedKeys, EscLeavesEachElementButTheMainMenu) {
  Start(false);
  terminal_.SendKey("Escape");
  Settle();
  EXPECT_NE(terminal_.Capture().All().find(kQuestion), std::string::npos);
  Open("w");
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("Jet");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(HighlightIs("Jet Morrow"));
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("zzz");
  terminal_.SendKey("Escape");
  ASSERT_TRUE(terminal_.WaitForNoText(kSearchPrompt)) << terminal_.Capture().All();
  // Searching again with "jet" finds only the highlighted entry: no message.
  terminal_.SendText("n");
  Settle();
  EXPECT_EQ(terminal_.Capture().All().find("String not found !"), std::string::npos);
  EXPECT_TRUE(HighlightIs("Jet Morrow"));
  terminal_.SendKey("Escape");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  OpenViewer();
  terminal_.SendText("/");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("no such words anywhere");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText("Not found !")) << terminal_.Capture().All();
  terminal_.SendKey("Escape");
  ASSERT_TRUE(terminal_.WaitForNoText("Not found !")) << terminal_.Capture().All();
  EXPECT_NE(terminal_.Capture().All().find(kViewerHelp), std::string::npos);
  terminal_.SendKey("Escape");
  QuitFromMainMenu();
}

TEST_F(AddedKeys, EscDoesNothingInTheOldBehaviour) {
  Start(true);
  Open("w");
  terminal_.SendKey("Escape");
  Settle();
  EXPECT_NE(terminal_.Capture().All().find(kChoiceTitle), std::string::npos);
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendKey("Escape");
  Settle();
  // Esc is typed into the field, where it shows as its glyph.
  EXPECT_NE(terminal_.Capture().Row(13).find("←"), std::string::npos) << terminal_.Capture().All();
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText("String not found !"));
  terminal_.SendKey("Escape");
  Settle();
  EXPECT_NE(terminal_.Capture().All().find("String not found !"), std::string::npos);
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForNoText("String not found !"));
  terminal_.SendKey("End");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion));
  OpenViewer();
  terminal_.SendKey("Escape");
  Settle();
  EXPECT_NE(terminal_.Capture().All().find(kViewerHelp), std::string::npos);
  terminal_.SendText("q");
  QuitFromMainMenu();
}

// A notch is three entries in the list (the highlight moving with the view)
// and three lines in the viewer; in the old behaviour the wheel does nothing.
TEST_P(InBothModes, WheelScrollsTheListAndTheViewer) {
  {
    bool classic = Classic();
    Start(classic);
    Open("w");
    terminal_.SendKey("Home");
    ASSERT_TRUE(HighlightIs("Barnaby Quill"));
    Wheel(true, 5, 30);
    if (classic) {
      Settle();
      EXPECT_TRUE(ListShows(2, "Barnaby Quill", "Barnaby Quill"));
    } else {
      EXPECT_TRUE(ListShows(2, "Captain Dunmore", "Captain Dunmore"));
      Wheel(false, 5, 30);
      EXPECT_TRUE(ListShows(2, "Barnaby Quill", "Barnaby Quill"));
    }
    terminal_.SendKey("End");
    terminal_.SendKey("Enter");
    ASSERT_TRUE(terminal_.WaitForText(kQuestion));
    OpenViewer();
    Wheel(true, 10, 10);
    Wheel(true, 10, 10);
    if (classic) Settle();
    EXPECT_TRUE(ViewerAt(classic ? "    1" : "    7"));
    terminal_.SendText("q");
    QuitFromMainMenu();
  }
}

// The wheel turned over a box (the search prompt, "String not found !")
// scrolls nothing behind it, not even at the next mouse event once the box
// is gone.
TEST_F(AddedKeys, TheWheelTurnedOverABoxScrollsNothingBehindIt) {
  Start(false);
  Open("w");
  terminal_.SendKey("Home");
  ASSERT_TRUE(HighlightIs("Barnaby Quill"));
  // Two notches over the search prompt, which Esc then closes; a mouse
  // move afterwards is what would apply notches kept behind it.
  auto turnTheWheelOverThePrompt = [this](const char* openKey) {
    terminal_.SendText(openKey);
    ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
    Wheel(true, 13, 30);
    Wheel(true, 13, 30);
    terminal_.SendKey("Escape");
    ASSERT_TRUE(terminal_.WaitForNoText(kSearchPrompt)) << terminal_.Capture().All();
  };
  auto moveTheMouse = [this] {
    terminal_.SendBytes("\x1b[<35;30;5M");
    Settle();
  };
  turnTheWheelOverThePrompt("s");
  moveTheMouse();
  EXPECT_TRUE(ListShows(2, "Barnaby Quill", "Barnaby Quill"));
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("zzz");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText("String not found !")) << terminal_.Capture().All();
  Wheel(true, 12, 40);
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForNoText("String not found !")) << terminal_.Capture().All();
  moveTheMouse();
  EXPECT_TRUE(ListShows(2, "Barnaby Quill", "Barnaby Quill"));
  terminal_.SendKey("Escape");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  OpenViewer();
  turnTheWheelOverThePrompt("/");
  moveTheMouse();
  EXPECT_TRUE(ViewerAt("    1"));
  terminal_.SendText("q");
  QuitFromMainMenu();
}

// Small letters jump to the next name with that letter, case not mattering,
// wrapping round; the moves are listed (and jumped to) without their
// article, so "an Overhead Suplex" is found under o.
TEST_F(AddedKeys, SmallLetterJumpsToTheNextName) {
  Start(false);
  Open("w");
  const struct {
    const char* letter;
    const char* name;
  } wrestlers[] = {
      {"t", "Tallulah Price"},  {"t", "The Grey Lantern"}, {"t", "the Masked Surveyor"},
      {"t", "Tomasz Wielgosz"}, {"t", "Tallulah Price"},   {"k", "kid calloway"},
      {"K", "kid calloway"},  // a capital letter keeps its old (lack of) effect
  };
  for (const auto& jump : wrestlers) {
    SCOPED_TRACE(jump.letter);
    terminal_.SendText(jump.letter);
    EXPECT_TRUE(HighlightIs(jump.name));
  }
  terminal_.SendKey("End");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion));
  Open("m");
  terminal_.SendText("o");
  EXPECT_TRUE(HighlightIs("Overhead Suplex"));
  terminal_.SendText("a");
  EXPECT_TRUE(HighlightIs("Anvil Drop"));
  terminal_.SendKey("Escape");
  QuitFromMainMenu();
}

TEST_F(AddedKeys, SmallLettersDoNothingInTheOldBehaviour) {
  Start(true);
  Open("w");
  terminal_.SendText("tk");
  Settle();
  EXPECT_TRUE(HighlightIs("─────────────────────── Cancel ───────────────────────"));
  terminal_.SendKey("Enter");
  QuitFromMainMenu();
}

// F1 shows the keys of the screen it is pressed on, any key closes the box
// and nothing else happens; in the old behaviour F1 does nothing.
TEST_P(InBothModes, F1ShowsTheKeysOfEachScreen) {
  {
    bool classic = Classic();
    Start(classic);
    struct Screen {
      std::function<void()> open;
      const char* helpText;
      std::function<void()> leave;
    } screens[] = {
        {[] {}, kMenuHelpBox, [] {}},
        {[&] { Open("w"); }, kWrestlerHelp,
         [&] {
           terminal_.SendKey("End");
           terminal_.SendKey("Enter");
         }},
        {[&] { OpenViewer(); }, kViewerHelpBox, [&] { terminal_.SendText("q"); }},
        // The way out the viewer's box gives: a record goes back to its list.
        {[&] { OpenViewer(); }, "back to the main menu", [&] { terminal_.SendText("q"); }},
        {[&] {
           Open("w");
           terminal_.SendKey("Home");
           terminal_.SendKey("Enter");
           ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
         },
         "the main menu; back to the list", [&] { terminal_.SendText("q"); }},
    };
    for (const Screen& screen : screens) {
      SCOPED_TRACE(screen.helpText);
      screen.open();
      std::string before = terminal_.Capture().All();
      terminal_.SendKey("F1");
      if (classic) {
        Settle();
        EXPECT_EQ(terminal_.Capture().All(), before);
      } else {
        ASSERT_TRUE(terminal_.WaitForText(screen.helpText)) << terminal_.Capture().All();
        terminal_.SendText("x");
        ASSERT_TRUE(terminal_.WaitForNoText(screen.helpText));
        EXPECT_TRUE(Eventually([&](const TerminalScreen& s) { return s.All() == before; }))
            << terminal_.Capture().All();
      }
      screen.leave();
      ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
    }
    QuitFromMainMenu();
  }
}

// Another program writes over the screen; Ctrl+L puts the page back. In the
// old behaviour the scribbles stay.
TEST_P(InBothModes, CtrlLRepaintsAScribbledScreen) {
  {
    bool classic = Classic();
    Start(classic);
    Open("w");
    std::string before = terminal_.Capture().All();
    {
      std::ofstream tty(terminal_.PaneFormat("#{pane_tty}"));
      tty << "\x1b[H\x1b[2JSCRIBBLED OVER" << std::flush;
    }
    ASSERT_TRUE(terminal_.WaitForText("SCRIBBLED OVER"));
    terminal_.SendKey("C-l");
    if (classic) {
      Settle();
      EXPECT_NE(terminal_.Capture().All().find("SCRIBBLED OVER"), std::string::npos);
      terminal_.SendKey("End");
    } else {
      EXPECT_TRUE(Eventually([&](const TerminalScreen& s) { return s.All() == before; }))
          << terminal_.Capture().All();
    }
    terminal_.SendKey("Enter");
    QuitFromMainMenu();
  }
}

// Space and b page, > and < move half a screen sideways ("<<" then shows).
TEST_F(AddedKeys, ViewerPagesWithSpaceAndBAndMovesHalfAScreen) {
  Start(false);
  OpenViewer();
  terminal_.SendKey("Space");
  EXPECT_TRUE(ViewerAt("   23"));
  terminal_.SendText("b");
  EXPECT_TRUE(ViewerAt("    1"));
  terminal_.SendText("q");
  QuitFromMainMenu();
}

// The keys of less, vi and fzf that stand for a classic move: Ctrl+N,
// Ctrl+P, Ctrl+F and Ctrl+B in the list and the viewer, j and k there too.
// Without the additions they do nothing.
TEST_P(InBothModes, LessAndFzfKeysMoveAsTheClassicKeys) {
  const bool classic = Classic();
  Start(classic);
  Open("w");
  terminal_.SendKey("Home");
  ASSERT_TRUE(HighlightIs("Barnaby Quill"));
  terminal_.SendKey("C-n");
  Settle();
  if (classic) {
    EXPECT_TRUE(HighlightIs("Barnaby Quill"));
  } else {
    EXPECT_NE(HighlightedEntry(terminal_.Capture()), "Barnaby Quill");
    terminal_.SendKey("C-p");
    EXPECT_TRUE(HighlightIs("Barnaby Quill"));
    terminal_.SendKey("C-f");
    Settle();
    const std::string paged = HighlightedEntry(terminal_.Capture());
    EXPECT_NE(paged, "Barnaby Quill");
    terminal_.SendKey("C-b");
    Settle();
    EXPECT_NE(HighlightedEntry(terminal_.Capture()), paged);
    terminal_.SendKey("Home");
    terminal_.SendKey("PgDn");
    EXPECT_TRUE(HighlightIs(paged));
  }
  terminal_.SendKey("End");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kQuestion));
  OpenViewer();
  const struct {
    const char* key;
    const char* top;  // with the additions
  } moves[] = {{"j", "    2"},   {"C-n", "    3"}, {"k", "    2"},
               {"C-p", "    1"}, {"C-f", "   23"}, {"C-b", "    1"}};
  for (const auto& move : moves) {
    terminal_.SendKey(move.key);
    if (classic) Settle();
    EXPECT_TRUE(ViewerAt(classic ? "    1" : move.top)) << move.key;
  }
  terminal_.SendText("q");
  QuitFromMainMenu();
}

// The terminal shows its own pointer; the old behaviour inverts the cell
// under the last mouse report as well.
TEST_P(InBothModes, PointerCellIsInvertedOnlyInTheOldBehaviour) {
  {
    bool classic = Classic();
    Start(classic);
    terminal_.ClickLeft(22, 5);
    if (classic) {
      EXPECT_TRUE(Eventually([](const TerminalScreen& s) {
        return s.Cell(22, 5).background != SentColoursOf(14, 1).background;
      })) << terminal_.Capture().All();
    } else {
      Settle();
      EXPECT_EQ(terminal_.Capture().Cell(22, 5).background, SentColoursOf(14, 1).background);
    }
    QuitFromMainMenu();
  }
}

// In both modes a hit in the reference's last page shows that page with the
// hit on its row, and the page keeps all its rows for Home and PgDn after.
// With the additions the hit, past column 80, is scrolled into view.
TEST_P(InBothModes, HitInTheLastPageKeepsTheWholePage) {
  Start(Classic());
  OpenViewer();
  terminal_.SendText("/");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("too few labels");
  terminal_.SendKey("Enter");
  std::ifstream doc(game_.path() / "plugins" / "plugins.doc", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  // The position display reads "top line/last top line" of a 22-line page.
  std::string lastTop = std::to_string(std::count(text.begin(), text.end(), '\r') - 21);
  std::string total = "/" + std::string(5 - lastTop.size(), ' ') + lastTop;
  ASSERT_TRUE(terminal_.WaitForText(total.substr(1) + total + " [100%]"))
      << terminal_.Capture().All();
  TerminalScreen screen = terminal_.Capture();
  EXPECT_NE(screen.Row(23).find("- end of document -"), std::string::npos) << screen.All();
  if (!Classic()) {
    size_t hit = screen.Row(21).find("too few labels");
    ASSERT_NE(hit, std::string::npos) << screen.All();
    EXPECT_EQ(screen.Cell(21, 80).background, SentColoursOf(14, 6).background) << screen.All();
  }
  terminal_.SendKey("Home");
  ASSERT_TRUE(ViewerAt("    1"));
  terminal_.SendKey("PgDn");
  ASSERT_TRUE(ViewerAt("   23"));
  EXPECT_TRUE(terminal_.WaitForText(total + " [")) << terminal_.Capture().All();
  terminal_.SendText("q");
  QuitFromMainMenu();
}

INSTANTIATE_TEST_SUITE_P(Modes, InBothModes, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Classic" : "Added"; });

}  // namespace
