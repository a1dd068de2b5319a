// The host's file services as the browser sees them: DOS-style paths ("\",
// names looked up without regard to case), whole-file and positioned I/O, and
// the table from operating-system failures to error codes. Every failure ends
// the run through FatalErrorReport with the code and the file's name.
#pragma once

#include <cstdint>
#include <string>

// The host path for a DOS-style path: "\" becomes "/", and every component
// that does not exist with its exact name is looked up without regard to case.
// A component that cannot be found keeps the name as written.
std::string HostPath(const std::string& dosPath);
// A host path as one word of a command typed in a POSIX shell: as it stands
// when no character of it means anything to a shell, else in single quotes.
std::string ShellWord(const std::string& hostPath);
// A path as a message shows it: in double quotes when it begins or ends with
// a blank, which would not be seen (a layout's data file name may end so).
std::string ShownPath(const std::string& path);

// The error code for an errno value of a failed open, create, read or write.
// path is the host path; a missing file in a missing directory gives 76.
int ErrorCodeForErrno(int error, const std::string& hostPath);

// Ends the run with the code for errno and a line naming the file and cause:
// "cannot <action> <dosPath>: <cause>", action a verb such as "open", the
// path as ShownPath shows it.
[[noreturn]] void FileFailure(int error, const std::string& action, const std::string& dosPath);

// An open file: owns its descriptor, closes it when it goes.
struct DosFile {
  int descriptor = -1;
  std::string dosPath;   // as the caller named it, for reports
  std::string hostPath;  // as opened

  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();
};

enum class OpenMode { kRead, kCreate, kReadWrite, kRewrite };

// Opens for reading, creates (truncating) for writing, or opens read-write
// creating the file if it does not exist. kRewrite opens for writing like
// kCreate but keeps the old bytes until they are written over: a file
// rewritten with the same length then costs the file system no blocks (see
// CutFileAt).
// Only regular files are opened: anything else at the name (a FIFO, a
// device, a socket) ends the run at once with code 75. A write never goes
// through a link: a symbolic link, or a file with other names, at the name
// is replaced by a new file of the program's own, and what it led to stays
// as it was.
DosFile OpenDosFile(const std::string& dosPath, OpenMode mode);
// A new, empty regular file for writing at a name that should hold nothing
// (a temporary name): whatever is there is removed first, never written
// through. Reports name reportPath.
DosFile CreateFreshDosFile(const std::string& dosPath, const std::string& reportPath);
void CloseDosFile(DosFile& file);

// Reads up to size bytes at the current position; returns the count (0 at the end).
int64_t ReadBytes(DosFile& file, void* buffer, int64_t size);
// Reads up to size bytes at offset without moving the position; fewer only
// at the end of the file.
int64_t ReadBytesAt(const DosFile& file, int64_t offset, void* buffer, int64_t size);
// Writes all bytes; a short write ends the run with code 61.
void WriteBytes(DosFile& file, const void* data, int64_t size);
void SeekTo(DosFile& file, int64_t offset);
int64_t FileLength(DosFile& file);
// Drops everything past length.
void CutFileAt(DosFile& file, int64_t length);
// The whole file written over in place (kRewrite) and cut to its length. A
// write that fails removes the file before the failure is reported, so no
// part of it is left for a later reader to take as whole.
void RewriteWholeFile(const std::string& dosPath, const void* data, int64_t size);

// Deletes a file; a missing file is not an error.
void DeleteDosFile(const std::string& dosPath);
// Renames within a directory, replacing the target.
void RenameDosFile(const std::string& fromDosPath, const std::string& toDosPath);
// Why nothing at all is at the path: ENOENT (no such file or directory) or
// ENOTDIR (a part of it is a file, not a directory); 0 when something is
// there, or when the path cannot be looked at for another reason.
int DosPathMissing(const std::string& dosPath);
// The current directory of the host as an absolute host path, no trailing "/".
std::string CurrentDirectory();
