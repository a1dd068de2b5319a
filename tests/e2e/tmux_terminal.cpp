// The tmux driver of the end-to-end tests.
#include "e2e/tmux_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "kit/colour_map.h"

// Drives a program inside a private tmux server and reads back what a user at that terminal would
// see. Each action is a separate tmux client run, aimed at a socket in a temporary directory. The
// shell started in the pane leaves its process number, the program's errors, the terminal settings
// and the exit status as files in that directory, and the waiting methods poll those files or
// fresh captures. Captures are parsed into a grid of styled cells, on which the text searches
// work. The rest checks that the terminal was given back, snapshots directories, and mounts or
// fills file systems for fault tests.
extern char** environ;

// Printed on the normal screen before the program starts, so finding it in a later capture shows
// that the shell's screen is back in view.
const char* TmuxTerminal::kShellMarker = "shell-screen-marker";

namespace {

// Runs a command found through PATH and returns its standard output; the exit status is collected
// but not reported. Throws only when the pipe or the start fails, so a command that itself fails
// gives whatever it printed, possibly nothing.
std::string RunCapture(const std::vector<std::string>& args) {
  int pipes[2];
  // Close-on-exec: a tmux server forked from the client must not inherit the
  // write end, or the read below never sees the end of the output.
  if (pipe2(pipes, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on descriptor 1 does not carry the close-on-exec flag, so the child keeps its
  // standard output while both original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipes[0]);
  std::vector<char*> argv;
  // The pointers borrow from args, which must stay unchanged until the spawn has returned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must go before the read loop, which would otherwise wait forever
  // for the end of the output.
  close(pipes[1]);
  if (rc != 0) {
    close(pipes[0]);
    throw std::runtime_error("cannot start " + args[0] + " (is it installed?)");
  }
  std::string out;
  char buffer[65536];
  ssize_t n;
  // The output is drained before waitpid: a child with more to say than the pipe holds would block
  // in its write and never exit.
  while ((n = read(pipes[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<size_t>(n));
  close(pipes[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// Inside single quotes the shell leaves everything as it is except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Gives an empty string for a file that does not exist yet, which the polling callers rely on.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Applies one SGR parameter list to the cell style.
void ApplySgr(const std::string& params, TerminalCell& style) {
  // An empty parameter counts as 0, and an empty list as a single 0, so both reset the style.
  std::vector<int> codes;
  std::stringstream in(params);
  std::string part;
  while (std::getline(in, part, ';')) codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    if (c == 0) {
      style = TerminalCell{};
    } else if (c == 1) {
      style.bold = true;
    } else if (c == 22) {
      style.bold = false;
    } else if (c >= 30 && c <= 37) {
      style.foreground = c - 30;
    } else if (c == 39) {
      style.foreground = -1;
    } else if (c >= 40 && c <= 47) {
      style.background = c - 40;
    } else if (c == 49) {
      style.background = -1;
    } else if (c >= 90 && c <= 97) {
      // The bright colours follow the eight normal ones: 91 gives 91 - 90 + 8 = 9.
      style.foreground = c - 90 + 8;
    } else if (c >= 100 && c <= 107) {
      // The 256-colour form takes three codes: in 38;5;208 the foreground becomes 208. The two
      // extra codes are then skipped, or the 5 and the 208 would be read as codes of their own.
      style.background = c - 100 + 8;
    } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? style.foreground : style.background) = codes[i + 2];
      i += 2;
    }
  }
}

// Takes the length from the lead byte's high bits: 0xE2 >> 4 is 14, so a block character has 3
// bytes. A stray continuation byte counts as 1, so the parser always moves on.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 6) return 2;
  if ((lead >> 4) == 14) return 3;
  if ((lead >> 3) == 30) return 4;
  return 1;
}

// Turns captured text with escape sequences into rows of cells, one cell for each UTF-8 character.
// The style lives outside the row, so a colour set on one row still holds on the next until a
// sequence changes it. Short rows and missing rows are filled with blanks to at least 80 by 25;
// larger screens keep their full size.
TerminalScreen ParseCapture(const std::string& text) {
  TerminalScreen screen;
  TerminalCell style;
  std::vector<TerminalCell> row;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      screen.rows.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      // The first letter ends the sequence. Only an 'm' sequence changes the style; the others are
      // skipped, and one without an end stops the parse.
      size_t end =
          text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), style);
      i = end + 1;
    } else if (c == 0x1b) {
      i += 2;
    } else {
      size_t n = Utf8Length(c);
      TerminalCell cell = style;
      cell.glyph = text.substr(i, n);
      row.push_back(cell);
      i += n;
    }
  }
  if (!row.empty()) screen.rows.push_back(row);
  for (auto& r : screen.rows) {
    while (r.size() < 80) r.push_back(TerminalCell{" ", style.foreground, style.background, false});
  }
  while (screen.rows.size() < 25) screen.rows.emplace_back(80, TerminalCell{" ", -1, -1, false});
  return screen;
}

}  // namespace

