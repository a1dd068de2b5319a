// Writes a game directory for the benchmarks: six data files of a chosen
// size, the capacities file, and minimal layout files and reference document.
// Usage: generate_game DIR SCALE SEED [realistic|letters]
// (SCALE 0..1 of the 32767-record limit). Realistic names, the default, are
// made of words the way a real roster's are: shared first words, leading
// articles, duplicates, case-only variants and accented letters. Letters
// names are random syllables that almost never share a prefix or tie.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Selects the word tables and the pattern of a realistic name, through FreshRealisticName. Letters
// names ignore it.
enum class NameKind { kWrestler, kMove, kManager, kDive, kMatch, kObject };

// One data file to make. The key is the stem of three file names (.dat, .idx and .fex), and the
// line count includes the name line, so a record of 27 lines is one name and 26 numbers.
struct GameDatabase {
  const char* key;
  int linesPerRecord;
  const char* label;
  NameKind kind;
};

// The order is part of the output: one random generator runs through the six files in turn, so
// moving an entry or changing its line count changes the bytes of the files after it for the same
// seed. The 120 of the wrestler file must agree with kLinesPerRecord in bench_record, which
// computes the last record's line range from it.
constexpr GameDatabase kGameDatabases[] = {
    {"wrestlrs", 120, "Wrestler", NameKind::kWrestler},
    {"moves", 27, "Move", NameKind::kMove},
    {"managers", 10, "Manager", NameKind::kManager},
    {"dives", 10, "Dive", NameKind::kDive},
    {"gimmicks", 7, "Match", NameKind::kMatch},
    {"objects", 40, "Object", NameKind::kObject},
};

// Full scale; main multiplies it by SCALE and rounds to get the record count that all six files
// share.
constexpr int kRecordLimit = 32767;
// The last record of every database gets a name no generated word can hold,
// so that a benchmark can reach it with the pick list's search.
constexpr const char kLastRecordName[] = "Zzyzx Last Record";
// These serve as floors, not ceilings: WriteDataFile adds 0 to 999 to the one it draws. So 1000
// gives 1000 to 1999 and 100000000 gives at most 100000999, and the addition never changes the
// number of digits.
constexpr uint64_t kFieldLimits[] = {1000, 10000, 100000, 1000000, 10000000, 100000000};
// Both limits count bytes, and only RealisticName applies them. Letters names need no clipping:
// their parts keep them between 4 bytes (one word of two short syllables) and 31 (a four-byte
// article, two words of 13 and a space).
constexpr size_t kShortestName = 3;
constexpr size_t kLongestName = 60;

using Random = std::mt19937_64;

// Takes exactly one draw and reduces it to 0..n-1. n must not be zero, so a caller with a list
// that may be empty has to test that first, as RealisticName does.
size_t Below(Random& random, size_t n) {
  return static_cast<size_t>(random() % n);
}
// True on average once in n calls. It uses up one draw whichever way it falls, so adding or
// removing a call shifts every later choice made from the same seed.
bool OneIn(Random& random, size_t n) {
  return Below(random, n) == 0;
}
// The table is taken by reference so that its length is deduced, and words can be added without
// keeping a count. An entry listed twice is drawn twice as often, as "Kevin" is among the given
// names.
template <size_t N>
const char* Pick(Random& random, const char* const (&words)[N]) {
  return words[Below(random, N)];
}

// ---- Random letters: the older data set -----------------------------------

const char* const kSyllables[] = {"ka",  "ro",  "mu",  "zen", "tor", "el",  "bra", "vi",
                                  "sto", "ne",  "gar", "ul",  "dex", "sha", "qui", "lo",
                                  "pe",  "rin", "ta",  "gon", "bu",  "fal", "cor", "di",
                                  "mak", "sa",  "hel", "ju",  "wen", "os",  "tri", "ax"};
// Each article carries its own trailing space, because LetterName puts the word straight after it.
const char* const kLetterArticles[] = {"the ", "a ", "an ", "The ", "A "};
const char* const kCodePageLetters[] = {"\x84", "\x94", "\x81", "\x8E", "\x99", "\x82"};

