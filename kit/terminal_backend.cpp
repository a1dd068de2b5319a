// The terminal backend: ncursesw shows the page (its own diff sends only the
// cells that changed), the kit's decoder turns the bytes read from the
// terminal into keys and mouse events, and the signal handlers are given a
// way back that needs no terminal library.
#include "kit/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/colour_map.h"
#include "kit/cp437.h"
#include "kit/fatal_error.h"
#include "kit/host_signals.h"
#include "kit/input_decoder.h"

namespace {

// Presses and releases (1000), motion with a button held (1002) and without
// (1003, so the pointer cell follows the mouse), all in the SGR form (1006).
// A terminal without 1006 reports in the X10 form, which is decoded too.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Alt as Esc and the key, which the decoder reads, instead of the key with
// its eighth bit set: xterm's eightBitInput off (1034), metaSendsEscape (1036)
// and altSendsEscape (1039) on. The user's own values are saved first
// (XTSAVE) and put back at the end (XTRESTORE); where a terminal knows the
// modes but not the saving, the resets before the restore leave xterm's
// defaults. Terminals without these modes ignore them.
constexpr char kAltKeysOn[] = "\x1b[?1034;1036;1039s\x1b[?1034l\x1b[?1036h\x1b[?1039h";
constexpr char kAltKeysOff[] = "\x1b[?1039l\x1b[?1036l\x1b[?1034h\x1b[?1034;1036;1039r";

// Keys and mouse reports that arrive while the page cannot be shown are held
// in order; past this many the terminal keeps the rest until they are read.
constexpr size_t kHeldEventLimit = 4096;
// The longest wait for input when no signal can end it: a resize is then
// seen within this time.
constexpr int kWaitWithoutWake = 10;

// Terminals that report the mouse although their description may not say so.
constexpr const char* kMouseTerminals[] = {"xterm",     "screen", "tmux", "rxvt",
                                           "alacritty", "kitty",  "foot", "wezterm"};

// A description's string without its delays ("$<50>", "$<2*/>"), which
// only the library's output routine knows to turn into waiting: written as
// they are, they show as text.
std::string WithoutDelays(std::string value) {
  for (size_t at = value.find("$<"); at != std::string::npos; at = value.find("$<", at)) {
    size_t end = at + 2;
    while (end < value.size() && (std::isdigit(static_cast<unsigned char>(value[end])) ||
                                  value[end] == '.' || value[end] == '*' || value[end] == '/'))
      ++end;
    if (end > at + 2 && end < value.size() && value[end] == '>') {
      value.erase(at, end + 1 - at);
    } else {
      at += 2;
    }
  }
  return value;
}

// The first number a direct-colour description's setaf sends as a colour of
// its own (38:2 or 38;2) rather than as a palette entry: 8 for most, 16 or
// 256 for those that keep the palette's first 16 or 256 entries.
int PaletteLimit(const std::string& setaf) {
  if (setaf.empty()) return 8;
  for (int limit : {8, 16, 256}) {
    const std::string sent = tiparm(setaf.c_str(), limit);
    if (sent.find("38:2") != std::string::npos || sent.find("38;2") != std::string::npos)
      return limit;
  }
  return 256;
}

// A string capability as the program writes it itself, without delays.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return WithoutDelays(value);
}

// What a terminal description offers for showing the page, read without
// sending the terminal anything.
struct TerminalDescription {
  bool known = false;
  bool addressesCursor = false;
  bool directColour = false;
  bool saysTrueColour = false;  // tmux's Tc or the RGB flag on a 256-colour entry
};

// Out of file descriptors, no terminal description can be read, and that,
// not an unknown terminal type, is what the report must say.
void ReportDescriptorsExhausted(const std::string& name) {
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) return (void)::close(probe);
  if (errno == EMFILE || errno == ENFILE)
    FatalErrorReport(kTooManyFiles, "the description of the terminal type " + name +
                                        " could not be read: " + std::strerror(errno));
}

// The lists load while the screen is set up, and their threads open up to
// about twenty files at once: under a lower limit they may hold the last
// descriptor for a moment just when a description is read.
bool DescriptorsScarce() {
  rlimit limit{};
  return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 64;
}

// How often a description is read, 2 ms apart, while descriptors are scarce.
constexpr int kDescriptionTries = 10;