std::string TerminalScreen::Row(int row) const {
  return Text(row, 1, 80);
}

// Row and column count from 1, and count is in cells, not bytes: "ab█" is 3 cells but 5 bytes. A
// row outside the screen throws, while columns past the row's end are left out.
std::string TerminalScreen::Text(int row, int column, int count) const {
  std::string out;
  const auto& r = rows.at(static_cast<size_t>(row - 1));
  for (int c = column; c < column + count && c <= static_cast<int>(r.size()); ++c) {
    out += r[static_cast<size_t>(c - 1)].glyph;
  }
  return out;
}

const TerminalCell& TerminalScreen::Cell(int row, int column) const {
  return rows.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(column - 1));
}

// Joins the first 80 columns of every row with line ends, so a search over the result finds text
// only within one row, never across a wrap.
std::string TerminalScreen::All() const {
  std::string out;
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) out += Row(r) + "\n";
  return out;
}

// Packs both colours into one attribute byte, background in the high half: background 1 and
// foreground 14 give 1 * 16 + 14 = 30. The foreground must stay within 0 to 15, or it would spill
// into the background.
SentColours SentColoursOf(int dosForeground, int dosBackground) {
  TerminalColours sent =
      MapAttribute(static_cast<uint8_t>(dosBackground * 16 + dosForeground), 256);
  return {sent.foreground, sent.background};
}

TmuxTerminal::TmuxTerminal() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vlxe2e.XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so the pattern holds the real directory name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  work_ = pattern;
  // The server's socket lives in the test's own directory, so it goes with it
  // instead of piling up in the user's tmux directory.
  socket_ = (work_ / "tmux.socket").string();
  std::ofstream config(work_ / "tmux.conf");
  config << "set -g remain-on-exit on\n"
            "set -g status off\n"
            "set -g default-terminal tmux-256color\n"
            "set -g escape-time 0\n"
            // Lets a clipboard write from the program reach a paste buffer,
            // where a test can see it.
            "set -s set-clipboard on\n";
}