// Joins two to four syllables, then leaves the word in small letters, capitalises its first letter
// or capitalises all of it, with equal chances. One word in forty also gets an accented letter.
std::string LetterWord(Random& random) {
  std::string word;
  int syllables = 2 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) word += kSyllables[random() % std::size(kSyllables)];
  switch (random() % 3) {
    case 0:
      break;
    case 1:
      // Subtracting 32 is enough because the syllables hold nothing but small ASCII letters: 'k'
      // is 107 and becomes 75, 'K'.
      word[0] = static_cast<char>(word[0] - 32);
      break;
    default:
      // Has to come before the accented letter is inserted. The same subtraction would turn the
      // byte 84h into 64h, a plain 'd'.
      for (char& c : word) c = static_cast<char>(c - 32);
      break;
  }
  // The insert position runs from 1 to the word's length, so the accented byte can end a word but
  // never begin it.
  if (random() % 40 == 0) {
    word.insert(1 + random() % word.size(),
                kCodePageLetters[random() % std::size(kCodePageLetters)]);
  }
  return word;
}

// One name in five starts with an article and three in four have a second word. Each word picks
// its letter case for itself, so a name can mix the styles.
std::string LetterName(Random& random) {
  std::string name;
  if (random() % 5 == 0) name = kLetterArticles[random() % std::size(kLetterArticles)];
  name += LetterWord(random);
  if (random() % 4 != 0) name += " " + LetterWord(random);
  return name;
}

// ---- Realistic names -------------------------------------------------------
// Accented letters are code page 437 bytes: 82h e acute, 81h u diaeresis,
// 94h o diaeresis, 84h a diaeresis, 8Eh A diaeresis, 99h O diaeresis,
// 9Ah U diaeresis, 90h E acute, A4h n tilde, A5h N tilde, 87h c cedilla,
// 80h C cedilla, 85h a grave, 8Ah e grave, A0h a acute, A1h i acute, A2h o acute.

const char* const kGivenNames[] = {
    "John",      "Mike",     "Steve",       "Brent",    "Shane",     "Kevin",   "Scott",
    "Randall",   "Rod",      "Dustin",      "Terry",    "Jerry",     "Dan",     "Oscar",
    "Chris",     "Eddie",    "Dean",        "Ray",      "Jos\x82",   "Ren\x82", "Andr\x82",
    "J\x81rgen", "Bj\x94rn", "Fran\x87ois", "Se\xA4or", "Ra\xA3l",   "Iv\xA0n", "Big",
    "Jimmy",     "Bobby",    "Tommy",       "Rick",     "Hollis",    "Brawler", "Sil",
    "Lenny",     "Viktor",   "Hank",        "Jake",     "Ted",       "Toby",    "Kiko",
    "Kerry",     "Kevin",    "David",       "Fritz",    "Jack",      "Al",      "Art",
    "Buddy",     "Dirk",     "Gene",        "Hector",   "Marty",     "Paul",    "Rob",
    "Sam",       "Tony",     "Victor",      "Wade",     "Yoshi",     "Zack",    "Akira",
    "Kenji",     "Mitsuo",   "Toshio",      "Hiro",     "Boom Boom", "Ultra",   "Juvenal"};
// Some literals are split because a hex escape swallows every hex digit after it: "\xA1a" would be
// read as one oversized escape, as 'a' is a hex digit. The two halves join into one entry, so no
// comma may go between them. "Mu\xA4oz" needs no split, since 'o' is not a hex digit.
const char* const kSurnames[] = {"Smith",
                                 "Jones",
                                 "Williams",
                                 "Brown",
                                 "Hartwell",
                                 "Michaelson",
                                 "Nashby",
                                 "Halloran",
                                 "Savoy",
                                 "Flint",
                                 "Rhodale",
                                 "Funkel",
                                 "Lawson",
                                 "Guerra",
                                 "Benning",
                                 "Malone",
                                 "Mystic",
                                 "Garc\xA1"
                                 "a",
                                 "Mu\xA4oz",
                                 "P\x82rez",
                                 "M\x81ller",
                                 "Sch\x94n",
                                 "Br\x81ggemann",
                                 "Lef\x8Avre",
                                 "Dupr\x82",
                                 "Nu\xA4"
                                 "ez",
                                 "Andersson",
                                 "Steelman",
                                 "Rance",
                                 "Brodie",
                                 "Gorman",
                                 "Gagnon",
                                 "Von Ebling",
                                 "Bockhorn",
                                 "Anderson",
                                 "Windell",
                                 "Rotondi",
                                 "Sullivan",
                                 "Graham",
                                 "Valen",
                                 "Patterson",
                                 "Backstrom",
                                 "Sammarco",
                                 "Snell",
                                 "Pipkin",
                                 "Ormond",
                                 "Murano",
                                 "Martell",
                                 "Zbrowski",
                                 "Dibello",
                                 "Bigley",
                                 "Dugan",
                                 "Kowal",
                                 "Kolov",
                                 "Volkov",
                                 "Tanaka",
                                 "Misaki",
                                 "Kobayashi",
                                 "Kawano",
                                 "Taura",
                                 "Hashida",
                                 "Muto",
                                 "Chonan",
                                 "Ligeti",
                                 "Sasaki",
                                 "Otani",
                                 "Kanemura",
                                 "Takata",
                                 "Maeno"};
