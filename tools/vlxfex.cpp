// vlxfex: the record layout tool. Renders a record's text exactly as the
// browser writes it, and checks a layout file (and its data file) for what
// the browser would drop or flag.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "app/layout_check.h"
#include "app/layout_script.h"
#include "kit/fatal_error.h"
#include "kit/text_file.h"
#include "kit/text_rules.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFindings = 1;
constexpr int kUsage = 2;

const char* const kHelp =
    "Usage: vlxfex render LAYOUT DATADIR RECORD\n"
    "       vlxfex render --all LAYOUT DATADIR\n"
    "       vlxfex check [--strict] LAYOUT [DATADIR]\n"
    "       vlxfex --help | --version\n"
    "\n"
    "render  writes the record text of RECORD (a record number from 1, or a\n"
    "        record's display name as stored, first match) to standard output,\n"
    "        byte for byte what the browser shows; --all writes every record of\n"
    "        the data file, separated by a form feed.\n"
    "check   reports, each with its line in LAYOUT, the lines the browser drops\n"
    "        (warnings) and the script faults it flags (errors); with DATADIR\n"
    "        also a missing data file and one whose lines do not make whole\n"
    "        records or disagree with its count line.\n"
    "\n"
    "Messages go to standard error as FILE:LINE: message. Exit status: 0 success,\n"
    "1 findings (errors, or warnings with --strict), 2 wrong usage or a file that\n"
    "cannot be read.\n";

// Why a command line was refused.
struct UsageError {
  std::string message;
};

struct Arguments {
  std::vector<std::string> positional;
  bool all = false;
  bool strict = false;
};

Arguments ParseArguments(const std::vector<std::string>& words, const std::string& command) {
  Arguments arguments;
  bool optionsEnded = false;
  for (const std::string& word : words) {
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      arguments.positional.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--all" && command == "render") {
      arguments.all = true;
    } else if (word == "--strict" && command == "check") {
      arguments.strict = true;
    } else {
      throw UsageError{"unknown option '" + word + "' for " + command};
    }
  }
  return arguments;
}