// The server is stopped first, while its socket still exists to reach it by. Errors in removing
// the directory are ignored, as the destructor should not throw for leftovers.
TmuxTerminal::~TmuxTerminal() {
  RunCapture({"tmux", "-S", socket_, "kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(work_, ignored);
}

// Runs one tmux command on this test's server and returns its output by lines. The configuration
// file is passed each time but takes effect only when the command starts the server.
std::vector<std::string> TmuxTerminal::Tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-S", socket_, "-f", (work_ / "tmux.conf").string()});
  std::string out = RunCapture(args);
  std::vector<std::string> lines;
  std::stringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Builds the shell line that both ways of starting use. $BASHPID names the subshell actually
// running the line, where $$ would still name the interactive shell under job control. Variables
// in extraEnv come after the defaults and so override them. The status is written to a temporary
// name and moved into place, so a reader never finds the file there but still empty.
std::string TmuxTerminal::ProgramCommand(const std::filesystem::path& directory,
                                         const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::vector<std::string>& extraEnv) {
  std::string command = "cd " + ShellQuote(directory.string()) + " && printf '%s\\n' " +
                        ShellQuote(kShellMarker) + " && echo $BASHPID > " +
                        ShellQuote((work_ / "pid").string()) +
                        " && env -u COLORTERM LANG=C.UTF-8 LC_ALL=C.UTF-8";
  for (const std::string& e : extraEnv) command += " " + ShellQuote(e);
  command += " " + ShellQuote(program);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " 2>" + ShellQuote((work_ / "stderr").string());
  // The settings are read before the status is published, so a test that
  // saw the exit also finds them.
  command += "; s=$?; stty -a > " + ShellQuote((work_ / "stty").string()) + " 2>&1";
  command += "; echo $s > " + ShellQuote((work_ / "status.tmp").string()) + "; mv " +
             ShellQuote((work_ / "status.tmp").string()) + " " +
             ShellQuote((work_ / "status").string());
  return command;
}

void TmuxTerminal::Start(const std::filesystem::path& directory, const std::string& program,
                         const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv) {
  // The pane stays alive with the screen as the program left it: a dead pane
  // is redrawn by tmux, hiding the cursor and the shell's lines.
  std::string command = ProgramCommand(directory, program, args, extraEnv) + "; exec sleep 86400";
  // bash, unlike dash, outlives a Ctrl+C that the program handles itself.
  Tmux({"new-session", "-d", "-x", "80", "-y", "25", "bash", "-c", command});
}

// Types the command into an interactive bash, which has job control, so Ctrl+Z and fg work as they
// do for a user. The wait for the prompt keeps the typing from starting before the shell reads its
// input; after 200 tries it goes on regardless.
void TmuxTerminal::StartUnderJobControl(const std::filesystem::path& directory,
                                        const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::vector<std::string>& extraEnv) {
  Tmux({"new-session", "-d", "-x", "80", "-y", "25", "env", "PS1=$ ", "bash", "--norc",
        "--noprofile", "-i"});
  for (int i = 0; i < 200 && Capture().All().find("$ ") == std::string::npos; ++i) Sleep(0.02);
  // One job in parentheses, so a stop halts the program and what follows it.
  SendText("(" + ProgramCommand(directory, program, args, extraEnv) + ")");
  SendKey("Enter");
}

// Must come before the start, because the server reads its configuration only once, when it
// starts.
void TmuxTerminal::AddConfigLine(const std::string& line) {
  std::ofstream(work_ / "tmux.conf", std::ios::app) << line << "\n";
}

void TmuxTerminal::SendKey(const std::string& tmuxKeyName) {
  Tmux({"send-keys", tmuxKeyName});
}
// With -l the text is typed letter by letter, so "Enter" here is five letters, where SendKey would
// press the key.
void TmuxTerminal::SendText(const std::string& text) {
  Tmux({"send-keys", "-l", text});
}

// The whole list is repeated in its order by a single tmux client: Home and End 3000 times make
// 6000 keys without 6000 process starts.
void TmuxTerminal::SendKeysRepeated(const std::vector<std::string>& tmuxKeyNames, int times) {
  std::vector<std::string> args = {"send-keys", "-N", std::to_string(times)};
  args.insert(args.end(), tmuxKeyNames.begin(), tmuxKeyNames.end());
  Tmux(args);
}

void TmuxTerminal::SendBytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-H"};
  char hex[3];
  // The bytes must be unsigned: a signed 0xc3 would widen to ffffffc3, and the three-byte buffer
  // would keep only "ff".
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  Tmux(args);
}

// Sends a press (M) and a release (m) of button 0 in the SGR mouse form, which names the column
// first: row 18, column 38 goes out as 0;38;18. Both count from 1.
void TmuxTerminal::ClickLeft(int row, int column) {
  std::string at = std::to_string(column) + ";" + std::to_string(row);
  SendBytes("\x1b[<0;" + at + "M");
  SendBytes("\x1b[<0;" + at + "m");
}

void TmuxTerminal::Resize(int columns, int rows) {
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

TerminalScreen TmuxTerminal::Capture() {
  std::string text;
  // -e keeps the colours as escape sequences and -N the trailing spaces. The line ends that Tmux
  // took off are put back, since the parser ends a row by them.
  for (const std::string& line : Tmux({"capture-pane", "-p", "-e", "-N"})) text += line + "\n";
  return ParseCapture(text);
}

bool TmuxTerminal::WaitForText(const std::string& text, double seconds) {
  // Only the sleeps are counted, not the time the captures take, so the real limit is somewhat
  // longer than seconds.
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (Capture().All().find(text) != std::string::npos) return true;
    Sleep(0.05);
  }
  return false;
}

bool TmuxTerminal::WaitForNoText(const std::string& text, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (Capture().All().find(text) == std::string::npos) return true;
    Sleep(0.05);
  }
  return false;
}

