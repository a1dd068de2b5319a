// vlxfex from outside: usage and exit statuses, check findings on standard
// error, and render against the record text the browser itself writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "e2e/browser_fixture.h"
#include "e2e/tmux_terminal.h"
#include "kit/cp437.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

// closeOutput: vlxfex starts with its standard output closed.
ToolResult RunVlxfex(const std::vector<std::string>& args, bool closeOutput = false) {
  static int serial = 0;
  fs::path base = fs::temp_directory_path() /
                  ("vlxfex." + std::to_string(getpid()) + "." + std::to_string(++serial));
  std::string outPath = base.string() + ".out", errPath = base.string() + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (closeOutput) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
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
  // A name that matches nothing is reported with the data file searched.
  ToolResult unknown =
      RunVlxfex({"render", Sample("plugins/moves.fex"), Sample("data"), "No Such Move"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no record named \"No Such Move\" in "), std::string::npos)
      << unknown.err;
  EXPECT_NE(unknown.err.find("data/moves.dat\n"), std::string::npos) << unknown.err;
}

// A record cut short ends the run with its report, after the records before
// it, in the browser's bytes and in the terminal form alike.
TEST(Vlxfex, RenderAllKeepsTheRecordsBeforeOneCutShort) {
  TempWorkDir dir;
  const std::string layout = (dir.path() / "all.fex").string();
  WriteFileBytes(layout, "d.dat\r\n2\r\n1\r\n1 - A\r\n\r\n");
  WriteFileBytes(dir.path() / "data" / "d.dat", "9\r\na\r\nb\r\nc\r\n");
  const std::string data = (dir.path() / "data").string();
  for (const char* form : {"--raw", "--utf8"}) {
    ToolResult result = RunVlxfex({"render", "--all", form, layout, data});
    EXPECT_EQ(result.status, 2) << form;
    EXPECT_NE(result.err.find("record 2"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.substr(0, 9), "1 - A [a]") << form;
  }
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
  std::vector<int> recordOfRow;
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
      recordOfRow.push_back(match->second);
    }
    terminal.SendText("q");
    ASSERT_TRUE(terminal.WaitForText(question)) << terminal.Capture().All();
    EXPECT_FALSE(fs::exists(game.path() / "browse.t!2"));
  }
  EXPECT_EQ(seen.size(), texts.size());
  // The list's order is the browser's, row by row.
  ToolResult listed =
      RunVlxfex({"list", "--sorted", Sample(std::string("plugins/") + database.key + ".fex"),
                 Sample("data")});
  EXPECT_EQ(listed.status, 0) << listed.err;
  std::vector<int> listedOrder;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) listedOrder.push_back(std::stoi(line));
  EXPECT_EQ(listedOrder, recordOfRow) << database.key;
}

INSTANTIATE_TEST_SUITE_P(
    Vlxfex, RenderMatchesBrowser,
    testing::Values(BrowserDatabase{"wrestlrs", "w", 1}, BrowserDatabase{"moves", "m", 2},
                    BrowserDatabase{"managers", "a", 3}, BrowserDatabase{"dives", "d", 0},
                    BrowserDatabase{"gimmicks", "g", 0}, BrowserDatabase{"objects", "f", 0}),
    [](const auto& test) { return std::string(test.param.key); });

// --- Export, list and names -------------------------------------------------

// Fields, single bits and a bit range, a line block over the same records,
// and names the article rule, CSV quoting and code page 437 all touch.
const char kFieldsLayout[] =
    "objects.dat\r\n4\r\n1\r\nObjects\r\n\r\n1 - Name\r\n\r\n2 - Weight\r\n\r\n"
    "3 - Flags\r\n   * bit  0 Breaks\r\n   * bit  1 Sharp\r\n"
    "   * bits 2-5 Size, in \"inches\"\r\n\r\n";
const char kLinesLayout[] =
    "objects.dat\r\n4\r\n1\r\nLine by line\r\nHeading\r\nName label\r\nWeight label\r\n"
    "Flags label\r\nColour label\r\n";
const char kObjects[] =
    "3\r\nthe Steel Chair\r\n12\r\n45\r\ngrey, \"old\"\r\n"
    "Gr\x94\xE1"
    "e, big\r\n007\r\n-1\r\nx\x1B]0;t\x07\r\n"
    "a Rope\r\n3\r\n2\r\nhemp\r\n";