// Wrestlers and managers never pass through WithArticle, so for them the leading articles come
// from entries of this table, in several letter cases.
const char* const kNicknames[] = {
    "The Hammer",     "Rowdy",         "Mighty Man",     "Night Owl",  "Stone Face",  "Buzzsaw",
    "The Headhunter", "Mr. Precise",   "The Heartthrob", "Ravenous",   "The Dragon",  "Skyfly",
    "The Natural",    "Golden Dollar", "The Bulldog",    "Cowboy",     "Iron",        "Big Poppa",
    "The Boulder",    "The Giant",     "El Gran",        "Dr. Doom",   "Flyin'",      "Crusher",
    "Latin Fire",     "Rated X",       "The Animal",     "Hot Wheels", "Bad Luck",    "Mean",
    "Gentleman",      "Handsome",      "Captain",        "Killer",     "Magnificent", "Mad Dog",
    "Wild",           "Sergeant",      "Sultan",         "Baron",      "Count",       "THE MASKED",
    "the Great",      "El Se\xA4or",   "Der K\x94nig"};
// Shared by moves and dives. Callers add the space after each word, so entries have none at either
// end; the same holds for the other word tables below, except the articles.
const char* const kMoveAdjectives[] = {
    "Diving",         "Running",       "Release",     "Flying",          "Reverse",
    "Spinning",       "Jumping",       "Inverted",    "Double",          "Top Rope",
    "Springboard",    "Sitout",        "Standing",    "Kneeling",        "Lifting",
    "Rolling",        "Swinging",      "Twisting",    "Backflip",        "Corkscrew",
    "Falling",        "Leg Hook",      "Half Nelson", "Full Nelson",     "Cross Arm",
    "Elevated",       "Pumphandle",    "Fisherman",   "Northern Lights", "German",
    "Belly to Belly", "Belly to Back", "Tiger",       "Dragon",          "Emerald",
    "Shooting Star",  "Super",         "Power",       "Hangman's",       "Sunset",
    "Modified",       "Michinoku",     "Argentine",   "Canadian",        "Mexican",
    "Japanese",       "Russian",       "Br\x81tal",   "Sch\x94ne",       "Fuego"};
// Also the last fixed part of a dive's name, so moves and dives end in the same words.
const char* const kMoveNouns[] = {
    "Elbow Drop",   "Suplex",      "Piledriver",   "DDT",         "Arm Cutter",  "Clothesline",
    "Powerbomb",    "Leg Drop",    "Dropkick",     "Neckbreaker", "Backbreaker", "Bulldog",
    "Facebuster",   "Slam",        "Headbutt",     "Knee Drop",   "Splash",      "Moonsault",
    "Senton",       "Crossbody",   "Hurricanrana", "Armbar",      "Sleeper",     "Crab",
    "Sharpshooter", "Figure Four", "Stunner",      "Cutter",      "Chokeslam",   "Driver",
    "Lariat",       "Enzuigiri",   "Superkick",    "Spear",       "Gutwrench",   "Rack",
    "Crucifix",     "Stretch",     "Lock",         "Bomb",        "Buster",      "Plex",
    "Kick",         "Chop",        "Uppercut",     "Stomp",       "Press",       "Toss",
    "Tornillo",     "Pin\x82"};
const char* const kMoveSuffixes[] = {"Deluxe",        "II",         "Special", "Combo",
                                     "Variation",     "Pin",        "Hold",    "from the Top",
                                     "Off the Ropes", "(Modified)", "Plus",    "Extreme"};
