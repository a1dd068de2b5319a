// The host's file services under DOS-style names: path translation with
// case-blind lookup, descriptors that close themselves, and the one place
// where an operating-system failure becomes an error code and a report.
#include "kit/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/fatal_error.h"
#include "kit/temporary_files.h"
#include "kit/text_rules.h"

namespace {

// Folds only the ASCII letters A to Z, by adding 32 ('A' 65 becomes 'a' 97); bytes outside that
// range, UTF-8 ones included, must be equal as they stand.
bool SameNameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  // Both names must end together: "DATA" against "DATA1" leaves the loop at i = 4, where b still
  // has a character, and is no match.
  return a[i] == '\0' && i == b.size();
}

bool Exists(const std::string& hostPath) {
  struct stat info;
  // lstat looks at the name itself, so a symbolic link that leads nowhere still counts as there.
  return ::lstat(hostPath.c_str(), &info) == 0;
}

// The entry of directory whose name matches name without regard to case, or
// "" when there is none. Several matches pick the smallest name, so the
// choice does not depend on the order the directory happens to list them.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  // A directory that cannot be listed gives the same answer as one without a match, so the caller
  // keeps the name as written and the later open reports the cause.
  if (listing == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = ::readdir(listing)) {
    // Names compare by byte value, capitals before small letters: of "DATA.DAT" and "data.dat" the
    // first is chosen, 'D' being 68 and 'd' 100.
    if (SameNameIgnoringCase(entry->d_name, name) && (best.empty() || entry->d_name < best)) {
      best = entry->d_name;
    }
  }
  ::closedir(listing);
  return best;
}

// "data/a.dat" gives "data", "/a.dat" gives "/" and a bare "a.dat" gives ".", so the result can be
// passed to stat as it is.
std::string ParentDirectory(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

[[noreturn]] void DiskFull(int error, const std::string& dosPath) {
  FatalErrorReport(kDiskFull, "disk full writing " + dosPath + ": " + std::strerror(error));
}

}  // namespace

std::string ShellWord(const std::string& hostPath) {
  // An empty path is not plain: unquoted, it would vanish from the command line instead of
  // standing as an empty word.
  const bool plain = !hostPath.empty() && std::all_of(hostPath.begin(), hostPath.end(), [](char c) {
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // before the search.
    return std::isalnum(static_cast<unsigned char>(c)) ||
           (c != '\0' && std::strchr("/._+-,:@%=", c) != nullptr);
  });
  if (plain) return hostPath;
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (char c : hostPath) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Builds the result component by component, each looked up in the directory resolved so far. With
// data/WRESTLRS.DAT on the disk, "DATA\wrestlrs.dat" first turns "DATA" into "data", then finds
// the file inside "data/". Only names are resolved here; nothing is opened and no failure is
// reported.
std::string HostPath(const std::string& dosPath) {
  std::string path = dosPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string result;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') result = "/", pos = 1;
  // Once a component is missing, nothing below it can exist, so the rest is appended as written
  // without listing directories.
  bool parentFound = true;
  // The last component ends at path.size(), which moves pos one past it and ends the loop. An
  // empty path makes one pass with an empty component and returns "".
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty()) continue;  // doubled or trailing separators
    if (!result.empty() && result.back() != '/') result += '/';
    bool special = component == "." || component == "..";
    // The exact name wins over one that differs in case, and a directory is listed only when the
    // exact name is absent. "." and ".." are kept as they are.
    if (parentFound && !special && !Exists(result + component)) {
      std::string match = FindIgnoringCase(result, component);
      if (match.empty()) {
        parentFound = false;
      } else {
        component = match;
      }
    }
    result += component;
  }
  // The loop drops a trailing separator; it is put back because the host treats "name/" as a
  // directory only.
  if (path.size() > 1 && path.back() == '/' && result.back() != '/') result += '/';
  return result;
}

std::string ShownPath(const std::string& path) {
  return HasBlankEnds(path) ? "\"" + path + "\"" : path;
}

int ErrorCodeForErrno(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT: {
      // ENOENT does not say which part is missing, so the parent is examined: for "data/x.dat" the
      // code is 53 when data is a directory and 76 when it is not there.
      struct stat info;
      std::string parent = ParentDirectory(hostPath);
      bool directoryThere = ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      return directoryThere ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EINVAL:
    case EBUSY:
    case ETXTBSY:
      return kAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file size limit: no room for the file, as on a full disk
      return kDiskFull;
    default:  // EROFS and every failure of the device itself
      return kWriteProtected;
  }
}

