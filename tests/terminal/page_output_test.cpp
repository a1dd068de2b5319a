// What the terminal backend sends for a page change on real terminal
// descriptions: the colour and attribute sequences of each depth, the
// glyphs of each locale. The backend runs in a child on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kit/colour_map.h"
#include "kit/fatal_error.h"
#include "kit/terminal_backend.h"
#include "support/sanitizer_build.h"

namespace {

constexpr char kChangeMarker[] = "<<page change>>";
constexpr char kWritesMarker[] = "<<writes of the change>>";

struct Output {
  std::string change;      // everything sent for the second page
  long changeWrites = -1;  // the write calls that sent the second page, -1 unknown
  std::string errors;      // standard error
  int status = -1;
};

// The write calls this process has made so far, as the kernel counts them;
// -1 where it does not say.
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

struct Cell {
  int row, column;
  uint8_t character, attribute;
};

void Put(VideoPage& page, const Cell& cell) {
  page[CellOffset(cell.row, cell.column)] = cell.character;
  page[CellOffset(cell.row, cell.column) + 1] = cell.attribute;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 10000) <= 0) break;
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;  // EIO once the child has closed its side
    bytes.append(buffer, static_cast<size_t>(count));
  }
  return bytes;
}

[[noreturn]] void ShowInChild(const std::vector<Cell>& cells) {
  try {
    auto platform = MakeTerminalPlatform();
    platform->Start();
    VideoPage page{};
    for (int offset = 0; offset < kPageBytes; offset += 2) page[offset + 1] = 0x07;
    platform->ShowPage(page, 0, 0);
    (void)!write(STDOUT_FILENO, kChangeMarker, sizeof kChangeMarker - 1);
    for (const Cell& cell : cells) Put(page, cell);
    const long before = WriteCalls();
    platform->ShowPage(page, 0, 0);
    const long writes = before < 0 ? -1 : WriteCalls() - before;
    platform->Stop();
    const std::string count = kWritesMarker + std::to_string(writes);
    (void)!write(STDOUT_FILENO, count.data(), count.size());
    _exit(0);
  } catch (const FatalError& error) {
    (void)!write(STDERR_FILENO, error.message.data(), error.message.size());
    _exit(error.status);
  }
}

// The cells drawn on a blank page under the given environment; openFiles,
// where not 0, is the most file descriptors the child may hold.
Output ShowCells(const std::vector<std::string>& environment, const std::vector<Cell>& cells,
                 int openFiles = 0) {
  int errors[2];
  EXPECT_EQ(pipe(errors), 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    for (const char* name : {"TERM", "COLORTERM", "LANG", "LC_ALL", "LC_CTYPE"}) unsetenv(name);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    rlimit files{};
    files.rlim_cur = files.rlim_max = static_cast<rlim_t>(openFiles);
    if (openFiles > 0) setrlimit(RLIMIT_NOFILE, &files);
    ShowInChild(cells);
  }
  close(errors[1]);
  Output run;
  std::string output = ReadAll(master);
  run.errors = ReadAll(errors[0]);
  close(master);
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t marker = output.find(kChangeMarker);
  if (marker != std::string::npos) {
    const size_t from = marker + sizeof kChangeMarker - 1;
    const size_t writes = output.find(kWritesMarker, from);
    run.change =
        output.substr(from, writes == std::string::npos ? std::string::npos : writes - from);
    if (writes != std::string::npos)
      run.changeWrites = std::atol(output.c_str() + writes + sizeof kWritesMarker - 1);
  }
  return run;
}

// The look a terminal gives the characters that follow, as far as the
// sequences sent say.
struct Style {
  bool foregroundSet = false, backgroundSet = false;
  Rgb foreground, background;
  bool bold = false, reverse = false, underline = false;
};

void ApplyColour(const std::vector<std::string>& codes, size_t& i, bool foreground, Style& style) {
  Rgb colour;
  const std::string& code = codes[i];
  if (code.find(':') != std::string::npos) {  // 38:2::r:g:b
    std::vector<int> parts;
    size_t from = 0;
    for (size_t colon; (colon = code.find(':', from)) != std::string::npos; from = colon + 1)
      parts.push_back(std::atoi(code.substr(from, colon - from).c_str()));
    parts.push_back(std::atoi(code.substr(from).c_str()));
    if (parts.size() >= 6) colour = {parts[3], parts[4], parts[5]};
  } else if (i + 2 < codes.size() && codes[i + 1] == "5") {
    colour = XtermColour(std::atoi(codes[i + 2].c_str()));
    i += 2;
  }
  (foreground ? style.foreground : style.background) = colour;
  (foreground ? style.foregroundSet : style.backgroundSet) = true;
}

