// A real terminal for end-to-end tests: the program runs in its own tmux
// server (own socket in its own directory, 80 x 25, tmux-256color, C.UTF-8); keys and mouse
// reports go in as bytes, and the screen comes back as cells with colours.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One cell as tmux shows it. Colours are terminal colour numbers 0-255, or
// -1 for the terminal's default.
struct TerminalCell {
  std::string glyph;  // UTF-8
  int foreground = -1;
  int background = -1;
  bool bold = false;
};

struct TerminalScreen {
  std::vector<std::vector<TerminalCell>> rows;  // 25 rows of 80 cells
  // The text of row r (1-based), glyphs joined.
  std::string Row(int row) const;
  // Glyphs of row r from column c (1-based), count cells.
  std::string Text(int row, int column, int count) const;
  const TerminalCell& Cell(int row, int column) const;
  std::string All() const;
};

// The terminal colour numbers a DOS foreground and background are sent as
// in the test terminal (256 colours).
struct SentColours {
  int foreground;
  int background;
};
SentColours SentColoursOf(int dosForeground, int dosBackground);

class TmuxTerminal {
 public:
  TmuxTerminal();
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Starts program with args in directory; the shell's screen shows a marker
  // line first, so a test can see that it comes back. extraEnv: NAME=value.
  void Start(const std::filesystem::path& directory, const std::string& program,
             const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});
  // Starts program as a job of an interactive shell, where Ctrl+Z stops it
  // and "fg" resumes it.
  void StartUnderJobControl(const std::filesystem::path& directory, const std::string& program,
                            const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv = {});
  // One more line of the server's configuration, such as
  // "set -g alternate-screen off"; only before Start.
  void AddConfigLine(const std::string& line);
  // Named tmux keys ("Tab", "Enter", "Down", "BTab", "M-a", "C-c") or literal text.
  void SendKey(const std::string& tmuxKeyName);
  // The named keys in turn, times over, as fast as tmux can type them.
  void SendKeysRepeated(const std::vector<std::string>& tmuxKeyNames, int times);
  void SendText(const std::string& text);
  void SendBytes(const std::string& bytes);
  // An SGR mouse report: press then release of the left button at a 1-based cell.
  void ClickLeft(int row, int column);
  // Resizes the terminal, as a person dragging the window's corner would.
  void Resize(int columns, int rows);

  TerminalScreen Capture();
  // Waits until the screen contains text; false on timeout.
  bool WaitForText(const std::string& text, double seconds = 10);
  bool WaitForNoText(const std::string& text, double seconds = 10);
  // Waits for the program to end; its exit status, or -1 on timeout.
  int WaitExit(double seconds = 10);
  bool Exited();
  // What the program wrote to standard error.
  std::string StandardError();
  // From now on, the bytes the program sends to the terminal are kept as
  // sent, before tmux interprets them (tmux shows only UTF-8).
  void RecordOutput();
  std::string RecordedOutput();
  // A tmux format of the pane, for instance "#{alternate_on}".
  std::string PaneFormat(const std::string& format);
  // The pid of the program (for signals).
  int ProgramPid();
  // The terminal settings (stty -a) as the program left them, read by the
  // pane's shell right after the program ended; empty before that.
  std::string SettingsAfterExit();
  // tmux's paste buffers, one line each; a program's clipboard write
  // (OSC 52) lands here, as the server accepts it from applications.
  std::vector<std::string> PasteBuffers();

  static const char* kShellMarker;

 private:
  std::string ProgramCommand(const std::filesystem::path& directory, const std::string& program,
                             const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnv);
  std::vector<std::string> Tmux(std::vector<std::string> args);
  std::string socket_;
  std::filesystem::path work_;
};

// Path of the built browser, the bundled sample, and a fresh copy of the sample.
std::string BrowserPath();
std::filesystem::path SampleDirectory();

// What the program left different from the shell's terminal after it ended:
// empty when it gave the terminal back (main screen, cursor shown, no mouse or
// keypad modes, line mode and echo on, the shell's screen back in view).
std::string TerminalNotGivenBack(TmuxTerminal& terminal);

// Every regular file below dir, by path relative to dir, with its bytes.
std::map<std::string, std::string> SnapshotFiles(const std::filesystem::path& dir);

// A file system mounted for one test and detached when the object goes, even
// when the test fails. Mounting needs root; where it is refused the
// constructor throws, so the test fails instead of passing untested.
class ScratchMount {
 public:
  // A tmpfs of the given size (bytes) on directory, created if need be.
  static ScratchMount Tmpfs(const std::filesystem::path& directory, long bytes);
  // directory bound onto itself read-only: writes fail with EROFS.
  static ScratchMount ReadOnlyBind(const std::filesystem::path& directory);
  ScratchMount(ScratchMount&& other) noexcept;
  ScratchMount& operator=(ScratchMount&&) = delete;
  ~ScratchMount();
  // Turns the mount read-only in place.
  void RemountReadOnly();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchMount(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
  bool tmpfs_ = false;
};

// Fills the file system that holds directory until not one more block can be
// written, with a file named filler there; returns the bytes written.
long FillFileSystem(const std::filesystem::path& directory);