// read() reads the description of the terminal type name, true when it
// could. Where it could not, no descriptor being free ends the run with that
// cause; while descriptors are scarce it is read again a few times, so that
// a loading thread's file cannot make a known type look unknown.
template <typename Read>
bool ReadDescription(const std::string& name, Read read) {
  for (int tries = 1;; ++tries) {
    if (read()) return true;
    ReportDescriptorsExhausted(name);
    if (tries == kDescriptionTries || !DescriptorsScarce()) return false;
    const timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
}

TerminalDescription DescribeTerminal(const std::string& name) {
  TerminalDescription description;
  if (name.empty()) return description;
  TERMINAL* before = cur_term;
  int error = 0;
  if (ReadDescription(name, [&] { return setupterm(name.c_str(), -1, &error) == OK; })) {
    description.known = true;
    description.addressesCursor = !Capability("cup").empty();
    description.directColour = tigetnum("colors") >= kDirectColours;
    description.saysTrueColour = tigetflag("Tc") == 1 || tigetflag("RGB") == 1;
    del_curterm(cur_term);
  }
  set_curterm(before);
  return description;
}

bool WantsDirectColour() {
  const char* value = std::getenv("COLORTERM");
  std::string colourTerm = value ? value : "";
  return colourTerm == "truecolor" || colourTerm == "24bit";
}

// The description the screen is run with. A promise of 24-bit colour (from
// COLORTERM or the entry's own flag) is kept through the entry's
// direct-colour form where one is installed (xterm-256color -> xterm-direct,
// foot -> foot-direct); an unknown name falls back to
// a common description, which fallbackNote then names. A known terminal that
// cannot place the cursor (dumb) cannot show the page and is refused.
std::string ChooseTerminal(const char* term, std::string& fallbackNote) {
  std::string name = term ? term : "";
  TerminalDescription wanted = DescribeTerminal(name);
  if (wanted.known && !wanted.addressesCursor)
    throw FatalError{1, "vlxbrowse: the terminal type " + name +
                            " cannot place the cursor, so the screen cannot be shown\n"};
  if (wanted.known) {
    if (wanted.directColour || !(WantsDirectColour() || wanted.saysTrueColour)) return name;
    size_t suffix = name.rfind("-256color");
    std::string stem = suffix == std::string::npos ? name : name.substr(0, suffix);
    std::string directName = stem + "-direct";
    TerminalDescription direct = DescribeTerminal(directName);
    return direct.addressesCursor && direct.directColour ? directName : name;
  }
  for (const char* fallback : {"xterm", "vt100"}) {
    if (!DescribeTerminal(fallback).addressesCursor) continue;
    fallbackNote = "vlxbrowse: the terminal type " +
                   (name.empty() ? std::string("was not set") : name + " is not known") +
                   "; the screen was drawn for " + fallback + "\n";
    return fallback;
  }
  ReportDescriptorsExhausted(name);
  throw FatalError{1, "vlxbrowse: the terminal type " +
                          (name.empty() ? std::string("is not set") : name + " is not known") +
                          " and no fallback description is installed\n"};
}

// Whether the locale's character set has the glyph: then the C library
// turns it into the locale's byte and the terminal shows it as it is.
bool LocaleShows(wchar_t glyph) {
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  return wcrtomb(bytes, glyph, &state) != static_cast<size_t>(-1) && wcwidth(glyph) == 1;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

// No echo, no line editing, no Ctrl+S/Ctrl+Q flow control and no CR to LF,
// so every key reaches the decoder as sent; ISIG stays, so Ctrl+C and Ctrl+Z
// remain the signals the shell expects.
termios RawSettings(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Ends the run for a file the terminal needs that could not be opened, with
// the code of the cause: running out of file descriptors is said as such.
[[noreturn]] void ReportTerminalOpenFailure(const std::string& file, int error) {
  int code = error == EMFILE || error == ENFILE ? kTooManyFiles : kAccessError;
  FatalErrorReport(code, file + " could not be opened: " + std::strerror(error));
}

// A stream of its own on the terminal for the library, which closes it.
FILE* OpenTerminalStream(int fd, const char* mode) {
  int copy = dup(fd);
  FILE* stream = copy >= 0 ? fdopen(copy, mode) : nullptr;
  if (stream != nullptr) return stream;
  int error = errno;
  if (copy >= 0) ::close(copy);
  const char* name = ttyname(fd);
  ReportTerminalOpenFailure(std::string("the terminal ") + (name ? name : "/dev/tty"), error);
}

class TerminalPlatform : public Platform {
 public:
  ~TerminalPlatform() override { Stop(); }
  void Start() override;
  void Stop() override;
  void ShowPage(const VideoPage& page, int pointerRow, int pointerColumn) override;
  void ForgetShownPage() override;
  InputEvent NextEvent(int waitMilliseconds) override;
  void Beep(int hertz, int milliseconds) override;
  double Now() override;
  bool HasMouse() override;

 private:
  void OpenTerminal();
  void OpenScreen();
  void TakeTerminal(const std::string& modeBytes);
  void HandleSignals();
  void FitToTerminal();
  std::string PageClearBytes();
  std::string BelowPageBytes(int rows);
  bool HoldingInput();
  void ShowSizeNotice();
  void Paint();
  struct CellLook {
    wchar_t glyph = L' ';
    attr_t attributes = A_NORMAL;
    bool solid = false;  // a blank in the foreground colour stands for the glyph
  };
  void ChooseFallback(uint8_t character, CellLook& look);
  void DrawCell(int row, int column, uint8_t character, uint8_t attribute);
  int PairFor(int foreground, int background);
  void WaitForInput(int milliseconds);

  SCREEN* screen_ = nullptr;
  int inFd_ = -1, outFd_ = -1;
  bool started_ = false;
  termios saved_{}, raw_{};
  std::string modesOn_, resetBytes_, resumeBytes_, clearBytes_, belowPageBytes_;
  std::string fallbackNote_;
  bool utf8_ = true;
  wchar_t glyphs_[256] = {};  // what the locale shows of each byte, 0 for none
  int colours_ = 0;
  int paletteLimit_ = 8;  // in direct colour, the numbers sent as palette entries
  std::map<std::pair<int, int>, int> pairs_;  // terminal colours to their pair
  int nextPair_ = 1;
  int mouse_ = -1;  // not yet known
  int rows_ = 0, columns_ = 0;
  bool tooSmall_ = false;
  bool fullRepaint_ = true;
  VideoPage wanted_{}, shown_{};
  int wantedPointer_[2] = {0, 0}, shownPointer_[2] = {0, 0};
  InputDecoder decoder_;
  bool backFromWork_ = false;  // the last look for input handed out an event
};

void TerminalPlatform::OpenTerminal() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    inFd_ = STDIN_FILENO;
    outFd_ = STDOUT_FILENO;
  } else {
    inFd_ = outFd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (inFd_ < 0) ReportTerminalOpenFailure("the terminal /dev/tty", errno);
  }
  if (tcgetattr(inFd_, &saved_) != 0)
    FatalErrorReport(kAccessError, std::string("the terminal settings could not be read: ") +
                                       std::strerror(errno));
  raw_ = RawSettings(saved_);
  // Only the character type: numbers are written the same in every locale.
  setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int byte = 0; byte < 256; ++byte) {
    auto glyph = static_cast<wchar_t>(Cp437Glyph(static_cast<uint8_t>(byte)));
    glyphs_[byte] = LocaleShows(glyph) ? glyph : L'\0';
  }
  ResetInputDecoder(decoder_, EscapeDelayFrom(std::getenv("ESCDELAY")), utf8_);
  // Keys typed before the program takes the terminal went through the
  // shell's settings: with ICRNL an Enter among them waits as LF.
  int waiting = 0;
  if ((saved_.c_iflag & ICRNL) != 0 && (saved_.c_iflag & INLCR) == 0 &&
      ioctl(inFd_, FIONREAD, &waiting) == 0 && waiting > 0)
    decoder_.cookedBytes = static_cast<size_t>(waiting);
  if (!utf8_) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      wint_t character = btowc(byte);
      if (character != WEOF)
        decoder_.localeCharacters[byte - 0x80] = static_cast<char32_t>(character);
    }
  }
}

