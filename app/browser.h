// The browser's start-up and main menu loop: the command tail, the title
// line, the capacities file, the six name lists, and one browse after another
// until Quit.
#pragma once

#include <string>

// The directory of the layout files and the reference document.
extern std::string PluginDirectory;

// The text the program would have been given behind its name: the arguments
// joined with single blanks.
std::string CommandTail(int argc, const char* const* argv);
// The plugin directory named by a command tail, or false when the tail is refused.
bool PluginDirectoryFromTail(const std::string& tail, std::string& pluginDirectory);

extern const char* const kRefusalMessage;

// Start-up from the screen colours to the filled main menu, then the main
// loop; returns on Quit with the screen cleared to light grey on black.
void RunBrowser(const std::string& pluginDirectory);

// Start-up only (tests): colours, title line, capacities and name lists.
void StartBrowser(const std::string& pluginDirectory);
// The main loop only (tests).
void RunMainLoop();
