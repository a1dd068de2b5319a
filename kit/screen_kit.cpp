// The kit operations over the installed platform: input is pulled from the
// platform only by the keyboard and release-wait calls, and button tests read
// the state those pulls left, as a mouse driver's state would be read.
#include "kit/screen_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>

#include "kit/additions.h"
#include "kit/dos_file.h"
#include "kit/platform.h"

namespace {

std::shared_ptr<Platform> installed;

struct ButtonState {
  bool held = false;
  int16_t pressRow = 0;
  int16_t pressColumn = 0;
  int16_t pressCount = 0;
};

// A typed key as the decoder gave it: the key, and the Alt key it stands for
// when the eighth bit means Alt (see SetEighthBitAlt).
struct TypedKey {
  std::string key;
  int altScanCode = 0;
};

struct KitState {
  bool mousePresent = false;
  bool pointerShown = false;
  int pointerRow = 0;  // 0 until the terminal reported where the mouse is
  int pointerColumn = 0;
  ButtonState buttons[4];
  int16_t lastRow = 0, lastColumn = 0, lastCount = 0;
  std::deque<TypedKey> keys;
  bool eighthBitAlt = false;
  int wheelNotches = 0;  // down minus up since the last TakeWheelNotches
};

KitState kit;

constexpr int kPollMilliseconds = 10;
constexpr char kRepaintKey[] = "\x0C";  // Ctrl+L

void TakeEvent(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kNone:
      break;
    case InputEvent::Kind::kKey:
      // Ctrl+L did nothing anywhere but type itself into a field, so it can
      // repaint everywhere without any element knowing of it.
      if (AdditionsOn() && event.key == kRepaintKey) {
        CurrentPlatform().ForgetShownPage();
        ShowScreen();
        break;
      }
      kit.keys.push_back({event.key, event.altScanCode});
      break;
    case InputEvent::Kind::kWheel:
      if (!kit.mousePresent) break;
      kit.wheelNotches += event.button == kWheelUp ? -1 : 1;
      break;
    case InputEvent::Kind::kPress:
      if (event.button >= 1 && event.button <= 3) {
        ButtonState& b = kit.buttons[event.button];
        b.held = true;
        b.pressRow = static_cast<int16_t>(event.row);
        b.pressColumn = static_cast<int16_t>(event.column);
        ++b.pressCount;
      }
      kit.pointerRow = event.row;
      kit.pointerColumn = event.column;
      break;
    case InputEvent::Kind::kRelease:
      if (event.button >= 1 && event.button <= 3) kit.buttons[event.button].held = false;
      kit.pointerRow = event.row;
      kit.pointerColumn = event.column;
      break;
    case InputEvent::Kind::kMove:
      kit.pointerRow = event.row;
      kit.pointerColumn = event.column;
      break;
  }
}

bool AnyButtonHeld() {
  return kit.buttons[kLeftButton].held || kit.buttons[kRightButton].held ||
         kit.buttons[kMiddleButton].held;
}

void PullInput(int waitMilliseconds) {
  ShowScreen();
  TakeEvent(CurrentPlatform().NextEvent(waitMilliseconds));
}

// How long a look for a key may wait: while a button is held, the elements
// repeat what it does as time passes, so they are asked again soon; else
// nothing changes until the next input, and the program sleeps until then.
int KeyWaitMilliseconds() {
  return AnyButtonHeld() ? kPollMilliseconds : Platform::kUntilInput;
}

bool ButtonDown(int button) {
  if (!kit.mousePresent) return false;
  ButtonState& b = kit.buttons[button];
  kit.lastRow = b.pressRow;
  kit.lastColumn = b.pressColumn;
  kit.lastCount = b.pressCount;
  b.pressCount = 0;
  return b.held;
}

}  // namespace

void InstallPlatform(std::shared_ptr<Platform> platform) {
  installed = std::move(platform);
}
Platform& CurrentPlatform() {
  return *installed;
}
bool PlatformInstalled() {
  return installed != nullptr;
}

void InitScreenKit() {
  kit = KitState{};
  kit.mousePresent = CurrentPlatform().HasMouse();
}

bool IsMousePresent() {
  return kit.mousePresent;
}
void ShowMousePointer() {
  kit.pointerShown = kit.mousePresent;
}
void HideMousePointer() {
  kit.pointerShown = false;
}
bool IsLeftButtonDown() {
  return ButtonDown(kLeftButton);
}
bool IsRightButtonDown() {
  return ButtonDown(kRightButton);
}

void GetLastPress(int16_t& row, int16_t& column, int16_t& count) {
  row = kit.lastRow;
  column = kit.lastColumn;
  count = kit.lastCount;
}

void WaitMouseButtonsReleased() {
  if (!kit.mousePresent) return;
  while (AnyButtonHeld()) PullInput(kPollMilliseconds);
  for (ButtonState& b : kit.buttons) b.pressCount = 0;
}

int TakeWheelNotches() {
  int notches = kit.wheelNotches;
  kit.wheelNotches = 0;
  return notches;
}

bool FileExists(const std::string& dosName) {
  if (dosName.empty()) return false;
  // Without O_NONBLOCK a FIFO at the name would hold the run here.
  int fd = ::open(HostPath(dosName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

std::string KeyOf(const TypedKey& typed) {
  if (kit.eighthBitAlt && typed.altScanCode != 0)
    return std::string(1, '\0') + static_cast<char>(typed.altScanCode);
  return typed.key;
}

// A character with no code page 437 byte is a key only as Alt.
void DropKeysWithoutMeaning() {
  while (!kit.keys.empty() && KeyOf(kit.keys.front()).empty()) kit.keys.pop_front();
}

}  // namespace

bool KeyWaiting() {
  DropKeysWithoutMeaning();
  if (kit.keys.empty()) PullInput(KeyWaitMilliseconds());
  DropKeysWithoutMeaning();
  return !kit.keys.empty();
}

std::string ReadKey() {
  if (!KeyWaiting()) return "";
  std::string key = KeyOf(kit.keys.front());
  kit.keys.pop_front();
  return key;
}

void SetEighthBitAlt(bool on) {
  kit.eighthBitAlt = on;
}

std::string WaitForKey() {
  while (!KeyWaiting()) {
  }
  return ReadKey();
}

void SoundTone(int hertz, int milliseconds) {
  CurrentPlatform().Beep(hertz, milliseconds);
}
double MonotonicSeconds() {
  return CurrentPlatform().Now();
}

// The terminal draws a pointer of its own; the emulated one would only leave
// an inverted cell behind, so it is drawn in the old behaviour only.
void ShowScreen() {
  bool pointer = kit.pointerShown && kit.pointerRow > 0 && !AdditionsOn();
  CurrentPlatform().ShowPage(TextVideoPage(), pointer ? kit.pointerRow : 0,
                             pointer ? kit.pointerColumn : 0);
}

VideoPage& TextVideoPage() {
  static VideoPage page{};
  return page;
}
