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
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Terminals that report the mouse although their description may not say so.
constexpr const char* kMouseTerminals[] = {"xterm",     "screen", "tmux", "rxvt",
                                           "alacritty", "kitty",  "foot", "wezterm"};

std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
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
  bool HoldingInput();
  void ShowSizeNotice();
  void Paint();
  void DrawCell(int row, int column, uint8_t character, uint8_t attribute);
  int PairFor(int foreground, int background);
  void WaitForInput(int milliseconds);

  SCREEN* screen_ = nullptr;
  int inFd_ = -1, outFd_ = -1;
  bool started_ = false;
  termios saved_{}, raw_{};
  std::string modesOn_, resetBytes_, resumeBytes_, clearBytes_;
  bool utf8_ = true;
  wchar_t glyphs_[256] = {};
  int colours_ = 0;
  int pairs_[16][16];
  int nextPair_ = 1;
  int mouse_ = -1;  // not yet known
  int rows_ = 0, columns_ = 0;
  bool tooSmall_ = false;
  bool fullRepaint_ = true;
  VideoPage wanted_{}, shown_{};
  int wantedPointer_[2] = {0, 0}, shownPointer_[2] = {0, 0};
  InputDecoder decoder_;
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
    glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : Cp437FallbackOf(static_cast<uint8_t>(byte)).ascii;
  }
  ResetInputDecoder(decoder_, EscapeDelayFrom(std::getenv("ESCDELAY")), utf8_);
}

void TerminalPlatform::OpenScreen() {
  FILE* output = OpenTerminalStream(outFd_, "w");
  FILE* input = OpenTerminalStream(inFd_, "r");
  const char* term = std::getenv("TERM");
  for (const char* name : {term, "xterm", "vt100"}) {
    if (name == nullptr || *name == '\0') continue;
    screen_ = newterm(name, output, input);
    if (screen_ != nullptr) break;
    // The description is a file too: without a descriptor left to read it
    // the name only looks unknown, and a fallback would be the wrong one.
    int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0)
      ReportTerminalOpenFailure(std::string("the terminal description of ") + name, errno);
    ::close(probe);
  }
  if (screen_ == nullptr)
    FatalErrorReport(kAccessError, std::string("the terminal type ") + (term ? term : "") +
                                       " is not known and no fallback could be used");
  set_term(screen_);
  decoder_.backspaceByte = BackspaceByteFrom(saved_.c_cc[VERASE], Capability("kbs"));
  colours_ = has_colors() && start_color() == OK ? COLORS : 0;
  std::memset(pairs_, -1, sizeof pairs_);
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
  modesOn_ = std::string(kAltKeysOn) + (HasMouse() ? kMouseOn : "");
  resetBytes_ = (HasMouse() ? std::string(kMouseOff) : "") + Capability("sgr0") +
                Capability("cnorm") + Capability("rmcup") + kAltKeysOff;
  resumeBytes_ = Capability("smcup") + Capability("civis") + modesOn_;
  clearBytes_ = PageClearBytes();
}

