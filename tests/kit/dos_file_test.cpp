// Tests of the host file layer: DOS-style names found without regard to case,
// the error codes of operating-system failures, and the file operations'
// reports naming the file as the caller wrote it.
#include "kit/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kit/fatal_error.h"
#include "support/catch_fatal.h"
#include "support/temp_dir.h"

namespace {

// Each part of the path is matched on its own. A part found on disk takes the host's spelling, and
// the rest keeps the caller's letters with slashes for backslashes: data\wrestlrs.idx finds DATA
// but no such file in it, so it becomes DATA/wrestlrs.idx. A doubled backslash gives one slash, a
// trailing one stays, and an empty path stays empty.
TEST(HostPath, FindsNamesWithoutRegardToCase) {
  TempWorkDir dir;
  WriteFileBytes("DATA/WRESTLRS.DAT", "x");
  WriteFileBytes("Plugins/Wrestlrs.fex", "x");
  WriteFileBytes("data2/moves.dat", "x");
  struct Case {
    std::string dosPath, hostPath;
  } cases[] = {
      {"data\\wrestlrs.dat", "DATA/WRESTLRS.DAT"},
      {"DATA\\WRESTLRS.DAT", "DATA/WRESTLRS.DAT"},
      {"data\\wrestlrs.idx", "DATA/wrestlrs.idx"},
      {"plugins\\WRESTLRS.FEX", "Plugins/Wrestlrs.fex"},
      {"missing\\file.txt", "missing/file.txt"},
      {"data2\\moves.dat", "data2/moves.dat"},
      {".\\data\\wrestlrs.dat", "./DATA/WRESTLRS.DAT"},
      {"data\\\\wrestlrs.dat", "DATA/WRESTLRS.DAT"},
      {"plugins\\", "Plugins/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dosPath), c.hostPath) << c.dosPath;
  // The prefix already has host slashes and true case, so the path mixes both separators and only
  // its tail needs matching.
  std::string absolute = dir.path().string() + "\\data\\wrestlrs.dat";
  EXPECT_EQ(HostPath(absolute), dir.path().string() + "/DATA/WRESTLRS.DAT");
}

TEST(OpenDosFile, OpensAnUpperCaseFileByItsLowerCaseName) {
  TempWorkDir dir;
  WriteFileBytes("DATA/WRESTLRS.DAT", "hello");
  DosFile file = OpenDosFile("data\\wrestlrs.dat", OpenMode::kRead);
  char bytes[16];
  // The buffer is larger than the file, so this read runs into the end and returns the short
  // count, 5, instead of failing.
  EXPECT_EQ(ReadBytes(file, bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "hello");
  EXPECT_EQ(FileLength(file), 5);
  // The handle keeps the caller's spelling, not the DATA/WRESTLRS.DAT found on disk, because error
  // reports quote it.
  EXPECT_EQ(file.dosPath, "data\\wrestlrs.dat");
}

// ENOENT alone does not settle the code, so the path is looked at too: 53 if the directory that
// should hold the file exists, 76 if it does not. A bare name such as missing.dat counts as being
// in an existing directory.
TEST(ErrorCodeForErrno, Table) {
  TempWorkDir dir;
  WriteFileBytes("data/x", "");
  struct Case {
    int error;
    std::string hostPath;
    int code;
  } cases[] = {
      {ENOENT, "data/missing.dat", 53},
      {ENOENT, "nodir/missing.dat", 76},
      {ENOENT, "missing.dat", 53},
      {ENOTDIR, "data/x/y", 76},
      {EMFILE, "a", 67},
      {ENFILE, "a", 67},
      {EACCES, "a", 75},
      {EPERM, "a", 75},
      {EISDIR, "a", 75},
      {EINVAL, "a", 75},
      {EROFS, "a", 70},
      {ENOSPC, "a", 61},
      {EDQUOT, "a", 61},
      {EIO, "a", 70},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeForErrno(c.error, c.hostPath), c.code) << c.error << " " << c.hostPath;
  }
}

TEST(OpenDosFile, FailuresNameTheFileAndTheCause) {
  TempWorkDir dir;
  WriteFileBytes("data/locked.dat", "x");
  // With no permission bits set, an ordinary user's open fails with EACCES, which the table above
  // maps to 75.
  chmod("data/locked.dat", 0);
  std::filesystem::create_directory("data/adir");
  struct Case {
    std::string dosPath;
    OpenMode mode;
    int code;
    std::string message;
  } cases[] = {
      {"data\\moves.dat", OpenMode::kRead, 53,
       "cannot open data\\moves.dat: No such file or directory"},
      // Blanks at the end of a name a layout gives would not be seen.
      {"data\\moves.dat  ", OpenMode::kRead, 53,
       "cannot open \"data\\moves.dat  \": No such file or directory"},
      {"nodir\\moves.dat", OpenMode::kRead, 76, "cannot open nodir\\moves.dat"},
      {"nodir\\new.idx", OpenMode::kCreate, 76, "cannot create nodir\\new.idx"},
      {"data\\adir", OpenMode::kRead, 75, "cannot open data\\adir: Is a directory"},
      {"data\\locked.dat", OpenMode::kRead, 75, "cannot open data\\locked.dat: Permission"},
  };
  for (const Case& c : cases) {
    // Root opens files whatever their permission bits, so the locked file would not fail and its
    // row is passed over.
    if (geteuid() == 0 && c.message.find("Permission") != std::string::npos) continue;
    FatalError error = CatchFatal([&] { OpenDosFile(c.dosPath, c.mode); });
    EXPECT_EQ(error.status, c.code) << c.dosPath;
    // The text is searched for, not compared whole, so a row may give just the start of the
    // system's wording, as "Permission" does.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

TEST(DosFile, CreateWriteSeekReadWrite) {
  TempWorkDir dir;
  std::filesystem::create_directory("DATA");
  {
    DosFile file = OpenDosFile("data\\new.idx", OpenMode::kCreate);
    WriteBytes(file, "0123456789", 10);
    // A move hands the descriptor over and leaves -1 in the source, so one handle alone owns it
    // and it cannot be closed twice.
    DosFile moved = std::move(file);
    EXPECT_EQ(file.descriptor, -1);
    CloseDosFile(moved);
  }
  EXPECT_EQ(ReadFileBytes("DATA/new.idx"), "0123456789");
  // Opening for reading and writing must keep the ten bytes already there; the read below depends
  // on them.
  DosFile file = OpenDosFile("data\\NEW.IDX", OpenMode::kReadWrite);
  SeekTo(file, 4);
  WriteBytes(file, "ab", 2);
  // The write left the position at 6, so it has to be moved back. The file now holds 0123ab6789,
  // and four bytes from offset 3 are 3ab6.
  SeekTo(file, 3);
  char bytes[4];
  EXPECT_EQ(ReadBytes(file, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "3ab6");
  CloseDosFile(file);
  // In this mode a missing file is created empty, where kRead would end with code 53.
  DosFile fresh = OpenDosFile("other.bin", OpenMode::kReadWrite);
  EXPECT_EQ(FileLength(fresh), 0);
}

// OpenDosFile refuses a device, so the full disk is a descriptor of /dev/full.
TEST(DosFile, WriteToFullDiskGivesCode61) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this host";
  DosFile file;
  file.dosPath = "/dev/full";
  // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the failure comes from
  // WriteBytes and not from the open.
  file.descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file.descriptor, 0);
  FatalError error = CatchFatal([&] { WriteBytes(file, "x", 1); });
  EXPECT_EQ(error.status, kDiskFull);
  EXPECT_NE(error.message.find("disk full writing /dev/full"), std::string::npos);
}

// What sits at a name instead of a regular file: each is made in the
// current directory under the name "at" and is left as it was.
enum class Oddity { kFifo, kLinkToDevZero, kSocket, kLinkToGameFile, kHardLinkToGameFile };

// Expects a current directory with nothing named "at". The hard link also needs game.dat to exist
// already, while a symbolic link could be made without it.
void MakeOddity(Oddity oddity) {
  switch (oddity) {
    case Oddity::kFifo:
      ASSERT_EQ(::mkfifo("at", 0600), 0);
      break;
    case Oddity::kLinkToDevZero:
      std::filesystem::create_symlink("/dev/zero", "at");
      break;
    case Oddity::kSocket: {
      int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, "at");
      // Binding is what creates the entry in the directory, and closing the socket does not remove
      // it, so "at" remains as a socket nobody listens on.
      ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(s);
      break;
    }
    case Oddity::kLinkToGameFile:
      std::filesystem::create_symlink("game.dat", "at");
      break;
    case Oddity::kHardLinkToGameFile:
      // A hard link is itself a regular file, so a test of the file type cannot tell it from an
      // ordinary one; its link count can.
      std::filesystem::create_hard_link("game.dat", "at");
      break;
  }
}

// A FIFO would hold the run forever and /dev/zero would fill memory: both
// end it at once, naming the file.
TEST(OpenDosFile, ReadsOnlyRegularFiles) {
  for (Oddity oddity : {Oddity::kFifo, Oddity::kLinkToDevZero, Oddity::kSocket}) {
    TempWorkDir dir;
    MakeOddity(oddity);
    // A plain blocking open of a FIFO waits for a writer, and none ever comes here, so returning
    // at all is part of what is tested.
    FatalError error = CatchFatal([] { OpenDosFile("at", OpenMode::kRead); });
    EXPECT_EQ(error.status, kAccessError) << static_cast<int>(oddity);
    EXPECT_NE(error.message.find("cannot open at: not a regular file"), std::string::npos)
        << error.message;
  }
}

// A link is replaced by a file of the program's own and the file it led to
// keeps its bytes; a FIFO, device or socket is refused and left alone.
TEST(OpenDosFile, WritesNeverGoThroughWhatSitsAtTheName) {
  // The link to /dev/zero is replaced here although reading through it is refused: a write
  // concerns the entry at the name, not what it leads to.
  const struct {
    Oddity oddity;
    bool replaced;  // else refused with code 75
  } cases[] = {
      {Oddity::kLinkToGameFile, true}, {Oddity::kHardLinkToGameFile, true},
      {Oddity::kLinkToDevZero, true},  {Oddity::kFifo, false},
      {Oddity::kSocket, false},
  };
  for (const auto& c : cases) {
    for (OpenMode mode : {OpenMode::kCreate, OpenMode::kRewrite, OpenMode::kReadWrite}) {
      SCOPED_TRACE(::testing::Message()
                   << static_cast<int>(c.oddity) << " mode " << static_cast<int>(mode));
      TempWorkDir dir;
      WriteFileBytes("game.dat", "game bytes");
      MakeOddity(c.oddity);
      if (!c.replaced) {
        FatalError error = CatchFatal([&] { OpenDosFile("at", mode); });
        EXPECT_EQ(error.status, kAccessError);
        // The verb is left out because it changes with the mode: "cannot create" for kCreate,
        // "cannot open" for kRead.
        EXPECT_NE(error.message.find("at: not a regular file"), std::string::npos);
        continue;
      }
      DosFile file = OpenDosFile("at", mode);
      WriteBytes(file, "copy", 4);
      CloseDosFile(file);
      EXPECT_EQ(ReadFileBytes("game.dat"), "game bytes");
      // symlink_status looks at the entry itself; a check that followed links would also accept a
      // link to game.dat.
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("at")));
      EXPECT_EQ(ReadFileBytes("at"), "copy");
      // Just game.dat and "at" may remain, so replacing the link left no extra file behind.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
    }
  }
}

TEST(DeleteAndRename, ByDosNames) {
  TempWorkDir dir;
  WriteFileBytes("DATA/OLD.IDX", "old");
  WriteFileBytes("DATA/tmp.idx", "new");
  // The target exists in another case, so the rename replaces DATA/OLD.IDX under its own spelling
  // instead of adding old.idx beside it.
  RenameDosFile("data\\tmp.idx", "data\\old.idx");
  EXPECT_EQ(ReadFileBytes("DATA/OLD.IDX"), "new");
  EXPECT_FALSE(std::filesystem::exists("DATA/tmp.idx"));
  DeleteDosFile("data\\old.idx");
  EXPECT_FALSE(std::filesystem::exists("DATA/OLD.IDX"));
  // Deleting what is already gone, or lies in a missing directory, is no error, whereas renaming a
  // missing file is fatal.
  DeleteDosFile("data\\old.idx");
  DeleteDosFile("nodir\\old.idx");
  FatalError error = CatchFatal([] { RenameDosFile("data\\gone.idx", "data\\x.idx"); });
  EXPECT_EQ(error.status, kFileNotFound);
  EXPECT_NE(error.message.find("data\\gone.idx"), std::string::npos);
}

TEST(CurrentDirectory, IsTheWorkingDirectory) {
  TempWorkDir dir;
  // The system reports the working directory with links resolved, so the temporary path is
  // resolved too before comparing.
  EXPECT_EQ(CurrentDirectory(), std::filesystem::canonical(dir.path()).string());
}

}  // namespace
