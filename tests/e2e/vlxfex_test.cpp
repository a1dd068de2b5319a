// vlxfex from outside: usage and exit statuses, check findings on standard
// error, and render against the record text the browser itself writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

#include "e2e/tmux_terminal.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

ToolResult RunVlxfex(const std::vector<std::string>& args) {
  static int serial = 0;
  fs::path base = fs::temp_directory_path() /
                  ("vlxfex." + std::to_string(getpid()) + "." + std::to_string(++serial));
  std::string outPath = base.string() + ".out", errPath = base.string() + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string program = std::string(VLX_BINARY_DIR) + "/vlxfex";
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ToolResult result;
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

std::string Sample(const std::string& relative) {
  return (SampleDirectory() / relative).string();
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* stdoutStart;  // "" when standard output must stay empty
};

TEST(Vlxfex, UsageAndExitStatus) {
  const std::string layout = Sample("plugins/moves.fex");
  const std::string data = Sample("data");
  const UsageCase cases[] = {
      {{}, 2, ""},
      {{"frob"}, 2, ""},
      {{"render", layout}, 2, ""},
      {{"render", layout, data}, 2, ""},
      {{"render", "--all", layout, data, "1"}, 2, ""},
      {{"render", "--strict", layout, data, "1"}, 2, ""},
      {{"render", layout, data, "0"}, 2, ""},
      {{"render", layout, data, "No Such Move"}, 2, ""},
      {{"render", layout, data, "999"}, 2, ""},
      {{"render", "missing.fex", data, "1"}, 2, ""},
      {{"check"}, 2, ""},
      {{"check", "--all", layout}, 2, ""},
      {{"check", layout, data, "extra"}, 2, ""},
      {{"check", "missing.fex"}, 2, ""},
      {{"--help"}, 0, "Usage: vlxfex"},
      {{"check", "--help"}, 0, "Usage: vlxfex"},
      {{"--version"}, 0, "vlxfex 1.0\n"},
  };
  for (const UsageCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " " + a;
    ToolResult result = RunVlxfex(c.args);
    EXPECT_EQ(result.status, c.status) << shown << "\n" << result.err;
    EXPECT_EQ(result.out.rfind(c.stdoutStart, 0), 0u) << shown;
    if (c.status == 2) {
      EXPECT_TRUE(result.out.empty()) << shown;
      EXPECT_EQ(result.err.rfind("vlxfex: ", 0), 0u) << shown << "\n" << result.err;
    }
  }
}

TEST(Vlxfex, CheckReportsOnStandardErrorWithStatus) {
  TempWorkDir dir;
  WriteFileBytes("warn.fex", "x.dat\r\n2\r\n0\r\n  1 - Indented\r\n1 - F\r\n");
  WriteFileBytes("bad.fex", "x.dat\r\n2\r\n0\r\n3 - F\r\n");
  const std::string warn = (dir.path() / "warn.fex").string();
  const std::string bad = (dir.path() / "bad.fex").string();
  ToolResult warned = RunVlxfex({"check", warn});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.err, warn + ":4: warning: line \"  1 - Indented\" is dropped: it is indented\n");
  EXPECT_EQ(RunVlxfex({"check", "--strict", warn}).status, 1);
  ToolResult failed = RunVlxfex({"check", bad});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, bad + ":4: error: field number 3 is outside 1 to 2\n");
  EXPECT_TRUE(failed.out.empty());
}

const char* const kKeys[] = {"wrestlrs", "moves", "managers", "dives", "gimmicks", "objects"};

TEST(Vlxfex, SamplePluginsPassStrictCheck) {
  for (const char* key : kKeys) {
    ToolResult result = RunVlxfex(
        {"check", "--strict", Sample(std::string("plugins/") + key + ".fex"), Sample("data")});
    EXPECT_EQ(result.status, 0) << key << "\n" << result.err;
    EXPECT_EQ(result.err, "") << key;
  }
}

int RecordCount(const std::string& key) {
  return std::stoi(ReadFileBytes(Sample("data/" + key + ".dat")));
}

std::vector<std::string> RenderEach(const std::string& key) {
  std::vector<std::string> texts;
  for (int record = 1; record <= RecordCount(key); ++record) {
    ToolResult result = RunVlxfex(
        {"render", Sample("plugins/" + key + ".fex"), Sample("data"), std::to_string(record)});
    EXPECT_EQ(result.status, 0) << key << " " << record << "\n" << result.err;
    texts.push_back(result.out);
  }
  return texts;
}

