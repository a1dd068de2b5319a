// The in-memory platform: a scripted user and a recorded screen for tests.
#include "kit/memory_platform.h"

#include "kit/fatal_error.h"
#include "kit/screen_kit.h"

// Queues one key step per character, so "ab" takes two NextEvent calls; a two-byte key has to go
// through AddExtendedKey or AddKey, which keep it whole.
void MemoryPlatform::AddKeys(const std::string& text) {
  for (char c : text) AddKey(std::string(1, c));
}

void MemoryPlatform::AddKey(const std::string& key) {
  Step step;
  step.event.kind = InputEvent::Kind::kKey;
  step.event.key = key;
  script_.push_back(step);
}

// The key is a zero byte followed by the code's low byte: 72 gives "\0H", a single event of length
// two.
void MemoryPlatform::AddExtendedKey(int scanCode) {
  AddKey(std::string(1, '\0') + static_cast<char>(scanCode));
}

void MemoryPlatform::AddPress(int button, int row, int column) {
  Step step;
  step.event = {InputEvent::Kind::kPress, "", button, row, column};
  script_.push_back(step);
}

void MemoryPlatform::AddRelease(int button, int row, int column) {
  Step step;
  step.event = {InputEvent::Kind::kRelease, "", button, row, column};
  script_.push_back(step);
}

// The notch travels in the event field that holds the button for a press or release.
void MemoryPlatform::AddWheel(int notch, int row, int column) {
  Step step;
  step.event = {InputEvent::Kind::kWheel, "", notch, row, column};
  script_.push_back(step);
}

void MemoryPlatform::AddClick(int button, int row, int column) {
  AddPress(button, row, column);
  AddRelease(button, row, column);
}

// The event stays at its defaults; NextEvent moves the clock by seconds and still returns that
// event.
void MemoryPlatform::AddTick(double seconds) {
  Step step;
  step.tick = seconds;
  script_.push_back(step);
}

void MemoryPlatform::ShowPage(const VideoPage& page, int row, int column) {
  shown = page;
  pointerRow = row;
  pointerColumn = column;
  ++shows;
}

// The argument is ignored, so a call never waits; steps leave in the order they were queued.
InputEvent MemoryPlatform::NextEvent(int) {
  if (script_.empty()) FatalErrorReport(kInputPastEnd, "the test's input script ran out");
  Step step = script_.front();
  script_.pop_front();
  clock += step.tick;
  return step.event;
}

void MemoryPlatform::Beep(int hertz, int) {
  ++beeps;
  beepHertz.push_back(hertz);
}

// The caller shares the installed object, so it can queue steps and read the recorded output
// afterwards.
std::shared_ptr<MemoryPlatform> InstallMemoryPlatform() {
  auto platform = std::make_shared<MemoryPlatform>();
  InstallPlatform(platform);
  InitScreenKit();
  return platform;
}
