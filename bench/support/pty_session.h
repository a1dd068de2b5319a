// A program run in a pseudo-terminal of its own, as a person at an 80 x 25
// terminal would run it: keys written in, output read and counted, waits for
// a text or for quiet, wall time measured, the exit status collected.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// What an xterm sends for the keys the benchmarks press.
namespace XtermKey {
inline constexpr char kTab[] = "\t";
inline constexpr char kHome[] = "\x1b[H";
inline constexpr char kEnd[] = "\x1b[F";
inline constexpr char kDown[] = "\x1b[B";
inline constexpr char kPgDn[] = "\x1b[6~";
inline constexpr char kRight[] = "\x1b[C";
inline constexpr char kLeft[] = "\x1b[D";
}  // namespace XtermKey

struct PtySession {
  pid_t pid = -1;
  int master = -1;
  std::string output;  // everything the program wrote
  size_t mark = 0;     // where the waits start looking
  bool exited = false;
  int status = -1;  // exit status, or 128 + signal
};

struct PtyOptions {
  std::string workingDirectory;          // empty: the current one
  std::vector<std::string> environment;  // extra "NAME=value", over the inherited ones
  int rows = 25;
  int columns = 80;
};

// Starts arguments[0] (looked up on PATH when it has no "/") with TERM set
// to xterm-256color; throws std::runtime_error when it cannot.
PtySession StartPtySession(const std::vector<std::string>& arguments, const PtyOptions& options);

void WriteToSession(PtySession& session, const std::string& bytes);
// Reads what is there, waiting at most seconds for the first byte.
void ReadSession(PtySession& session, double seconds);
// Makes the waits look only at output that comes after now.
void MarkSession(PtySession& session);
// True once text appears in the output after the mark; false at the timeout
// or when the program ends without it.
bool WaitForText(PtySession& session, const std::string& text, double timeoutSeconds);
// True once no output has come for quietSeconds; false at the timeout.
bool WaitForQuiet(PtySession& session, double quietSeconds, double timeoutSeconds);
// Sends key, then reads until quietSeconds pass without output; returns the
// seconds from sending to the last output it caused, or -1 when none came
// before the timeout or the program's end. The bytes it caused are those
// after the mark.
double SecondsUntilQuiet(PtySession& session, const std::string& key, double quietSeconds,
                         double timeoutSeconds);
// The exit status, or -1 at the timeout (the program is then left running).
int WaitForExit(PtySession& session, double timeoutSeconds);
// Kills the program if it still runs and closes the terminal.
void EndSession(PtySession& session);

// Monotonic wall-clock seconds.
double WallSeconds();
