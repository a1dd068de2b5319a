// The focused button as a real terminal emulator draws it: xterm on a
// virtual X display, read back as pixels, must show the button's text as
// readable on its light grey as the VGA palette does.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/browser_fixture.h"
#include "kit/colour_map.h"

extern char** environ;

namespace {

pid_t SpawnProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void EndProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The commands here are fixed strings of the test and numbers.
std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, count);
  pclose(pipe);
  return output;
}

struct Picture {
  int width = 0, height = 0;
  std::string pixels;  // 3 bytes a pixel, rows from the top
  Rgb At(int x, int y) const {
    size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    return {static_cast<uint8_t>(pixels[at]), static_cast<uint8_t>(pixels[at + 1]),
            static_cast<uint8_t>(pixels[at + 2])};
  }
};

// A binary PPM (P6, 8 bits a channel) as ImageMagick writes it.
Picture ReadPpm(const std::string& bytes) {
  Picture picture;
  std::istringstream in(bytes);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture.width >> picture.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255) return {};
  size_t size = 3 * static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  picture.pixels = bytes.substr(static_cast<size_t>(in.tellg()), size);
  if (picture.pixels.size() != size) return {};
  return picture;
}

// An X server of its own with one xterm running the browser on game.
class XtermOnVirtualDisplay {
 public:
  explicit XtermOnVirtualDisplay(const std::filesystem::path& game) {
    int ready[2];
    if (pipe(ready) != 0) return;
    server_ = SpawnProgram({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"});
    close(ready[1]);
    char number[16] = {};
    ssize_t count = server_ > 0 ? read(ready[0], number, sizeof number - 1) : 0;
    close(ready[0]);
    if (count <= 0) return;
    display_ = ":" + std::to_string(std::atoi(number));
    terminal_ = SpawnProgram({"xterm",
                              "-display",
                              display_,
                              "-fa",
                              "DejaVu Sans Mono",
                              "-fs",
                              "12",
                              "-geometry",
                              "80x25+0+0",
                              "-b",
                              "0",
                              "+sb",
                              "-e",
                              "env",
                              "-C",
                              game.string(),
                              "TERM=xterm-256color",
                              "LC_ALL=C.UTF-8",
                              BrowserPath(),
                              "plugins",
                              "1"});
    std::istringstream windows(
        CommandOutput("DISPLAY=" + display_ + " timeout 20 xdotool search --sync --class xterm"));
    windows >> window_;
  }
  ~XtermOnVirtualDisplay() {
    EndProgram(terminal_);
    EndProgram(server_);
  }
  bool Running() const { return !window_.empty(); }
  Picture Screenshot() const {
    return ReadPpm(
        CommandOutput("DISPLAY=" + display_ + " import -window " + window_ + " -depth 8 ppm:-"));
  }

 private:
  pid_t server_ = -1, terminal_ = -1;
  std::string display_, window_;
};

struct Cells {
  int row, firstColumn, lastColumn;  // 1-based
};

// The colour most of the cells' pixels have, and the pixel that stands out
// most from it: the background and the text.
struct CellColours {
  Rgb background, text;
};

CellColours ColoursOf(const Picture& picture, const Cells& cells) {
  int cellWidth = picture.width / 80, cellHeight = picture.height / 25;
  std::map<int, int> counts;
  for (int y = (cells.row - 1) * cellHeight; y < cells.row * cellHeight; ++y)
    for (int x = (cells.firstColumn - 1) * cellWidth; x < cells.lastColumn * cellWidth; ++x) {
      Rgb c = picture.At(x, y);
      ++counts[c.red << 16 | c.green << 8 | c.blue];
    }
  int most = 0, mostCount = 0;
  for (auto [colour, count] : counts)
    if (count > mostCount) most = colour, mostCount = count;
  CellColours colours{DirectColour(most), DirectColour(most)};
  for (auto [colour, count] : counts)
    if (ContrastRatio(DirectColour(colour), colours.background) >
        ContrastRatio(colours.text, colours.background))
      colours.text = DirectColour(colour);
  return colours;
}

bool IsLightGrey(Rgb c) {
  return c.red == c.green && c.green == c.blue && c.red >= 150 && c.red <= 190;
}

TEST(XtermPixels, FocusedButtonTextReadsOnLightGrey) {
  TempWorkDir game;
  CopySampleGame(game.path());
  XtermOnVirtualDisplay xterm(game.path());
  ASSERT_TRUE(xterm.Running()) << "Xvfb, xterm or xdotool did not start (see .ci/run)";
  // "restler Database" on the first button, which has the focus.
  const Cells focused = {4, 17, 33};
  CellColours colours{};
  for (int i = 0; i < 200; ++i) {
    Picture picture = xterm.Screenshot();
    if (picture.width >= 80 && picture.height >= 25) {
      colours = ColoursOf(picture, focused);
      if (IsLightGrey(colours.background)) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(IsLightGrey(colours.background))
      << colours.background.red << "," << colours.background.green << ","
      << colours.background.blue;
  // Bright white on light grey is 2.3:1 in the VGA palette.
  double vga = ContrastRatio(VgaColour(15), VgaColour(7));
  EXPECT_GE(ContrastRatio(colours.text, colours.background) + 0.05, vga)
      << "text " << colours.text.red << "," << colours.text.green << "," << colours.text.blue;
}

}  // namespace
