// What else may sit in the game directory: links at the names the browser
// writes, files that are not regular files where it reads, a second browser
// in the same directory, and a host that refuses memory. None may
// change a game file, hang the browser or leave the terminal raw.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"
#include "support/sanitizer_build.h"

namespace {

namespace fs = std::filesystem;

class GameDirectory : public BrowserTest {
 protected:
  fs::path Game() const { return game_.path(); }

  void ExpectFatalReport(int code, const std::string& fileName) {
    EXPECT_EQ(terminal_.WaitExit(), code) << terminal_.Capture().All();
    std::string report = terminal_.StandardError();
    std::string head = "Error " + std::to_string(code) + "\n";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    EXPECT_NE(report.find(fileName, head.size()), std::string::npos) << report;
    EXPECT_EQ(TerminalNotGivenBack(terminal_), "");
  }
  // Starts the browser under a shell that first sets a limit (ulimit's options).
  void StartLimited(const std::string& limit) {
    terminal_.Start(Game(), "/bin/sh",
                    {"-c", "ulimit " + limit + " && exec \"$0\" plugins 1", BrowserPath()});
  }
};

// --- Links at the names the browser writes -----------------------------------

// A link at every name the browser writes while a dive is searched for in
// vain and then viewed, each pointing at a game file: every game file keeps
// its bytes, and each name ends up a regular file of the browser's own (or
// deleted, for the temporary files of the record view).
TEST_F(GameDirectory, LinksAtWrittenNamesNeverChangeTheFilesTheyLeadTo) {
  const struct {
    const char* name;
    const char* target;
  } links[] = {
      {"tpcopy.8", "data/dives.dat"},      {"tpcopy.9", "data/moves.dat"},
      {"tpcopy.10", "data/wrestlrs.dat"},  {"browse.t!2", "plugins/plugins.doc"},
      {"browse.ixf", "plugins/dives.fex"},
  };
  for (const auto& link : links) fs::create_symlink(link.target, Game() / link.name);
  StartAtMainMenu();
  const auto before = GameFilesWithoutIndexes(Game());
  terminal_.SendText("d");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt));
  terminal_.SendText("zzzz");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText("String not found !")) << terminal_.Capture().All();
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForNoText("String not found !"));
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  terminal_.SendText("q");
  QuitFromMainMenu();
  EXPECT_TRUE(GameFilesWithoutIndexes(Game()) == before) << "a game file changed";
  for (const auto& link : links) {
    fs::file_status status = fs::symlink_status(Game() / link.name);
    EXPECT_TRUE(status.type() == fs::file_type::regular ||
                status.type() == fs::file_type::not_found)
        << link.name << " is still a link";
  }
}

// --- Files that are not regular files where the browser reads ----------------

enum class Oddity { kFifo, kLinkToDevZero, kSocket };

struct OddFile {
  const char* name;
  const char* relative;
  Oddity oddity;
  std::vector<std::string> keys;  // from the main menu; none: the start fails
  const char* named;              // in the report
};

void PrintTo(const OddFile& c, std::ostream* out) {
  *out << c.name;
}

void PlaceOddity(const fs::path& path, Oddity oddity) {
  fs::remove(path);
  switch (oddity) {
    case Oddity::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Oddity::kLinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Oddity::kSocket: {
      int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(s);
      break;
    }
  }
}

class OddFiles : public GameDirectory, public ::testing::WithParamInterface<OddFile> {};

// A FIFO hung the start on a blank screen and /dev/zero grew the browser to
// gigabytes: each ends the run at once with code 75 naming the file.
TEST_P(OddFiles, EndTheRunAtOnceNamingTheFile) {
  const OddFile& c = GetParam();
  // An index present, so that the data file is not read while it is built.
  if (std::string(c.relative).ends_with(".idx")) {
    TmuxTerminal first;
    StartBrowser(first, Game());
    ASSERT_TRUE(first.WaitForText(kQuestion)) << first.Capture().All();
    first.SendText("q");
    ASSERT_EQ(first.WaitExit(), 0) << first.StandardError();
  }
  PlaceOddity(Game() / c.relative, c.oddity);
  StartBrowser(terminal_, Game());
  if (!c.keys.empty()) {
    ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
    for (const std::string& key : c.keys) terminal_.SendKey(key);
  }
  ExpectFatalReport(75, c.named);
}

const std::vector<std::string> kFirstDive = {"d", "Home", "Enter"};