void ApplySgr(const std::string& parameters, Style& style) {
  std::vector<std::string> codes;
  size_t from = 0;
  for (size_t semicolon; (semicolon = parameters.find(';', from)) != std::string::npos;
       from = semicolon + 1)
    codes.push_back(parameters.substr(from, semicolon - from));
  codes.push_back(parameters.substr(from));
  for (size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i].empty() ? 0 : std::atoi(codes[i].c_str());
    if (code == 0) style = Style{};
    if (code == 1) style.bold = true;
    if (code == 4) style.underline = true;
    if (code == 7) style.reverse = true;
    if (code >= 30 && code <= 37) style.foreground = XtermColour(code - 30);
    if (code >= 40 && code <= 47) style.background = XtermColour(code - 40);
    if (code >= 90 && code <= 97) style.foreground = XtermColour(code - 90 + 8);
    if (code >= 100 && code <= 107) style.background = XtermColour(code - 100 + 8);
    if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) style.foregroundSet = true;
    if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) style.backgroundSet = true;
    if (code == 39) style.foregroundSet = false;
    if (code == 49) style.backgroundSet = false;
    if (code == 38 || code == 48) ApplyColour(codes, i, code == 38, style);
  }
}

// The style each printable byte was first written in.
std::map<char, Style> StylesOfCharacters(const std::string& bytes) {
  std::map<char, Style> styles;
  Style style;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end < bytes.size() && bytes[end] == 'm')
        ApplySgr(bytes.substr(i + 2, end - i - 2), style);
      i = end;
    } else if (c == '\x1b') {
      i += i + 1 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')') ? 2 : 1;
    } else if (c >= 0x20 && c < 0x7f && !styles.count(c)) {
      styles[c] = style;
    }
  }
  return styles;
}

bool SameColour(Rgb one, Rgb other) {
  return one.red == other.red && one.green == other.green && one.blue == other.blue;
}

// Each pair of colours the browser draws, as the attribute byte of a cell.
struct BrowserPair {
  const char* what;
  uint8_t attribute;
};
constexpr BrowserPair kBrowserPairs[] = {
    {"dialog text, list rows, title line", 0x4F},
    {"button shadow", 0x40},
    {"button", 0x9F},
    {"hot letter", 0x9C},
    {"focused button", 0x7F},
    {"hot letter of the focused button", 0x7C},
    {"highlight bar, viewer status rows", 0x3F},
    {"scroll bar arrows", 0x8F},
    {"viewer rows, base screen", 0x1E},
    {"viewer search match", 0x6E},
    {"screen after Quit", 0x07},
    {"window shadow", 0x08},
};

// The browser's pairs drawn in one run, each with its own letter.
std::map<uint8_t, Style> SentStyles(const std::vector<std::string>& environment,
                                    const std::vector<uint8_t>& attributes) {
  std::vector<Cell> cells;
  for (size_t i = 0; i < attributes.size(); ++i)
    cells.push_back({static_cast<int>(3 + i), 10, static_cast<uint8_t>('A' + i), attributes[i]});
  Output run = ShowCells(environment, cells);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::map<char, Style> byCharacter = StylesOfCharacters(run.change);
  std::map<uint8_t, Style> styles;
  for (size_t i = 0; i < attributes.size(); ++i) {
    char letter = static_cast<char>('A' + i);
    EXPECT_TRUE(byCharacter.count(letter)) << "cell " << letter << " was not sent";
    styles[attributes[i]] = byCharacter[letter];
  }
  return styles;
}

std::vector<uint8_t> BrowserAttributes() {
  std::vector<uint8_t> attributes;
  for (const BrowserPair& pair : kBrowserPairs) attributes.push_back(pair.attribute);
  return attributes;
}

double VgaContrastOf(uint8_t attribute) {
  return ContrastRatio(VgaColour(attribute & 15), VgaColour(attribute >> 4));
}

// A pair must read at least as well as on DOS; on 16 colours, where the
// palette is the terminal's own, as well as on DOS or 3:1 on xterm's default.
// In 24-bit colour black goes as #000100, which reads half a per cent less
// than #000000; the descriptions that keep 16 or 256 palette entries get
// every VGA colour as a colour too (blue is below 256).
TEST(PageOutput, EveryBrowserPairKeepsItsContrast) {
  struct Terminal {
    std::vector<std::string> environment;
    double ceiling;
    double slack = 1;
  };
  const Terminal terminals[] = {
      {{"TERM=xterm-256color"}, 21},
      {{"TERM=xterm-direct"}, 21, 1.005},
      {{"TERM=xterm-direct16"}, 21, 1.005},
      {{"TERM=xterm-direct256"}, 21, 1.005},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, 21, 1.005},
      {{"TERM=xterm-16color"}, 3},
  };
  for (const Terminal& terminal : terminals) {
    std::map<uint8_t, Style> styles = SentStyles(terminal.environment, BrowserAttributes());
    for (const BrowserPair& pair : kBrowserPairs) {
      const Style& style = styles[pair.attribute];
      ASSERT_TRUE(style.foregroundSet && style.backgroundSet)
          << terminal.environment[0] << " " << pair.what;
      double sent = ContrastRatio(style.foreground, style.background);
      EXPECT_GE(sent * terminal.slack + 1e-9,
                std::min(VgaContrastOf(pair.attribute), terminal.ceiling))
          << terminal.environment.back() << ": " << pair.what;
    }
  }
}

