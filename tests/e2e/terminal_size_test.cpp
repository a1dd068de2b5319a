// The page in terminals of other sizes and across a suspend: a small terminal
// shows a notice until it is large enough, every resize repaints, and Ctrl+Z
// gives the terminal back until the job is resumed, which repaints. At rest
// the browser sleeps until input or a resize comes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/browser_fixture.h"

namespace {

namespace fs = std::filesystem;

// The fields of /proc/<pid>/stat after the command name, from field 3 (the
// state) on; empty when there is no such process.
std::vector<std::string> StatFields(int pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream after(stat.substr(close + 1));
  for (std::string field; after >> field;) fields.push_back(field);
  return fields;
}

// The state letter: R, S, T (stopped) ...
char ProcessState(int pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.empty() ? '?' : fields[0][0];
}

// How often the process's main thread has given up the processor to wait.
long VoluntarySwitches(int pid) {
  const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  const size_t at = status.find(key);
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + key.size());
}

// The processor time the process has used, in clock ticks: utime and
// stime, fields 14 and 15.
long ProcessorTicks(int pid) {
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

class TerminalSize : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    StartAtMainMenu();
  }
};

TEST_F(TerminalSize, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  terminal_.Resize(60, 20);
  ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << terminal_.Capture().All();
  EXPECT_EQ(terminal_.Capture().All().find(kQuestion), std::string::npos);
  terminal_.Resize(100, 30);
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  TerminalScreen screen = terminal_.Capture();
  // The page sits at the top-left corner; the title line stays on row 25.
  EXPECT_EQ(screen.Text(25, 27, 28), "VLX 7 - Database Browser 1.0");
  EXPECT_EQ(screen.Text(1, 11, 3), " ╔═");
  terminal_.Resize(80, 25);
  ASSERT_TRUE(terminal_.WaitForText(kQuestion));
  terminal_.SendText("q");
  EXPECT_EQ(terminal_.WaitExit(), 0);
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
}

// A terminal too narrow for the notice's one row has it over several, so that
// both sizes can still be read.
TEST_F(TerminalSize, TheSizeNoticeCanBeReadWholeOnANarrowTerminal) {
  const struct {
    int columns, rows;
    const char* size;
  } sizes[] = {{40, 10, "40 x 10"}, {20, 6, "20 x 6"}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.size);
    terminal_.Resize(size.columns, size.rows);
    ASSERT_TRUE(terminal_.WaitForText(size.size)) << terminal_.Capture().All();
    EXPECT_NE(terminal_.Capture().All().find("80 x 25;"), std::string::npos)
        << terminal_.Capture().All();
  }
  terminal_.Resize(80, 25);
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
}

// Under the size notice nothing acts unseen: keys are held in order and
// carried out once the page can be shown again, which then shows where they led.
TEST_F(TerminalSize, KeysUnderTheSizeNoticeWaitForThePage) {
  terminal_.Resize(80, 24);
  ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << terminal_.Capture().All();
  terminal_.SendText("w");
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(fs::exists(game_.path() / "browse.t!2")) << "a record was opened unseen";
  EXPECT_TRUE(terminal_.WaitForText("80 x 25"));
  terminal_.Resize(80, 25);
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  EXPECT_TRUE(fs::exists(game_.path() / "browse.t!2"));

  terminal_.Resize(80, 24);
  ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << terminal_.Capture().All();
  terminal_.SendText("q");
  terminal_.SendText("q");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(terminal_.Exited()) << "quit unseen";
  terminal_.Resize(80, 25);
  EXPECT_EQ(terminal_.WaitExit(), 0);
  EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
}

// A click made while the notice is up points at a page that was not on the
// screen: it chooses nothing once the page is back (here the Quit button's
// cell).
TEST_F(TerminalSize, AClickOnTheSizeNoticeChoosesNothingOnThePage) {
  terminal_.Resize(79, 25);
  ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << terminal_.Capture().All();
  terminal_.ClickLeft(18, 38);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  terminal_.Resize(80, 25);
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(terminal_.Exited()) << "the click on the notice chose Quit";
  EXPECT_NE(terminal_.Capture().All().find(kQuestion), std::string::npos);
  QuitFromMainMenu();
}