void TerminalPlatform::OpenScreen() {
  FILE* output = OpenTerminalStream(outFd_, "w");
  FILE* input = OpenTerminalStream(inFd_, "r");
  const char* term = std::getenv("TERM");
  std::string name = ChooseTerminal(term, fallbackNote_);
  ReadDescription(name, [&] {
    screen_ = newterm(name.c_str(), output, input);
    return screen_ != nullptr;
  });
  // The lists load meanwhile, so the library may be the one that finds the
  // memory the host allows used up.
  if (screen_ == nullptr && errno == ENOMEM)
    FatalErrorReport(kOutOfMemory, "out of memory setting up the terminal type " + name +
                                       ": the host refused an allocation");
  if (screen_ == nullptr)
    FatalErrorReport(kAccessError,
                     "the terminal type " + name + " could not be set up: " + std::strerror(errno));
  set_term(screen_);
  decoder_.backspaceByte = BackspaceByteFrom(saved_.c_cc[VERASE], Capability("kbs"));
  colours_ = has_colors() && start_color() == OK ? COLORS : 0;
  if (colours_ >= kDirectColours) paletteLimit_ = PaletteLimit(Capability("setaf"));
  pairs_.clear();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // Without this, an update stops half way when a key is waiting, and a page
  // that then does not change again would never be finished.
  typeahead(-1);
  leaveok(stdscr, TRUE);
  curs_set(0);
  tcsetattr(inFd_, TCSADRAIN, &raw_);
  def_prog_mode();  // the library's own resume must come back to these settings
  // Until full-screen mode has once been left and resumed, the library writes
  // at every cursor move, so that an update reaches the terminal a line at a
  // time; after it, an update goes out a full output buffer at a time.
  // Nothing is drawn yet.
  endwin();
  doupdate();
  modesOn_ = std::string(kAltKeysOn) + (HasMouse() ? kMouseOn : "");
  resetBytes_ = (HasMouse() ? std::string(kMouseOff) : "") + Capability("sgr0") +
                Capability("cnorm") + Capability("rmcup") + kAltKeysOff;
  resumeBytes_ = Capability("smcup") + Capability("civis") + modesOn_;
  clearBytes_ = PageClearBytes();
  belowPageBytes_ = BelowPageBytes(LINES);
}

