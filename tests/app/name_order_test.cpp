// The fast Shell sort against the plain one on lists whose names share long
// leading parts, as a real game's do: long runs of rows that agree for many
// bytes, told apart late, with equal and case-only different names among them.
#include "app/name_order.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// n names, each a shared head and then a tail drawn at random from alphabet,
// up to tailLength bytes; sorted on the given threads, they come out as the
// plain sort leaves them, equal names included.
TEST(ShellSortPlaces, NamesSharingLongHeadsComeOutAsThePlainSortLeavesThem) {
  const struct {
    const char* what;
    std::vector<std::string> heads;
    std::string alphabet;
    size_t tailLength;
    int32_t n;
    size_t threads;
  } cases[] = {
      // Runs of hundreds of rows that agree in their first word and then in
      // no byte or one or two, some ending inside the word and some past it.
      {"one head, short tails", {"Diving "}, "aAbB ", 12, 3000, 1},
      {"one head, tails of any byte", {"STEEL "}, std::string("aZ\x84\x8E\0 ~", 7), 20, 3000, 1},
      // Heads of a whole word and more, whose rows tell apart only in the
      // second or third word; and several heads shared among threads.
      {"long head", {"Running Elbow Drop "}, "ab", 10, 3000, 1},
      {"heads of every length", {"", "S", "Spear", "Spear Sp", "Spear Spear "}, "pS", 9, 5000, 1},
      {"heads, threads",
       {"Diving ", "Diving Elbow", "Steel Chair ", "STEEL CAGE"},
       "aAb",
       14,
       20000,
       3},
  };
  std::mt19937 random(13);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rows{"unused"};
    for (int32_t r = 0; r < c.n; ++r) {
      std::string name = c.heads[random() % c.heads.size()];
      for (size_t length = random() % (c.tailLength + 1); length > 0; --length) {
        name += c.alphabet[random() % c.alphabet.size()];
      }
      rows.push_back(name);
    }
    const TextList list = MakeTextList(rows);
    std::vector<int32_t> expected;
    PlainShellSortPlaces(list, c.n, expected);
    std::vector<int32_t> at;
    ShellSortPlaces(list, c.n, at, {c.threads});
    ASSERT_EQ(at, expected);
  }
}

}  // namespace
