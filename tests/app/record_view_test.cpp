// The record view end to end in memory: the record text is shown, q leaves
// the viewer, and the text file is gone afterwards.
#include "app/record_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/fatal_error.h"
#include "kit/memory_platform.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "ui/screen_copy.h"

namespace {

class RecordViewTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_ = InstallMemoryPlatform();
    ResetScreen();
    ResetTempCopyDirectory();
    WriteFileBytes("plugins/moves.fex",
                   "moves.dat\r\n2\r\n1\r\n2 - Power\r\n   * bit  0 Aerial\r\n"
                   "9 - Outside\r\n\r\n");
    WriteFileBytes("data/moves.dat", "2\r\nSuplex\r\n7\r\nDropkick\r\n13\r\n");
  }

  TempWorkDir dir_;
  std::shared_ptr<MemoryPlatform> platform_;
};

TEST_F(RecordViewTest, QuitLeavesNoRecordText) {
  // A script fault is shown in the text, not a reason to end the run.
  platform_->AddKeys("q");
  BuildRecordText("plugins\\moves.fex", "data\\", 2);
  EXPECT_TRUE(platform_->ScriptDone());
  EXPECT_FALSE(std::filesystem::exists("browse.t!2"));
  EXPECT_FALSE(std::filesystem::exists("browse.ixf"));
}

TEST_F(RecordViewTest, MissingDataFileCreatesNoRecordText) {
  WriteFileBytes("plugins/moves.fex", "gone.dat\r\n2\r\n1\r\nx\r\n");
  try {
    BuildRecordText("plugins\\moves.fex", "data\\", 1);
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.status, kFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists("browse.t!2"));
}

}  // namespace
