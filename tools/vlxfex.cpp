// vlxfex: the record layout tool. Renders a record's text exactly as the
// browser writes it, exports and lists a database through its layout, and
// checks a layout file (and its data file) for what the browser would drop
// or flag.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/layout_check.h"
#include "app/layout_script.h"
#include "kit/cp437.h"
#include "kit/fatal_error.h"
#include "kit/parallel.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"
#include "tools/vlxfex/record_names.h"
#include "tools/vlxfex/record_table.h"
#include "tools/vlxfex/tool_output.h"

namespace {

// The exit statuses. Only Check returns kFindings. main returns kUsage for a refused command line
// and also for a FatalError or exhausted memory, so a caller tells those apart by the message on
// standard error.
constexpr int kSuccess = 0;
constexpr int kFindings = 1;
constexpr int kUsage = 2;

const char* const kHelp =
    "Usage: vlxfex render [--raw|--utf8] LAYOUT DATADIR RECORD\n"
    "       vlxfex render --all [--raw|--utf8] LAYOUT DATADIR\n"
    "       vlxfex export --format csv|json|jsonl [--all-fields] LAYOUT DATADIR\n"
    "       vlxfex list [--sorted] [--raw|--utf8] LAYOUT DATADIR\n"
    "       vlxfex check [--strict] LAYOUT [DATADIR]\n"
    "       vlxfex --help | --version\n"
    "\n"
    "render  writes the record text of RECORD to standard output: a record\n"
    "        number from 1, or a record's name as stored or as the browser's\n"
    "        list shows it (typed in UTF-8 or code page 437; case does not\n"
    "        matter when no name matches exactly); --all writes every record,\n"
    "        separated by a form feed. Into a pipe or a file the text is byte\n"
    "        for byte what the browser shows; to a terminal it is UTF-8, each\n"
    "        byte as its code page 437 glyph. --raw and --utf8 force either.\n"
    "export  writes every record as a table: record number, display name and\n"
    "        one column per value the layout shows (a bit line as \"field\n"
    "        title: bit label\"), in UTF-8; --all-fields adds the record lines\n"
    "        no block shows as \"field N\".\n"
    "list    writes record number and name, one record a line, in record\n"
    "        order or, with --sorted, in the order of the browser's list.\n"
    "check   reports, each with its line in LAYOUT, the lines the browser drops\n"
    "        and the traps of an editor (warnings) and the script faults it\n"
    "        flags (errors); with DATADIR also a missing data file, one whose\n"
    "        lines do not make whole records or disagree with its count line,\n"
    "        and a layout whose L is not the browser's for its data file.\n"
    "\n"
    "Messages go to standard error as FILE:LINE: message. Exit status: 0 success,\n"
    "1 findings (errors, or warnings with --strict), 2 wrong usage or a file that\n"
    "cannot be read.\n";

// Why a command line was refused.
struct UsageError {
  // Holds the bare reason: main puts "vlxfex: " in front and the pointer to --help behind it.
  std::string message;
};

// One set of flags serves every command. ParseArguments refuses an option the command does not
// take, so a flag set here is one its command accepts.
struct Arguments {
  std::vector<std::string> positional;
  bool all = false;
  bool strict = false;
  bool raw = false;
  bool utf8 = false;
  bool sorted = false;
  bool allFields = false;
  // Stays empty when --format is not given; when it is given more than once, the last one wins.
  // The value is not checked until Export compares it.
  std::string format;
};

// The options each command takes.
bool TakesOption(const std::string& command, const std::string& option) {
  // Options are matched by their full spelling. The form "--format=csv" has already been cut down
  // to "--format" when it gets here.
  if (option == "--raw" || option == "--utf8") return command == "render" || command == "list";
  if (option == "--all") return command == "render";
  if (option == "--strict") return command == "check";
  if (option == "--sorted") return command == "list";
  if (option == "--all-fields" || option == "--format") return command == "export";
  return false;
}

// Walks the words once, sorting them into positional words and options, which may be mixed in any
// order. It does not count the positional words; each command checks that itself.
Arguments ParseArguments(const std::vector<std::string>& words, const std::string& command) {
  Arguments arguments;
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // A lone "-" and an empty word are too short to be options and count as positional. A record
    // name that starts with "-" has to follow "--", as in "render -- LAYOUT DATADIR -x".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      arguments.positional.push_back(word);
      continue;
    }
    // Only the first "--" is swallowed. A later one meets optionsEnded above and is kept as a
    // positional word.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = word.rfind("--format=", 0) == 0;
    if (hasValue) {
      // "--format=" is 9 characters long, so "--format=csv" leaves "csv" as the value and
      // "--format" as the word for the checks below.
      value = word.substr(9);
      word = "--format";
    }
    // The message quotes words[i] and not word, which may have lost its "=value" part by now.
    if (!TakesOption(command, word))
      throw UsageError{"unknown option '" + words[i] + "' for " + command};
    if (word == "--format") {
      // In the two-word form the next word is taken as the value whatever it looks like, and ++i
      // keeps the loop from reading it again. The test for a last word must come first, or
      // words[++i] would run past the end.
      if (!hasValue && i + 1 == words.size()) throw UsageError{"--format needs csv, json or jsonl"};
      arguments.format = hasValue ? value : words[++i];
    }
    arguments.all = arguments.all || word == "--all";
    arguments.strict = arguments.strict || word == "--strict";
    arguments.raw = arguments.raw || word == "--raw";
    arguments.utf8 = arguments.utf8 || word == "--utf8";
    arguments.sorted = arguments.sorted || word == "--sorted";
    arguments.allFields = arguments.allFields || word == "--all-fields";
  }
  if (arguments.raw && arguments.utf8) throw UsageError{"--raw and --utf8 exclude each other"};
  return arguments;
}