TEST(PageOutput, ColoursOfEachDepth) {
  struct Case {
    std::vector<std::string> environment;
    uint8_t attribute;
    Rgb foreground, background;
    bool bold;
  };
  const Case cases[] = {
      // The focused button: 248 is the table's light grey.
      {{"TERM=xterm-256color"}, 0x7F, XtermColour(231), XtermColour(248), false},
      {{"TERM=xterm-direct"}, 0x7F, {255, 255, 255}, {170, 170, 170}, false},
      {{"TERM=xterm-256color", "COLORTERM=24bit"}, 0x7F, {255, 255, 255}, {170, 170, 170}, false},
      {{"TERM=xterm-direct"}, 0x1E, {255, 255, 85}, {0, 0, 170}, false},
      // Eight colours: white text on light grey turns black; bright is bold.
      {{"TERM=xterm"}, 0x7F, XtermColour(0), XtermColour(7), false},
      {{"TERM=xterm"}, 0x9C, XtermColour(1), XtermColour(4), true},
      {{"TERM=linux"}, 0x7F, XtermColour(0), XtermColour(7), false},
      {{"TERM=linux"}, 0x1E, XtermColour(3), XtermColour(4), true},
  };
  for (const Case& c : cases) {
    Style style = SentStyles(c.environment, {c.attribute})[c.attribute];
    std::string what = c.environment.back() + " attribute " + std::to_string(c.attribute);
    EXPECT_TRUE(SameColour(style.foreground, c.foreground)) << what;
    EXPECT_TRUE(SameColour(style.background, c.background)) << what;
    EXPECT_EQ(style.bold, c.bold) << what;
    EXPECT_FALSE(style.reverse) << what;
  }
}

// Without colours the focus, the hot letters, the highlight bar and the
// scroll bar's thumb must each look different from what surrounds them.
TEST(PageOutput, MonochromeShowsFocusHotLettersAndHighlight) {
  struct Contrast {
    const char* what;
    uint8_t shown, around;
  };
  const Contrast contrasts[] = {
      {"focused button against a button", 0x7F, 0x9F},
      {"focused button against the dialog", 0x7F, 0x4F},
      {"hot letter against its button", 0x9C, 0x9F},
      {"hot letter against the focused button", 0x7C, 0x7F},
      {"highlight bar against the list", 0x3F, 0x4F},
      {"scroll bar thumb against the track", 0x30, 0x80},
  };
  for (const char* term : {"TERM=vt100", "TERM=vt220"}) {
    std::vector<uint8_t> attributes;
    for (const Contrast& c : contrasts) attributes.insert(attributes.end(), {c.shown, c.around});
    std::map<uint8_t, Style> styles = SentStyles({term}, attributes);
    for (const Contrast& c : contrasts) {
      const Style &shown = styles[c.shown], &around = styles[c.around];
      EXPECT_FALSE(shown.foregroundSet || shown.backgroundSet) << term << " sent a colour";
      EXPECT_TRUE(shown.reverse != around.reverse || shown.underline != around.underline)
          << term << ": " << c.what;
    }
    // A thumb is a blank: only reverse makes it visible.
    EXPECT_TRUE(styles[0x30].reverse) << term;
  }
}

bool LocaleInstalled(const char* name) {
  bool installed = setlocale(LC_CTYPE, name) != nullptr;
  setlocale(LC_CTYPE, "C");
  return installed;
}

