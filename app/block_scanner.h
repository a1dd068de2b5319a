// A data or index file read forward in big blocks under the text-file rules
// (a CR ends a line and takes one LF behind it; the data stops at the physical
// end or at the first 1Ah), for the scans that must not cost a call per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/dos_file.h"

struct BlockScanner {
  DosFile file;
  std::vector<char> buffer;
  int64_t bufferStart = 0;   // file offset of buffer[0]
  size_t used = 0;           // bytes of data in buffer
  size_t pos = 0;            // next unread byte
  bool noMore = false;       // the physical end or a 1Ah was met
  bool afterCr = false;      // a line ended at a CR; an LF next belongs to it
  bool lineStarted = false;  // bytes of an unfinished line were skipped
};

BlockScanner OpenScanner(const std::string& dosPath);
// True when no data is left; consumes the LF that completes a line end.
bool AtDataEnd(BlockScanner& s);
// The offset of the next unread byte; call after AtDataEnd gave false.
int64_t Position(const BlockScanner& s);
// Skips what count line reads would consume; returns the number of lines
// skipped, fewer than count when the data ends first. A last line without a
// line end counts as a line.
int32_t SkipLines(BlockScanner& s, int32_t count);
// One line as a line read returns it; false (and line empty) at the end of data.
bool ReadScannedLine(BlockScanner& s, std::string& line);
// The next byte without consuming it, false at the end of data.
bool PeekByte(BlockScanner& s, char& byte);
