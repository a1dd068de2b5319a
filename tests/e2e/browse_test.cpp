// Browsing the sample game in a real terminal: a database's choice menu with
// paging, search and Cancel, a record shown through its layout, the reference
// document, and what stays on disk afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "e2e/browser_fixture.h"

namespace {

namespace fs = std::filesystem;

class Browse : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    StartAtMainMenu();
  }
  void Open(const std::string& hotLetter) {
    terminal_.SendText(hotLetter);
    ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  }
  // The highlighted list row holds text (bright white on cyan).
  bool Highlighted(int row, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      TerminalScreen screen = terminal_.Capture();
      if (screen.Text(row, 14, 54).rfind(text, 0) == 0 &&
          screen.Cell(row, 14).background == SentColoursOf(15, 3).background &&
          screen.Cell(row, 14).foreground == SentColoursOf(15, 3).foreground) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ADD_FAILURE() << "row " << row << " does not highlight " << text << "\n"
                  << terminal_.Capture().All();
    return false;
  }
  // Searches with key for text that is nowhere, and dismisses the notice.
  void SearchInVain(const std::string& key, const std::string& text, const std::string& notice) {
    terminal_.SendText(key);
    ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
    terminal_.SendText(text);
    terminal_.SendKey("Enter");
    ASSERT_TRUE(terminal_.WaitForText(notice)) << terminal_.Capture().All();
    terminal_.SendKey("Enter");
    ASSERT_TRUE(terminal_.WaitForNoText(notice));
  }
};

TEST_F(Browse, ChoiceMenuOpensOnCancelAndCancelReturnsToTheMenu) {
  Open("w");
  // 24 wrestlers and Cancel: 18 rows shown, Cancel highlighted on the last.
  EXPECT_TRUE(Highlighted(19, "───────────────────────"));
  EXPECT_NE(terminal_.Capture().Row(19).find(" Cancel "), std::string::npos);
  terminal_.SendKey("Enter");
  QuitFromMainMenu();
}

TEST_F(Browse, HomePgDnAndEndMoveThroughTheSortedList) {
  Open("w");
  terminal_.SendKey("Home");
  EXPECT_TRUE(Highlighted(2, "Barnaby Quill"));
  EXPECT_TRUE(terminal_.Capture().Text(3, 14, 14) == "Big Oskar Lund");
  terminal_.SendKey("PgDn");  // 25 rows, 18 visible: the last page, Cancel highlighted
  EXPECT_TRUE(Highlighted(19, "─"));
  terminal_.SendKey("Home");
  terminal_.SendKey("Down");
  EXPECT_TRUE(Highlighted(3, "Big Oskar Lund"));
  terminal_.SendKey("End");
  terminal_.SendKey("Space");  // Space on the Cancel row chooses it
  QuitFromMainMenu();
}

TEST_F(Browse, SearchFindsWrapsAndReportsNothingFound) {
  Open("m");
  terminal_.SendKey("Home");
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("SUPLEX");
  terminal_.SendKey("Enter");
  // Articles are stripped from moves: "an Overhead Suplex" sorts under O.
  ASSERT_TRUE(terminal_.WaitForNoText("What string do you want"));
  std::string first = terminal_.Capture().All();
  EXPECT_EQ(first.find("an Overhead"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(SearchInVain("s", "no such move", "String not found !"));
  terminal_.SendKey("End");
  terminal_.SendKey("Enter");
  QuitFromMainMenu();
}

TEST_F(Browse, MousePressesMoveChooseAndScrollTheList) {
  Open("w");
  terminal_.SendKey("Home");
  EXPECT_TRUE(Highlighted(2, "Barnaby Quill"));
  // The down arrow of the scroll bar (column 69, row 19) scrolls by one entry
  // and the highlight moves with the view.
  terminal_.ClickLeft(19, 69);
  EXPECT_TRUE(Highlighted(2, "Big Oskar Lund"));
  // A press on another entry moves the highlight; a press on it chooses it.
  terminal_.ClickLeft(3, 20);
  EXPECT_TRUE(Highlighted(3, "Bj"));
  terminal_.ClickLeft(3, 20);
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  EXPECT_TRUE(terminal_.WaitForText("[Bj")) << terminal_.Capture().All();
  terminal_.SendText("q");
  QuitFromMainMenu();
}

TEST_F(Browse, AnEmptyRowOfTheManagerListShowsNoRecord) {
  // The manager capacity is two above its record count: two empty rows on top.
  Open("a");
  terminal_.SendKey("Home");
  EXPECT_TRUE(Highlighted(2, std::string(54, ' ')));
  terminal_.SendKey("Enter");
  QuitFromMainMenu();
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2"));
}

struct DatabaseRecord {
  const char* hotLetter;
  const char* firstName;  // first name of the sorted list, as shown
};

class BrowseRecord : public Browse, public ::testing::WithParamInterface<DatabaseRecord> {};

TEST_P(BrowseRecord, ShowsTheFirstRecordAndLeavesNoTemporaryFiles) {
  Open(GetParam().hotLetter);
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  EXPECT_TRUE(terminal_.WaitForText("Press 'q' when finished."));
  EXPECT_TRUE(terminal_.WaitForText(GetParam().firstName)) << terminal_.Capture().All();
  EXPECT_TRUE(fs::exists(game_.path() / "browse.t!2"));
  EXPECT_TRUE(fs::exists(game_.path() / "browse.ixf"));
  terminal_.SendText("q");
  QuitFromMainMenu();
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2"));
  EXPECT_FALSE(fs::exists(game_.path() / "browse.ixf"));
}

INSTANTIATE_TEST_SUITE_P(Sample, BrowseRecord,
                         ::testing::Values(DatabaseRecord{"w", "Barnaby Quill"},
                                           DatabaseRecord{"d", "Apron Splash"},
                                           DatabaseRecord{"g", "a Night in the Cage"},
                                           DatabaseRecord{"f", "Announcer's Monitor"}),
                         [](const auto& test) { return std::string(test.param.hotLetter); });

TEST_F(Browse, ReferenceDocumentShowsSearchesAndReturns) {
  terminal_.SendText("p");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  EXPECT_TRUE(terminal_.WaitForText("PLUGIN PROGRAMMER'S REFERENCE"));
  ASSERT_NO_FATAL_FAILURE(SearchInVain("/", "no such words anywhere", "Not found !"));
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendKey("C-h");  // Ctrl+Backspace as terminals send it: clears the text
  terminal_.SendText("vlxfex");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForNoText("What string do you want"));
  EXPECT_TRUE(terminal_.WaitForText("vlxfex")) << terminal_.Capture().All();
  terminal_.SendText("q");
  QuitFromMainMenu();
  EXPECT_FALSE(fs::exists(game_.path() / "browse.ixf"));
}

TEST_F(Browse, NothingButMissingIndexFilesIsWrittenBelowData) {
  std::map<std::string, std::string> before = SnapshotFiles(SampleDirectory() / "data");
  Open("f");
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp));
  terminal_.SendText("q");
  QuitFromMainMenu();
  std::map<std::string, std::string> after = SnapshotFiles(game_.path() / "data");
  for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name << " changed";
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) {
      EXPECT_EQ(fs::path(name).extension(), ".idx") << name << " was written";
    }
  }
  EXPECT_EQ(after.size(), before.size() + 6);
}

}  // namespace
