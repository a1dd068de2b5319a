// Text files under the browser's rules: lines end CR LF, a lone LF is an
// ordinary character, the data ends at the physical end or at the first 1Ah,
// and reading past the end of the data ends the run with code 62. Reading is
// buffered and scans for line ends in bulk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/dos_file.h"
#include "kit/text_rules.h"

struct TextFile {
  DosFile file;
  bool writing = false;
  std::vector<char> buffer;  // read buffer, or pending output
  int64_t bufferStart = 0;   // file offset of buffer[0] (reading)
  size_t bufferUsed = 0;     // bytes valid in buffer (reading) or pending (writing)
  size_t bufferPos = 0;      // next unread byte in buffer (reading)
  bool dataEnded = false;    // a 1Ah byte or the physical end was met
  int32_t column = 0;        // bytes written since the last CR LF (writing)
};

// A file read for a line or two takes a small buffer: a big one is fresh
// memory to be paid for page by page.
TextFile OpenTextInput(const std::string& dosPath, size_t bufferSize = 64 * 1024);
TextFile CreateTextOutput(const std::string& dosPath);  // created empty, or truncated
// Flushes pending output; a short write ends the run with code 61.
void CloseTextFile(TextFile& file);

std::string ReadTextLine(TextFile& file);
double ReadTextNumber(TextFile& file);
bool AtTextEnd(TextFile& file);  // code 54 on a file open for writing
// The 0-based file offset of the next unread byte (or of the next byte
// written, for a file open for writing).
int64_t TextPosition(const TextFile& file);
// Moves to an offset that TextPosition gave; within the buffer it costs nothing.
void SeekText(TextFile& file, int64_t offset);

void WriteText(TextFile& file, const std::string& text, bool endLine);
void WriteNumber(TextFile& file, double value, NumberForm form, bool endLine);
// Blanks up to column n (1-based), or CR LF and n - 1 blanks when already past it.
void PadToColumn(TextFile& file, int32_t column);