struct ExportColumn {
  const char* title;
  const char* shownBy;  // the start of the record text line that shows it
};

struct ExportLayout {
  const char* file;
  const char* bytes;
  std::vector<ExportColumn> columns;
};

const ExportLayout kExportLayouts[] = {
    {"fields.fex",
     kFieldsLayout,
     {{"Name", "1 - Name ["},
      {"Weight", "2 - Weight ["},
      {"Flags", "3 - Flags ["},
      {"Flags: Breaks", "   * bit  0 Breaks "},
      {"Flags: Sharp", "   * bit  1 Sharp "},
      {"Flags: Size, in \"inches\"", "   * bits 2-5 Size"}}},
    {"lines.fex",
     kLinesLayout,
     {{"Name label", "Name label "},
      {"Weight label", "Weight label "},
      {"Flags label", "Flags label "},
      {"Colour label", "Colour label "}}},
};

// The value between the last brackets of the record text line that starts
// with shownBy, blanks and the brackets taken off.
std::string ShownValue(const std::string& text, const std::string& shownBy) {
  size_t start = text.rfind("\r\n" + shownBy) + 2;
  if (text.compare(0, shownBy.size(), shownBy) == 0) start = 0;
  std::string line = text.substr(start, text.find("\r\n", start) - start);
  size_t open = line.rfind('[');
  std::string value = line.substr(open + 1, line.size() - open - 2);
  value.erase(0, value.find_first_not_of(' '));
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// RFC 4180 records, CR LF between them, quoted fields with doubled quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    std::string& field = rows.back().back();
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      rows.back().emplace_back();
    } else if (!quoted && c == '\r' && text.compare(i, 2, "\r\n") == 0) {
      rows.emplace_back(1);
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

bool IsPlainWholeNumber(const std::string& text) {
  size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > digits &&
         text.find_first_not_of("0123456789", digits) == std::string::npos &&
         (text[digits] != '0' || text.size() == digits + 1);
}

class ExportGame : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("data/objects.dat", kObjects);
    for (const ExportLayout& layout : kExportLayouts) WriteFileBytes(layout.file, layout.bytes);
  }
  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }
  std::string RenderRaw(const std::string& layout, int record) {
    ToolResult result =
        RunVlxfex({"render", "--raw", Path(layout), Path("data"), std::to_string(record)});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
  TempWorkDir dir_;
};