TEST(Vlxfex, RenderAllAndByNameAgreeWithSingleRecords) {
  for (const char* key : kKeys) {
    std::vector<std::string> texts = RenderEach(key);
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) joined += (i > 0 ? "\f" : "") + texts[i];
    ToolResult all = RunVlxfex(
        {"render", "--all", Sample(std::string("plugins/") + key + ".fex"), Sample("data")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, joined) << key;
  }
  // A display name as stored: line 2 of the data file names record 1.
  std::string data = ReadFileBytes(Sample("data/moves.dat"));
  size_t start = data.find("\r\n") + 2;
  std::string name = data.substr(start, data.find("\r\n", start) - start);
  ToolResult byName = RunVlxfex({"render", Sample("plugins/moves.fex"), Sample("data"), name});
  EXPECT_EQ(byName.status, 0) << byName.err;
  EXPECT_EQ(byName.out, RenderEach("moves")[0]);
}

// Every row of every database chosen in the real browser: the record text it
// writes while the viewer is open must be one of render's texts, and every
// record must be seen once.
struct BrowserDatabase {
  const char* key;
  const char* hotKey;
  int capacityEntry;  // 1-3: its list capacity in vlx.inf; 0: none
};

// Rows of empty names that a capacity above the record count puts on top.
int EmptyRows(const BrowserDatabase& database) {
  if (database.capacityEntry == 0) return 0;
  std::string capacities = ReadFileBytes(Sample("data/vlx.inf"));
  for (char& c : capacities) c = c == ',' ? ' ' : c;
  std::istringstream in(capacities);
  int capacity = 0;
  for (int entry = 1; entry <= database.capacityEntry; ++entry) in >> capacity;
  return capacity - RecordCount(database.key);
}

class RenderMatchesBrowser : public testing::TestWithParam<BrowserDatabase> {};

TEST_P(RenderMatchesBrowser, ForEveryRecord) {
  const BrowserDatabase& database = GetParam();
  std::vector<std::string> texts = RenderEach(database.key);
  std::map<std::string, int> recordOfText;
  for (size_t i = 0; i < texts.size(); ++i) recordOfText[texts[i]] = static_cast<int>(i) + 1;
  ASSERT_EQ(recordOfText.size(), texts.size()) << "two records render alike";

  TempWorkDir game;
  fs::copy(SampleDirectory(), game.path(), fs::copy_options::recursive);
  TmuxTerminal terminal;
  const char* question = "Which database do you wish to browse ?";
  terminal.Start(game.path(), BrowserPath(), {"plugins", "1"});
  ASSERT_TRUE(terminal.WaitForText(question)) << terminal.Capture().All();
  std::set<int> seen;
  for (size_t row = 1; row <= texts.size(); ++row) {
    terminal.SendText(database.hotKey);
    terminal.SendKey("Home");
    for (int i = 1; i < static_cast<int>(row) + EmptyRows(database); ++i) terminal.SendKey("Down");
    terminal.SendKey("Enter");
    ASSERT_TRUE(terminal.WaitForText("Press 'q' when finished.")) << terminal.Capture().All();
    std::string written = ReadFileBytes(game.path() / "browse.t!2");
    auto match = recordOfText.find(written);
    if (match == recordOfText.end()) {
      ADD_FAILURE() << database.key << " row " << row << " writes a text render never gives:\n"
                    << written;
    } else {
      seen.insert(match->second);
    }
    terminal.SendText("q");
    ASSERT_TRUE(terminal.WaitForText(question)) << terminal.Capture().All();
    EXPECT_FALSE(fs::exists(game.path() / "browse.t!2"));
  }
  EXPECT_EQ(seen.size(), texts.size());
}

INSTANTIATE_TEST_SUITE_P(
    Vlxfex, RenderMatchesBrowser,
    testing::Values(BrowserDatabase{"wrestlrs", "w", 1}, BrowserDatabase{"moves", "m", 2},
                    BrowserDatabase{"managers", "a", 3}, BrowserDatabase{"dives", "d", 0},
                    BrowserDatabase{"gimmicks", "g", 0}, BrowserDatabase{"objects", "f", 0}),
    [](const auto& info) { return std::string(info.param.key); });

}  // namespace