const char* const kObjectAdjectives[] = {
    "Grey",        "Steel",     "Rusty",    "Wooden",        "Golden",    "Silver",    "Broken",
    "Folding",     "Heavy",     "Small",    "Big",           "Old",       "Flaming",   "Spiked",
    "Barbed Wire", "Bent",      "Lucky",    "Glass",         "Black",     "Red",       "Blue",
    "Green",       "Cheap",     "Ringside", "Commentator's", "Referee's", "Manager's", "Ring Bell",
    "Kendo",       "Singapore", "Plastic",  "Aluminium",     "Iron",      "Brass",     "Leather",
    "Sch\x94ner",  "Gro\xE1"};
// Match names draw from this table too, after "with". The last entry is split for the same reason
// as in the surnames: the 'a' after the escape is a hex digit.
const char* const kObjectNouns[] = {"Chair",
                                    "Lantern",
                                    "Table",
                                    "Ladder",
                                    "Bat",
                                    "Stick",
                                    "Bell",
                                    "Belt",
                                    "Trash Can",
                                    "Lid",
                                    "Pipe",
                                    "Crowbar",
                                    "Wrench",
                                    "Hammer",
                                    "Cane",
                                    "Boot",
                                    "Brick",
                                    "Guitar",
                                    "Monitor",
                                    "Microphone",
                                    "Cookie Sheet",
                                    "Fire Extinguisher",
                                    "Cinder Block",
                                    "Board",
                                    "Broom",
                                    "Shovel",
                                    "Bucket",
                                    "Chain",
                                    "Rope",
                                    "Tack",
                                    "Thumbtacks",
                                    "Ring Steps",
                                    "Stop Sign",
                                    "Frying Pan",
                                    "Bottle",
                                    "Flag",
                                    "Powder",
                                    "Salt",
                                    "Caf\x82 Tray",
                                    "Pi\xA4"
                                    "ata"};
// Some entries, such as "Hell in a" and "Mask vs.", lean on the noun that follows. The noun is
// drawn independently, so the pair need not make sense.
const char* const kMatchAdjectives[] = {"Steel",
                                        "Hardcore",
                                        "Barbed Wire",
                                        "No Holds Barred",
                                        "Last Man Standing",
                                        "Ladder",
                                        "Table",
                                        "Street",
                                        "Falls Count Anywhere",
                                        "Iron Man",
                                        "Texas Death",
                                        "Lumberjack",
                                        "Strap",
                                        "Cage",
                                        "Hell in a",
                                        "Inferno",
                                        "Casket",
                                        "Ambulance",
                                        "Buried Alive",
                                        "Royal",
                                        "Battle",
                                        "Tag Team",
                                        "Elimination",
                                        "Handicap",
                                        "Triple Threat",
                                        "Fatal Four Way",
                                        "Gauntlet",
                                        "Submission",
                                        "I Quit",
                                        "Loser Leaves Town",
                                        "Mask vs.",
                                        "Hair vs.",
                                        "Lucha",
                                        "Japanese",
                                        "Death",
                                        "Exploding",
                                        "Electrified",
                                        "Chain",
                                        "Dog Collar",
                                        "Bunkhouse",
                                        "Coal Miner's Glove",
                                        "Boot Camp",
                                        "Sch\x94ne"};
const char* const kMatchNouns[] = {
    "Match",   "Brawl",           "Fight",      "Rumble",       "Cage",  "Showdown", "Challenge",
    "Classic", "Match (Tornado)", "Deathmatch", "Street Fight", "Royal", "Mask",     "Hair"};
// Leading articles in every case; only the lower-case ones are dropped from
// the move, dive and object lists.
const char* const kArticles[] = {"The ", "the ", "THE ", "A ",   "a ", "An ",
                                 "an ",  "AN ",  "tHe ", "the ", "a ", "an "};

