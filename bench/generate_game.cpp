// Writes a game directory for the benchmarks: six data files of a chosen
// size, the capacities file, and minimal layout files and reference document.
// Usage: generate_game DIR SCALE SEED (SCALE 0..1 of the 32767-record limit).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

struct GameDatabase {
  const char* key;
  int linesPerRecord;
  const char* label;
};

constexpr GameDatabase kGameDatabases[] = {
    {"wrestlrs", 120, "Wrestler"}, {"moves", 27, "Move"},    {"managers", 10, "Manager"},
    {"dives", 10, "Dive"},         {"gimmicks", 7, "Match"}, {"objects", 40, "Object"},
};

constexpr int kRecordLimit = 32767;
// The last record of every database gets a name no generated word can hold,
// so that a benchmark can reach it with the pick list's search.
constexpr const char kLastRecordName[] = "Zzyzx Last Record";
constexpr uint64_t kFieldLimits[] = {1000, 10000, 100000, 1000000, 10000000, 100000000};

const char* const kSyllables[] = {"ka",  "ro",  "mu",  "zen", "tor", "el",  "bra", "vi",
                                  "sto", "ne",  "gar", "ul",  "dex", "sha", "qui", "lo",
                                  "pe",  "rin", "ta",  "gon", "bu",  "fal", "cor", "di",
                                  "mak", "sa",  "hel", "ju",  "wen", "os",  "tri", "ax"};
const char* const kArticles[] = {"the ", "a ", "an ", "The ", "A "};
const char* const kCodePageLetters[] = {"\x84", "\x94", "\x81", "\x8E", "\x99", "\x82"};

std::string Word(std::mt19937_64& random) {
  std::string word;
  int syllables = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) word += kSyllables[random() % std::size(kSyllables)];
  switch (random() % 3) {
    case 0:
      break;
    case 1:
      word[0] = static_cast<char>(word[0] - 32);
      break;
    default:
      for (char& c : word) c = static_cast<char>(c - 32);
      break;
  }
  if (random() % 40 == 0) {
    word.insert(1 + random() % word.size(),
                kCodePageLetters[random() % std::size(kCodePageLetters)]);
  }
  return word;
}

std::string RecordName(std::mt19937_64& random) {
  std::string name;
  if (random() % 5 == 0) name = kArticles[random() % std::size(kArticles)];
  name += Word(random);
  if (random() % 4 != 0) name += " " + Word(random);
  return name;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

bool WriteDataFile(const std::filesystem::path& path, const GameDatabase& db, int records,
                   std::mt19937_64& random) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::string text = std::to_string(records) + "\r\n";
  bool ok = true;
  for (int k = 0; k < records && ok; ++k) {
    // The random name is drawn even for the last record, so every other
    // byte of the game stays as an older generator made it.
    std::string name = RecordName(random);
    text += (k == records - 1 ? std::string(kLastRecordName) : name) + "\r\n";
    for (int line = 1; line < db.linesPerRecord; ++line) {
      // Four to nine digits bring the lines near the game's own sizes.
      text += std::to_string(kFieldLimits[random() % std::size(kFieldLimits)] + random() % 1000);
      text += "\r\n";
    }
    if (text.size() >= (1u << 20)) {
      ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
      text.clear();
    }
  }
  ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && ok;
}

// A layout whose script shows the name, one value and one of its bits.
std::string LayoutFile(const GameDatabase& db) {
  return std::string(db.key) + ".dat\r\n" + std::to_string(db.linesPerRecord) + "\r\n1\r\n" +
         db.label + " record\r\n\r\n1 - Name\r\n\r\n2 - First value\r\n   * bit  0 Lowest bit\r\n";
}

std::string ReferenceDocument() {
  std::string text = "Plugin programmer's reference (benchmark copy)\r\n\r\n";
  for (int i = 1; i <= 200; ++i) {
    text += "Line " + std::to_string(i) + " of the reference document.\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DIR SCALE SEED\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  double scale = std::strtod(argv[2], nullptr);
  if (!(scale >= 0.0 && scale <= 1.0)) {
    std::fprintf(stderr, "SCALE must lie between 0 and 1\n");
    return 2;
  }
  int records = static_cast<int>(std::lround(scale * kRecordLimit));
  std::mt19937_64 random(std::strtoull(argv[3], nullptr, 10));

  std::error_code error;
  std::filesystem::create_directories(dir / "data", error);
  std::filesystem::create_directories(dir / "plugins", error);
  bool ok = true;
  for (const GameDatabase& db : kGameDatabases) {
    ok = ok && WriteDataFile(dir / "data" / (std::string(db.key) + ".dat"), db, records, random);
    std::filesystem::remove(dir / "data" / (std::string(db.key) + ".idx"), error);
    ok = ok && WriteWhole(dir / "plugins" / (std::string(db.key) + ".fex"), LayoutFile(db));
  }
  std::string capacities = std::to_string(records) + "\r\n" + std::to_string(records) + "\r\n" +
                           std::to_string(records) + "\r\n";
  ok = ok && WriteWhole(dir / "data" / "vlx.inf", capacities);
  ok = ok && WriteWhole(dir / "plugins" / "plugins.doc", ReferenceDocument());
  if (!ok) {
    std::fprintf(stderr, "cannot write the game directory %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