// The browser passes its data directory with the separator at the end.
std::string DirectoryPrefix(std::string directory) {
  // The result is joined directly to file names, so it has to end in a separator. An empty
  // directory means the current one; handling it here also keeps back() from being called on an
  // empty string.
  if (directory.empty()) return "./";
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

// Ten digits are enough for 2147483647, the largest record number. A longer run of digits is
// looked up as a name instead.
bool IsRecordNumberText(const std::string& text) {
  return !text.empty() && text.size() <= 10 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// A number wins over a name: a record whose name is ten digits or fewer is not reached by that
// name, because the text is taken as its number.
int32_t RecordNumberOf(const std::string& layoutPath, const std::string& dataDirectory,
                       const std::string& record) {
  if (IsRecordNumberText(record)) {
    // Compared as a double before the cast, since ten digits can exceed an int32_t: "9999999999"
    // is refused here, as is "0", while "0012" gives record 12.
    double number = TextToNumber(record);
    if (number < 1 || number > 2147483647.0)
      throw UsageError{"record number " + record + " is out of range"};
    return static_cast<int32_t>(number);
  }
  // Records count from 1, which leaves 0 free to mean that no name matched.
  int32_t found = FindRecordByName(layoutPath, dataDirectory, record);
  if (found == 0) {
    // Named by the data file searched, which line 1 of the layout gives.
    RecordLayout layout;
    // Opened only to fill in layout.dataFileName for the message, then closed again.
    TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
    CloseTextFile(layoutFile);
    throw UsageError{"no record named \"" + record + "\" in " + dataDirectory +
                     layout.dataFileName};
  }
  return found;
}

void RenderAll(const std::string& layoutPath, const std::string& dataDirectory,
               RecordOutput& output) {
  // This first opening supplies the number of lines per record and the data file's name. The loop
  // below opens the layout anew for each record.
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  CloseTextFile(layoutFile);
  if (layout.linesPerRecord < 1) throw UsageError{"--all needs records of at least one line"};
  std::string dataPath = dataDirectory + layout.dataFileName;
  TextFile data = OpenRecordData(dataPath, layout, layoutPath, 1);
  // The data file stays open and is read straight through, so each pass has to consume exactly one
  // record to keep the number in step with the lines. With no records in the file, nothing is
  // written.
  for (int32_t record = 1; !AtTextEnd(data); ++record) {
    RecordSource source;
    source.layoutPath = layoutPath;
    source.layoutFile = OpenLayoutFile(layoutPath, source.layout);
    source.values = ReadRecordValues(data, source.layout, dataPath, record);
    // The separator goes in front of every record but the first, so three records get two
    // separators and none trails at the end.
    if (record > 1) {
      if (output.form == OutputForm::kRaw) {
        WriteText(output.text, "\f", false);
        output.text.column = 0;  // each record's text starts as the browser's file does
      } else {
        // In the terminal form the separator is the glyph of the form feed byte on a line of its
        // own. It bypasses output.text, so its place depends on the previous record having been
        // flushed already.
        WriteTerminalText(Cp437ToUtf8("\f") + "\n");
      }
    }
    WriteRecordText(source, output.text);
    // Flushed on every pass: otherwise the separator written directly to the terminal could come
    // out ahead of the text before it.
    FlushRecordOutput(output);
  }
  CloseTextFile(data);
}

int Render(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "render");
  // With --all there is no RECORD word, so a third positional word is refused rather than ignored.
  size_t wanted = arguments.all ? 2 : 3;
  if (arguments.positional.size() != wanted) {
    throw UsageError{arguments.all ? "render --all needs LAYOUT and DATADIR"
                                   : "render needs LAYOUT, DATADIR and RECORD"};
  }
  const std::string& layoutPath = arguments.positional[0];
  std::string dataDirectory = DirectoryPrefix(arguments.positional[1]);
  // The record is found before anything is written, so a name that matches
  // nothing leaves standard output empty.
  int32_t record =
      arguments.all ? 0 : RecordNumberOf(layoutPath, dataDirectory, arguments.positional[2]);
  RecordOutput output = OpenRecordOutput(ChooseOutputForm(arguments.raw, arguments.utf8));
  if (arguments.all) {
    // The records rendered before one that fails are passed on in either
    // form, before the failure is.
    std::exception_ptr failure =
        CaptureFailure([&] { RenderAll(layoutPath, dataDirectory, output); });
    CloseRecordOutput(output);
    // Rethrown only after the output is closed. It then reaches the handlers in main, so a run
    // that wrote some records can still end with status 2.
    if (failure) std::rethrow_exception(failure);
    return kSuccess;
  }
  RecordSource source = ReadRecordSource(layoutPath, dataDirectory, record);
  WriteRecordText(source, output.text);
  CloseRecordOutput(output);
  return kSuccess;
}

int Export(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "export");
  if (arguments.positional.size() != 2) throw UsageError{"export needs LAYOUT and DATADIR"};
  ExportOptions options;
  if (arguments.format == "csv") {
    options.format = TableFormat::kCsv;
  } else if (arguments.format == "json") {
    options.format = TableFormat::kJson;
  } else if (arguments.format == "jsonl") {
    options.format = TableFormat::kJsonLines;
  } else {
    // Reached both without --format and with an unknown value. The comparison is exact, so "CSV"
    // is refused too.
    throw UsageError{"export needs --format csv, json or jsonl"};
  }
  options.allFields = arguments.allFields;
  options.terminal = isatty(STDOUT_FILENO) != 0;
  ExportRecords(arguments.positional[0], DirectoryPrefix(arguments.positional[1]), options);
  return kSuccess;
}

