// Line starts found in bulk under the text-file rules (a CR ends a line and
// takes one LF behind it; the data stops at the physical end or at the first
// 1Ah), for the scans that must not cost a call per line. Files are read with
// plain reads into buffers, so a file shrunk meanwhile only ends the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/dos_file.h"

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfData = 0x1A;

// The bytes of bytes[0..64) equal to byte, as a bit mask (bit i for byte i).
uint64_t ByteMask(const char* bytes, char byte);

// The first CR or 1Ah in [from, end), else end.
const char* FindLineStop(const char* from, const char* end);

// The line starts of a text in 64-byte blocks. A line begins at offset 0 (if
// there is data), after a CR that no LF follows and after a CR LF pair; the
// state carries the last two bytes of the block before.
struct LineStartState {
  bool crAt1 = false;  // the byte before is a CR
  bool crAt2 = false;  // the byte two before is a CR
  bool lfAt1 = false;  // the byte before is a LF
};
// The state for a scan that begins at a byte preceded by before2, before1
// (0 where the text has no such byte).
LineStartState LineStartStateAfter(char before2, char before1);
// The line starts other than offset 0 among bytes[0..64), as a bit mask.
uint64_t LineStartsInBlock(LineStartState& state, const char* bytes);
// The same for one byte.
bool LineStartsAtByte(LineStartState& state, char byte);

// A file read forward in big blocks.
struct LineScanner {
  DosFile file;
  std::vector<char> buffer;
  const char* bytes = nullptr;  // the current block
  int64_t bufferStart = 0;      // file offset of bytes[0]
  size_t used = 0;              // bytes of data in the block
  size_t pos = 0;               // next unread byte
  bool noMore = false;          // the physical end or a 1Ah was met
  bool afterCr = false;         // a line ended at a CR; an LF next belongs to it
  bool lineStarted = false;     // bytes of an unfinished line were skipped
};

// Opens the file for a scan from offset (a position an earlier read gave).
LineScanner OpenLineScanner(const std::string& dosPath, int64_t offset = 0);
// True when no data is left; consumes the LF that completes a line end.
bool AtDataEnd(LineScanner& s);
// The offset of the next unread byte; call after AtDataEnd gave false.
int64_t Position(const LineScanner& s);
// Skips what count line reads would consume; returns the number of lines
// skipped, fewer than count when the data ends first. A last line without a
// line end counts as a line.
// A skip of many lines first counts the line ends ahead in parts, on as many
// threads as there are processors.
int32_t SkipLines(LineScanner& s, int32_t count);
// One line as a line read returns it; false (and line empty) at the end of data.
bool ReadScannedLine(LineScanner& s, std::string& line);
// ReadScannedLine with the line added to the end of text instead.
bool AppendScannedLine(LineScanner& s, std::string& text);
// The next byte without consuming it, false at the end of data.
bool PeekByte(LineScanner& s, char& byte);

// Lines read at scattered offsets of an open file, through a block that is
// kept while the next offset falls inside it.
struct LineWindow {
  const DosFile* file = nullptr;
  // Never cleared first: a byte is touched only when a read puts data there.
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
  int64_t start = 0;
  size_t used = 0;
};
// The line at offset as one line read would return it, added to the end of
// line, reading blockSize bytes at a time; false when no data is there (past
// the end, or a 1Ah).
bool ReadLineAt(LineWindow& w, int64_t offset, size_t blockSize, std::string& line);
