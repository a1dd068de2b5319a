// Escape sequences planted in a record name, a record field, the reference
// document and a layout's data file name reach the screen, or the fatal
// report, as code page 437 glyphs, never as control codes: the terminal's
// title, clipboard and screen stay the browser's.
#include <gtest/gtest.h>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

// Window title, clipboard write (OSC 52, "x"), clear screen, a hyperlink
// ended by ST, cursor home.
const std::string kHostile =
    "\x1b]0;pwned\x07"
    "\x1b]52;c;eA==\x07"
    "\x1b[2J"
    "\x1b]8;;u\x1b\\L"
    "\x1b[H";

// kHostile as the screen must show it: ESC is the arrow left, BEL the bullet.
std::string Glyphs(const std::string& bytes) {
  std::string shown;
  for (char b : bytes) {
    if (b == '\x1b') {
      shown += "\u2190";
    } else if (b == '\x07') {
      shown += "\u2022";
    } else {
      shown += b;
    }
  }
  return shown;
}

// bytes with the non-empty entries of lines put in place of its first lines.
std::string ReplaceLines(const std::string& bytes, const std::vector<std::string>& lines) {
  std::string out;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    out += i < lines.size() && !lines[i].empty() ? lines[i] : bytes.substr(at, end - at);
    out += "\r\n";
    at = end + 2;
  }
  return out;
}

struct HostilePlace {
  const char* name;
  const char* relative;
  // The planted file from the sample's.
  std::string (*plant)(const std::string& sample);
  std::vector<std::string> keys;  // from the main menu to the hostile text
  std::string shown;              // the hostile text as glyphs, in its context
  std::vector<std::string> leaveKeys;
};

void PrintTo(const HostilePlace& c, std::ostream* out) {
  *out << c.name;
}

// The first dive's name (line 2) and field 2 (line 3); "!" sorts it first.
std::string HostileName(const std::string& sample) {
  return ReplaceLines(sample, {"", "!" + kHostile});
}
std::string HostileField(const std::string& sample) {
  return ReplaceLines(sample, {"", "!Field", kHostile});
}
std::string HostileDocument(const std::string& sample) {
  return "Doc " + kHostile + "\r\n" + sample;
}

class HostileText : public BrowserTest, public ::testing::WithParamInterface<HostilePlace> {};

TEST_P(HostileText, ShowsAsGlyphsAndLeavesTitleClipboardAndScreenAlone) {
  const HostilePlace& c = GetParam();
  fs::path planted = game_.path() / c.relative;
  WriteFileBytes(planted, c.plant(ReadFileBytes(planted)));
  std::map<std::string, std::string> before = GameFilesWithoutIndexes(game_.path());

  ASSERT_NO_FATAL_FAILURE(StartAtMainMenu());
  std::string title = terminal_.PaneFormat("#{pane_title}");
  for (const std::string& key : c.keys) terminal_.SendKey(key);
  ASSERT_TRUE(terminal_.WaitForText(c.shown)) << terminal_.Capture().All();

  EXPECT_EQ(terminal_.PaneFormat("#{pane_title}"), title);
  EXPECT_TRUE(terminal_.PasteBuffers().empty()) << terminal_.PasteBuffers().front();
  TerminalScreen screen = terminal_.Capture();
  EXPECT_EQ(screen.Text(25, 27, 28), "VLX 7 - Database Browser 1.0") << screen.All();

  for (const std::string& key : c.leaveKeys) terminal_.SendKey(key);
  ASSERT_NO_FATAL_FAILURE(QuitFromMainMenu());
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
  EXPECT_EQ(terminal_.PaneFormat("#{pane_title}"), title);
  EXPECT_TRUE(GameFilesWithoutIndexes(game_.path()) == before) << "a game file changed";
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2"));
  EXPECT_FALSE(fs::exists(game_.path() / "browse.ixf"));
}

INSTANTIATE_TEST_SUITE_P(Places, HostileText,
                         ::testing::Values(HostilePlace{"RecordNameInThePickList",
                                                        "data/dives.dat",
                                                        HostileName,
                                                        {"d", "Home"},
                                                        "!" + Glyphs(kHostile),
                                                        {"End", "Enter"}},
                                           HostilePlace{"RecordNameInTheRecordView",
                                                        "data/dives.dat",
                                                        HostileName,
                                                        {"d", "Home", "Enter"},
                                                        "1 - Name [!" + Glyphs(kHostile) + "]",
                                                        {"q"}},
                                           HostilePlace{"RecordFieldInTheRecordView",
                                                        "data/dives.dat",
                                                        HostileField,
                                                        {"d", "Home", "Enter"},
                                                        "2 - Takeoff [" + Glyphs(kHostile) + "]",
                                                        {"q"}},
                                           HostilePlace{"ReferenceDocumentLine",
                                                        "plugins/plugins.doc",
                                                        HostileDocument,
                                                        {"p"},
                                                        "Doc " + Glyphs(kHostile),
                                                        {"q"}}),
                         CaseName());

// A fatal report names the file it failed on, here one whose name a layout
// file gives: its bytes reach standard error as glyphs too.
TEST_F(BrowserTest, AFatalReportShowsTheNameAFileGaveAsGlyphs) {
  // A title and a clear screen; no "\\", which would make a path of the name.
  const std::string hostile = "\x1b]0;pwned\x07\x1b[2J";
  fs::path layout = game_.path() / "plugins/dives.fex";
  WriteFileBytes(layout, ReplaceLines(ReadFileBytes(layout), {"dives" + hostile + ".dat"}));
  ASSERT_NO_FATAL_FAILURE(StartAtMainMenu());
  for (const char* key : {"d", "Home", "Enter"}) terminal_.SendKey(key);
  EXPECT_EQ(terminal_.WaitExit(), 53) << terminal_.Capture().All();
  std::string report = terminal_.StandardError();
  EXPECT_NE(report.find("dives" + Glyphs(hostile) + ".dat"), std::string::npos) << report;
  EXPECT_EQ(report.find_first_of("\x1b\x07"), std::string::npos) << report;
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
}

}  // namespace
