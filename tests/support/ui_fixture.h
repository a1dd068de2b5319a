// What the tests of the screen elements share: a memory platform that keeps
// the page as it stood at every input, cell accessors for a page, the
// extended keys by name, and a fixture that starts each test from reset modules.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/additions.h"
#include "kit/memory_platform.h"
#include "kit/screen_kit.h"
#include "kit/video_page.h"
#include "support/temp_dir.h"
#include "ui/dialog.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"
#include "ui/scroll_bar.h"

// Keeps the page as it was just before each input was handed out, so a test
// sees the screen after any key of its script.
class RecordingPlatform : public MemoryPlatform {
 public:
  InputEvent NextEvent(int waitMilliseconds) override {
    pages.push_back(shown);
    return MemoryPlatform::NextEvent(waitMilliseconds);
  }
  std::vector<VideoPage> pages;
};

inline uint8_t PageCharacter(const VideoPage& page, int row, int column) {
  return page[static_cast<size_t>(CellOffset(row, column))];
}
inline uint8_t PageAttribute(const VideoPage& page, int row, int column) {
  return page[static_cast<size_t>(CellOffset(row, column) + 1)];
}
// count characters of a row from column on; the whole row by default.
inline std::string PageText(const VideoPage& page, int row, int column = 1, int count = 80) {
  std::string text;
  for (int c = column; c < column + count; ++c)
    text += static_cast<char>(PageCharacter(page, row, c));
  return text;
}

inline std::string Key(int scanCode) {
  return ExtendedKey(scanCode);
}
inline std::string Down() {
  return Key(Scan::kDown);
}
inline std::string Up() {
  return Key(Scan::kUp);
}
inline std::string PgDn() {
  return Key(Scan::kPgDn);
}
inline std::string PgUp() {
  return Key(Scan::kPgUp);
}
inline std::string Home() {
  return Key(Scan::kHome);
}
inline std::string End() {
  return Key(Scan::kEnd);
}

// A fresh working directory for screen copies, a recording platform, and
// every module of the screen as at start-up, without a mouse, with the
// additions to the old keys on.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = std::make_shared<RecordingPlatform>();
    InstallPlatform(platform);
    SetAdditionsOn(true);
    InitScreenKit();
    SetMousePresent(false);
    ResetScreen();
    ResetScrollBars();
    ResetTempCopyDirectory();
    ResetDialogs();
  }
  void TearDown() override {
    SetAdditionsOn(true);
    ResetTempCopyDirectory();
    SetMousePresent(false);
  }

  TempWorkDir dir;
  std::shared_ptr<RecordingPlatform> platform;
};

// The same with a mouse present, for the elements that take clicks.
class UiMouseTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetMousePresent(true);
  }
};

// A printable stand-in for a cell's character in golden dumps of a page:
// '.' a zero byte, box corners '+', double lines '=' and '|', the single line
// '-', the half blocks of button shadows ',' (lower) and '`' (upper).
inline char BoxSymbol(uint8_t character) {
  switch (character) {
    case 0x00:
      return '.';
    case 0xC9:
    case 0xBB:
    case 0xC8:
    case 0xBC:
      return '+';
    case 0xCD:
      return '=';
    case 0xBA:
      return '|';
    case 0xC4:
      return '-';
    case 0xDC:
      return ',';
    case 0xDF:
      return '`';
    default:
      return static_cast<char>(character);
  }
}