bool TmuxTerminal::Exited() {
  return std::filesystem::exists(work_ / "status");
}

// Returns the status as the shell saw it, so a death by signal reads as 128 plus its number, 143
// for SIGTERM. A timeout gives -1, which no shell status can be.
int TmuxTerminal::WaitExit(double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (Exited()) return std::stoi(ReadAll(work_ / "status"));
    Sleep(0.05);
  }
  return -1;
}

std::string TmuxTerminal::StandardError() {
  return ReadAll(work_ / "stderr");
}

// Records the raw bytes the pane receives from this call on; what was written earlier is not in
// the file.
void TmuxTerminal::RecordOutput() {
  Tmux({"pipe-pane", "-O", "cat >> " + ShellQuote((work_ / "output").string())});
}

std::string TmuxTerminal::RecordedOutput() {
  return ReadAll(work_ / "output");
}

std::string TmuxTerminal::PaneFormat(const std::string& format) {
  auto lines = Tmux({"display-message", "-p", format});
  return lines.empty() ? "" : lines[0];
}

int TmuxTerminal::ProgramPid() {
  // The pane's shell runs the program as its child (env execs the program).
  // The file exists before the shell has written its number into it.
  std::string shell;
  for (int i = 0; i < 500; ++i) {
    shell = ReadAll(work_ / "pid");
    if (!shell.empty() && shell.back() == '\n') break;
    Sleep(0.004);
  }
  while (!shell.empty() && (shell.back() == '\n' || shell.back() == ' ')) shell.pop_back();
  // The kernel lists the shell's children here, separated by spaces, and stoi takes the first. The
  // list is empty until the shell has forked the program, hence the retries; -1 means none
  // appeared.
  for (int i = 0; i < 100; ++i) {
    std::string children = ReadAll("/proc/" + shell + "/task/" + shell + "/children");
    if (!children.empty()) return std::stoi(children);
    Sleep(0.02);
  }
  return -1;
}

std::string BrowserPath() {
  return std::string(VLX_BINARY_DIR) + "/vlxbrowse";
}
std::filesystem::path SampleDirectory() {
  return std::filesystem::path(VLX_SOURCE_DIR) / "sample";
}

// Empty until the exit status is published; by then the settings file is complete.
std::string TmuxTerminal::SettingsAfterExit() {
  return Exited() ? ReadAll(work_ / "stty") : std::string();
}

std::vector<std::string> TmuxTerminal::PasteBuffers() {
  return Tmux({"list-buffers", "-F", "#{buffer_name}: #{buffer_sample}"});
}

namespace {

// Whether stty -a output shows the flag on ("echo", not "-echo").
bool SttyFlagOn(const std::string& settings, const std::string& flag) {
  std::stringstream in(settings);
  std::string word;
  while (in >> word) {
    if (word == flag) return true;
  }
  return false;
}

}  // namespace

