// Screen copies in slot files: a 7-byte header, the 4000-byte page and an end
// byte, in the directory that was current at the first copy of the run, so a
// pop-up can give back exactly the screen it covered.
#include "ui/screen_copy.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "kit/dos_file.h"
#include "kit/fatal_error.h"
#include "kit/line_scan.h"
#include "kit/video_page.h"

namespace {

// Fixed at the first copy so that later changes of directory do not lose slots.
std::optional<std::string> TempCopyDirectory;

constexpr uint8_t kMarker = 0xFD;
constexpr uint16_t kSegment = 0xB800;
constexpr int kHeaderBytes = 7;

using SlotBytes = std::array<uint8_t, kHeaderBytes + kPageBytes + 1>;
// What this run wrote to each slot. Another browser in the same directory
// writes the same slot files, so a restore takes the run's own copy; the file
// is read only for a slot this run has not written.
std::map<int32_t, SlotBytes> savedSlots;

// The working directory, named once. Its host name may hold a "\", which the
// DOS paths would take for a separator and so write into another directory:
// then the copies are named from "." (the run never changes directory).
std::string CopyDirectory() {
  std::string directory = CurrentDirectory();
  return directory.find('\\') == std::string::npos ? directory : ".";
}

std::string SlotPath(int32_t slot) {
  if (!TempCopyDirectory) TempCopyDirectory = CopyDirectory();
  return *TempCopyDirectory + "/tpcopy." + std::to_string(slot);
}

void SaveSlot(int32_t slot) {
  SlotBytes bytes{};
  bytes[0] = kMarker;
  bytes[1] = kSegment & 0xFF;
  bytes[2] = kSegment >> 8;
  bytes[3] = 0;
  bytes[4] = 0;
  bytes[5] = kPageBytes & 0xFF;
  bytes[6] = kPageBytes >> 8;
  const VideoPage& page = TextVideoPage();
  std::copy(page.begin(), page.end(), bytes.begin() + kHeaderBytes);
  bytes[kHeaderBytes + kPageBytes] = static_cast<uint8_t>(kEndOfData);

  // Written over in place: truncating a file and writing it again makes this
  // file system push the data to the disk at once, about a millisecond per
  // pop-up.
  RewriteWholeFile(SlotPath(slot), bytes.data(), static_cast<int64_t>(bytes.size()));
  savedSlots[slot] = bytes;
}

// Reads until size bytes or the end of the file; returns the count.
int64_t ReadFully(DosFile& file, uint8_t* buffer, int64_t size) {
  int64_t total = 0;
  while (total < size) {
    int64_t got = ReadBytes(file, buffer + total, size - total);
    if (got <= 0) break;
    total += got;
  }
  return total;
}

void RestoreSlot(int32_t slot) {
  if (auto saved = savedSlots.find(slot); saved != savedSlots.end()) {
    const SlotBytes& bytes = saved->second;
    std::copy(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + kPageBytes,
              TextVideoPage().begin());
    return;
  }
  const std::string path = SlotPath(slot);
  DosFile file = OpenDosFile(path, OpenMode::kRead);
  std::array<uint8_t, kHeaderBytes> header{};
  int64_t got = ReadFully(file, header.data(), kHeaderBytes);
  if (got < 1 || header[0] != kMarker) {
    FatalErrorReport(kBadFileMode, "restoring a screen copy: " + path + " is not a screen copy");
  }
  if (got < kHeaderBytes) {
    FatalErrorReport(kInputPastEnd, "restoring a screen copy: " + path + " ends in its header");
  }
  // The page is only 4000 bytes, whatever a damaged header claims.
  int64_t length = std::min<int64_t>(header[5] | (header[6] << 8), kPageBytes);
  VideoPage image = TextVideoPage();
  if (ReadFully(file, image.data(), length) < length) {
    FatalErrorReport(kInputPastEnd, "restoring a screen copy: " + path + " ends in its image");
  }
  CloseDosFile(file);
  TextVideoPage() = image;
}

}  // namespace

void MakeTempCopy(int32_t source, int32_t destination) {
  if (source == 0) {
    SaveSlot(destination);
  } else {
    RestoreSlot(source);
  }
}

void ResetTempCopyDirectory() {
  TempCopyDirectory.reset();
  savedSlots.clear();
}