// Each locale shows what its character set has; frames use the terminal's
// line drawing, the rest look-alikes.
TEST(PageOutput, EachLocaleShowsTheGlyphsItHas) {
  struct Case {
    const char* locale;
    uint8_t character;
    std::string sent;  // what the cell's glyph is sent as
    bool lineDrawing = false;
  };
  const Case cases[] = {
      {"C.UTF-8", 0x81, "\xC3\xBC"},          // u umlaut
      {"en_US.ISO-8859-1", 0x81, "\xFC"},     //
      {"en_US.ISO-8859-1", 0xA4, "\xF1"},     // n tilde
      {"en_US.ISO-8859-1", 0xE1, "\xDF"},     // sharp s
      {"en_US.ISO-8859-1", 0xC9, "l", true},  // a frame corner: line drawing
      {"ru_RU.KOI8-R", 0xC4, "\x80"},         // KOI8-R has the box lines
      {"ru_RU.KOI8-R", 0x81, "u"},            // but no u umlaut
      {"C", 0x81, "u"},                       //
      {"C", 0xCD, "q", true},                 //
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LocaleInstalled(c.locale)) << c.locale << " is not generated (see .ci/run)";
    Output run = ShowCells({"TERM=xterm-256color", std::string("LC_ALL=") + c.locale},
                           {{5, 5, c.character, 0x1E}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.change.find("m" + c.sent), std::string::npos)
        << c.locale << " byte " << int(c.character);
    EXPECT_EQ(run.change.find("\x1b(0") != std::string::npos, c.lineDrawing)
        << c.locale << " byte " << int(c.character);
  }
}

// A button shadow's half blocks and the line editor's full-block cursor,
// where the locale has none, are blanks in their colour (black on the
// dialog's red), not quotes or the line-drawing set's "#".
TEST(PageOutput, HalfBlocksWithoutGlyphsAreBlanksInTheirColour) {
  for (const char* locale : {"C", "en_US.ISO-8859-1"}) {
    Output run = ShowCells({"TERM=xterm-256color", std::string("LC_ALL=") + locale},
                           {{5, 5, 0xDF, 0x40}, {5, 6, 0xDC, 0x40}, {5, 7, 0xDB, 0x40}});
    EXPECT_EQ(run.change.find('"'), std::string::npos) << locale;
    EXPECT_EQ(run.change.find('#'), std::string::npos) << locale;
    Style blank = StylesOfCharacters(run.change)[' '];
    EXPECT_TRUE(blank.backgroundSet && SameColour(blank.background, XtermColour(16))) << locale;
  }
}

// A page that changes on every row reaches the terminal in a few writes of
// the library's buffer, not in one for each row and cursor move: a terminal
// at the end of a slow line would draw it a line at a time. (The count is
// the whole process's: the sanitizers' run-time makes a few writes of its
// own, so the bound is well below one a row rather than exact.)
TEST(PageOutput, AChangedPageGoesOutInAFewWrites) {
  std::vector<Cell> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1 + row % 5; column <= 80; column += 9) {
      cells.push_back({row, column, static_cast<uint8_t>('a' + row % 26), 0x1E});
    }
  }
  for (const char* term : {"TERM=xterm-256color", "TERM=vt100"}) {
    Output run = ShowCells({term}, cells);
    ASSERT_EQ(run.status, 0) << term << ": " << run.errors;
    if (run.changeWrites < 0) GTEST_SKIP() << "the kernel does not count a process's writes here";
    EXPECT_GT(run.changeWrites, 0) << term;
    EXPECT_LT(run.changeWrites, 12) << term << ": " << run.change.size() << " bytes";
  }
}

// A terminal that cannot place the cursor is refused before anything is
// sent; an unknown one is drawn for a fallback, said once at the end.
TEST(PageOutput, TerminalsThatCannotShowThePage) {
  Output dumb = ShowCells({"TERM=dumb"}, {{1, 1, 'A', 0x07}});
  EXPECT_NE(dumb.status, 0);
  EXPECT_NE(dumb.errors.find("dumb"), std::string::npos) << dumb.errors;
  EXPECT_EQ(std::count(dumb.errors.begin(), dumb.errors.end(), '\n'), 1) << dumb.errors;
  EXPECT_EQ(dumb.change, "");

  struct Case {
    std::vector<std::string> environment;
    const char* note;
  };
  const Case cases[] = {{{"TERM=no-such-terminal"}, "no-such-terminal is not known"},
                        {{}, "was not set"}};
  for (const Case& c : cases) {
    Output run = ShowCells(c.environment, {{1, 1, 'A', 0x07}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find(c.note), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.change.find('A'), std::string::npos);
  }
}

// Out of file descriptors, no terminal description can be read: the report
// says so instead of calling the terminal type unknown.
TEST(PageOutput, NoFileDescriptorsLeftIsReportedAsSuch) {
  if (kSanitizerBuild) GTEST_SKIP() << kSanitizerSkip;
  // The child has its pseudo-terminal on 0 to 2 and the error pipe's ends.
  Output run = ShowCells({"TERM=xterm-256color"}, {{1, 1, 'A', 0x07}}, 5);
  EXPECT_EQ(run.status, 67) << run.errors;
  EXPECT_NE(run.errors.find("Too many open files"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("not known"), std::string::npos) << run.errors;
}

}  // namespace
