// What vlxfex sends out: record text either byte for byte (a pipe or a file,
// identical to the browser's record text file) or, for a terminal, as UTF-8
// glyphs with newlines, and messages with every control byte made visible.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "kit/text_file.h"

enum class OutputForm { kRaw, kTerminal };

// Standard descriptors the caller left closed are taken by /dev/null, opened
// the wrong way round (input for writing, the outputs for reading): no file
// the tool opens later can become its standard output, and output with
// nowhere to go fails as it should instead of passing for written.
void ReserveStandardDescriptors();

// The form for standard output: forced by --raw or --utf8, otherwise the
// terminal form exactly when standard output is a terminal.
OutputForm ChooseOutputForm(bool raw, bool utf8);

// Record text as a terminal is shown it: each CR LF a newline, every other
// byte its code page 437 glyph, so no byte acts as a control code.
std::string TerminalText(std::string_view recordText);

// Record text written through the browser's text-file code: straight to
// standard output in the raw form, or spooled and converted record by record
// in the terminal form.
struct RecordOutput {
  OutputForm form = OutputForm::kRaw;
  TextFile text;
  std::FILE* spool = nullptr;
};
RecordOutput OpenRecordOutput(OutputForm form);
// Passes on what was written since the last call (terminal form).
void FlushRecordOutput(RecordOutput& output);
void CloseRecordOutput(RecordOutput& output);
// Writes bytes to standard output; a failed write ends the run with code 61.
void WriteStandardOutput(std::string_view bytes);
// Writes UTF-8 text meant to be read: to a terminal whose locale is not
// UTF-8 (an xterm in a Latin-1 locale, where the bytes of UTF-8 include
// control codes), in the locale's characters, a question mark for each one
// it lacks; elsewhere as it is.
void WriteTerminalText(std::string_view utf8);