INSTANTIATE_TEST_SUITE_P(
    Cases, OddFiles,
    ::testing::Values(
        OddFile{"FifoAsDataFile", "data/dives.dat", Oddity::kFifo, {}, "dives.dat"},
        OddFile{
            "DevZeroAsDataFile", "data/wrestlrs.dat", Oddity::kLinkToDevZero, {}, "wrestlrs.dat"},
        OddFile{"SocketAsDataFile", "data/moves.dat", Oddity::kSocket, {}, "moves.dat"},
        OddFile{"FifoAsIndex", "data/gimmicks.idx", Oddity::kFifo, {}, "gimmicks.idx"},
        OddFile{"FifoAsCapacities", "data/vlx.inf", Oddity::kFifo, {}, "vlx.inf"},
        OddFile{"FifoAsLayout", "plugins/dives.fex", Oddity::kFifo, kFirstDive, "dives.fex"},
        OddFile{"DevZeroAsDocument",
                "plugins/plugins.doc",
                Oddity::kLinkToDevZero,
                {"p"},
                "plugins.doc"}),
    CaseName());

// --- Two browsers in one directory -------------------------------------------

// Both write the same screen-copy files. A, closing its "String not found !"
// box over the dive list while B has saved its move list under the same
// slot, must show its own dive list again.
TEST_F(GameDirectory, TwoBrowsersNeverShowEachOthersScreens) {
  TmuxTerminal other;
  auto notFound = [](TmuxTerminal& t, const char* list) {
    t.SendText(list);
    ASSERT_TRUE(t.WaitForText(kChoiceTitle)) << t.Capture().All();
    t.SendText("s");
    ASSERT_TRUE(t.WaitForText(kSearchPrompt));
    t.SendText("zzzz");
    t.SendKey("Enter");
    ASSERT_TRUE(t.WaitForText("String not found !")) << t.Capture().All();
  };
  StartAtMainMenu();
  StartBrowser(other, Game());
  ASSERT_TRUE(other.WaitForText(kQuestion)) << other.Capture().All();
  ASSERT_NO_FATAL_FAILURE(notFound(terminal_, "d"));
  ASSERT_NO_FATAL_FAILURE(notFound(other, "m"));
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForNoText("String not found !"));
  EXPECT_TRUE(terminal_.WaitForText("Moonsault")) << terminal_.Capture().All();
  EXPECT_EQ(terminal_.Capture().All().find("Anvil Drop"), std::string::npos)
      << terminal_.Capture().All();
  other.SendKey("Enter");
  ASSERT_TRUE(other.WaitForNoText("String not found !"));
  for (TmuxTerminal* t : {&terminal_, &other}) {
    t->SendKey("End");
    t->SendKey("Enter");
    ASSERT_TRUE(t->WaitForText(kQuestion)) << t->Capture().All();
    t->SendText("q");
    EXPECT_EQ(t->WaitExit(), 0) << t->StandardError();
  }
}

// --- The directory's own name --------------------------------------------------

// A game unpacked into a directory whose name holds a "\" (an archive made
// on DOS): the screen copies stay in it, whether or not the directory the
// "\" would name exists beside it.
TEST_F(GameDirectory, ADirectoryNameWithABackslashKeepsTheScreenCopies) {
  const fs::path parent = Game() / "unpacked";
  const fs::path game = parent / "GAMES\\VLX";
  fs::create_directories(parent);
  CopySampleGame(game);
  for (bool lookalike : {false, true}) {
    SCOPED_TRACE(lookalike ? "with GAMES/VLX beside it" : "alone");
    if (lookalike) fs::create_directories(parent / "GAMES" / "VLX");
    TmuxTerminal terminal;
    StartBrowser(terminal, game);
    ASSERT_TRUE(terminal.WaitForText(kQuestion))
        << terminal.Capture().All() << terminal.StandardError();
    EXPECT_TRUE(fs::exists(game / "tpcopy.9"));
    terminal.SendText("q");
    EXPECT_EQ(terminal.WaitExit(), 0) << terminal.StandardError();
    EXPECT_FALSE(fs::exists(parent / "GAMES" / "VLX" / "tpcopy.9"));
  }
}

// --- A host short of memory ---------------------------------------------------

// (A host that refuses threads is a unit case: under ulimit -v the refused
// thread stacks leave too little memory for the terminal library itself.)

// A name larger than the memory the host allows: the report of code 8, with
// the terminal given back and no temporary file left.
TEST_F(GameDirectory, RefusedMemoryEndsWithTheInsufficientMemoryReport) {
  if (kSanitizerBuild) GTEST_SKIP() << kSanitizerSkip;
  std::string dives = ReadFileBytes(Game() / "data/dives.dat");
  size_t name = dives.find("\r\n") + 2;
  dives.insert(name, std::string(size_t{200} << 20, 'n'));
  WriteFileBytes(Game() / "data/dives.dat", dives);
  StartLimited("-v 150000");
  ExpectFatalReport(8, "out of memory");
  for (const auto& entry : fs::directory_iterator(Game() / "data")) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