int List(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "list");
  if (arguments.positional.size() != 2) throw UsageError{"list needs LAYOUT and DATADIR"};
  std::string note;
  std::vector<NamedRecord> records = ListRecordNames(
      arguments.positional[0], DirectoryPrefix(arguments.positional[1]), arguments.sorted, &note);
  bool terminal = ChooseOutputForm(arguments.raw, arguments.utf8) == OutputForm::kTerminal;
  std::string out;
  for (const NamedRecord& record : records) {
    // One record a line: in the raw form a line feed inside a name (which
    // the browser shows as a glyph) is written as a blank.
    std::string name = record.name;
    if (!terminal) std::replace(name.begin(), name.end(), '\n', ' ');
    out += std::to_string(record.record) + "\t" + (terminal ? Cp437ToUtf8(name) : name) + "\n";
    // Written out in pieces of a little over 64 KB so that a long list is not held as one string.
    // The clear keeps a piece from being written twice.
    if (out.size() > 64 * 1024) {
      terminal ? WriteTerminalText(out) : WriteStandardOutput(out);
      out.clear();
    }
  }
  // Writes what is left since the last full piece, which for a short list is all of it.
  terminal ? WriteTerminalText(out) : WriteStandardOutput(out);
  // What the list leaves out is said beside it, so that an empty list is
  // never silent; the list itself is what the browser shows.
  if (!note.empty()) std::cerr << VisibleLine("vlxfex: note: " + note) << "\n";
  return kSuccess;
}

