// The viewer's line index and its bulk text scans: the byte offset of every
// line as 32-bit little-endian entries, built in one buffered pass, and a
// case-folding search over the raw text that maps a hit back to its line.
#pragma once

#include <cstdint>
#include <string>

#include "kit/dos_file.h"

// The largest text whose line offsets 32-bit entries can hold.
constexpr int64_t kLargestIndexedText = int64_t{1} << 31;

struct LineIndexBuild {
  int32_t lineCount = 0;
  int64_t dataEnd = 0;  // offset of the first 1Ah, or the physical length
};

// Reads text from offset 0 to the end of its data and writes one entry per
// line into index at its current position. Lines follow the text-file rules:
// a CR ends a line, one LF right behind it is consumed with it.
LineIndexBuild BuildLineIndex(DosFile& text, DosFile& index);

// Entry line (1-based) of index.
int64_t LineOffset(DosFile& index, int32_t line);
// The line (1 to lineCount) whose entry is the last one at or before offset.
int32_t LineAtOffset(DosFile& index, int32_t lineCount, int64_t offset);

// The first offset in [from, to) where foldedNeedle matches the lower-cased
// text entirely inside one line's characters, or -1. An empty needle matches
// at the first character that belongs to a line (empty lines have none).
// foldedNeedle is already lower-cased.
int64_t FindFoldedText(DosFile& text, int64_t from, int64_t to, const std::string& foldedNeedle);
