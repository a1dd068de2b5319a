// The 1-based vector: element k sits at storage index k whichever way the
// vector was made or grown, and the count never includes element 0.
#include "kit/one_based.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = OneBasedVector<std::string>;

TEST(OneBasedVectorTest, ElementsAreNumberedFromOneInTheStorage) {
  const struct {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each row carries the
    // steps that build its own vector.
    Names (*make)();
    // The two ways of being empty differ here: {} is a vector that has no storage yet, while {""}
    // holds element 0 alone. Both have a count of 0.
    std::vector<std::string> storage;  // element 0 first
  } cases[] = {
      {"empty", [] { return Names(); }, {}},
      {"listed",
       [] {
         return Names{"Ann", "Bo"};
       },
       {"", "Ann", "Bo"}},
      {"counted", [] { return Names(2, "x"); }, {"", "x", "x"}},
      {"negative count", [] { return Names(-3, "x"); }, {""}},
      {"pushed onto empty",
       [] {
         // The first push has to make element 0 as well, so the storage goes from {} to {"",
         // "Ann"} and the name lands at index 1.
         Names n;
         n.push_back("Ann");
         return n;
       },
       {"", "Ann"}},
      {"grown from empty",
       [] {
         Names n;
         n.resize(2, "-");
         return n;
       },
       {"", "-", "-"}},
      {"grown keeps elements",
       [] {
         Names n{"Ann"};
         n.resize(3, "-");
         return n;
       },
       {"", "Ann", "-", "-"}},
      {"shrunk to none",
       [] {
         Names n{"Ann", "Bo"};
         n.resize(0);
         return n;
       },
       {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Names names = c.make();
    EXPECT_EQ(names.storage(), c.storage);
    // Storage {"", "Ann", "Bo"} gives 3 - 1 = 2. Empty storage is handled apart, as it would give
    // -1.
    const int32_t count = c.storage.empty() ? 0 : static_cast<int32_t>(c.storage.size()) - 1;
    EXPECT_EQ(names.count(), count);
    // Iteration has to start after element 0. Empty storage has no element to step over, and
    // begin() + 1 would be out of range.
    EXPECT_EQ(
        std::vector<std::string>(names.begin(), names.end()),
        std::vector<std::string>(c.storage.begin() + (c.storage.empty() ? 0 : 1), c.storage.end()));
    for (int32_t k = 1; k <= count; ++k) EXPECT_EQ(names[k], c.storage[static_cast<size_t>(k)]);
  }
}

}  // namespace