int Check(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "check");
  if (arguments.positional.empty() || arguments.positional.size() > 2) {
    throw UsageError{"check needs LAYOUT and, optionally, DATADIR"};
  }
  const std::string& layoutPath = arguments.positional[0];
  // Empty stands for "no DATADIR given". A DATADIR that is itself an empty word becomes "./" and
  // so remains distinct.
  std::string dataDirectory =
      arguments.positional.size() == 2 ? DirectoryPrefix(arguments.positional[1]) : "";
  bool failed = false;
  for (const LayoutDiagnostic& diagnostic : CheckLayoutFile(layoutPath, dataDirectory)) {
    std::cerr << VisibleLine(DiagnosticText(layoutPath, diagnostic)) << "\n";
    // Once set, it stays set, and the loop goes on so that every diagnostic is printed. Warnings
    // alone give status 0, or 1 with --strict.
    failed = failed || diagnostic.error || arguments.strict;
  }
  return failed ? kFindings : kSuccess;
}

// The second line of a fatal error report says what failed.
std::string WhatFailed(const std::string& report) {
  // Drops the first line and any line feeds at the end: "A\nB\n" gives "B". A report of a single
  // line is kept.
  size_t lineEnd = report.find('\n');
  std::string rest = lineEnd == std::string::npos ? report : report.substr(lineEnd + 1);
  while (!rest.empty() && rest.back() == '\n') rest.pop_back();
  // If nothing follows the first line, the whole report is returned, so the message is not left
  // blank.
  return rest.empty() ? report : rest;
}

int Run(const std::vector<std::string>& words) {
  if (words.empty()) throw UsageError{"no command given"};
  const std::string& command = words[0];
  std::vector<std::string> rest(words.begin() + 1, words.end());
  // Looked for before any command parses its words, so "render --help" prints the help instead of
  // being refused as an unknown option.
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      WriteStandardOutput(kHelp);
      return kSuccess;
    }
  }
  if (command == "--version") {
    WriteStandardOutput("vlxfex 1.0\n");
    return kSuccess;
  }
  // The command has to be the first word: "--raw render" ends below as an unknown command.
  if (command == "render") return Render(rest);
  if (command == "export") return Export(rest);
  if (command == "list") return List(rest);
  if (command == "check") return Check(rest);
  throw UsageError{"unknown command '" + command + "'"};
}

}  // namespace

int main(int argc, char** argv) {
  ReserveStandardDescriptors();
  std::vector<std::string> words(argv + 1, argv + argc);
  try {
    return Run(words);
  } catch (const UsageError& error) {
    std::cerr << VisibleText("vlxfex: " + error.message)
              << "\nTry 'vlxfex --help' for more information.\n";
    return kUsage;
  } catch (const FatalError& error) {
    // The error's own status appears only in the message; the process still exits with kUsage.
    std::cerr << VisibleText("vlxfex: " + WhatFailed(error.message)) << " (error " << error.status
              << ")\n";
    return kUsage;
  } catch (const std::bad_alloc&) {
    std::cerr << "vlxfex: " << WhatFailed(kOutOfMemoryReport) << " (error " << kOutOfMemory
              << ")\n";
    return kUsage;
  }
}