// Without an alternate screen the page stays on the terminal when the run
// stops: the cursor goes to the terminal's last row and a line on, so that
// the shell writes below the page.
std::string TerminalPlatform::BelowPageBytes(int rows) {
  std::string address = Capability("cup");
  if (!Capability("rmcup").empty() || address.empty() || rows < 1) return "";
  return std::string(tiparm(address.c_str(), rows - 1, 0)) + "\r\n";
}

// The page as Quit leaves it: blank in light grey on black, cursor home.
std::string TerminalPlatform::PageClearBytes() {
  std::string colours;
  std::string foreground = Capability("setaf"), background = Capability("setab");
  // Colour numbers beyond 256 are direct colours, not palette entries.
  if (colours_ >= 8 && colours_ <= 256 && !foreground.empty() && !background.empty()) {
    TerminalColours grey = MapAttribute(0x07, colours_, paletteLimit_);
    colours = tiparm(foreground.c_str(), grey.foreground);
    colours += tiparm(background.c_str(), grey.background);
  }
  std::string clear = Capability("clear");
  if (clear.empty()) clear = Capability("home") + Capability("ed");
  return Capability("sgr0") + colours + clear + Capability("sgr0");
}

// The settings and modes of the program; the signal handlers learn how to
// undo them.
void TerminalPlatform::TakeTerminal(const std::string& modeBytes) {
  tcsetattr(inFd_, TCSADRAIN, &raw_);
  WriteAll(outFd_, modeBytes);
  SetTerminalRestore(outFd_, saved_,
                     {.reset = resetBytes_, .clear = clearBytes_, .belowPage = belowPageBytes_});
}

void TerminalPlatform::Start() {
  if (started_) return;
  // The library switches to the alternate screen as it opens; a signal in
  // between would find no way back armed yet, so it waits until the end of
  // this block (a fatal report on the way lets it through as well).
  struct SignalsHeld {
    SignalsHeld() { HoldHostSignals(); }
    ~SignalsHeld() { ReleaseHostSignals(); }
  } held;
  if (screen_ == nullptr) {
    OpenTerminal();
    OpenScreen();
    InstallHostSignals();  // after the library, which sets handlers of its own
    TakeTerminal(modesOn_);
  } else {
    // After Stop the library re-enters full-screen mode at the next update.
    TakeTerminal(Capability("civis") + modesOn_);
  }
  started_ = true;
  FitToTerminal();
}