// Works on its own copy, so the stored name it was made from stays as it was. Only ASCII letters
// change; "Jos\x82" becomes "JOS\x82", with the accented byte untouched.
std::string CapitalCase(std::string word) {
  for (char& c : word) {
    // Bytes from 80h up fail this test whether char is signed or not: they are either negative or
    // above 'z'.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return word;
}

// The counterpart of CapitalCase, with the same limit to ASCII. It can also turn a leading "The "
// into the lower-case form that some of the lists drop.
std::string SmallCase(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return word;
}

// A given name, mostly with a middle initial.
std::string GivenName(Random& random) {
  std::string name = Pick(random, kGivenNames);
  // Three names in four get an initial from A to Z, which keeps many people with the same given
  // name and surname from being exact ties.
  if (!OneIn(random, 4))
    name += std::string(" ") + static_cast<char>('A' + Below(random, 26)) + ".";
  return name;
}

std::string PersonName(Random& random) {
  return GivenName(random) + " " + Pick(random, kSurnames);
}

std::string WrestlerName(Random& random) {
  // The 24 outcomes are weights: 3 are a nickname before a full name, 1 a nickname and surname, 1
  // a lone given name, 1 a lone surname, 2 a quoted nickname, 2 a pair of people, and the
  // remaining 14 a plain full name.
  switch (Below(random, 24)) {
    case 0:
    case 1:
    case 2:
      return std::string(Pick(random, kNicknames)) + " " + PersonName(random);
    case 3:
      return std::string(Pick(random, kNicknames)) + " " + Pick(random, kSurnames);
    case 4:  // a ring name of one short word
      // Picks from the table directly, without GivenName's initial, so these names repeat often.
      // "Al" has only two bytes and leaves RealisticName as "Al!".
      return Pick(random, kGivenNames);
    case 5:
      // Half of these are the bare surname and half add " Jr.", so one name is often the exact
      // beginning of another.
      return std::string(Pick(random, kSurnames)) + (OneIn(random, 2) ? "" : " Jr.");
    case 6:
    case 7:
      return std::string(Pick(random, kGivenNames)) + " \"" + Pick(random, kNicknames) + "\" " +
             Pick(random, kSurnames);
    case 8:  // a tag team, the longest of the names
    case 9:
      // The longest possible pair is 49 bytes, two names of 23 and the " & ", so even these stay
      // under kLongestName.
      return PersonName(random) + " & " + PersonName(random);
    default:
      return PersonName(random);
  }
}

std::string ManagerName(Random& random) {
  // Half of the managers are plain full names; the other half divides evenly among "Mr.", "Sir"
  // and a nickname in front.
  switch (Below(random, 6)) {
    case 0:
      return "Mr. " + PersonName(random);
    case 1:
      return "Sir " + PersonName(random);
    case 2:
      return std::string(Pick(random, kNicknames)) + " " + PersonName(random);
    default:
      return PersonName(random);
  }
}

// Puts an article in front of one name in oneIn. Six of the twelve entries in kArticles are all
// lower case, so with oneIn at 3 about a sixth of the names get one of those. The article is not
// matched to the sound of the next word.
std::string WithArticle(Random& random, std::string name, size_t oneIn) {
  if (OneIn(random, oneIn)) return Pick(random, kArticles) + name;
  return name;
}

std::string MoveName(Random& random) {
  std::string name;
  // One move in twelve has no adjective; the others have one to three with equal chances. Each is
  // drawn afresh, so a word may repeat within a name.
  for (size_t adjectives = OneIn(random, 12) ? 0 : 1 + Below(random, 3); adjectives > 0;
       --adjectives) {
    name += std::string(Pick(random, kMoveAdjectives)) + " ";
  }
  name += Pick(random, kMoveNouns);
  // A third of the moves get a suffix, so the same move can occur with and without one, and the
  // shorter name is then a prefix of the longer.
  if (OneIn(random, 3)) name += std::string(" ") + Pick(random, kMoveSuffixes);
  return WithArticle(random, name, 3);
}

// Every dive begins with one of seven words or phrases, apart from a possible article, so a big
// list holds long runs of names that differ only further along.
std::string DiveName(Random& random) {
  static const char* const kDiveStarts[] = {"Diving",        "Flying",    "Top Rope", "Springboard",
                                            "Shooting Star", "Corkscrew", "Suicide"};
  std::string name = std::string(Pick(random, kDiveStarts)) + " ";
  // One or two adjectives, never none, unlike a move.
  for (size_t adjectives = 1 + Below(random, 2); adjectives > 0; --adjectives) {
    name += std::string(Pick(random, kMoveAdjectives)) + " ";
  }
  name += Pick(random, kMoveNouns);
  if (OneIn(random, 4)) name += std::string(" ") + Pick(random, kMoveSuffixes);
  return WithArticle(random, name, 3);
}

// One or two adjectives and a noun, and in a third of the names an owner after "of". With long
// words this can pass kLongestName, and RealisticName then cuts the owner short.
std::string ObjectName(Random& random) {
  std::string name = std::string(Pick(random, kObjectAdjectives)) + " ";
  if (!OneIn(random, 3)) name += std::string(Pick(random, kObjectAdjectives)) + " ";
  name += Pick(random, kObjectNouns);
  if (OneIn(random, 3)) name += std::string(" of ") + PersonName(random);
  return WithArticle(random, name, 3);
}

// Built like an object's name, but half of them end in "with" and an object. An article comes only
// once in twelve, against once in three for moves, dives and objects.
std::string MatchName(Random& random) {
  std::string name = std::string(Pick(random, kMatchAdjectives)) + " ";
  if (!OneIn(random, 3)) name += std::string(Pick(random, kMatchAdjectives)) + " ";
  name += Pick(random, kMatchNouns);
  if (OneIn(random, 2)) name += std::string(" with ") + Pick(random, kObjectNouns);
  return WithArticle(random, name, 12);
}

// Makes a new name without looking at earlier ones; copies and length limits are left to
// RealisticName. A new kind needs a case here, and the switch has no default, so compilers that
// check enum switches can point out a forgotten one.
std::string FreshRealisticName(NameKind kind, Random& random) {
  switch (kind) {
    case NameKind::kWrestler:
      return WrestlerName(random);
    case NameKind::kMove:
      return MoveName(random);
    case NameKind::kManager:
      return ManagerName(random);
    case NameKind::kDive:
      return DiveName(random);
    case NameKind::kMatch:
      return MatchName(random);
    case NameKind::kObject:
      return ObjectName(random);
  }
  // Reached only by a value outside the enum; RealisticName would pad the empty result to "!!!".
  return {};
}

// A name of the kind, sometimes an exact copy or a case-only variant of one
// made before; cut to the lengths a record name has.
std::string RealisticName(NameKind kind, Random& random, std::vector<std::string>& earlier) {
  std::string name;
  // The empty test comes first because Below must not be called with zero. It also means that the
  // first name of a file uses no draw here. About 4 names in 100 are exact copies.
  if (!earlier.empty() && OneIn(random, 25)) {
    name = earlier[Below(random, earlier.size())];
  } else if (!earlier.empty() && OneIn(random, 30)) {
    // Tried only when the copy above was not chosen, so it happens in 1/30 of the other 24/25,
    // about 3.2 names in 100.
    name = earlier[Below(random, earlier.size())];
    switch (Below(random, 3)) {
      case 0:
        name = CapitalCase(name);
        break;
      case 1:
        name = SmallCase(name);
        break;
      default:
        // The first letter in its other case.
        if (std::isalpha(static_cast<unsigned char>(name[0])) != 0) {
          // Flipping the bit 20h switches an ASCII letter between its cases: 'S' is 53h and 's' is
          // 73h. Other bytes would become unrelated characters, hence the test before it. The
          // index is valid because every stored name was padded to at least three bytes.
          name[0] = static_cast<char>(name[0] ^ 0x20);
        }
        break;
    }
  } else {
    name = FreshRealisticName(kind, random);
  }
  if (name.size() > kLongestName) {
    // For example "The ", three times "Northern Lights " and "Hurricanrana" make 4 + 48 + 12 = 64
    // bytes, so the last four go and the name ends in "Hurrican". If the cut falls just after a
    // word, the loop below removes the space left at the end.
    name.resize(kLongestName);
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }
  while (name.size() < kShortestName) name += "!";
  // Stored after cutting and padding, so a later copy equals the written name byte for byte.
  // Copies are stored as well, which makes a repeated name more likely to be repeated again.
  earlier.push_back(name);
  return name;
}

enum class NameStyle { kRealistic, kLetters };

// Replaces the file with exactly these bytes. Binary mode keeps the "\r\n" line ends as given on
// every platform.
bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The close comes first in the condition so that it happens even after a failed write. Its
  // result counts too, since buffered bytes may reach the disk only then.
  return std::fclose(out) == 0 && ok;
}