// The page as Quit leaves it: blank in light grey on black, cursor home.
std::string TerminalPlatform::PageClearBytes() {
  std::string colours;
  std::string foreground = Capability("setaf"), background = Capability("setab");
  // Colour numbers beyond 256 are direct colours, not palette entries.
  if (colours_ >= 8 && colours_ <= 256 && !foreground.empty() && !background.empty()) {
    TerminalColours grey = MapAttribute(0x07, colours_);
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
  SetTerminalRestore(outFd_, saved_, resetBytes_, clearBytes_);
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

void TerminalPlatform::Stop() {
  if (!started_) return;
  started_ = false;
  ClearTerminalRestore();
  WriteAll(outFd_, HasMouse() ? kMouseOff : "");
  endwin();
  // After the library's own last words, so nothing of its sets the keys back.
  WriteAll(outFd_, kAltKeysOff);
  tcsetattr(inFd_, TCSADRAIN, &saved_);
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
  werase(stdscr);
  clearok(curscr, TRUE);
  fullRepaint_ = true;
  tooSmall_ = rows_ < kScreenRows || columns_ < kScreenColumns;
  if (tooSmall_) return ShowSizeNotice();
  Paint();
}

void TerminalPlatform::ShowSizeNotice() {
  char notice[120];
  // Short enough to be read whole on a terminal of 60 columns.
  std::snprintf(notice, sizeof notice, "vlxbrowse needs at least %d x %d; this terminal is %d x %d",
                kScreenColumns, kScreenRows, columns_, rows_);
  mvwaddnstr(stdscr, 0, 0, notice, columns_);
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

void TerminalPlatform::DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
  TerminalColours colours = MapAttribute(attribute, colours_);
  int pair = colours_ >= 8 ? PairFor(colours.foreground, colours.background) : 0;
  attr_t attributes = A_NORMAL;
  if (colours.bold) attributes |= A_BOLD;
  if (colours.reverse) attributes |= A_REVERSE;
  wchar_t text[2] = {glyphs_[character], L'\0'};
  if (!utf8_) {
    Cp437Fallback fallback = Cp437FallbackOf(character);
    chtype lineDrawing =
        fallback.lineDrawing ? acs_map[static_cast<unsigned char>(fallback.lineDrawing)] : 0;
    if (lineDrawing & A_ALTCHARSET) {
      text[0] = static_cast<wchar_t>(lineDrawing & A_CHARTEXT);
      attributes |= A_ALTCHARSET;
    } else {
      text[0] = static_cast<unsigned char>(fallback.ascii);
    }
  }
  cchar_t cell;
  setcchar(&cell, text, attributes, static_cast<short>(pair), &pair);
  // Placing without moving the cursor also writes the bottom-right cell
  // without scrolling the screen.
  mvwadd_wchnstr(stdscr, row, column, &cell, 1);
}

// Colour pairs are handed out once each and never reused, so a cell already
// on the screen never changes colour behind the page's back.
int TerminalPlatform::PairFor(int foreground, int background) {
  int& pair = pairs_[foreground & 15][background & 15];
  if (pair >= 0) return pair;
  pair = 0;
  if (nextPair_ < COLOR_PAIRS && init_extended_pair(nextPair_, foreground, background) == OK)
    pair = nextPair_++;
  return pair;
}

InputEvent TerminalPlatform::NextEvent(int waitMilliseconds) {
  if (!started_) {
    if (waitMilliseconds > 0) usleep(static_cast<useconds_t>(waitMilliseconds) * 1000);
    return {};
  }
  HandleSignals();
  double deadline = Now() + waitMilliseconds / 1000.0;
  InputEvent event;
  for (;;) {
    double now = Now();
    // Nothing acts where the user cannot see it: while the size notice is
    // up, input is decoded and held, and taken once the page is back.
    bool holding = HoldingInput();
    if (!holding && TakeDecodedEvent(decoder_, now, event)) return event;
    double left = deadline - now;
    double escape = holding && !decoder_.events.empty() ? -1 : DecoderWaitLimit(decoder_, now);
    if (escape >= 0 && escape < left) left = escape;
    if (left <= 0 && now >= deadline) return {};
    WaitForInput(left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0);
    HandleSignals();
  }
}

bool TerminalPlatform::HoldingInput() {
  return tooSmall_;
}

// One read takes everything the terminal has sent so far, so a burst of
// typed-ahead keys or mouse reports is decoded in one go.
void TerminalPlatform::WaitForInput(int milliseconds) {
  // With enough held, the rest waits in the terminal; only a signal (the
  // resize) or the time ends the wait.
  bool full = HoldingInput() && decoder_.events.size() >= kHeldEventLimit;
  pollfd wait{full ? -1 : inFd_, POLLIN, 0};
  if (poll(&wait, 1, milliseconds) <= 0) return;  // time up, or a signal to handle
  if (wait.revents & POLLIN) {
    char bytes[4096];
    ssize_t count = ::read(inFd_, bytes, sizeof bytes);
    if (count > 0) return FeedInputBytes(decoder_, bytes, static_cast<size_t>(count), Now());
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
