// The text list: a row given new text of any length leaves the other rows as
// they were, and setting the text a row already has adds nothing.
#include "kit/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

TEST(TextListTest, SetRowKeepsTheOtherRows) {
  const struct {
    const char* what;
    size_t row;
    std::string text;
    Rows expected;
  } cases[] = {
      {"longer", 1, "Bobby", {"", "Bobby", "Cy", ""}},
      {"shorter", 1, "B", {"", "B", "Cy", ""}},
      {"emptied", 2, "", {"", "Bob", "", ""}},
      {"first row", 0, "zero", {"zero", "Bob", "Cy", ""}},
      {"empty last row filled", 3, "Cancel", {"", "Bob", "Cy", "Cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextList list = MakeTextList({"", "Bob", "Cy", ""});
    SetTextRow(list, c.row, c.text);
    EXPECT_EQ(TextListRows(list), c.expected);
  }
}

TEST(TextListTest, SettingTheSameTextAgainAddsNothing) {
  TextList list = MakeTextList({"", "Bob", ""});
  SetTextRow(list, 2, "Cancel");
  size_t length = list.text.size();
  SetTextRow(list, 2, "Cancel");
  EXPECT_EQ(list.text.size(), length);
  ResizeTextList(list, 5);
  EXPECT_EQ(TextListRows(list), (Rows{"", "Bob", "Cancel", "", ""}));
}

}  // namespace