void FileFailure(int error, const std::string& action, const std::string& dosPath) {
  // The host path is worked out again from the DOS name, because the table needs it to tell a
  // missing file from a missing directory. The cause arrives as a parameter, so the lookups here
  // may change errno freely.
  FatalErrorReport(ErrorCodeForErrno(error, HostPath(dosPath)),
                   "cannot " + action + " " + ShownPath(dosPath) + ": " + std::strerror(error));
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
DosFile::DosFile(DosFile&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)),
      dosPath(std::move(other.dosPath)),
      hostPath(std::move(other.hostPath)) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number, which the
  // host may hand to another file.
  if (this != &other) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = std::exchange(other.descriptor, -1);
    dosPath = std::move(other.dosPath);
    hostPath = std::move(other.hostPath);
  }
  return *this;
}

DosFile::~DosFile() {
  // A failure of this close goes unreported, since a destructor must not throw while another
  // failure unwinds. A writer that needs to hear of late write errors calls CloseDosFile first.
  if (descriptor >= 0) ::close(descriptor);
}

namespace {

int OpenRetrying(const std::string& hostPath, int flags) {
  int descriptor;
  do {
    // The mode counts only when the flags include O_CREAT, and the process's umask narrows it
    // further.
    descriptor = ::open(hostPath.c_str(), flags, 0644);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

[[noreturn]] void NotARegularFile(const std::string& action, const std::string& dosPath) {
  FatalErrorReport(kAccessError,
                   "cannot " + action + " " + ShownPath(dosPath) + ": not a regular file");
}

// A non-blocking open keeps a FIFO from holding the run; a regular file is
// then read and written as usual.
void MakeBlocking(int descriptor) {
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and only
  // O_NONBLOCK is taken out.
  int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

// Refuses what is not a regular file at an open descriptor.
void RequireRegular(int descriptor, const std::string& action, const std::string& dosPath) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) {
    // Saved before close, which may set errno itself. The descriptor is closed by hand because no
    // DosFile owns it yet and FileFailure throws.
    int error = errno;
    ::close(descriptor);
    FileFailure(error, action, dosPath);
  }
  if (S_ISREG(info.st_mode)) return;
  ::close(descriptor);
  // Opening a directory for reading succeeds, so it is caught here and reported with the host's
  // own text for EISDIR, code 75.
  if (S_ISDIR(info.st_mode)) FileFailure(EISDIR, action, dosPath);
  NotARegularFile(action, dosPath);
}

// A new file at a name of its own beside hostPath, renamed over hostPath: a
// link at hostPath is replaced, and the file it led to is not touched.
int ReplaceWithNewFile(const std::string& hostPath, int flags, const std::string& action,
                       const std::string& dosPath) {
  // Beside the target, so that rename stays within one file system; process 4711 replacing out.dat
  // uses out.dat.4711.new.
  const std::string fresh = hostPath + "." + std::to_string(::getpid()) + ".new";
  int descriptor = -1;
  int error = 0;
  {
    TemporaryFileMaking making(fresh);
    ::unlink(fresh.c_str());
    // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, has taken the name since
    // the unlink.
    descriptor = OpenRetrying(fresh, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
    error = errno;
  }
  // The descriptor stays valid across the rename: it refers to the file, not to the name, so the
  // caller writes to what now stands at hostPath.
  if (descriptor >= 0 && ::rename(fresh.c_str(), hostPath.c_str()) != 0) {
    error = errno;
    ::close(std::exchange(descriptor, -1));
    ::unlink(fresh.c_str());
  }
  // Done on success and failure alike, and before FileFailure throws: by now the name has been
  // renamed away, removed or never made.
  ForgetTemporaryHostFile(fresh);
  if (descriptor < 0) FileFailure(error, action, dosPath);
  return descriptor;
}

int OpenForReading(const std::string& hostPath, const std::string& dosPath) {
  int descriptor = OpenRetrying(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A socket cannot be opened at all.
  if (descriptor < 0 && errno == ENXIO) NotARegularFile("open", dosPath);
  if (descriptor < 0) FileFailure(errno, "open", dosPath);
  RequireRegular(descriptor, "open", dosPath);
  MakeBlocking(descriptor);
  return descriptor;
}

// Opens the regular file that has the name as its only name, creating it when
// nothing is there; anything else is replaced or refused (see OpenDosFile).
int OpenForWriting(const std::string& hostPath, int flags, bool truncate, const std::string& action,
                   const std::string& dosPath) {
  // O_TRUNC is left out on purpose of the order below: the old bytes must survive until the file
  // is known to be regular and to have no other name.
  int descriptor = OpenRetrying(hostPath, flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
  // With O_NOFOLLOW, a symbolic link as the last component makes open fail with ELOOP.
  if (descriptor < 0 && errno == ELOOP) return ReplaceWithNewFile(hostPath, flags, action, dosPath);
  // A FIFO that no one reads refuses a non-blocking open for writing.
  if (descriptor < 0 && errno == ENXIO) NotARegularFile(action, dosPath);
  if (descriptor < 0) FileFailure(errno, action, dosPath);
  RequireRegular(descriptor, action, dosPath);
  struct stat info;
  // A link count above 1 means another name shares these bytes, and writing here would change them
  // under that name too.
  if (::fstat(descriptor, &info) == 0 && info.st_nlink > 1) {
    ::close(descriptor);
    return ReplaceWithNewFile(hostPath, flags, action, dosPath);
  }
  MakeBlocking(descriptor);
  if (truncate && ::ftruncate(descriptor, 0) != 0) {
    int error = errno;
    ::close(descriptor);
    FileFailure(error, action, dosPath);
  }
  return descriptor;
}

}  // namespace

// Each mode differs only in access flags, truncation and the verb used in reports. The descriptor
// is stored in the DosFile as soon as the helper returns; if the helper throws, it is still -1 and
// the destructor has nothing to close.
DosFile OpenDosFile(const std::string& dosPath, OpenMode mode) {
  DosFile file;
  file.dosPath = dosPath;
  file.hostPath = HostPath(dosPath);
  switch (mode) {
    case OpenMode::kRead:
      file.descriptor = OpenForReading(file.hostPath, dosPath);
      break;
    case OpenMode::kCreate:
      file.descriptor =
          OpenForWriting(file.hostPath, O_WRONLY | O_CLOEXEC, true, "create", dosPath);
      break;
    case OpenMode::kReadWrite:
      file.descriptor = OpenForWriting(file.hostPath, O_RDWR | O_CLOEXEC, false, "open", dosPath);
      break;
    case OpenMode::kRewrite:
      file.descriptor =
          OpenForWriting(file.hostPath, O_WRONLY | O_CLOEXEC, false, "create", dosPath);
      break;
  }
  return file;
}

DosFile CreateFreshDosFile(const std::string& dosPath, const std::string& reportPath) {
  DosFile file;
  file.dosPath = reportPath;
  file.hostPath = HostPath(dosPath);
  ::unlink(file.hostPath.c_str());
  // The result of the unlink is not looked at, because O_EXCL settles it: if something is still at
  // the name, such as a directory, this open fails.
  file.descriptor =
      OpenRetrying(file.hostPath, O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (file.descriptor < 0) FileFailure(errno, "create", reportPath);
  return file;
}

void CloseDosFile(DosFile& file) {
  // Closing twice does no harm, as the first call leaves -1 behind.
  if (file.descriptor < 0) return;
  // The descriptor is given up before the result is known, so when a report below throws, the
  // destructor does not close the same number again.
  int result = ::close(std::exchange(file.descriptor, -1));
  // After EINTR the descriptor is gone on this host; the data is not lost.
  if (result != 0 && errno != EINTR) {
    int error = errno;
    // Some file systems find out only at close that buffered data has no room, so a full disk is
    // reported here as it is for a write.
    if (error == ENOSPC || error == EDQUOT) DiskFull(error, file.dosPath);
    FileFailure(error, "close", file.dosPath);
  }
}

// One successful read, repeated only after a signal. The count may be less than size before the
// end of the file, so only 0 means the end.
int64_t ReadBytes(DosFile& file, void* buffer, int64_t size) {
  ssize_t got;
  do {
    got = ::read(file.descriptor, buffer, static_cast<size_t>(size));
  } while (got < 0 && errno == EINTR);
  if (got < 0) FileFailure(errno, "read", file.dosPath);
  return got;
}

int64_t ReadBytesAt(const DosFile& file, int64_t offset, void* buffer, int64_t size) {
  int64_t total = 0;
  char* into = static_cast<char*>(buffer);
  while (total < size) {
    // pread takes its own offset and leaves the shared position alone. If a request for 10 bytes
    // at 100 yields 6, the next pass asks for 4 at 106.
    ssize_t got = ::pread(file.descriptor, into + total, static_cast<size_t>(size - total),
                          static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FileFailure(errno, "read", file.dosPath);
    if (got == 0) break;
    total += got;
  }
  return total;
}

namespace {

// Writes all bytes; the errno of a failed write, 0 when all were written.
int WriteAllBytes(DosFile& file, const void* data, int64_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::write(file.descriptor, next, static_cast<size_t>(size));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    // A write that takes nothing and names no error would otherwise repeat for ever; it is treated
    // as a full disk.
    if (put == 0) return ENOSPC;
    next += put;
    size -= put;
  }
  return 0;
}

// A full disk or quota gets the "disk full" wording; other causes go through the errno table.
[[noreturn]] void WriteFailure(int error, const std::string& dosPath) {
  if (error == ENOSPC || error == EDQUOT) DiskFull(error, dosPath);
  FileFailure(error, "write", dosPath);
}

}  // namespace

void WriteBytes(DosFile& file, const void* data, int64_t size) {
  if (int error = WriteAllBytes(file, data, size); error != 0) WriteFailure(error, file.dosPath);
}

void RewriteWholeFile(const std::string& dosPath, const void* data, int64_t size) {
  DosFile file = OpenDosFile(dosPath, OpenMode::kRewrite);
  // The error comes back as a value rather than a throw, so the partly written file can be closed
  // and removed before the report ends the run.
  if (int error = WriteAllBytes(file, data, size); error != 0) {
    CloseDosFile(file);
    ::unlink(HostPath(dosPath).c_str());
    WriteFailure(error, dosPath);
  }
  // Cut only after all bytes are written: with 60 new bytes over an old 100, bytes 60 to 99 are
  // still the old ones until this call.
  CutFileAt(file, size);
  CloseDosFile(file);
}

void SeekTo(DosFile& file, int64_t offset) {
  if (::lseek(file.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
    FileFailure(errno, "seek in", file.dosPath);
  }
}

int64_t FileLength(DosFile& file) {
  struct stat info;
  // The size comes from the descriptor, so the read and write position does not move.
  if (::fstat(file.descriptor, &info) != 0) FileFailure(errno, "examine", file.dosPath);
  return static_cast<int64_t>(info.st_size);
}

void CutFileAt(DosFile& file, int64_t length) {
  int result;
  do {
    // The position stays where it was, even when that is now past the end.
    result = ::ftruncate(file.descriptor, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) FileFailure(errno, "write", file.dosPath);
}

void DeleteDosFile(const std::string& dosPath) {
  // ENOTDIR counts as missing too: when a part of the path is a file, nothing can exist below it.
  // A symbolic link is itself removed, not what it leads to.
  if (::unlink(HostPath(dosPath).c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    FileFailure(errno, "delete", dosPath);
  }
}

void RenameDosFile(const std::string& fromDosPath, const std::string& toDosPath) {
  std::string from = HostPath(fromDosPath);
  if (::rename(from.c_str(), HostPath(toDosPath).c_str()) != 0) {
    // Saved first, since building the message and examining the parent directory can change errno.
    int error = errno;
    FatalErrorReport(ErrorCodeForErrno(error, from), "cannot rename " + fromDosPath + " to " +
                                                         toDosPath + ": " + std::strerror(error));
  }
}

int DosPathMissing(const std::string& dosPath) {
  struct stat status {};
  // lstat, so a link that leads nowhere counts as something there.
  if (::lstat(HostPath(dosPath).c_str(), &status) == 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? errno : 0;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and on until the path
  // fits; any other error ends the run.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      int error = errno;
      FatalErrorReport(ErrorCodeForErrno(error, "."),
                       std::string("cannot find the current directory: ") + std::strerror(error));
    }
    buffer.resize(buffer.size() * 2);
  }
  std::string directory = buffer.data();
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}