// True when no cell of the page shows a character (a blank or a NUL in any
// colours).
bool PageIsBlank(const VideoPage& page) {
  for (size_t cell = 0; cell < page.size(); cell += 2) {
    if (page[cell] != ' ' && page[cell] != 0) return false;
  }
  return true;
}

void TerminalPlatform::Stop() {
  if (!started_) return;
  started_ = false;
  ClearTerminalRestore();
  WriteAll(outFd_, HasMouse() ? kMouseOff : "");
  endwin();
  // Without an alternate screen the last page stays on the terminal, with the
  // cursor on its last row: a page left blank (Quit clears it) is a cleared
  // screen, whose cursor is home, so the shell begins at the top.
  if (Capability("rmcup").empty() && PageIsBlank(shown_)) WriteAll(outFd_, Capability("home"));
  // After the library's own last words, so nothing of its sets the keys back.
  WriteAll(outFd_, kAltKeysOff);
  tcsetattr(inFd_, TCSADRAIN, &saved_);
  // Once, after the screen is gone, so that it stays readable in the shell.
  if (!fallbackNote_.empty()) WriteAll(STDERR_FILENO, fallbackNote_);
  fallbackNote_.clear();
}

void TerminalPlatform::HandleSignals() {
  bool resumed = TakeResumeSignal();
  bool resized = TakeResizeSignal();
  // The stop handler gave everything back behind the library's back, so the
  // modes are set again by hand.
  if (resumed) TakeTerminal(resumeBytes_);
  if (resumed || resized) FitToTerminal();
}

void TerminalPlatform::FitToTerminal() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = LINES;
    columns_ = COLS;
  }
  if (rows_ != LINES || columns_ != COLS) resizeterm(rows_, columns_);
  if (std::string below = BelowPageBytes(rows_); below != belowPageBytes_) {
    belowPageBytes_ = below;
    SetBelowPageRestore(belowPageBytes_);
  }
  werase(stdscr);
  clearok(curscr, TRUE);
  fullRepaint_ = true;
  tooSmall_ = rows_ < kScreenRows || columns_ < kScreenColumns;
  if (tooSmall_) return ShowSizeNotice();
  Paint();
}

// The notice's words laid out in rows of at most width columns, a word never
// split unless it is wider than a row; a size such as "80 x 25" is one word.
// (term.h defines "lines" and "columns", so neither names anything here.)
std::vector<std::string> NoticeRows(const std::vector<std::string>& words, int width) {
  std::vector<std::string> laid(1);
  const auto room = static_cast<size_t>(std::max(width, 1));
  for (const std::string& word : words) {
    if (!laid.back().empty() && laid.back().size() + 1 + word.size() > room) laid.emplace_back();
    if (!laid.back().empty()) laid.back() += ' ';
    laid.back() += word;
  }
  return laid;
}

std::string SizeText(int across, int down) {
  return std::to_string(across) + " x " + std::to_string(down);
}

void TerminalPlatform::ShowSizeNotice() {
  // One row from 60 columns on; a narrower terminal has it over as many rows
  // as it needs, so that both sizes can be read.
  const std::string needed = SizeText(kScreenColumns, kScreenRows) + ";";
  const std::string now = SizeText(columns_, rows_);
  const std::vector<std::string> words = {"vlxbrowse", "needs",    "at", "least", needed,
                                          "this",      "terminal", "is", now};
  const std::vector<std::string> laid = NoticeRows(words, columns_);
  for (size_t row = 0; row < laid.size() && row < static_cast<size_t>(std::max(rows_, 0)); ++row) {
    mvwaddnstr(stdscr, static_cast<int>(row), 0, laid[row].c_str(), columns_);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalPlatform::ShowPage(const VideoPage& page, int pointerRow, int pointerColumn) {
  if (!started_) return;
  HandleSignals();
  bool onPage = pointerRow >= 1 && pointerRow <= kScreenRows && pointerColumn >= 1 &&
                pointerColumn <= kScreenColumns;
  int pointer[2] = {onPage ? pointerRow : 0, onPage ? pointerColumn : 0};
  if (!fullRepaint_ && page == shown_ && pointer[0] == shownPointer_[0] &&
      pointer[1] == shownPointer_[1])
    return;
  wanted_ = page;
  wantedPointer_[0] = pointer[0];
  wantedPointer_[1] = pointer[1];
  if (!tooSmall_) Paint();
}

// The terminal is cleared and every cell sent again at the next update.
void TerminalPlatform::ForgetShownPage() {
  if (!started_) return;
  clearok(curscr, TRUE);
  fullRepaint_ = true;
}

// Draws the cells of the wanted page that differ from the shown one, and the
// pointer's old and new cells.
void TerminalPlatform::Paint() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      int offset = CellOffset(row, column);
      bool pointer = row == wantedPointer_[0] && column == wantedPointer_[1];
      bool wasPointer = row == shownPointer_[0] && column == shownPointer_[1];
      if (!fullRepaint_ && !pointer && !wasPointer && wanted_[offset] == shown_[offset] &&
          wanted_[offset + 1] == shown_[offset + 1])
        continue;
      uint8_t attribute = wanted_[offset + 1];
      DrawCell(row - 1, column - 1, wanted_[offset],
               pointer ? PointerAttribute(attribute) : attribute);
    }
  }
  shown_ = wanted_;
  shownPointer_[0] = wantedPointer_[0];
  shownPointer_[1] = wantedPointer_[1];
  fullRepaint_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