// The browser passes its data directory with the separator at the end.
std::string DirectoryPrefix(std::string directory) {
  if (directory.empty()) return "./";
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

// Standard output as a text file, so that render writes through the same
// code as the browser's record text file.
TextFile StandardOutput() {
  TextFile output;
  output.file.descriptor = dup(STDOUT_FILENO);
  output.file.dosPath = "standard output";
  output.file.hostPath = "/dev/stdout";
  if (output.file.descriptor < 0) FileFailure(errno, "opening", "standard output");
  output.writing = true;
  output.buffer.resize(64 * 1024);
  return output;
}

bool IsRecordNumberText(const std::string& text) {
  return !text.empty() && text.size() <= 10 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// The first record whose display name (its first line, as stored) is name.
int32_t FindRecordByName(const std::string& dataPath, const RecordLayout& layout,
                         const std::string& name) {
  if (layout.linesPerRecord < 1) throw UsageError{"records of no lines have no names"};
  TextFile data = OpenRecordData(dataPath, layout, 1);
  for (int32_t record = 1; !AtTextEnd(data); ++record) {
    bool match = ReadTextLine(data) == name;
    for (int32_t i = 2; i <= layout.linesPerRecord && !AtTextEnd(data); ++i) ReadTextLine(data);
    if (match) return record;
  }
  throw UsageError{"no record named \"" + name + "\" in " + dataPath};
}

int32_t RecordNumberOf(const std::string& layoutPath, const std::string& dataDirectory,
                       const std::string& record) {
  if (IsRecordNumberText(record)) {
    double number = TextToNumber(record);
    if (number < 1 || number > 2147483647.0)
      throw UsageError{"record number " + record + " is out of range"};
    return static_cast<int32_t>(number);
  }
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  CloseTextFile(layoutFile);
  return FindRecordByName(dataDirectory + layout.dataFileName, layout, record);
}

void RenderAll(const std::string& layoutPath, const std::string& dataDirectory, TextFile& output) {
  RecordLayout layout;
  TextFile layoutFile = OpenLayoutFile(layoutPath, layout);
  CloseTextFile(layoutFile);
  if (layout.linesPerRecord < 1) throw UsageError{"--all needs records of at least one line"};
  std::string dataPath = dataDirectory + layout.dataFileName;
  TextFile data = OpenRecordData(dataPath, layout, 1);
  for (int32_t record = 1; !AtTextEnd(data); ++record) {
    RecordSource source;
    source.layoutPath = layoutPath;
    source.layoutFile = OpenLayoutFile(layoutPath, source.layout);
    source.values = ReadRecordValues(data, source.layout, dataPath, record);
    if (record > 1) {
      WriteText(output, "\f", false);
      output.column = 0;  // each record's text starts as the browser's file does
    }
    WriteRecordText(source, output);
  }
  CloseTextFile(data);
}

int Render(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "render");
  size_t wanted = arguments.all ? 2 : 3;
  if (arguments.positional.size() != wanted) {
    throw UsageError{arguments.all ? "render --all needs LAYOUT and DATADIR"
                                   : "render needs LAYOUT, DATADIR and RECORD"};
  }
  const std::string& layoutPath = arguments.positional[0];
  std::string dataDirectory = DirectoryPrefix(arguments.positional[1]);
  TextFile output = StandardOutput();
  if (arguments.all) {
    RenderAll(layoutPath, dataDirectory, output);
  } else {
    int32_t record = RecordNumberOf(layoutPath, dataDirectory, arguments.positional[2]);
    RecordSource source = ReadRecordSource(layoutPath, dataDirectory, record);
    WriteRecordText(source, output);
  }
  CloseTextFile(output);
  return kSuccess;
}

int Check(const std::vector<std::string>& words) {
  Arguments arguments = ParseArguments(words, "check");
  if (arguments.positional.empty() || arguments.positional.size() > 2) {
    throw UsageError{"check needs LAYOUT and, optionally, DATADIR"};
  }
  const std::string& layoutPath = arguments.positional[0];
  std::string dataDirectory =
      arguments.positional.size() == 2 ? DirectoryPrefix(arguments.positional[1]) : "";
  bool failed = false;
  for (const LayoutDiagnostic& diagnostic : CheckLayoutFile(layoutPath, dataDirectory)) {
    std::cerr << DiagnosticText(layoutPath, diagnostic) << "\n";
    failed = failed || diagnostic.error || arguments.strict;
  }
  return failed ? kFindings : kSuccess;
}

// The second line of a fatal error report says what failed.
std::string WhatFailed(const FatalError& error) {
  size_t lineEnd = error.message.find('\n');
  std::string rest =
      lineEnd == std::string::npos ? error.message : error.message.substr(lineEnd + 1);
  while (!rest.empty() && rest.back() == '\n') rest.pop_back();
  return rest.empty() ? error.message : rest;
}

int Run(const std::vector<std::string>& words) {
  if (words.empty()) throw UsageError{"no command given"};
  const std::string& command = words[0];
  std::vector<std::string> rest(words.begin() + 1, words.end());
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      std::cout << kHelp;
      return kSuccess;
    }
  }
  if (command == "--version") {
    std::cout << "vlxfex 1.0\n";
    return kSuccess;
  }
  if (command == "render") return Render(rest);
  if (command == "check") return Check(rest);
  throw UsageError{"unknown command '" + command + "'"};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  try {
    return Run(words);
  } catch (const UsageError& error) {
    std::cerr << "vlxfex: " << error.message << "\nTry 'vlxfex --help' for more information.\n";
    return kUsage;
  } catch (const FatalError& error) {
    std::cout.flush();
    std::cerr << "vlxfex: " << WhatFailed(error) << " (error " << error.status << ")\n";
    return kUsage;
  }
}
