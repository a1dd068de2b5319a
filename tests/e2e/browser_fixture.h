// The sample game in a fresh directory and the browser running on it in a
// real terminal: the steps and the screen texts the end-to-end tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "e2e/tmux_terminal.h"
#include "support/temp_dir.h"

// Texts that show which screen the browser has reached.
inline constexpr const char* kQuestion = "Which database do you wish to browse ?";
inline constexpr const char* kChoiceTitle = "Please make your choice.";
inline constexpr const char* kSearchPrompt = "What string do you want to search for ?";
inline constexpr const char* kViewerHelp =
    "Scroll through the text using Cursor Up, Cursor Down, PgUp and PgDn.";

// The bundled sample game, copied with its folders into game.
void CopySampleGame(const std::filesystem::path& game);
// A game made by the benchmarks' generator at scale (1.0: every database at
// the record limit, about 61 MB), with realistic names; false if it failed.
bool GenerateGame(const std::filesystem::path& game, const std::string& scale);
// Starts the browser on game with the command tail "plugins 1".
void StartBrowser(TmuxTerminal& terminal, const std::filesystem::path& game);
// The data and layout files of game by "folder/name", with their bytes.
std::map<std::string, std::string> GameFiles(const std::filesystem::path& game);
// The same without the index files, which a start may add.
std::map<std::string, std::string> GameFilesWithoutIndexes(const std::filesystem::path& game);

// Each test on its own copy of the sample game, with its own terminal.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { CopySampleGame(game_.path()); }
  // Starts the browser on the game and waits for the main menu.
  void StartAtMainMenu();
  // Waits until the main menu is back, then quits it with q and status 0.
  void QuitFromMainMenu();

  TempWorkDir game_;
  TmuxTerminal terminal_;
};