TEST_F(ExportGame, CsvAndJsonHoldWhatTheRecordTextShows) {
  for (const ExportLayout& layout : kExportLayouts) {
    ToolResult csv = RunVlxfex({"export", "--format", "csv", Path(layout.file), Path("data")});
    ToolResult json = RunVlxfex({"export", "--format=json", Path(layout.file), Path("data")});
    ToolResult lines = RunVlxfex({"export", "--format", "jsonl", Path(layout.file), Path("data")});
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(lines.status, 0) << lines.err;
    std::vector<std::vector<std::string>> rows = ReadCsv(csv.out);
    nlohmann::ordered_json array = nlohmann::ordered_json::parse(json.out);
    std::vector<nlohmann::ordered_json> objects;
    std::istringstream in(lines.out);
    for (std::string line; std::getline(in, line);)
      objects.push_back(nlohmann::ordered_json::parse(line));

    std::vector<std::string> header = {"record", "name"};
    for (const ExportColumn& column : layout.columns) header.push_back(column.title);
    ASSERT_EQ(rows.size(), 4u) << csv.out;
    EXPECT_EQ(rows[0], header);
    ASSERT_EQ(array.size(), 3u);
    ASSERT_EQ(objects.size(), 3u);
    for (int record = 1; record <= 3; ++record) {
      std::string text = RenderRaw(layout.file, record);
      const std::vector<std::string>& row = rows[static_cast<size_t>(record)];
      const nlohmann::ordered_json& object = array[static_cast<size_t>(record - 1)];
      EXPECT_EQ(object, objects[static_cast<size_t>(record - 1)]);
      ASSERT_EQ(row.size(), header.size());
      EXPECT_EQ(row[0], std::to_string(record));
      EXPECT_EQ(object["record"], record);
      std::vector<std::string> keys;
      for (const auto& item : object.items()) keys.push_back(item.key());
      EXPECT_EQ(keys, header);
      for (size_t c = 0; c < layout.columns.size(); ++c) {
        std::string shown = ShownValue(text, layout.columns[c].shownBy);
        std::string utf8 = Cp437ToUtf8(shown);
        const std::string where = std::string(layout.file) + " record " + std::to_string(record) +
                                  " " + layout.columns[c].title;
        EXPECT_EQ(row[c + 2], utf8) << where;
        const nlohmann::ordered_json& value = object[layout.columns[c].title];
        if (IsPlainWholeNumber(shown)) {
          EXPECT_EQ(value, std::stoll(shown)) << where;
        } else {
          EXPECT_EQ(value, utf8) << where;
        }
      }
    }
  }
  // The name as the list shows it (the objects' list drops the article), in
  // UTF-8; the hostile colour comes out as glyphs.
  std::string firstLine =
      RunVlxfex({"export", "--format", "jsonl", "--all-fields", Path("fields.fex"), Path("data")})
          .out;
  nlohmann::json second = nlohmann::json::parse(firstLine.substr(0, firstLine.find('\n')));
  EXPECT_EQ(second["name"], "Steel Chair");
  EXPECT_EQ(second["field 4"], "grey, \"old\"");
  ToolResult csv = RunVlxfex({"export", "--format", "csv", Path("fields.fex"), Path("data")});
  EXPECT_NE(csv.out.find("\r\n2,\"Gr\u00f6\u00dfe, big\",\"Gr\u00f6\u00dfe, big\",007,-1,"),
            std::string::npos)
      << csv.out;
  ToolResult all =
      RunVlxfex({"export", "--format", "json", "--all-fields", Path("fields.fex"), Path("data")});
  nlohmann::json records = nlohmann::json::parse(all.out);
  EXPECT_EQ(records[1]["field 4"], "x\u2190]0;t\u2022");
}

// A name with blanks at its ends is exported as the list shows it: the
// blanks are part of the name, and an article behind a blank stays.
TEST(Vlxfex, ExportNamesEachRecordAsTheListDoes) {
  TempWorkDir dir;
  WriteFileBytes(dir.path() / "data" / "objects.dat",
                 "2\r\n the Anvil\r\n1\r\n2\r\nx\r\nthe  Double  \r\n3\r\n4\r\ny\r\n");
  WriteFileBytes(dir.path() / "objects.fex", kFieldsLayout);
  const std::string layout = (dir.path() / "objects.fex").string();
  const std::string data = (dir.path() / "data").string();
  ToolResult list = RunVlxfex({"list", "--utf8", layout, data});
  EXPECT_EQ(list.out, "1\t the Anvil\n2\t Double  \n");
  ToolResult csv = RunVlxfex({"export", "--format", "csv", layout, data});
  std::vector<std::vector<std::string>> rows = ReadCsv(csv.out);
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  EXPECT_EQ(rows[1][1], " the Anvil");
  EXPECT_EQ(rows[2][1], " Double  ");
  ToolResult lines = RunVlxfex({"export", "--format", "jsonl", layout, data});
  EXPECT_EQ(nlohmann::json::parse(lines.out.substr(0, lines.out.find('\n')))["name"], " the Anvil");
}

// A list that leaves records out says why beside it: the list itself is
// what the browser shows, so it is still a success.
TEST(Vlxfex, ListSaysWhyItLeavesRecordsOut) {
  const struct {
    const char* name;
    const char* data;
    const char* list;
    const char* note;
  } cases[] = {
      {"cut short", "2\r\nthe Chair\r\n1\r\n2\r\nx\r\nRope\r\n3\r\n", "1\tChair\n",
       "vlxfex: note: DATA/objects.dat ends inside record 2, after 2 of its 4 lines; the browser "
       "lists whole records only\n"},
      {"LF line ends", "2\nthe Chair\n1\n2\nx\nRope\n3\n4\ny\n", "",
       "vlxfex: note: DATA/objects.dat: its lines end in LF only, but the browser needs CR LF"},
      {"whole", "1\r\nthe Chair\r\n1\r\n2\r\nx\r\n", "1\tChair\n", ""},
  };
  for (const auto& c : cases) {
    TempWorkDir dir;
    WriteFileBytes(dir.path() / "data" / "objects.dat", c.data);
    WriteFileBytes(dir.path() / "objects.fex", kFieldsLayout);
    const std::string data = (dir.path() / "data").string();
    ToolResult list = RunVlxfex({"list", (dir.path() / "objects.fex").string(), data});
    EXPECT_EQ(list.status, 0) << c.name;
    EXPECT_EQ(list.out, c.list) << c.name;
    std::string err = list.err;
    for (size_t at; (at = err.find(data)) != std::string::npos;)
      err.replace(at, data.size(), "DATA");
    if (*c.note == '\0') {
      EXPECT_EQ(err, "") << c.name;
    } else {
      EXPECT_EQ(err.rfind(c.note, 0), 0u) << c.name << ": " << err;
    }
  }
}

