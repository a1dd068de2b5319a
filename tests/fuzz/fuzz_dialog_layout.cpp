// Fuzz target: button dialogs and message boxes on arbitrary texts, buttons
// and input, over the in-memory platform. A dialog must lay out and draw
// without touching anything but the page, and a dialog that saved the screen
// must leave it as it found it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/memory_platform.h"
#include "kit/one_based.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"

namespace {

constexpr int kExtendedKeys[] = {Scan::kShiftTab, Scan::kLeft, Scan::kRight, Scan::kUp,
                                 Scan::kDown,     Scan::kHome, Scan::kEnd,   Scan::kAltQ,
                                 Scan::kAltM,     Scan::kAlt1, Scan::kAlt0,  Scan::kF1};

// The script: a byte below 80h is that key, C0h and above a click at the
// next two bytes (row, column, off the page too), others an extended key.
// Enter at the end chooses the focused button, and the hot letters of the
// buttons follow for a dialog without focus; then the script runs out.
void ScriptInput(MemoryPlatform& platform, std::string_view bytes,
                 const OneBasedVector<std::string>& buttons) {
  while (!bytes.empty()) {
    uint32_t b = TakeFuzzByte(bytes);
    if (b < 0x80) {
      platform.AddKey(std::string(1, static_cast<char>(b)));
    } else if (b >= 0xC0) {
      int row = static_cast<int>(TakeFuzzByte(bytes) % 32) - 2;
      int column = static_cast<int>(TakeFuzzByte(bytes) % 96) - 4;
      platform.AddClick(kLeftButton, row, column);
    } else {
      platform.AddExtendedKey(kExtendedKeys[b % std::size(kExtendedKeys)]);
    }
  }
  platform.AddKey("\r");
  for (const std::string& button : buttons) {
    size_t amp = button.find('&');
    if (amp != std::string::npos && amp + 1 < button.size())
      platform.AddKey(button.substr(amp + 1, 1));
  }
}

// A page that is not blank, so a restore that loses cells shows.
void FillPage() {
  VideoPage& page = TextVideoPage();
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 160);
}

void RunOne(uint32_t flags, int32_t top, const std::string& text,
            const OneBasedVector<std::string>& buttons) {
  const int32_t count = buttons.count();
  const int32_t saveScreen = (flags & 1) ? 1 : 0;
  FillPage();
  const VideoPage before = TextVideoPage();
  if (flags & 2) {
    ShowMessageAt(top, text);
  } else {
    RunButtonDialog(top, text, count, buttons, saveScreen);
  }
  if ((saveScreen || (flags & 2)) && TextVideoPage() != before) std::abort();
}

}  // namespace

// Parts split at "%%" lines: the settings and key script, the message, then
// one part per button.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterEmptyWorkDirectory();
  ResetTempCopyDirectory();
  ResetScreen();
  ResetDialogs();
  std::shared_ptr<MemoryPlatform> platform = InstallMemoryPlatform();

  std::vector<std::string> parts = SplitFuzzInput(data, size, 26);
  while (parts.size() > 2 && parts.back().empty()) parts.pop_back();
  std::string_view settings(parts[0]);
  uint32_t flags = TakeFuzzByte(settings);
  int32_t top = static_cast<int8_t>(TakeFuzzByte(settings)) % 40;
  SetMousePresent((flags & 4) != 0);
  platform->mouse = MousePresent();
  DialogState& dialogs = DialogStateForTests();
  dialogs.KeepFocus = (flags & 8) != 0;
  dialogs.FocusedButton = static_cast<int32_t>(TakeFuzzByte(settings) % 24);
  dialogs.CentreSingleButtons = (flags & 16) != 0;
  dialogs.SpreadButtons = (flags & 32) != 0;
  OneBasedVector<std::string> buttons;
  for (size_t i = 2; i < parts.size(); ++i) {
    // Each part ends with the line end before the next "%%"; the button is
    // the text before it.
    std::string button = parts[i];
    while (!button.empty() && (button.back() == '\n' || button.back() == '\r')) button.pop_back();
    buttons.push_back(button);
  }
  ScriptInput(*platform, settings, buttons);
  std::string text = parts.size() > 1 ? parts[1] : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  try {
    RunOne(flags, top, text, buttons);
  } catch (const FatalError&) {
    // A button text without "&", or the script ran out before a choice.
  }
  return 0;
}
