// The temporary file and its rename: the data reaches the disk before the
// rename, so a crash leaves either the old file or the complete new one.
#include "kit/file_replacement.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "kit/temporary_files.h"

// Nothing here allocates: the replacement may be dropped because memory ran out.
FileReplacement::~FileReplacement() {
  if (placed || file.hostPath.empty()) return;
  if (file.descriptor >= 0) ::close(std::exchange(file.descriptor, -1));
  ::unlink(file.hostPath.c_str());
  ForgetTemporaryHostFile(file.hostPath);
}

void StartFileReplacement(FileReplacement& replacement, const std::string& targetDosPath,
                          const std::string& temporaryDosPath) {
  replacement.temporaryPath = temporaryDosPath;
  replacement.targetPath = targetDosPath;
  // Set first, so that the destructor clears up after a failed creation.
  replacement.file.hostPath = HostPath(temporaryDosPath);
  TemporaryFileMaking making(temporaryDosPath);
  replacement.file = CreateFreshDosFile(temporaryDosPath, targetDosPath);
}

void PlaceFileReplacement(FileReplacement& replacement) {
  if (::fsync(replacement.file.descriptor) != 0 && errno != EINVAL) {
    FileFailure(errno, "write", replacement.targetPath);
  }
  CloseDosFile(replacement.file);
  RenameDosFile(replacement.temporaryPath, replacement.targetPath);
  replacement.placed = true;
  ForgetTemporaryFile(replacement.temporaryPath);
}