// A lone Esc, or the first byte of a letter whose rest never comes, typed
// under the notice waits out its time and is held as what it is, as any key
// is: the browser sleeps on, and does not keep the processor busy.
TEST_F(TerminalSize, APartOfAKeyTypedUnderTheSizeNoticeKeepsNoProcessorBusy) {
  const int pid = terminal_.ProgramPid();
  ASSERT_GT(pid, 0);
  const struct {
    const char* name;
    const char* bytes;
  } parts[] = {{"a lone Esc", "\x1b"}, {"a letter's first UTF-8 byte", "\xc3"}};
  for (const auto& part : parts) {
    terminal_.Resize(79, 25);
    ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << part.name << terminal_.Capture().All();
    terminal_.SendBytes(part.bytes);
    // A letter's bytes wait a second for one another.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const long before = ProcessorTicks(pid);
    ASSERT_GE(before, 0) << "no processor time in /proc";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(ProcessorTicks(pid) - before, 10) << part.name << " kept the processor busy";
    terminal_.Resize(80, 25);
    ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << part.name << terminal_.Capture().All();
  }
  QuitFromMainMenu();
}

// A dive list long enough to scroll far, its names numbered in list order.
std::string NumberedDives(int count) {
  std::string bytes = std::to_string(count) + "\r\n";
  for (int k = 1; k <= count; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "Dive %03d", k);
    bytes += std::string(name) + "\r\n";
    for (int line = 2; line <= 10; ++line) bytes += "0\r\n";
  }
  return bytes;
}

class HeldButton : public BrowserTest {};

// A held scroll-bar arrow repeats its step as time passes; a release that
// comes while the size notice is up ends the repeat then, not once the page
// is back: the list stays where the notice found it.
TEST_F(HeldButton, ReleasedUnderTheSizeNoticeTheListScrollsNoFurther) {
  WriteFileBytes(game_.path() / "data" / "dives.dat", NumberedDives(300));
  StartAtMainMenu();
  terminal_.SendText("d");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendKey("Home");
  ASSERT_TRUE(terminal_.WaitForText("Dive 001")) << terminal_.Capture().All();
  const std::string downArrow = "69;19";  // column 69, row 19
  terminal_.SendBytes("\x1b[<0;" + downArrow + "M");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal_.Resize(60, 20);
  ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << terminal_.Capture().All();
  terminal_.SendBytes("\x1b[<0;" + downArrow + "m");
  // Twenty steps a second would scroll thirty entries on in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  terminal_.Resize(80, 25);
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string top = terminal_.Capture().Text(2, 14, 8);
  ASSERT_EQ(top.rfind("Dive ", 0), 0u) << terminal_.Capture().All();
  EXPECT_LT(std::atoi(top.c_str() + 5), 25) << "the list scrolled on under the notice\n"
                                            << terminal_.Capture().All();
  terminal_.SendKey("Escape");
  QuitFromMainMenu();
}

// A program that looked for input a hundred times a second would keep the
// processor of a laptop awake; the browser waits for the next input instead,
// and a resize that comes while it waits still repaints at once.
TEST_F(TerminalSize, AtRestTheBrowserSleepsUntilInputOrAResize) {
  const int pid = terminal_.ProgramPid();
  ASSERT_GT(pid, 0);
  const struct {
    const char* name;
    const char* shown;
    const char* onward;  // the keys to the next place
  } places[] = {{"main menu", kQuestion, "w"}, {"pick list", kChoiceTitle, "\x1b"}};
  for (const auto& place : places) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = VoluntarySwitches(pid);
    ASSERT_GE(before, 0) << "no switch count in /proc";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(VoluntarySwitches(pid) - before, 5) << place.name;
    terminal_.Resize(60, 20);
    ASSERT_TRUE(terminal_.WaitForText("80 x 25")) << place.name << terminal_.Capture().All();
    terminal_.Resize(80, 25);
    ASSERT_TRUE(terminal_.WaitForText(place.shown)) << place.name << terminal_.Capture().All();
    terminal_.SendText(place.onward);
  }
  QuitFromMainMenu();
}

