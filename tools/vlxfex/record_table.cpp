// The export walks each record through the layout-script interpreter, which
// lists what the record text shows, so a column holds exactly the value the
// record view prints for it. JSON text comes from the JSON library; CSV is
// the few quoting rules of RFC 4180.
#include "tools/vlxfex/record_table.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/layout_script.h"
#include "app/name_lists.h"
#include "kit/cp437.h"
#include "kit/one_based.h"
#include "kit/text_file.h"
#include "tools/vlxfex/tool_output.h"

namespace {

using nlohmann::json;

struct Column {
  std::string title;  // UTF-8
  std::string key;    // the title as a JSON string
};

// Where a column's value comes from: a shown value, or a record line.
struct ColumnSource {
  bool fromLine = false;
  size_t index = 0;  // into the shown values
  int32_t line = 0;  // the record line
};

struct Table {
  std::vector<Column> columns;  // after "record" and "name"
  std::vector<ColumnSource> sources;
  ExportOptions options;
  int32_t database = 0;  // of the layout's data file, for the names as the list shows them
  std::string lineEnd;
  std::string out;  // pending output
};

// Two blocks may share a title; the later one is told apart by its field.
std::string UniqueTitle(std::set<std::string>& used, const std::string& title, int32_t field) {
  std::string unique = title;
  if (used.count(unique) > 0) unique = title + " (field " + std::to_string(field) + ")";
  for (int copy = 2; used.count(unique) > 0; ++copy)
    unique = title + " (field " + std::to_string(field) + ", " + std::to_string(copy) + ")";
  used.insert(unique);
  return unique;
}

std::vector<ShownValue> ShownValuesOf(const std::string& layoutPath,
                                      const OneBasedVector<std::string>& values) {
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  std::vector<ShownValue> shown;
  ListShownValues(layoutFile, layoutPath, layout, values, shown);
  CloseTextFile(layoutFile);
  return shown;
}

// The record lines a run of the script can look at: a field block names its
// line, and a line block takes one script line a record line, so no more
// than the script's lines; never more than the layout's lines a record.
int32_t LinesTheScriptReaches(const std::string& layoutPath, const RecordLayout& layout) {
  RecordLayout read;
  TextFile layoutFile = OpenLayoutFile(layoutPath, read);
  int64_t reach = 0;
  for (int64_t scriptLines = 1; !AtTextEnd(layoutFile); ++scriptLines) {
    double fieldNumber = 0;
    if (ClassifyScriptLine(ExpandTabs(ReadTextLine(layoutFile)), fieldNumber) ==
            ScriptLineKind::kFieldBlock &&
        fieldNumber >= 1 && fieldNumber <= layout.linesPerRecord) {
      reach = std::max(reach, static_cast<int64_t>(fieldNumber));
    }
    reach = std::max(reach, scriptLines);
  }
  CloseTextFile(layoutFile);
  return static_cast<int32_t>(std::min<int64_t>(reach, std::max(layout.linesPerRecord, 0)));
}

// The columns follow from the script alone; a record of empty lines finds
// them, as long as the script can reach (a layout may claim far more lines a
// record than any script looks at).
void PlanColumns(Table& table, const std::string& layoutPath, const RecordLayout& layout) {
  OneBasedVector<std::string> empty(LinesTheScriptReaches(layoutPath, layout));
  std::vector<ShownValue> shown = ShownValuesOf(layoutPath, empty);
  std::set<std::string> used = {"record", "name"};
  std::set<int32_t> linesShown;
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string title = UniqueTitle(used, Cp437ToUtf8(shown[i].title), shown[i].fieldNumber);
    table.columns.push_back({title, json(title).dump()});
    table.sources.push_back({false, i});
    linesShown.insert(shown[i].fieldNumber);
  }
  if (!table.options.allFields) return;
  for (int32_t line = 1; line <= layout.linesPerRecord; ++line) {
    if (linesShown.count(line) > 0) continue;
    std::string title = UniqueTitle(used, "field " + std::to_string(line), line);
    table.columns.push_back({title, json(title).dump()});
    table.sources.push_back({.fromLine = true, .line = line});
  }
}

