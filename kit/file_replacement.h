// A file written whole under a temporary name in its own directory and put in
// place by one rename when complete, so that only a complete file ever
// carries the name; until then a signal deletes the temporary file.
#pragma once

#include <string>

#include "kit/dos_file.h"

struct FileReplacement {
  DosFile file;  // reports name the target, which is what the user knows
  std::string temporaryPath;
  std::string targetPath;
  bool placed = false;

  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // A replacement never placed leaves nothing behind.
  ~FileReplacement();
};

// Creates the temporary file afresh (whatever sits at its name is removed,
// never written through) and registers it for the signal handlers.
void StartFileReplacement(FileReplacement& replacement, const std::string& targetDosPath,
                          const std::string& temporaryDosPath);
// Writes the file's data to the disk, closes it and renames it over the target.
void PlaceFileReplacement(FileReplacement& replacement);