TEST(Suspend, CtrlZGivesTheTerminalBackAndFgTakesItAgainAndRepaints) {
  TempWorkDir game;
  CopySampleGame(game.path());
  TmuxTerminal terminal;
  terminal.StartUnderJobControl(game.path(), BrowserPath(), {"plugins", "1"});
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  int pid = terminal.ProgramPid();
  ASSERT_GT(pid, 0);
  terminal.SendKey("C-z");
  // The shell's "Stopped" may land on the program's screen before the program
  // has left it, so the stop is read from the process state instead.
  bool stopped = false;
  for (int i = 0; i < 300 && !stopped; ++i) {
    stopped = ProcessState(pid) == 'T' &&
              terminal.PaneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}") == "010";
    if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(stopped) << ProcessState(pid) << " "
                       << terminal.PaneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}");
  EXPECT_NE(terminal.Capture().All().find(TmuxTerminal::kShellMarker), std::string::npos);
  terminal.SendText("fg");
  terminal.SendKey("Enter");
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  EXPECT_EQ(terminal.PaneFormat("#{alternate_on}#{mouse_any_flag}"), "11");
  EXPECT_EQ(terminal.Capture().Text(25, 27, 28), "VLX 7 - Database Browser 1.0");
  terminal.SendText("q");
  EXPECT_EQ(terminal.WaitExit(), 0);
  EXPECT_EQ(terminal.PaneFormat("#{alternate_on}#{cursor_flag}#{mouse_any_flag}"), "010");
}

// Without an alternate screen the stopped program's page stays on the
// terminal: the shell's lines come below it, not over it.
TEST(Suspend, CtrlZWithoutAnAlternateScreenLetsTheShellWriteBelowThePage) {
  TempWorkDir game;
  CopySampleGame(game.path());
  TmuxTerminal terminal;
  terminal.StartUnderJobControl(game.path(), BrowserPath(), {"plugins", "1"}, {"TERM=vt220"});
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  // The list's last cell drawn is inside the page, in its scroll bar.
  terminal.SendText("w");
  ASSERT_TRUE(terminal.WaitForText(kChoiceTitle)) << terminal.Capture().All();
  terminal.RecordOutput();
  terminal.SendKey("C-z");
  ASSERT_TRUE(terminal.WaitForText("Stopped")) << terminal.Capture().All();
  ASSERT_TRUE(terminal.WaitForText("$ ")) << terminal.Capture().All();
  // The stop puts the cursor on the last row and a line on, below the page.
  // (What the screen shows depends on the test's shell as well: the job is
  // a subshell, which stops at once, and the shell may report it before the
  // program has written its bytes; a job of the program alone comes after.)
  std::string sent;
  for (int i = 0; i < 100; ++i) {
    sent = terminal.RecordedOutput();
    if (sent.find("\x1b[25;1H\r") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const size_t below = sent.find("\x1b[25;1H\r");
  ASSERT_NE(below, std::string::npos) << testing::PrintToString(sent);
  EXPECT_NE(sent.substr(below, 12).find('\n'), std::string::npos)
      << testing::PrintToString(sent.substr(below, 12));
  terminal.SendText("fg");
  terminal.SendKey("Enter");
  ASSERT_TRUE(terminal.WaitForText(kChoiceTitle)) << terminal.Capture().All();
  EXPECT_EQ(terminal.Capture().Text(25, 27, 28), "VLX 7 - Database Browser 1.0");
  terminal.SendKey("End");
  terminal.SendKey("Enter");
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  terminal.SendText("q");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