// A layout that claims far more lines a record than the data file holds
// fails on the first record, before a column is made for every line.
TEST(Vlxfex, ExportOfMoreLinesThanTheDataHoldsFailsBeforeItsColumns) {
  TempWorkDir dir;
  WriteFileBytes(dir.path() / "data" / "x.dat", "Chair\r\nRope\r\n");
  WriteFileBytes(dir.path() / "x.fex", "x.dat\r\n100000\r\n0\r\n1 - Name\r\n");
  ToolResult exported =
      RunVlxfex({"export", "--format", "csv", "--all-fields", (dir.path() / "x.fex").string(),
                 (dir.path() / "data").string()});
  EXPECT_EQ(exported.status, 2);
  EXPECT_EQ(exported.out, "");
  EXPECT_NE(exported.err.find("ends at line 3 of 100000 of record 1"), std::string::npos)
      << exported.err;
}

// A count line above what a list holds stops the browser's start, and the
// list of that database stops with the same report.
TEST(Vlxfex, ListStopsAtACountTheBrowserRefuses) {
  TempWorkDir dir;
  WriteFileBytes(dir.path() / "data" / "objects.dat", "40000\r\nthe Chair\r\n1\r\n2\r\nx\r\n");
  WriteFileBytes(dir.path() / "objects.fex", kFieldsLayout);
  for (bool sorted : {false, true}) {
    std::vector<std::string> args = {"list", (dir.path() / "objects.fex").string(),
                                     (dir.path() / "data").string()};
    if (sorted) args.insert(args.begin() + 1, "--sorted");
    ToolResult list = RunVlxfex(args);
    EXPECT_EQ(list.status, 2) << sorted;
    EXPECT_EQ(list.out, "") << sorted;
    EXPECT_NE(list.err.find("objects.dat has a record count above 32767"), std::string::npos)
        << list.err;
  }
}

TEST_F(ExportGame, ExportRefusesAMissingOrUnknownFormat) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", Path("fields.fex"), Path("data")},
        {"export", "--format", "xml", Path("fields.fex"), Path("data")},
        {"export", "--format"},
        {"export", "--format", "csv", Path("fields.fex")},
        {"list", "--format", "csv", Path("fields.fex"), Path("data")},
        {"render", "--raw", "--utf8", Path("fields.fex"), Path("data"), "1"}}) {
    ToolResult result = RunVlxfex(args);
    EXPECT_EQ(result.status, 2) << args[1];
    EXPECT_TRUE(result.out.empty());
  }
}

TEST_F(ExportGame, ListInRecordAndBrowserOrderWithListNames) {
  ToolResult inOrder = RunVlxfex({"list", Path("fields.fex"), Path("data")});
  EXPECT_EQ(inOrder.status, 0) << inOrder.err;
  EXPECT_EQ(inOrder.out,
            "1\tSteel Chair\n2\tGr\x94\xE1"
            "e, big\n3\tRope\n");
  ToolResult sorted = RunVlxfex({"list", "--sorted", Path("fields.fex"), Path("data")});
  EXPECT_EQ(sorted.out,
            "2\tGr\x94\xE1"
            "e, big\n3\tRope\n1\tSteel Chair\n");
  ToolResult utf8 = RunVlxfex({"list", "--utf8", Path("fields.fex"), Path("data")});
  EXPECT_EQ(utf8.out, "1\tSteel Chair\n2\tGr\u00f6\u00dfe, big\n3\tRope\n");
}