// A glyph the locale lacks: a blank in the foreground colour for a block
// (exact, where the line-drawing set's block is often a "#"), the terminal's
// line-drawing character, or a look-alike.
void TerminalPlatform::ChooseFallback(uint8_t character, CellLook& look) {
  Cp437Fallback fallback = Cp437FallbackOf(character);
  chtype lineDrawing =
      fallback.lineDrawing ? acs_map[static_cast<unsigned char>(fallback.lineDrawing)] : 0;
  if (fallback.solid) {
    look.glyph = L' ';
    look.solid = true;
  } else if (lineDrawing & A_ALTCHARSET) {
    look.glyph = static_cast<wchar_t>(lineDrawing & A_CHARTEXT);
    look.attributes |= A_ALTCHARSET;
  } else {
    look.glyph = static_cast<unsigned char>(fallback.ascii);
  }
}

void TerminalPlatform::DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
  CellLook look;
  look.glyph = glyphs_[character];
  if (look.glyph == L'\0') ChooseFallback(character, look);
  // A solid glyph is a blank with the foreground colour as its background.
  if (look.solid) attribute = static_cast<uint8_t>((attribute & 15) * 0x11);
  TerminalColours colours = MapAttribute(attribute, colours_, paletteLimit_);
  int pair = colours_ >= 8 ? PairFor(colours.foreground, colours.background) : 0;
  attr_t attributes = look.attributes;
  if (colours.bold) attributes |= A_BOLD;
  if (colours.reverse) attributes |= A_REVERSE;
  if (colours.underline) attributes |= A_UNDERLINE;
  wchar_t text[2] = {look.glyph, L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, static_cast<short>(pair), &pair);
  // Placing without moving the cursor also writes the bottom-right cell
  // without scrolling the screen.
  mvwadd_wchnstr(stdscr, row, column, &cell, 1);
}

// Colour pairs are handed out once each and never reused, so a cell already
// on the screen never changes colour behind the page's back.
int TerminalPlatform::PairFor(int foreground, int background) {
  auto known = pairs_.find({foreground, background});
  if (known != pairs_.end()) return known->second;
  int pair = 0;
  if (nextPair_ < COLOR_PAIRS && init_extended_pair(nextPair_, foreground, background) == OK)
    pair = nextPair_++;
  pairs_[{foreground, background}] = pair;
  return pair;
}

