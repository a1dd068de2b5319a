// An in-memory platform for tests: input comes from a script of keys, mouse
// events and clock ticks; what would be shown and sounded is recorded. When
// the script runs out, the next read ends the run, so a test never hangs.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/platform.h"

class MemoryPlatform : public Platform {
 public:
  // Every character of text as one key.
  void AddKeys(const std::string& text);
  // One key string (one character, or 00h and a scan code).
  void AddKey(const std::string& key);
  // An extended key: 00h and the scan code.
  void AddExtendedKey(int scanCode);
  void AddPress(int button, int row, int column);
  void AddRelease(int button, int row, int column);
  // One notch of the wheel: kWheelUp or kWheelDown.
  void AddWheel(int notch, int row, int column);
  // A press and its release.
  void AddClick(int button, int row, int column);
  // A poll that finds nothing while the clock moves on by seconds.
  void AddTick(double seconds);

  bool ScriptDone() const { return script_.empty(); }

  void Start() override { started = true; }
  void Stop() override { started = false; }
  void ShowPage(const VideoPage& page, int pointerRow, int pointerColumn) override;
  void ForgetShownPage() override { ++forgets; }
  InputEvent NextEvent(int waitMilliseconds) override;
  void Beep(int hertz, int milliseconds) override;
  double Now() override { return clock; }
  bool HasMouse() override { return mouse; }

  // What the test looks at or sets.
  bool mouse = true;
  bool started = false;
  double clock = 1000.0;
  int beeps = 0;
  std::vector<int> beepHertz;
  int shows = 0;
  int forgets = 0;
  int pointerRow = 0;  // the pointer cell of the last page shown, 0 for none
  int pointerColumn = 0;
  VideoPage shown{};

 private:
  struct Step {
    InputEvent event;
    double tick = 0;
  };
  std::deque<Step> script_;
};

// Installs a fresh MemoryPlatform, resets the kit, and returns it.
std::shared_ptr<MemoryPlatform> InstallMemoryPlatform();