bool WriteDataFile(const std::filesystem::path& path, const GameDatabase& db, int records,
                   NameStyle style, Random& random) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::string text = std::to_string(records) + "\r\n";
  // Begins empty for each file, so copied names repeat only within their own database. Letters
  // names never use it.
  std::vector<std::string> earlier;
  bool ok = true;
  for (int k = 0; k < records && ok; ++k) {
    // The name is drawn even for the last record, so every other byte of a
    // letters game stays as an older generator made it.
    std::string name =
        style == NameStyle::kLetters ? LetterName(random) : RealisticName(db.kind, random, earlier);
    text += (k == records - 1 ? std::string(kLastRecordName) : name) + "\r\n";
    // Starts at 1 because the name already was the record's first line.
    for (int line = 1; line < db.linesPerRecord; ++line) {
      // Four to nine digits bring the lines near the game's own sizes.
      text += std::to_string(kFieldLimits[random() % std::size(kFieldLimits)] + random() % 1000);
      text += "\r\n";
    }
    // Checked once per record, so the buffer exceeds 1 MiB by less than one record and memory does
    // not grow with the file. A failed write ends the loop through ok.
    if (text.size() >= (1u << 20)) {
      ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
      text.clear();
    }
  }
  // Writes what is left since the last full buffer. If nothing is left, fwrite returns 0, which
  // equals the size, and the result stays true.
  ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && ok;
}

