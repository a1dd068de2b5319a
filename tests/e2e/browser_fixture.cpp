// The shared steps of the end-to-end tests: the sample game copied or a
// large one made, the browser started on it, its files noted, and the way out of the main menu.
#include "e2e/browser_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Prepares a game directory, drives the browser on it and reads its files back. A test first fills
// the directory by copying or generating, then starts the browser, and ends through the main menu;
// the BrowserTest steps share one terminal and directory.
extern char** environ;

namespace fs = std::filesystem;

void CopySampleGame(const fs::path& game) {
  fs::copy(SampleDirectory(), game, fs::copy_options::recursive);
}

bool GenerateGame(const fs::path& game, const std::string& scale) {
  std::vector<std::string> args = {std::string(VLX_BINARY_DIR) + "/bench/generate_game",
                                   game.string(), scale, "7"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must stay alive and unchanged until the
  // spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit code means something only after a normal exit, so death by a signal counts as
  // failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void StartBrowser(TmuxTerminal& terminal, const fs::path& game) {
  terminal.Start(game, BrowserPath(), {"plugins", "1"});
}

std::map<std::string, std::string> GameFiles(const fs::path& game) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"data", "plugins"}) {
    for (const auto& [name, bytes] : SnapshotFiles(game / folder)) {
      // The folder prefix keeps files of the same name in data and plugins apart.
      files[(fs::path(folder) / name).string()] = bytes;
    }
  }
  return files;
}

std::map<std::string, std::string> GameFilesWithoutIndexes(const fs::path& game) {
  std::map<std::string, std::string> files = GameFiles(game);
  std::erase_if(files, [](const auto& file) { return fs::path(file.first).extension() == ".idx"; });
  return files;
}

void BrowserTest::StartAtMainMenu() {
  StartBrowser(terminal_, game_.path());
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
}

void BrowserTest::QuitFromMainMenu() {
  // The wait matters because q in the viewer only leads back to this menu.
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  terminal_.SendText("q");
  EXPECT_EQ(terminal_.WaitExit(), 0) << terminal_.StandardError();
}