TEST_F(ExportGame, RenderFindsListedTypedAndAnyCaseNames) {
  struct NameCase {
    const char* typed;
    int record;
  };
  const NameCase cases[] = {
      {"the Steel Chair", 1},       // as stored
      {"Steel Chair", 1},           // as the list shows it
      {"steel CHAIR", 1},           // case does not matter without an exact match
      {"Gr\u00f6\u00dfe, big", 2},  // typed in a UTF-8 shell
      {"Gr\x94\xE1"
       "e, big",
       2},                          // code page 437 as stored
      {"GR\u00d6\u00dfE, BIG", 2},  // capitals of both kinds
      {"rope", 3},
  };
  for (const NameCase& c : cases) {
    ToolResult result = RunVlxfex({"render", "--raw", Path("fields.fex"), Path("data"), c.typed});
    EXPECT_EQ(result.status, 0) << c.typed << "\n" << result.err;
    EXPECT_EQ(result.out, RenderRaw("fields.fex", c.record)) << c.typed;
  }
  ToolResult missing = RunVlxfex({"render", Path("fields.fex"), Path("data"), "Steel"});
  EXPECT_EQ(missing.status, 2);
}

// Everything a program wrote to a pseudo-terminal of its own, the terminal
// left raw so that what arrives is exactly what the program sent.
struct TerminalRun {
  int status = -1;
  std::string output;
};

// On a terminal of the given locale (UTF-8 unless told).
TerminalRun RunVlxfexOnTerminal(const std::vector<std::string>& args,
                                const char* locale = "C.UTF-8") {
  std::string program = std::string(VLX_BINARY_DIR) + "/vlxfex";
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
  if (pid == 0) {
    setenv("LC_ALL", locale, 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, got);
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// No byte that a terminal takes as a control code: C0 but the newline and
// TAB (the list's own column break), DEL, and C1 whether as bytes or UTF-8,
// and nothing that is not UTF-8.
std::string FirstControlCode(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    size_t from = at;
    if (!DecodeUtf8(text, at, c)) return "a byte of no UTF-8 at " + std::to_string(from);
    if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c < 0xA0))
      return "control code " + std::to_string(c) + " at " + std::to_string(from);
  }
  return "";
}

