// A data or index file read forward in big blocks under the text-file rules
// (a CR ends a line and takes one LF behind it; the data stops at the physical
// end or at the first 1Ah), for the scans that must not cost a call per line.
// A regular file's blocks are mapped in place of being copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/dos_file.h"

// Part of a file mapped read-only; unmapped when it goes.
struct MappedPart {
  const char* bytes = nullptr;
  size_t length = 0;

  MappedPart() = default;
  MappedPart(const MappedPart&) = delete;
  MappedPart& operator=(const MappedPart&) = delete;
  MappedPart(MappedPart&& other) noexcept;
  MappedPart& operator=(MappedPart&& other) noexcept;
  ~MappedPart();
};

// The length of a file that can be mapped (a regular file), or -1.
int64_t MappableLength(const DosFile& file);
// Maps length bytes from start (a multiple of the page size, start + length at
// most the file's length); false, with nothing mapped, when that fails.
bool MapFilePart(const DosFile& file, int64_t start, size_t length, MappedPart& part);
void UnmapFilePart(MappedPart& part);

struct BlockScanner {
  DosFile file;
  std::vector<char> buffer;  // the copied blocks when the file is not mapped
  MappedPart mapped;
  int64_t mappedLength = -1;    // the file's length when mapped, else -1
  const char* bytes = nullptr;  // the current block
  int64_t bufferStart = 0;      // file offset of bytes[0]
  size_t used = 0;              // bytes of data in the block
  size_t pos = 0;               // next unread byte
  bool noMore = false;          // the physical end or a 1Ah was met
  bool afterCr = false;         // a line ended at a CR; an LF next belongs to it
  bool lineStarted = false;     // bytes of an unfinished line were skipped
  size_t startSkip = 0;         // bytes of the first block before the scan's start
};

// Opens the file for a scan from offset (a position an earlier read gave).
BlockScanner OpenScanner(const std::string& dosPath, int64_t offset = 0);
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
// ReadScannedLine with the line added to the end of text instead.
bool AppendScannedLine(BlockScanner& s, std::string& text);
// The next byte without consuming it, false at the end of data.
bool PeekByte(BlockScanner& s, char& byte);
