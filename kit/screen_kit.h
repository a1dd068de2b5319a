// The screen kit operations the browser calls: start-up, mouse, file test,
// and the keyboard, speaker and clock of the host, all over the Platform.
#pragma once

#include <cstdint>
#include <string>

// Resets the kit and the mouse state; the page keeps its content.
void InitScreenKit();
bool IsMousePresent();
void ShowMousePointer();
void HideMousePointer();
// True while the button is held; records the latest press of that button and
// the number of presses since the previous call, for GetLastPress.
bool IsLeftButtonDown();
bool IsRightButtonDown();
void GetLastPress(int16_t& row, int16_t& column, int16_t& count);
// Returns once no button is held and forgets pending presses.
void WaitMouseButtonsReleased();
// The wheel's notches since the previous call: down counts +1, up -1.
int TakeWheelNotches();
// True if the file can be opened for reading; never an error.
bool FileExists(const std::string& dosName);

// Keyboard: a key waiting test, and a read that never waits ("" when none).
// A key is one character, or 00h and the scan code of an extended key.
bool KeyWaiting();
std::string ReadKey();
// Blocks until a key arrives and returns it.
std::string WaitForKey();
// Where a typed Latin-1 letter has no meaning of its own (the main menu),
// a terminal that sends Alt as the eighth bit is understood: while on, a
// character 80h + a letter or digit reads as that Alt key. Off by default,
// so everywhere else such characters stay text.
void SetEighthBitAlt(bool on);

// The speaker and the clock.
void SoundTone(int hertz, int milliseconds);
double MonotonicSeconds();

// Shows the page now (the polling operations above also do).
void ShowScreen();
