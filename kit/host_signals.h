// The signals of a terminal program: every signal that would end the process
// gives the terminal back, deletes the temporary files and ends the run; stop
// and resume hand the terminal over and take it again; a crash cleans up the
// same way before dying of its signal; a resize is noted; a file grown past
// the size limit fails as a write instead of killing the process.
#pragma once

#include <termios.h>

#include <string>

// What gives the terminal back without the terminal library: the bytes that
// turn every mode off (reset), written to fd, then the settings saved at
// start-up. clear blanks the page as Quit leaves it (light grey on black,
// cursor home); it goes first when the run ends, so a terminal without an
// alternate screen shows the shell's prompt on a clean page. belowPage goes
// first when the run only stops and the page stays: on such a terminal it
// puts the cursor on a line of its own below the page, so the shell's lines
// do not land inside it.
struct RestoreBytes {
  std::string reset;
  std::string clear;
  std::string belowPage;
};
void SetTerminalRestore(int fd, const termios& saved, const RestoreBytes& bytes);
// New belowPage bytes (the terminal changed size); a signal meanwhile finds
// either none or the whole of them.
void SetBelowPageRestore(const std::string& belowPage);
void ClearTerminalRestore();

// Whether the page is blanked before the terminal is given back: it is when
// the run ends, not when it is only stopped.
enum class PageOnRestore { kKeep, kClear };
// Gives the terminal back if one is registered; async-signal-safe.
void RestoreTerminalNow(PageOnRestore page = PageOnRestore::kKeep);

// While the terminal is being taken there is no way back yet: the signals
// that end or stop the run wait (on the calling thread, which handles them)
// until the restore is armed and they are let through again.
void HoldHostSignals();
void ReleaseHostSignals();

// Installs the handlers; calling it again changes nothing.
void InstallHostSignals();
// Puts back the handlers that were there before InstallHostSignals.
void RemoveHostSignals();

// Set by the handlers, cleared when taken: the window changed size, or the
// program was stopped and has been resumed.
bool TakeResizeSignal();
bool TakeResumeSignal();
// A descriptor that becomes readable when a resize or a resume waits to be
// taken, for a wait for input to include; -1 where none could be made, and
// then a wait must end by itself soon. Cleared before the signals are taken.
int SignalWakeDescriptor();
void ClearSignalWake();

// Ends the run as a hang-up does: the terminal is given back as far as it
// still can be, the temporary files go, the exit status is 128 + SIGHUP.
[[noreturn]] void EndRunAsHangup();