TEST(Vlxfex, NoControlCodeReachesATerminal) {
  TempWorkDir dir;
  const std::string hostile =
      "\x1B]0;owned\x07\x1B]52;c;ZWNobyBvd25lZA==\x07\x9B"
      "2J\x1B[31mred";
  std::string dives = ReadFileBytes(Sample("data/dives.dat"));
  size_t nameStart = dives.find("\r\n") + 2;
  dives.replace(nameStart, dives.find("\r\n", nameStart) - nameStart, hostile);
  WriteFileBytes("data/dives.dat", dives);
  const std::string layout = Sample("plugins/dives.fex");
  const std::string data = (dir.path() / "data").string();

  TerminalRun shown = RunVlxfexOnTerminal({"render", layout, data, "1"});
  EXPECT_EQ(shown.status, 0) << shown.output;
  EXPECT_EQ(FirstControlCode(shown.output), "");
  // The glyphs the browser shows for the same bytes, one line a line.
  std::string raw = RunVlxfex({"render", layout, data, "1"}).out;
  EXPECT_NE(raw.find(hostile), std::string::npos);
  EXPECT_NE(shown.output.find("\u2190]0;owned\u2022\u2190]52;c;"), std::string::npos);
  EXPECT_EQ(RunVlxfex({"render", "--utf8", layout, data, "1"}).out, shown.output);
  size_t lines = 0;
  for (size_t at = 0; (at = raw.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(static_cast<size_t>(std::count(shown.output.begin(), shown.output.end(), '\n')), lines);
  // --raw to a terminal is the browser's bytes, as asked.
  EXPECT_EQ(RunVlxfexOnTerminal({"render", "--raw", layout, data, "1"}).output, raw);
  // A terminal of a single-byte locale gets the locale's characters: the
  // bytes of UTF-8 would be C1 control codes there (9Bh starts a sequence,
  // 90h a string that swallows what follows).
  for (const char* locale : {"en_US.ISO-8859-1", "C"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", layout, data, "1"},
          {"list", layout, data},
          {"export", "--format", "csv", layout, data}}) {
      TerminalRun run = RunVlxfexOnTerminal(args, locale);
      EXPECT_EQ(run.status, 0) << locale << " " << args[0];
      for (unsigned char byte : run.output) {
        bool control = (byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') ||
                       (byte >= 0x7F && byte < 0xA0);
        ASSERT_FALSE(control) << locale << " " << args[0] << ": byte " << int{byte};
      }
    }
  }
  // In a multibyte locale other than UTF-8 the same bytes are parts of
  // characters: the u umlaut of the name below is 8Fh ABh E4h in EUC-JP.
  const std::string umlaut = std::string("Br\x81") + "ckenfall";
  const std::string inEucJp = std::string("Br\x8F\xAB\xE4") + "ckenfall";
  std::string named = ReadFileBytes("data/dives.dat");
  named.replace(nameStart, named.find("\r\n", nameStart) - nameStart, umlaut);
  WriteFileBytes("data/dives.dat", named);
  TerminalRun japanese = RunVlxfexOnTerminal({"list", layout, data}, "ja_JP.EUC-JP");
  EXPECT_NE(japanese.output.find(inEucJp), std::string::npos) << japanese.output;
  WriteFileBytes("data/dives.dat", dives);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"render", "--all", layout, data},
        {"list", layout, data},
        {"export", "--format", "csv", layout, data},
        {"export", "--format", "json", layout, data},
        {"render", layout, data, hostile}}) {
    TerminalRun run = RunVlxfexOnTerminal(args);
    EXPECT_EQ(FirstControlCode(run.output), "") << args[0] << " " << args[1];
  }
  // A message quoting a layout line shows its control codes as glyphs.
  WriteFileBytes("quoting.fex", "x.dat\r\n1\r\n0\r\n  1 - \x1B]0;t\x07\r\n");
  ToolResult checked = RunVlxfex({"check", (dir.path() / "quoting.fex").string()});
  EXPECT_EQ(FirstControlCode(checked.err), "");
  EXPECT_NE(checked.err.find(":4: warning: line \"  1 - \u2190]0;t\u2022\" is dropped"),
            std::string::npos)
      << checked.err;  // So does one naming a data file whose name begins with a byte-order mark.
  WriteFileBytes("marked.fex", "\xEF\xBB\xBFx.dat\r\n1\r\n0\r\nx\r\n");
  ToolResult marked = RunVlxfex({"check", (dir.path() / "marked.fex").string(), data});
  EXPECT_NE(marked.err.find("data/\u2229\u2557\u2510x.dat cannot be read"), std::string::npos)
      << marked.err;
}

TEST(Vlxfex, BrowserNamesLfLineEndsOfALayout) {
  TempWorkDir dir;
  fs::path game = dir.path() / "game";
  CopySampleGame(game);
  std::string layout = ReadFileBytes(game / "plugins/dives.fex");
  for (size_t at = 0; (at = layout.find("\r\n", at)) != std::string::npos;) layout.erase(at, 1);
  WriteFileBytes(game / "plugins/dives.fex", layout);
  TmuxTerminal terminal;
  StartBrowser(terminal, game);
  ASSERT_TRUE(terminal.WaitForText(kQuestion)) << terminal.Capture().All();
  for (const char* key : {"d", "Home", "Enter"}) terminal.SendKey(key);
  EXPECT_EQ(terminal.WaitExit(), 62) << terminal.Capture().All();
  std::string report = terminal.StandardError();
  EXPECT_EQ(report.rfind("Error 62\n", 0), 0u) << report;
  std::string second = report.substr(report.find('\n') + 1);
  second = second.substr(0, second.find('\n'));
  EXPECT_NE(second.find("dives.fex: its lines end in LF only, but the browser needs CR LF; "
                        "convert the file with \"unix2dos "),
            std::string::npos)
      << report;
  // The remedy is a command for the shell, so its path is written with "/".
  EXPECT_NE(second.find("\"unix2dos plugins/dives.fex\""), std::string::npos) << report;
}

