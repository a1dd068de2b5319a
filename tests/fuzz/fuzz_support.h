// What the fuzz targets share: one private working directory per process,
// emptied between inputs, and the split of one input into several files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// Changes into a fresh temporary directory the first time, so nothing a
// target writes lands outside it; the directory goes when the process ends.
// The path is never freed: the clean-up registered here runs after the
// function statics are destroyed.
inline const std::filesystem::path& FuzzWorkDirectory() {
  static const std::filesystem::path* const directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vlxfuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzWorkDirectory(), ignored);
    });
    return made;
  }();
  return *directory;
}

// The working directory with nothing left in it from an earlier input.
inline void EnterEmptyWorkDirectory() {
  const std::filesystem::path& directory = FuzzWorkDirectory();
  std::error_code ignored;
  std::filesystem::current_path(directory, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline void WriteFuzzFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The parts of an input separated by a line "%%" (CR LF or LF), at most
// count parts; the last part takes the rest. Seeds stay readable this way.
inline std::vector<std::string> SplitFuzzInput(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    size_t mark = rest.find("%%\n");
    while (mark != std::string_view::npos && mark != 0 && rest[mark - 1] != '\n') {
      mark = rest.find("%%\n", mark + 1);
    }
    if (mark == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, mark));
    rest.remove_prefix(mark + 3);
  }
  parts.emplace_back(rest);
  parts.resize(count);
  return parts;
}

// A small number taken from the front of the bytes (0 when they are gone).
inline uint32_t TakeFuzzByte(std::string_view& bytes) {
  if (bytes.empty()) return 0;
  auto value = static_cast<uint8_t>(bytes.front());
  bytes.remove_prefix(1);
  return value;
}
