// The pseudo-terminal driver of the benchmarks: the program gets a new
// session with the terminal as its controlling one, so Ctrl+C, resizes and
// hang-ups reach it as they would from a real terminal.
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Starts a program on a new pseudo-terminal, sends it keystrokes and measures how its output
// arrives. Starting forks the child and leaves the parent with a session holding the master
// descriptor and the process id. Everything the program prints is appended to the session's
// output, and the waiting functions are loops around one read step that also notices the exit. The
// mark is an offset into that output which limits text searches to what came later. A started
// session has to be ended, which kills and reaps a program still running and closes the master.
extern char** environ;

namespace {

// Runs in the parent, because the search allocates memory and the child may not after fork. A name
// with a slash is returned as it stands, so a relative one is resolved only after the child has
// changed directory. A name found nowhere also comes back unchanged and is left for execve to try.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

// The inherited environment with TERM and the extra entries put over it.
std::vector<std::string> SessionEnvironment(const PtyOptions& options) {
  std::vector<std::string> extra = options.environment;
  extra.insert(extra.begin(), "TERM=xterm-256color");
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& e : extra)
      if (e.substr(0, e.find('=')) == name) replaced = true;
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until exec. The
// closing null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void RunChild(const char* slaveName, const char* directory, const char* program,
                           char* const* argv, char* const* envp) {
  // Must come first: only a session leader without a controlling terminal can take one with
  // TIOCSCTTY.
  setsid();
  int slave = ::open(slaveName, O_RDWR);
  if (slave < 0) ::_exit(127);
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // If the slave itself landed on 0, 1 or 2, closing it would take away a standard stream.
  if (slave > 2) ::close(slave);
  if (*directory != '\0' && chdir(directory) != 0) ::_exit(127);
  execve(program, argv, envp);
  ::_exit(127);
}

void NoteExit(PtySession& session, int waitStatus) {
  session.exited = true;
  // Follows the shell's convention, so a program killed by SIGKILL (9) is recorded as 137.
  session.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

void CheckExit(PtySession& session) {
  // A reaped process id may be given to another process, so it is not waited for again once the
  // exit is noted.
  if (session.exited || session.pid < 0) return;
  int waitStatus = 0;
  if (waitpid(session.pid, &waitStatus, WNOHANG) == session.pid) NoteExit(session, waitStatus);
}

}  // namespace

// The monotonic clock is not moved by changes to the system time, but only differences between two
// readings mean anything.
double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

PtySession StartPtySession(const std::vector<std::string>& arguments, const PtyOptions& options) {
  if (arguments.empty()) throw std::runtime_error("no program to start");
  PtySession session;
  // O_CLOEXEC keeps the master out of the executed program; a copy held there would keep the
  // terminal open after the parent closes its own.
  session.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (session.master < 0 || grantpt(session.master) != 0 || unlockpt(session.master) != 0)
    throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
  std::string slaveName = ptsname(session.master);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // Set before the fork, so that the program finds the right size the first time it asks.
  ioctl(session.master, TIOCSWINSZ, &size);
  std::string program = FindProgram(arguments[0]);
  // These strings and pointer lists are built before the fork, so that the child only has to use
  // them.
  std::vector<std::string> argv = arguments;
  std::vector<std::string> envp = SessionEnvironment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(envp);
  session.pid = fork();
  if (session.pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (session.pid == 0)
    RunChild(slaveName.c_str(), options.workingDirectory.c_str(), program.c_str(),
             argvPointers.data(), envPointers.data());
  return session;
}

// The terminal may take only part of the bytes at once, so the loop goes on from where the last
// write stopped.
void WriteToSession(PtySession& session, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = ::write(session.master, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

void ReadSession(PtySession& session, double seconds) {
  // Cut to whole milliseconds: 0.005 waits up to 5, and 0.0005 only looks at what is already
  // there.
  int milliseconds = seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
  for (;;) {
    pollfd wait{session.master, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0) break;
    char bytes[65536];
    ssize_t count = ::read(session.master, bytes, sizeof bytes);
    if (count <= 0) break;  // EIO once the program has closed its side
    session.output.append(bytes, static_cast<size_t>(count));
    // Only the first poll waits; later ones just collect what is ready, so the call returns soon
    // after the output pauses.
    milliseconds = 0;
  }
  CheckExit(session);
}

void MarkSession(PtySession& session) {
  session.mark = session.output.size();
}

// Leaves the mark where it is, so a second wait for the same text succeeds at once unless
// MarkSession is called in between.
bool WaitForText(PtySession& session, const std::string& text, double timeoutSeconds) {
  double deadline = WallSeconds() + timeoutSeconds;
  for (;;) {
    // Searched before the exit and the deadline are looked at, so text brought by the last read
    // still counts.
    if (session.output.find(text, session.mark) != std::string::npos) return true;
    if (session.exited || WallSeconds() >= deadline) return false;
    ReadSession(session, 0.01);
  }
}

bool WaitForQuiet(PtySession& session, double quietSeconds, double timeoutSeconds) {
  double deadline = WallSeconds() + timeoutSeconds;
  // Silence is counted from the call, so a program that prints nothing at all is quiet after
  // quietSeconds.
  double lastOutput = WallSeconds();
  size_t seen = session.output.size();
  for (;;) {
    double now = WallSeconds();
    if (now - lastOutput >= quietSeconds) return true;
    if (now >= deadline) return false;
    ReadSession(session, 0.005);
    if (session.output.size() != seen) {
      seen = session.output.size();
      lastOutput = WallSeconds();
    }
  }
}

// Returns the time from just before the key is written to the last output seen, without the
// silence that proves it was the last. With output after 0.012 and 0.040 seconds and quietSeconds
// at 0.1, the loop ends near 0.14 and the result is about 0.04. It is -1 when nothing was printed
// before the timeout or the exit.
double SecondsUntilQuiet(PtySession& session, const std::string& key, double quietSeconds,
                         double timeoutSeconds) {
  MarkSession(session);
  double start = WallSeconds();
  double last = -1;
  WriteToSession(session, key);
  for (;;) {
    size_t before = session.output.size();
    ReadSession(session, 0.002);
    double now = WallSeconds();
    if (session.output.size() > before) {
      last = now;
    } else if (last >= 0 && now - last >= quietSeconds) {
      break;
    } else if (now - start > timeoutSeconds || session.exited) {
      break;
    }
  }
  return last < 0 ? -1 : last - start;
}

int WaitForExit(PtySession& session, double timeoutSeconds) {
  double deadline = WallSeconds() + timeoutSeconds;
  while (!session.exited) {
    // Keep reading, or a program with much output left blocks on a full terminal.
    ReadSession(session, 0.01);
    // After -1 the program is still running, and the session can be waited on again or ended.
    if (!session.exited && WallSeconds() >= deadline) return -1;
  }
  return session.status;
}

void EndSession(PtySession& session) {
  // Picks up an exit that has already happened, so that its real status is kept and no signal is
  // sent.
  CheckExit(session);
  if (!session.exited && session.pid > 0) {
    ::kill(session.pid, SIGKILL);
    int waitStatus = 0;
    if (waitpid(session.pid, &waitStatus, 0) == session.pid) NoteExit(session, waitStatus);
  }
  if (session.master >= 0) ::close(session.master);
  // A second call then does not close a descriptor number that may since belong to something else.
  session.master = -1;
}