InputEvent TerminalPlatform::NextEvent(int waitMilliseconds) {
  // Without a way for a resize to end the wait, no wait is long.
  if (waitMilliseconds == kUntilInput && (!started_ || SignalWakeDescriptor() < 0)) {
    waitMilliseconds = kWaitWithoutWake;
  }
  if (!started_) {
    if (waitMilliseconds > 0) usleep(static_cast<useconds_t>(waitMilliseconds) * 1000);
    return {};
  }
  HandleSignals();
  const double deadline =
      waitMilliseconds == kUntilInput ? HUGE_VAL : Now() + waitMilliseconds / 1000.0;
  InputEvent event;
  for (;;) {
    double now = Now();
    // Nothing acts where the user cannot see it: while the size notice is
    // up, input is decoded and held, and taken once the page is back; nor
    // does any wait end before then, or an element that repeats what a
    // held button does as time passes would go on unseen, its release held
    // with the rest.
    bool holding = HoldingInput();
    // The wait for the rest of a sequence counts from when the program is
    // back from the work an event gave it: a read can end inside a sequence
    // (a buffer filled by keys typed far ahead) whose rest waits unread
    // while the program works through the keys before it. A look that
    // found nothing (a button held, asked again soon) leaves the wait going.
    if (backFromWork_ && decoder_.events.empty() && !decoder_.pending.empty()) {
      KeepPendingInput(decoder_, now);
      backFromWork_ = false;
    }
    if (!holding && TakeDecodedEvent(decoder_, now, event)) {
      backFromWork_ = true;
      return event;
    }
    // A sequence whose wait is over is held as what it decodes to, or the
    // wait for it, over already, would end every turn at once.
    if (holding) ExpirePendingInput(decoder_, now);
    double left = holding ? HUGE_VAL : deadline - now;
    double escape = holding && !decoder_.events.empty() ? -1 : DecoderWaitLimit(decoder_, now);
    if (escape >= 0 && escape < left) left = escape;
    if (!holding && left <= 0 && now >= deadline) return {};
    WaitForInput(left == HUGE_VAL ? -1 : left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0);
    HandleSignals();
  }
}

// A press or a wheel notch made while the size notice is up points at a
// cell of a page that was not on the screen, so it is dropped rather than
// held with the keys; a release stays, so that a button held since before
// the notice is let go.
void DropPointingAtNoPage(std::deque<InputEvent>& events, size_t from) {
  events.erase(std::remove_if(events.begin() + static_cast<ptrdiff_t>(from), events.end(),
                              [](const InputEvent& event) {
                                return event.kind == InputEvent::Kind::kPress ||
                                       event.kind == InputEvent::Kind::kWheel;
                              }),
               events.end());
}

bool TerminalPlatform::HoldingInput() {
  return tooSmall_;
}

// One read takes everything the terminal has sent so far, so a burst of
// typed-ahead keys or mouse reports is decoded in one go.
void TerminalPlatform::WaitForInput(int milliseconds) {
  // With enough held, the rest waits in the terminal; only a signal (the
  // resize) or the time ends the wait. A milliseconds of -1 waits for input
  // or a resize or resume however long it takes.
  bool full = HoldingInput() && decoder_.events.size() >= kHeldEventLimit;
  pollfd waits[2] = {{full ? -1 : inFd_, POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
  if (poll(waits, 2, milliseconds) <= 0) return;  // time up, or a signal to handle
  if (waits[1].revents & POLLIN) {
    ClearSignalWake();  // the signal itself is taken next
    return;
  }
  pollfd& wait = waits[0];
  if (wait.revents & POLLIN) {
    char bytes[4096];
    ssize_t count = ::read(inFd_, bytes, sizeof bytes);
    if (count > 0) {
      const size_t before = decoder_.events.size();
      FeedInputBytes(decoder_, bytes, static_cast<size_t>(count), Now());
      if (HoldingInput()) DropPointingAtNoPage(decoder_.events, before);
      return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  }
  // The terminal has gone: nobody is left to answer, so end as a hang-up.
  EndRunAsHangup();
}

void TerminalPlatform::Beep(int, int) {
  if (started_)
    beep();
  else
    WriteAll(outFd_ >= 0 ? outFd_ : STDOUT_FILENO, "\a");
}

double TerminalPlatform::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool TerminalPlatform::HasMouse() {
  if (mouse_ >= 0) return mouse_ == 1;
  const char* term = std::getenv("TERM");
  std::string name = term ? term : "";
  mouse_ = 0;
  for (const char* known : kMouseTerminals)
    if (name.find(known) != std::string::npos) mouse_ = 1;
  if (mouse_ == 0 && !name.empty() && name != "linux" && name != "dumb") {
    if (screen_ != nullptr) {
      mouse_ = Capability("kmous").empty() ? 0 : 1;
    } else {
      TERMINAL* before = cur_term;
      int error = 0;
      if (setupterm(name.c_str(), STDOUT_FILENO, &error) == OK) {
        mouse_ = Capability("kmous").empty() ? 0 : 1;
        del_curterm(cur_term);
      }
      set_curterm(before);
    }
  }
  return mouse_ == 1;
}

}  // namespace

std::shared_ptr<Platform> MakeTerminalPlatform() {
  return std::make_shared<TerminalPlatform>();
}