// Output that has nowhere to go is a failure in every form, also where the
// terminal form first gathers the text in a file of its own.
TEST(Vlxfex, ClosedStandardOutputIsAFailure) {
  const std::string layout = Sample("plugins/moves.fex");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"render", "--utf8", layout, Sample("data"), "1"},
        {"render", "--raw", layout, Sample("data"), "1"},
        {"list", layout, Sample("data")},
        {"export", "--format", "csv", layout, Sample("data")},
        {"--help"},
        {"--version"}}) {
    ToolResult result = RunVlxfex(args, true);
    EXPECT_EQ(result.status, 2) << args[0] << "\n" << result.err;
    EXPECT_NE(result.err.find("standard output"), std::string::npos) << result.err;
  }
}

// A layout may claim more lines a record than any data file holds: the
// export ends where the data does, as a render does, without first making
// room for such a record.
TEST(Vlxfex, ExportOfALayoutClaimingHugeRecordsEndsWhereTheDataEnds) {
  TempWorkDir dir;
  WriteFileBytes("big.fex", "x.dat\r\n2000000000\r\n1\r\n1 - Name\r\n");
  WriteFileBytes("data/x.dat", "1\r\nAlpha\r\n");
  for (const char* format : {"csv", "json"}) {
    ToolResult result = RunVlxfex({"export", "--format", format, "big.fex", "data"});
    EXPECT_EQ(result.status, 2) << format << "\n" << result.err;
    EXPECT_NE(result.err.find("x.dat ends at line 2 of 2000000000 of record 1 (error 62)"),
              std::string::npos)
        << result.err;
  }
  WriteFileBytes("data/x.dat", "0\r\n");
  ToolResult empty = RunVlxfex({"export", "--format", "csv", "big.fex", "data"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "record,name,Name\r\n");
}

// What the data or a layout holds cannot make a line of output pass for
// two: a line feed inside a name (an ordinary character of its line) or a
// layout line, and a path that a pasted remedy would run as commands.
TEST(Vlxfex, NoNameLayoutLineOrPathForgesOutput) {
  TempWorkDir dir;
  WriteFileBytes("a.fex", "x.dat\r\n2\r\n1\r\n1 - Name\r\n");
  WriteFileBytes("data/x.dat", "2\r\nReal One\n99\tForged\r\n1\r\nSecond\r\n2\r\n");
  ToolResult listed = RunVlxfex({"list", "a.fex", "data"});
  EXPECT_EQ(listed.out, "1\tReal One 99\tForged\n2\tSecond\n");

  WriteFileBytes("n.fex",
                 "x.dat\r\n2\r\n1\r\n1 - Name\r\n\r\n1998 was\nother.fex:7: error: forged\r\n");
  ToolResult checked = RunVlxfex({"check", "n.fex"});
  EXPECT_EQ(checked.err.find("\nother.fex:7"), std::string::npos) << checked.err;
  EXPECT_NE(checked.err.find("1998 was\u25D9other.fex:7"), std::string::npos) << checked.err;

  const struct {
    const char* file;
    const char* word;  // as the remedy writes it
  } paths[] = {{"new;touch PWNED;.fex", "'new;touch PWNED;.fex'"},
               {"$(touch PWNED).fex", "'$(touch PWNED).fex'"},
               {"it's.fex", "'it'\\''s.fex'"},
               {"plain-name_1.fex", "plain-name_1.fex"}};
  for (const auto& path : paths) {
    WriteFileBytes(path.file, "x.dat\n2\n1\n1 - Name\n");
    ToolResult result = RunVlxfex({"check", path.file});
    EXPECT_NE(result.err.find(std::string("\"unix2dos ") + path.word + "\""), std::string::npos)
        << result.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "PWNED"));
}

TEST(Vlxfex, SampleLayoutsExportAsJsonWithEveryField) {
  for (const char* key : kKeys) {
    ToolResult result = RunVlxfex({"export", "--format", "json", "--all-fields",
                                   Sample(std::string("plugins/") + key + ".fex"), Sample("data")});
    ASSERT_EQ(result.status, 0) << key << "\n" << result.err;
    nlohmann::json records = nlohmann::json::parse(result.out);
    ASSERT_EQ(records.size(), static_cast<size_t>(RecordCount(key))) << key;
    EXPECT_EQ(records[0]["record"], 1) << key;
  }
}

}  // namespace