// A record line written as a plain whole number is a number in JSON; any
// other text (leading zeros, blanks, fractions) stays text, so nothing of
// it is lost on the way.
json JsonValue(const std::string& text) {
  size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  bool whole = text.size() > digits && text.size() - digits <= 18 &&
               text.find_first_not_of("0123456789", digits) == std::string::npos &&
               (text[digits] != '0' || text.size() == digits + 1) && text != "-0";
  if (whole) return std::stoll(text);
  return Cp437ToUtf8(text);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void Flush(Table& table, bool always) {
  if (always || table.out.size() > 256 * 1024) {
    WriteTerminalText(table.out);
    table.out.clear();
  }
}

void WriteHeader(Table& table) {
  if (table.options.format == TableFormat::kJson) table.out += "[";
  if (table.options.format != TableFormat::kCsv) return;
  table.out += "record,name";
  for (const Column& column : table.columns) table.out += "," + CsvField(column.title);
  table.out += table.lineEnd;
}

// storedName: the record's first line as it stands, which the list shows
// (without its article, where the list drops one), not trimmed as v(1) is.
void WriteRecord(Table& table, int32_t record, const std::string& storedName,
                 const OneBasedVector<std::string>& values, const std::vector<ShownValue>& shown) {
  const std::string name = ListedName(table.database, storedName);
  bool csv = table.options.format == TableFormat::kCsv;
  if (csv) {
    table.out += std::to_string(record) + "," + CsvField(Cp437ToUtf8(name));
  } else {
    if (table.options.format == TableFormat::kJson) table.out += record > 1 ? "," : "";
    if (table.options.format == TableFormat::kJson) table.out += table.lineEnd;
    table.out +=
        "{\"record\":" + std::to_string(record) + ",\"name\":" + json(Cp437ToUtf8(name)).dump();
  }
  for (size_t c = 0; c < table.columns.size(); ++c) {
    const ColumnSource& source = table.sources[c];
    const ShownValue* value = source.fromLine ? nullptr : &shown[source.index];
    const std::string& text = value ? value->text : values[source.line];
    if (csv) {
      table.out += ",";
      table.out +=
          value && value->isBits ? std::to_string(value->bits) : CsvField(Cp437ToUtf8(text));
    } else {
      table.out += "," + table.columns[c].key + ":";
      table.out += value && value->isBits ? json(value->bits).dump() : JsonValue(text).dump();
    }
  }
  table.out += csv ? table.lineEnd : "}";
  if (table.options.format == TableFormat::kJsonLines) table.out += "\n";
  Flush(table, false);
}

}  // namespace

void ExportRecords(const std::string& layoutPath, const std::string& dataDirectory,
                   const ExportOptions& options) {
  Table table;
  table.options = options;
  table.lineEnd = options.terminal ? "\n" : "\r\n";
  if (options.format != TableFormat::kCsv) table.lineEnd = "\n";
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  CloseTextFile(layoutFile);
  table.database = DatabaseOfLayout(layout);
  std::string dataPath = dataDirectory + layout.dataFileName;
  TextFile data = OpenRecordData(dataPath, layout, layoutPath, 1);
  // The first record is read before the columns are planned: a layout that
  // claims more lines a record than the data file holds fails at once, not
  // after a column is made for every line it claims.
  int32_t record = 0;
  std::string storedName;
  OneBasedVector<std::string> values;
  const bool anyRecord = layout.linesPerRecord > 0 && !AtTextEnd(data);
  if (anyRecord) values = ReadRecordValues(data, layout, dataPath, 1, &storedName);
  PlanColumns(table, layoutPath, layout);
  WriteHeader(table);
  while (anyRecord) {
    ++record;
    WriteRecord(table, record, storedName, values, ShownValuesOf(layoutPath, values));
    if (AtTextEnd(data)) break;
    values = ReadRecordValues(data, layout, dataPath, record + 1, &storedName);
  }
  CloseTextFile(data);
  if (options.format == TableFormat::kJson) table.out += record > 0 ? "\n]\n" : "]\n";
  Flush(table, true);
}
