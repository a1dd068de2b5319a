// The one seam between the browser and its host: a terminal, or an in-memory
// stand-in for tests. The kit operations and the keyboard are built on it.
#pragma once

#include <memory>
#include <string>

#include "kit/video_page.h"

// One thing that arrived from the user.
struct InputEvent {
  enum class Kind { kNone, kKey, kPress, kRelease, kMove, kWheel };
  Kind kind = Kind::kNone;
  std::string key;  // kKey: one character, or 00h and the scan code; empty when
                    // the character has no code page 437 byte
  int button = 0;   // kPress, kRelease: 1 left, 2 right, 3 middle; kWheel: 4 up, 5 down
  int row = 0;      // mouse kinds: 1-based cell
  int column = 0;
  // kKey typed as 80h + a letter or digit: the scan code of the Alt key that a
  // terminal sending Alt as the eighth bit means by it; 0 for any other key.
  int altScanCode = 0;
};

// Mouse buttons as InputEvent numbers them.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 3;
// One notch of the wheel, as kWheel events carry it in button.
constexpr int kWheelUp = 4;
constexpr int kWheelDown = 5;

class Platform {
 public:
  virtual ~Platform() = default;
  // Takes the terminal (full-screen mode, mouse reporting); idempotent.
  virtual void Start() = 0;
  // Gives the terminal back exactly as it was; idempotent, safe after errors.
  virtual void Stop() = 0;
  // Shows the page, sending only what changed; pointerRow 0 means no pointer.
  virtual void ShowPage(const VideoPage& page, int pointerRow, int pointerColumn) = 0;
  // Forgets what the terminal shows, so the next ShowPage sends every cell
  // (another program may have written over the screen).
  virtual void ForgetShownPage() = 0;
  // The next input, or kNone after waiting at most waitMilliseconds;
  // kUntilInput waits for the next input however long it takes.
  static constexpr int kUntilInput = -1;
  virtual InputEvent NextEvent(int waitMilliseconds) = 0;
  virtual void Beep(int hertz, int milliseconds) = 0;
  // Monotonic seconds from an arbitrary origin.
  virtual double Now() = 0;
  virtual bool HasMouse() = 0;
};

// The platform the kit runs on; the program entry or a test installs it.
void InstallPlatform(std::shared_ptr<Platform> platform);
Platform& CurrentPlatform();
bool PlatformInstalled();
