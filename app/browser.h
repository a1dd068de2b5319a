// The browser's start-up and main menu loop: the command tail, the title
// line, the capacities file, the six name lists, and one browse after another
// until Quit.
#pragma once

#include <string>

// The text the program would have been given behind its name: the arguments
// joined with single blanks.
std::string CommandTail(int argc, const char* const* argv);
// The plugin directory named by a command tail, or false when the tail is refused.
bool PluginDirectoryFromTail(const std::string& tail, std::string& pluginDirectory);

extern const char* const kRefusalMessage;

// The start-up that needs no terminal: the capacities file is read and the
// six name lists begin to load, so that they load while the terminal is
// taken.
void PrepareBrowser(const std::string& pluginDirectory);
// After PrepareBrowser: the start-up from the screen colours to the filled
// main menu, then the main loop; returns on Quit with the screen cleared to
// light grey on black.
void RunBrowser();

// The screen part of the start-up only (tests): colours, title line, and
// the name lists waited for.
void StartBrowser();
// The main loop only (tests).
void RunMainLoop();