// A layout whose script shows the name, one value and one of its bits.
std::string LayoutFile(const GameDatabase& db) {
  return std::string(db.key) + ".dat\r\n" + std::to_string(db.linesPerRecord) + "\r\n1\r\n" +
         db.label + " record\r\n\r\n1 - Name\r\n\r\n2 - First value\r\n   * bit  0 Lowest bit\r\n";
}

// Always the same 202 lines: a title, a blank line and 200 numbered ones. It takes no random
// draws, so SCALE and SEED do not affect it.
std::string ReferenceDocument() {
  std::string text = "Plugin programmer's reference (benchmark copy)\r\n\r\n";
  for (int i = 1; i <= 200; ++i) {
    text += "Line " + std::to_string(i) + " of the reference document.\r\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s DIR SCALE SEED [realistic|letters]\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  double scale = std::strtod(argv[2], nullptr);
  // Written as a negated range test so that NaN, which strtod accepts as input, is refused too:
  // every comparison with it is false.
  if (!(scale >= 0.0 && scale <= 1.0)) {
    std::fprintf(stderr, "SCALE must lie between 0 and 1\n");
    return 2;
  }
  NameStyle style = NameStyle::kRealistic;
  if (argc == 5 && std::strcmp(argv[4], "letters") == 0) {
    // The style stays realistic when the fourth argument is absent or says so; any other word ends
    // the program before a directory is made.
    style = NameStyle::kLetters;
  } else if (argc == 5 && std::strcmp(argv[4], "realistic") != 0) {
    std::fprintf(stderr, "the name style is realistic or letters\n");
    return 2;
  }
  // Rounds to the nearest whole record, halves upwards: 0.125 gives 4095.875 and so 4096 records,
  // 0.5 gives 16383.5 and so 16384, and 1 gives the full 32767.
  int records = static_cast<int>(std::lround(scale * kRecordLimit));
  // The only source of randomness. It is passed by reference through all six files, so each file's
  // content depends on the draws made for those before it.
  Random random(std::strtoull(argv[3], nullptr, 10));

  // With an error code the directory and remove calls report failure here instead of throwing. The
  // code is not read: a directory that could not be made shows up when the first file in it fails
  // to open.
  std::error_code error;
  std::filesystem::create_directories(dir / "data", error);
  std::filesystem::create_directories(dir / "plugins", error);
  bool ok = true;
  for (const GameDatabase& db : kGameDatabases) {
    // Once something has failed, ok stops every later write, and the message at the end covers
    // them all.
    ok = ok &&
         WriteDataFile(dir / "data" / (std::string(db.key) + ".dat"), db, records, style, random);
    // An index left from an earlier game would belong to the replaced data file. Removing a file
    // that is not there is no error.
    std::filesystem::remove(dir / "data" / (std::string(db.key) + ".idx"), error);
    ok = ok && WriteWhole(dir / "plugins" / (std::string(db.key) + ".fex"), LayoutFile(db));
  }
  // The same record count on three lines, so the capacities always follow the chosen scale.
  std::string capacities = std::to_string(records) + "\r\n" + std::to_string(records) + "\r\n" +
                           std::to_string(records) + "\r\n";
  ok = ok && WriteWhole(dir / "data" / "vlx.inf", capacities);
  ok = ok && WriteWhole(dir / "plugins" / "plugins.doc", ReferenceDocument());
  if (!ok) {
    std::fprintf(stderr, "cannot write the game directory %s\n", dir.c_str());
    // Status 1 means that writing failed, while bad arguments give 2. Files written before the
    // failure stay in the directory.
    return 1;
  }
  return 0;
}