// Lists everything the program left changed on the terminal, or returns an empty string when
// nothing was. Call it after WaitExit, since a program still running is reported as having no
// settings.
std::string TerminalNotGivenBack(TmuxTerminal& terminal) {
  std::string faults;
  auto expect = [&](const std::string& format, const std::string& want, const std::string& what) {
    std::string got = terminal.PaneFormat(format);
    if (got != want) faults += what + " (" + format + " is " + got + "); ";
  };
  expect("#{alternate_on}", "0", "still on the alternate screen");
  expect("#{cursor_flag}", "1", "cursor hidden");
  expect("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}", "0000",
         "mouse reporting left on");
  expect("#{keypad_cursor_flag}#{keypad_flag}", "00", "keypad mode left on");
  std::string settings = terminal.SettingsAfterExit();
  if (settings.empty()) {
    faults += "no terminal settings after the exit (has the program ended?); ";
  } else {
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
      if (!SttyFlagOn(settings, flag)) faults += std::string("left with -") + flag + "; ";
    }
  }
  if (terminal.Capture().All().find(TmuxTerminal::kShellMarker) == std::string::npos) {
    faults += "the shell's screen is not back in view; ";
  }
  return faults;
}

// Maps each regular file's path relative to dir to its bytes, so two snapshots can be compared
// directly. Empty directories leave no entry.
std::map<std::string, std::string> SnapshotFiles(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), dir).string()] = ReadAll(entry.path());
    }
  }
  return files;
}

ScratchMount ScratchMount::Tmpfs(const std::filesystem::path& directory, long bytes) {
  std::filesystem::create_directories(directory);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    throw std::runtime_error("cannot mount a tmpfs on " + directory.string() + ": " +
                             std::strerror(errno) +
                             " (the fault tests need root and mount permission)");
  }
  // The owner is made only once the mount has succeeded, so a failed mount leaves nothing to be
  // unmounted by the destructor.
  ScratchMount made(directory);
  made.tmpfs_ = true;
  return made;
}

ScratchMount ScratchMount::ReadOnlyBind(const std::filesystem::path& directory) {
  if (::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    throw std::runtime_error("cannot bind-mount " + directory.string() + ": " +
                             std::strerror(errno) +
                             " (the fault tests need root and mount permission)");
  }
  ScratchMount made(directory);
  // Linux ignores the read-only flag on the call that makes a bind mount, so it takes this second
  // step. If that throws, made already owns the mount and its destructor takes it off.
  made.RemountReadOnly();
  return made;
}

// Empties the other path explicitly, so that only one of the two objects unmounts.
ScratchMount::ScratchMount(ScratchMount&& other) noexcept
    : path_(std::exchange(other.path_, {})), tmpfs_(other.tmpfs_) {}

ScratchMount::~ScratchMount() {
  // A lazy unmount detaches the directory at once, even while a file in it is still open.
  if (!path_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
}

void ScratchMount::RemountReadOnly() {
  // With MS_BIND only this mount turns read-only and the file system beneath stays writable
  // elsewhere; a tmpfs is made read-only as a whole.
  unsigned long flags = MS_REMOUNT | MS_RDONLY | (tmpfs_ ? 0 : MS_BIND);
  if (::mount(nullptr, path_.c_str(), nullptr, flags, nullptr) != 0) {
    throw std::runtime_error("cannot remount " + path_.string() +
                             " read-only: " + std::strerror(errno));
  }
}

// Takes up all free space with one file, which stays there to hold it, and returns the bytes
// written. The sizes halve from 65536 down to 1, each repeated until a write fails.
long FillFileSystem(const std::filesystem::path& directory) {
  std::string path = (directory / "filler").string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  long total = 0;
  std::string chunk(65536, 'F');
  // Ever smaller writes take up the last partial blocks as well.
  for (size_t size = chunk.size(); size >= 1; size /= 2) {
    for (;;) {
      ssize_t put = ::write(fd, chunk.data(), size);
      if (put <= 0) break;
      total += put;
    }
  }
  ::close(fd);
  // A write can fail for reasons other than a full disk, so the free block count has to confirm
  // it.
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0 || info.f_bavail != 0) {
    throw std::runtime_error("could not fill the file system of " + directory.string());
  }
  return total;
}
