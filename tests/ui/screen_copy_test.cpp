// Screen-copy slot files: the bytes on disk, the round trip, the directory
// fixed at the first copy, and the failure codes of damaged or unwritable slots.
#include "ui/screen_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/fatal_error.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

void FillPageWithPattern(int seed) {
  VideoPage& page = TextVideoPage();
  for (int i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
}

std::string PageBytes() {
  const VideoPage& page = TextVideoPage();
  return std::string(page.begin(), page.end());
}

std::string SlotHeader(uint8_t marker, uint16_t length) {
  std::string header = {static_cast<char>(marker), '\x00', '\xB8', '\x00', '\x00'};
  header += static_cast<char>(length & 0xFF);
  header += static_cast<char>(length >> 8);
  return header;
}

int FailureCode(int32_t source, int32_t destination) {
  try {
    MakeTempCopy(source, destination);
  } catch (const FatalError& error) {
    return error.status;
  }
  return 0;
}

class ScreenCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreen();
    ResetTempCopyDirectory();
  }
  void TearDown() override { ResetTempCopyDirectory(); }

  TempWorkDir dir;
};

TEST_F(ScreenCopyTest, SlotFileHoldsHeaderPageAndEndByte) {
  FillPageWithPattern(3);
  const std::string page = PageBytes();
  MakeTempCopy(0, 9);
  std::string bytes = ReadFileBytes(dir.path() / "tpcopy.9");
  ASSERT_EQ(bytes.size(), 4008u);
  EXPECT_EQ(bytes.substr(0, 7), SlotHeader(0xFD, 4000));
  EXPECT_EQ(bytes.substr(7, 4000), page);
  EXPECT_EQ(bytes[4007], '\x1A');
}

// A copy is written over the old slot file in place; nothing of a longer
// old file may stay behind it.
TEST_F(ScreenCopyTest, ACopyReplacesALongerOldSlotFileWhole) {
  WriteFileBytes(dir.path() / "tpcopy.9", std::string(10000, 'x'));
  FillPageWithPattern(5);
  const std::string page = PageBytes();
  MakeTempCopy(0, 9);
  EXPECT_EQ(ReadFileBytes(dir.path() / "tpcopy.9"), SlotHeader(0xFD, 4000) + page + "\x1A");
}

TEST_F(ScreenCopyTest, RestoreBringsBackTheSavedPageOfEachSlot) {
  FillPageWithPattern(1);
  const std::string first = PageBytes();
  MakeTempCopy(0, 15);
  FillPageWithPattern(2);
  const std::string second = PageBytes();
  MakeTempCopy(0, 8);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tpcopy.15"));

  ResetScreen();
  MakeTempCopy(15, 0);
  EXPECT_EQ(PageBytes(), first);
  MakeTempCopy(8, 0);
  EXPECT_EQ(PageBytes(), second);
  // A restore leaves the file; a save replaces it.
  MakeTempCopy(15, 0);
  EXPECT_EQ(PageBytes(), first);
}

TEST_F(ScreenCopyTest, DirectoryIsFixedAtTheFirstCopy) {
  MakeTempCopy(0, 9);
  std::filesystem::create_directory(dir.path() / "elsewhere");
  std::filesystem::current_path(dir.path() / "elsewhere");
  FillPageWithPattern(5);
  const std::string page = PageBytes();
  MakeTempCopy(0, 10);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "tpcopy.10"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere" / "tpcopy.10"));
  ResetScreen();
  MakeTempCopy(10, 0);
  EXPECT_EQ(PageBytes(), page);
  std::filesystem::current_path(dir.path());
}

TEST_F(ScreenCopyTest, HeaderLengthDecidesHowMuchIsRestored) {
  FillPageWithPattern(9);
  const std::string before = PageBytes();
  // One row only: the rest of the page stays as it was.
  WriteFileBytes(dir.path() / "tpcopy.9", SlotHeader(0xFD, 160) + std::string(160, 'r') + "\x1A");
  MakeTempCopy(9, 0);
  std::string after = PageBytes();
  EXPECT_EQ(after.substr(0, 160), std::string(160, 'r'));
  EXPECT_EQ(after.substr(160), before.substr(160));
  // A length beyond the page fills the page and nothing beyond it.
  WriteFileBytes(dir.path() / "tpcopy.9", SlotHeader(0xFD, 0xFFFF) + std::string(5000, 's'));
  MakeTempCopy(9, 0);
  EXPECT_EQ(PageBytes(), std::string(4000, 's'));
}

TEST_F(ScreenCopyTest, DamagedOrMissingSlotsEndTheRun) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
    int code;
  } cases[] = {
      {"missing", "", kFileNotFound},
      {"wrong marker", SlotHeader(0xFE, 4000) + std::string(4001, 'x'), kBadFileMode},
      {"empty file", std::string(), kBadFileMode},
      {"cut in the header", SlotHeader(0xFD, 4000).substr(0, 4), kInputPastEnd},
      {"cut in the image", SlotHeader(0xFD, 4000) + std::string(100, 'x'), kInputPastEnd},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "tpcopy.9");
    if (c.code != kFileNotFound) WriteFileBytes(dir.path() / "tpcopy.9", c.bytes);
    FillPageWithPattern(4);
    const std::string before = PageBytes();
    EXPECT_EQ(FailureCode(9, 0), c.code) << c.what;
    EXPECT_EQ(PageBytes(), before) << c.what;
  }
}

TEST_F(ScreenCopyTest, UnwritableSlotEndsWithAccessError) {
  // A directory in the slot's place is refused even to root.
  std::filesystem::create_directory(dir.path() / "tpcopy.9");
  EXPECT_EQ(FailureCode(0, 9), kAccessError);
}

// A full disk at a screen copy is an end-to-end fault case (a small tmpfs):
// a link to /dev/full at the slot's name is replaced, like any link, and the
// file it led to is never written.
TEST_F(ScreenCopyTest, ALinkAtTheSlotIsReplacedAndWhatItLedToKeepsItsBytes) {
  WriteFileBytes(dir.path() / "dives.dat", "15\r\n");
  const struct {
    const char* what;
    bool hardLink;
  } cases[] = {{"symbolic link", false}, {"second name", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path() / "tpcopy.9");
    if (c.hardLink) {
      std::filesystem::create_hard_link(dir.path() / "dives.dat", dir.path() / "tpcopy.9");
    } else {
      std::filesystem::create_symlink("dives.dat", dir.path() / "tpcopy.9");
    }
    FillPageWithPattern(6);
    const std::string page = PageBytes();
    MakeTempCopy(0, 9);
    EXPECT_EQ(ReadFileBytes(dir.path() / "dives.dat"), "15\r\n");
    EXPECT_EQ(ReadFileBytes(dir.path() / "tpcopy.9"), SlotHeader(0xFD, 4000) + page + "\x1A");
  }
}

// Another browser in the same directory writes the same slot files: a
// restore gives back the page this run saved, not the other one's.
TEST_F(ScreenCopyTest, RestoreGivesBackThisRunsOwnCopy) {
  FillPageWithPattern(7);
  const std::string mine = PageBytes();
  MakeTempCopy(0, 9);
  WriteFileBytes(dir.path() / "tpcopy.9", SlotHeader(0xFD, 4000) + std::string(4000, 'o') + "\x1A");
  ResetScreen();
  MakeTempCopy(9, 0);
  EXPECT_EQ(PageBytes(), mine);
}

}  // namespace
