// Unwritable directories, full disks, files gone while running, malformed
// files: each ends with the report of its code naming the file, or is shown;
// either way the terminal comes back and no game file changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>
#include <set>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

namespace {

namespace fs = std::filesystem;

constexpr long kScratchSize = 1L << 20;

// The sample's file split at CR LF, without the line ends.
std::vector<std::string> SampleLines(const std::string& relative) {
  std::string bytes = ReadFileBytes(SampleDirectory() / relative);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// The sample's dive data with one line replaced (line 1 is the count line,
// line 2 the first record's name, line 3 its first field).
std::string DivesWithLine(size_t line, const std::string& text) {
  std::vector<std::string> lines = SampleLines("data/dives.dat");
  lines.at(line - 1) = text;
  return JoinLines(lines);
}

// The fixture's steps are public so that the case tables can call them.
class Faults : public ::testing::Test {
 public:
  fs::path Game() const { return scratch_.path() / "game"; }

  void CopySample() { CopySampleGame(Game()); }
  // The game on a small file system of its own.
  void CopySampleToScratchDisk(long size = kScratchSize) {
    mount_.emplace(ScratchMount::Tmpfs(Game(), size));
    CopySample();
  }
  // One clean run to the main menu and out: the index files and the main
  // menu's screen copy exist afterwards.
  void RunOnceAndQuit() {
    TmuxTerminal first;
    StartBrowser(first, Game());
    ASSERT_TRUE(first.WaitForText(kQuestion)) << first.Capture().All();
    first.SendText("q");
    ASSERT_EQ(first.WaitExit(), 0) << first.StandardError();
  }
  void RemoveScreenCopies() {
    for (const auto& entry : fs::directory_iterator(Game())) {
      if (entry.path().filename().string().rfind("tpcopy.", 0) == 0) fs::remove(entry.path());
    }
  }
  // The data and layout files as they must stay.
  void NoteGameFiles() { before_ = GameFiles(Game()); }
  void Forget(const std::string& relative) { before_.erase(relative); }

  void Start() { StartBrowser(terminal_, Game()); }
  void WaitForMenu() { ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All(); }
  void Send(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) terminal_.SendKey(key);
  }

  void ExpectFatalReport(int code, const std::string& fileName) {
    EXPECT_EQ(terminal_.WaitExit(), code) << terminal_.Capture().All();
    std::string report = terminal_.StandardError();
    std::string head = "Error " + std::to_string(code) + "\n";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    std::string second = report.size() > head.size() ? report.substr(head.size()) : "";
    second = second.substr(0, second.find('\n'));
    EXPECT_NE(second.find(fileName), std::string::npos)
        << "the report does not name " << fileName << ":\n"
        << report;
  }
  void ExpectTerminalGivenBack() { EXPECT_EQ(TerminalNotGivenBack(terminal_), ""); }

  // Every data and layout file as it was, nothing new beside them but index
  // files, and no temporary file of the record view or the viewer left.
  void ExpectNoGameFileChanged() {
    std::map<std::string, std::string> after = GameFiles(Game());
    for (const auto& [name, bytes] : before_) {
      auto found = after.find(name);
      if (found == after.end()) {
        ADD_FAILURE() << name << " is gone";
      } else {
        EXPECT_TRUE(found->second == bytes) << name << " changed";
      }
    }
    for (const auto& [name, bytes] : after) {
      if (before_.count(name) == 0) {
        EXPECT_EQ(fs::path(name).extension(), ".idx") << name << " was left in the game";
      }
    }
    for (const char* temporary : {"browse.t!2", "browse.ixf"}) {
      EXPECT_FALSE(fs::exists(Game() / temporary)) << temporary << " was left behind";
    }
  }

  std::optional<ScratchMount>& Mount() { return mount_; }

 protected:
  TempWorkDir scratch_;
  std::optional<ScratchMount> mount_;
  std::map<std::string, std::string> before_;
  TmuxTerminal terminal_;  // declared last: the program ends before the mount goes
};

// --- The working directory and the data directory cannot take a write ------

struct EnvironmentFault {
  const char* name;
  std::function<void(Faults&)> prepare;    // before the start
  std::function<void(Faults&)> whileMenu;  // with the main menu on screen
  std::vector<std::string> keys;           // then these keys
  int code;
  const char* fileNamed;
  bool mounts = false;  // prepare mounts a small file system: root only
};

void PrintTo(const EnvironmentFault& c, std::ostream* out) {
  *out << c.name;
}

class EnvironmentFaults : public Faults, public ::testing::WithParamInterface<EnvironmentFault> {};

TEST_P(EnvironmentFaults, EndWithTheReportOfTheirCodeAndChangeNoGameFile) {
  const EnvironmentFault& c = GetParam();
  // Decided from the privilege alone, before anything runs, so that a skip
  // never hides a mount that was refused for another reason.
  if (c.mounts && geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  c.prepare(*this);
  if (HasFatalFailure()) return;
  Start();
  if (c.whileMenu || !c.keys.empty()) {
    WaitForMenu();
    if (c.whileMenu) c.whileMenu(*this);
    Send(c.keys);
  }
  ExpectFatalReport(c.code, c.fileNamed);
  ExpectTerminalGivenBack();
  ExpectNoGameFileChanged();
}

void ReadOnlyWorkingDirectory(Faults& f) {
  f.CopySampleToScratchDisk();
  f.RunOnceAndQuit();
  f.RemoveScreenCopies();
  f.NoteGameFiles();
  f.Mount()->RemountReadOnly();
}

void FullDiskBeforeTheFirstScreenCopy(Faults& f) {
  f.CopySampleToScratchDisk();
  f.RunOnceAndQuit();
  f.RemoveScreenCopies();
  f.NoteGameFiles();
  FillFileSystem(f.Game());
}

// The screen copies already have their blocks, so the record text is the
// first write that needs a new one.
void FullDiskBeforeTheRecordText(Faults& f) {
  f.CopySampleToScratchDisk();
  f.RunOnceAndQuit();
  f.NoteGameFiles();
  FillFileSystem(f.Game());
}

void FullDiskBeforeTheIndex(Faults& f) {
  f.CopySampleToScratchDisk();
  f.NoteGameFiles();
  FillFileSystem(f.Game());
}

constexpr long kPage = 4096;  // a tmpfs block; each sample index takes one

// Room for five of the six indexes: one at a time in menu order, the
// objects' is the one that finds the disk full, whichever order the
// databases load in.
void FullDiskBeforeTheLastIndex(Faults& f) {
  f.CopySampleToScratchDisk();
  f.NoteGameFiles();
  const long filled = FillFileSystem(f.Game());
  fs::resize_file(f.Game() / "filler", static_cast<uintmax_t>(filled - 5 * kPage));
}

// Every database of the sample repeated to some 1100 records, so that each
// index takes several blocks, and room for just the wrestlers' index: one
// at a time in menu order, the moves' index is the one that finds the disk
// full. The indexes begun side by side, which met the full disk part way,
// must have given their blocks back before the wrestlers' index is made again.
void FullDiskAfterTheFirstOfSixLargeIndexes(Faults& f) {
  f.CopySampleToScratchDisk(8L << 20);
  for (const char* name : {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"}) {
    const fs::path file = f.Game() / "data" / (std::string(name) + ".dat");
    const std::string data = ReadFileBytes(file);
    const size_t firstLineEnd = data.find("\r\n") + 2;
    const int count = std::stoi(data.substr(0, firstLineEnd));
    const int copies = (1100 + count - 1) / count;
    std::string many = std::to_string(copies * count) + "\r\n";
    for (int copy = 0; copy < copies; ++copy) many.append(data, firstLineEnd);
    WriteFileBytes(file, many);
  }
  f.RunOnceAndQuit();
  const auto indexBlocks =
      static_cast<long>((fs::file_size(f.Game() / "data/wrestlrs.idx") + kPage - 1) / kPage);
  ASSERT_GT(indexBlocks, 1);
  for (const auto& entry : fs::directory_iterator(f.Game() / "data")) {
    if (entry.path().extension() == ".idx") fs::remove(entry.path());
  }
  f.NoteGameFiles();
  const long filled = FillFileSystem(f.Game());
  fs::resize_file(f.Game() / "filler", static_cast<uintmax_t>(filled - indexBlocks * kPage));
}

void ReadOnlyDataDirectory(Faults& f) {
  f.CopySample();
  f.NoteGameFiles();
  f.Mount().emplace(ScratchMount::ReadOnlyBind(f.Game() / "data"));
}

void CopySampleAsIs(Faults& f) {
  f.CopySample();
  f.NoteGameFiles();
}

std::function<void(Faults&)> DeleteWhileRunning(const char* relative) {
  return [relative](Faults& f) {
    fs::remove(f.Game() / relative);
    f.Forget(relative);
  };
}

const std::vector<std::string> kFirstDive = {"d", "Home", "Enter"};

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentFaults,
    ::testing::Values(
        EnvironmentFault{"ReadOnlyWorkingDirectoryStopsTheFirstScreenCopy",
                         ReadOnlyWorkingDirectory,
                         nullptr,
                         {},
                         70,
                         "tpcopy.9",
                         true},
        EnvironmentFault{"FullDiskWhileWritingAScreenCopy",
                         FullDiskBeforeTheFirstScreenCopy,
                         nullptr,
                         {},
                         61,
                         "tpcopy.9",
                         true},
        EnvironmentFault{"FullDiskWhileWritingTheRecordText", FullDiskBeforeTheRecordText, nullptr,
                         kFirstDive, 61, "browse.t!2", true},
        EnvironmentFault{"FullDiskWhileWritingAnIndex",
                         FullDiskBeforeTheIndex,
                         nullptr,
                         {},
                         61,
                         "data\\wrestlrs.idx:",
                         true},
        EnvironmentFault{"FullDiskAfterFiveIndexesStopsAtTheObjects",
                         FullDiskBeforeTheLastIndex,
                         nullptr,
                         {},
                         61,
                         "data\\objects.idx:",
                         true},
        EnvironmentFault{"FullDiskAfterTheFirstOfSixLargeIndexesStopsAtTheMoves",
                         FullDiskAfterTheFirstOfSixLargeIndexes,
                         nullptr,
                         {},
                         61,
                         "data\\moves.idx:",
                         true},
        EnvironmentFault{"ReadOnlyDataDirectoryStopsTheFirstIndex",
                         ReadOnlyDataDirectory,
                         nullptr,
                         {},
                         70,
                         "data\\wrestlrs.idx:",
                         true},
        EnvironmentFault{"DataFileDeletedWhileRunningThenChosen", CopySampleAsIs,
                         DeleteWhileRunning("data/dives.dat"), kFirstDive, 53, "dives.dat"},
        EnvironmentFault{"LayoutFileDeletedWhileRunningThenChosen", CopySampleAsIs,
                         DeleteWhileRunning("plugins/dives.fex"), kFirstDive, 53, "dives.fex"},
        EnvironmentFault{"ReferenceDocumentDeletedWhileRunningThenChosen",
                         CopySampleAsIs,
                         DeleteWhileRunning("plugins/plugins.doc"),
                         {"p"},
                         53,
                         "plugins.doc"}),
    CaseName());

// --- Malformed and hostile files -------------------------------------------

// What a file must lead to: the report of a code naming the file, or, after
// the keys, a screen that shows the given text (then Quit is reachable).
struct HostileFile {
  const char* name;
  const char* relative;  // the file replaced in the game
  std::function<std::string()> bytes;
  std::vector<std::string> keys;       // from the main menu
  int code;                            // 0: no fault, the text is shown
  const char* shown;                   // the fault's file, or the text on screen
  const char* absent;                  // text that must not be on that screen
  std::vector<std::string> leaveKeys;  // back to the main menu
};

void PrintTo(const HostileFile& c, std::ostream* out) {
  *out << c.name;
}

class HostileFiles : public Faults, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileFiles, AreShownOrReportedNeverHangAndChangeNoGameFile) {
  const HostileFile& c = GetParam();
  CopySample();
  WriteFileBytes(Game() / c.relative, c.bytes());
  NoteGameFiles();
  Start();
  if (c.code != 0 && c.keys.empty()) {
    ExpectFatalReport(c.code, c.shown);
  } else {
    WaitForMenu();
    Send(c.keys);
    if (c.code != 0) {
      ExpectFatalReport(c.code, c.shown);
    } else {
      EXPECT_TRUE(terminal_.WaitForText(c.shown)) << terminal_.Capture().All();
      if (c.absent != nullptr) {
        EXPECT_EQ(terminal_.Capture().All().find(c.absent), std::string::npos)
            << terminal_.Capture().All();
      }
      Send(c.leaveKeys);
      WaitForMenu();
      terminal_.SendText("q");
      EXPECT_EQ(terminal_.WaitExit(), 0) << terminal_.StandardError();
    }
  }
  ExpectTerminalGivenBack();
  ExpectNoGameFileChanged();
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

const std::vector<std::string> kLeaveViewer = {"q"};
const std::vector<std::string> kLeaveList = {"End", "Enter"};

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFiles,
    ::testing::Values(
        // NUL is the blank of code page 437; blanks that are NULs are not trimmed.
        HostileFile{"NulBytesInANameShowAsBlanks",
                    "data/dives.dat",
                    [] { return DivesWithLine(2, std::string("\0Nul\0Dive", 9)); },
                    {"d", "Home", "Enter"},
                    0,
                    "[ Nul Dive]",
                    nullptr,
                    kLeaveViewer},
        HostileFile{"CarriageReturnsWithoutLineFeedsEndLines",
                    "data/dives.dat",
                    [] { return JoinLines(SampleLines("data/dives.dat"), "\r"); },
                    {"d", "Home", "Enter"},
                    0,
                    "1 - Name [an Apron Splash]",
                    nullptr,
                    kLeaveViewer},
        HostileFile{"ANameOfSeveralMegabytesFillsItsRow",
                    "data/dives.dat",
                    [] { return DivesWithLine(2, "!Huge" + std::string(4 << 20, 'x')); },
                    {"d", "Home", "Enter"},
                    0,
                    "1 - Name [!Hugexxxxxxxxxx",
                    nullptr,
                    kLeaveViewer},
        HostileFile{"AReferenceLineOfSeveralMegabytesFillsItsRow",
                    "plugins/plugins.doc",
                    [] { return "Wide " + std::string(3 << 20, 'w') + "\r\nEnd\r\n"; },
                    {"p"},
                    0,
                    "Wide wwwwwwwwww",
                    nullptr,
                    kLeaveViewer},
        HostileFile{"BinaryGarbageAsAReferenceDocumentShowsAsGlyphs",
                    "plugins/plugins.doc",
                    [] { return "Garbage follows\r\n" + Garbage(64 << 10, 7); },
                    {"p"},
                    0,
                    "Garbage follows",
                    nullptr,
                    kLeaveViewer},
        HostileFile{"BinaryGarbageAsADataFile",
                    "data/dives.dat",
                    [] { return Garbage(64 << 10, 11); },
                    {"d"},
                    0,
                    kChoiceTitle,
                    nullptr,
                    kLeaveList},
        HostileFile{"ADataFileOfOnlyItsCountLineListsNothing",
                    "data/dives.dat",
                    [] { return std::string("15\r\n"); },
                    {"d"},
                    0,
                    " Cancel ",
                    "Apron Splash",
                    kLeaveList},
        HostileFile{"ANegativeCountLineListsNothing",
                    "data/dives.dat",
                    [] { return DivesWithLine(1, "-5"); },
                    {"d"},
                    0,
                    " Cancel ",
                    "Apron Splash",
                    kLeaveList},
        HostileFile{"ACountLineOf1e9IsTooLarge",
                    "data/dives.dat",
                    [] { return DivesWithLine(1, "1e9"); },
                    {},
                    6,
                    "dives.dat",
                    nullptr,
                    {}}),
    CaseName());

}  // namespace
