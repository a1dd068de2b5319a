// The signals of a terminal program: interrupt, terminate and hang-up give the
// terminal back and end the run; stop and resume hand the terminal over and
// take it again; a crash gives it back before dying; a resize is noted.
#pragma once

#include <termios.h>

#include <string>

// What gives the terminal back without the terminal library: the bytes that
// turn every mode off, written to fd, then the settings saved at start-up.
void SetTerminalRestore(int fd, const termios& saved, const std::string& resetBytes);
void ClearTerminalRestore();
// Gives the terminal back if one is registered; async-signal-safe.
void RestoreTerminalNow();

// Installs the handlers; calling it again changes nothing.
void InstallHostSignals();
// Puts back the handlers that were there before InstallHostSignals.
void RemoveHostSignals();

// Set by the handlers, cleared when taken: the window changed size, or the
// program was stopped and has been resumed.
bool TakeResizeSignal();
bool TakeResumeSignal();

// Ends the run as a hang-up does: the terminal is given back as far as it
// still can be, the temporary files go, the exit status is 128 + SIGHUP.
[[noreturn]] void EndRunAsHangup();
