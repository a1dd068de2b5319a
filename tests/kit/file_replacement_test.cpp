// Files written whole under a temporary name: the target keeps its old bytes
// until the rename, nothing stays behind a replacement never placed, and
// whatever sits at the temporary name is removed, never written through.
#include "kit/file_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

// Counts direct entries only; the iterator leaves out "." and "..", so an empty directory gives 0.
size_t EntriesIn(const char* directory) {
  auto entries = std::filesystem::directory_iterator(directory);
  return static_cast<size_t>(std::distance(entries, {}));
}

TEST(FileReplacement, TargetChangesOnlyWhenPlaced) {
  TempWorkDir dir;
  WriteFileBytes("data/t.idx", "old");
  {
    FileReplacement replacement;
    StartFileReplacement(replacement, "data\\t.idx", "data\\t.idx.tmp");
    WriteBytes(replacement.file, "new", 3);
    // The new bytes are already written at this point, but to the temporary name, so a reader of
    // the target still sees the old ones.
    EXPECT_EQ(ReadFileBytes("data/t.idx"), "old");
    EXPECT_TRUE(std::filesystem::exists("data/t.idx.tmp"));
    PlaceFileReplacement(replacement);
  }
  EXPECT_EQ(ReadFileBytes("data/t.idx"), "new");
  // The rename used up the temporary name, leaving the target alone.
  EXPECT_EQ(EntriesIn("data"), 1u);
}

TEST(FileReplacement, NeverPlacedLeavesNothingBehind) {
  TempWorkDir dir;
  std::filesystem::create_directory("data");
  {
    // The inner scope ends the replacement's life without placing it, and that is what must remove
    // the half-written file.
    FileReplacement replacement;
    StartFileReplacement(replacement, "data\\t.idx", "data\\t.idx.tmp");
    WriteBytes(replacement.file, "half", 4);
  }
  EXPECT_EQ(EntriesIn("data"), 0u);
}

TEST(FileReplacement, LinksAtEitherNameAreReplacedNotFollowed) {
  TempWorkDir dir;
  WriteFileBytes("data/game.dat", "game");
  WriteFileBytes("data/other.dat", "other");
  // A relative link is resolved from its own directory, so this leads to data/game.dat.
  std::filesystem::create_symlink("game.dat", "data/t.idx.tmp");
  std::filesystem::create_symlink("other.dat", "data/t.idx");
  FileReplacement replacement;
  StartFileReplacement(replacement, "data\\t.idx", "data\\t.idx.tmp");
  WriteBytes(replacement.file, "new", 3);
  PlaceFileReplacement(replacement);
  EXPECT_EQ(ReadFileBytes("data/game.dat"), "game");
  // Placing renames over the link itself, so the file it pointed to is untouched.
  EXPECT_EQ(ReadFileBytes("data/other.dat"), "other");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("data/t.idx")));
  EXPECT_EQ(ReadFileBytes("data/t.idx"), "new");
}

}  // namespace
