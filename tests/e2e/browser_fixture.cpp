// The shared steps of the end-to-end tests: the sample game copied, the
// browser started on it, its files noted, and the way out of the main menu.
#include "e2e/browser_fixture.h"

namespace fs = std::filesystem;

void CopySampleGame(const fs::path& game) {
  fs::copy(SampleDirectory(), game, fs::copy_options::recursive);
}

void StartBrowser(TmuxTerminal& terminal, const fs::path& game) {
  terminal.Start(game, BrowserPath(), {"plugins", "1"});
}

std::map<std::string, std::string> GameFiles(const fs::path& game) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"data", "plugins"}) {
    for (const auto& [name, bytes] : SnapshotFiles(game / folder)) {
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
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  terminal_.SendText("q");
  EXPECT_EQ(terminal_.WaitExit(), 0) << terminal_.StandardError();
}
