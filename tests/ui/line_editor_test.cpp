// Tests of the line editor and the input prompt: every key of the editor with
// its beeps, the cursor block on the page, the trimmed result, the screen left
// as it was, and where the prompt puts its window and field.
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/ui_fixture.h"

namespace {

// The field has 30 cells for text, columns 26 to 55, and one more at 56 where the cursor block
// stands when the text is full.
constexpr int kFieldColumn = 26, kFieldRow = 13, kWidth = 30;
constexpr uint8_t kBlock = 0xDB;

std::vector<std::string> Repeat(const std::string& key, int count) {
  return std::vector<std::string>(static_cast<size_t>(count), key);
}
// Takes its first list by value, so it can append to its own copy and hand that back. Nested calls
// read in typing order: Home, then some Rights, then the key under test.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Exactly kWidth characters, 26 letters and 4 digits, so one more typed character has no room.
const std::string kThirty = "abcdefghijklmnopqrstuvwxyz0123";

class LineEditorTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetColour(kBrightWhite, kRed);
  }
  // Adds the closing Enter itself, so the key lists in the tests leave it out and the editor is
  // never left waiting at the end of a script.
  void Script(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) platform->AddKey(key);
    platform->AddKey("\r");
  }
  // The page as it stood when the editor asked for Enter.
  const VideoPage& LastPage() const { return platform->pages.back(); }
  // Positions count from 1 at the left edge of the field. The search goes to kWidth + 1 = 31,
  // because the block stands behind the last character of a full text; 0 means that no block was
  // found.
  int BlockPosition() const {
    for (int p = 1; p <= kWidth + 1; ++p) {
      if (PageCharacter(LastPage(), kFieldRow, kFieldColumn + p - 1) == kBlock) return p;
    }
    return 0;
  }
};

using PromptTest = LineEditorTest;

// One row of the key table. classic has a default value, so just the rows that need the additions
// switched off name it.
struct EditCase {
  const char* name;
  std::string initial;
  std::vector<std::string> keys;
  std::string result;
  int beeps;
  int position;          // of the block when Enter is pressed
  bool classic = false;  // in the old behaviour, without the additions
};

// Each case starts with the block behind the initial text. The word-sized jumps are eight
// positions and stop at the ends: 12 goes to 4, 5 goes to 1, and 25 of 30 goes to 31 instead of
// 33. Up and Down work on a full text alone; a key that can't do anything beeps, except the
// ignored ones.
TEST_F(LineEditorTest, KeyTable) {
  const std::string home = Key(Scan::kHome), end = Key(Scan::kEnd), left = Key(Scan::kLeft),
                    right = Key(Scan::kRight), up = Key(Scan::kUp), down = Key(Scan::kDown),
                    ctrlLeft = Key(Scan::kCtrlLeft), ctrlRight = Key(Scan::kCtrlRight),
                    del = Key(Scan::kDel), ctrlDel = Key(Scan::kCtrlDel);
  const EditCase cases[] = {
      {"full initial text: block on cell 31, typing beeps", kThirty, {"x"}, kThirty, 1, 31},
      {"31st typed character beeps", "", Repeat("a", 31), std::string(30, 'a'), 1, 31},
      {"Left at position 1 beeps", "", {left}, "", 1, 1},
      {"Right after the text beeps", "ab", {right}, "ab", 1, 3},
      {"Del after the text beeps", "ab", {del}, "ab", 1, 3},
      {"Ctrl+Del after the text beeps", "ab", {ctrlDel}, "ab", 1, 3},
      {"Backspace at position 1 beeps", "ab", {home, "\x08"}, "ab", 1, 1},
      {"Ctrl+Backspace on an empty text beeps", "", {"\x7F"}, "", 1, 1},
      {"Ctrl+Backspace clears the text", "abc", {"\x7F"}, "", 0, 1},
      {"Ctrl+Left from 12 goes to 4", "abcdefghijklmnopqrst",
       Join({home}, Join(Repeat(right, 11), {ctrlLeft})), "abcdefghijklmnopqrst", 0, 4},
      {"Ctrl+Left from 5 goes to 1", "abcdefgh", Join({home}, Join(Repeat(right, 4), {ctrlLeft})),
       "abcdefgh", 0, 1},
      {"Ctrl+Left from 1 beeps", "abc", {home, ctrlLeft}, "abc", 1, 1},
      {"Ctrl+Right from 25 of 30 goes to 31", kThirty,
       Join({home}, Join(Repeat(right, 24), {ctrlRight})), kThirty, 0, 31},
      {"Ctrl+Right from 1 jumps eight", "abcdefghijkl", {home, ctrlRight}, "abcdefghijkl", 0, 9},
      {"Ctrl+Right at 31 beeps", kThirty, {ctrlRight}, kThirty, 1, 31},
      {"Up on a full text goes from 31 to 1", kThirty, {up}, kThirty, 0, 1},
      {"Down on a full text goes from 1 to 31", kThirty, {home, down}, kThirty, 0, 31},
      {"Up on a shorter text beeps", "abc", {up}, "abc", 1, 4},
      {"Down on a shorter text beeps", "abc", {home, down}, "abc", 1, 1},
      {"Home and End", "abc", {home, "x", end, "y"}, "xabcy", 0, 6},
      {"Ctrl+Del keeps the first three", "abcdef", Join({home}, Join(Repeat(right, 3), {ctrlDel})),
       "abc", 0, 4},
      {"Backspace removes the third", "abcdef", Join({home}, Join(Repeat(right, 3), {"\x08"})),
       "abdef", 0, 3},
      {"Del removes the character at the position", "abcdef", {home, right, del}, "acdef", 0, 2},
      {"insert in the middle", "ac", {left, "b"}, "abc", 0, 3},
      {"Esc is inserted", "a", {"\x1B"}, "a\x1B", 0, 3, true},
      {"Ctrl+U is inserted", "a", {"\x15"}, "a\x15", 0, 3, true},
      {"Ctrl+U clears the text", "abc", {"\x15", "x"}, "x", 0, 2},
      {"Ctrl+U on an empty text beeps", "", {"\x15"}, "", 1, 1},
      {"Tab is ignored without a beep", "a", {"\t"}, "a", 0, 2},
      {"other extended keys are ignored without a beep",
       "a",
       {Key(Scan::kF1), Key(Scan::kPgUp)},
       "a",
       0,
       2},
      {"blanks around a word are trimmed", "", {" ", " ", "a", " ", "b", " "}, "a b", 0, 7},
      {"a text of blanks gives an empty result", "   ", {}, "", 0, 4},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Run again for each case so that the count of beeps and the recorded pages don't carry over
    // from the case before.
    SetUp();
    SetAdditionsOn(!c.classic);
    Script(c.keys);
    // A copy to pass in, so that the check after the call can show that the edited text comes back
    // as the result and the argument is left as it was.
    std::string initial = c.initial;
    EXPECT_EQ(EditLine(kFieldColumn, kFieldRow, initial, kWidth), c.result);
    EXPECT_EQ(initial, c.initial);
    EXPECT_EQ(platform->beeps, c.beeps);
    // In the case with blanks round a word, six characters were typed, so the block is at 7
    // although the trimmed result has three: trimming happens to the result, not to the field on
    // the page.
    EXPECT_EQ(BlockPosition(), c.position);
    EXPECT_TRUE(platform->ScriptDone());
  }
}

TEST_F(LineEditorTest, BeepIsTheShortThousandHertzTone) {
  Beep();
  ASSERT_EQ(platform->beepHertz.size(), 1u);
  EXPECT_EQ(platform->beepHertz[0], 1000);
}

TEST_F(LineEditorTest, FieldIsPaintedInTheCurrentColoursAndTheScreenIsRestored) {
  // The backdrop gets colours different from the field's, so that painted cells and restored cells
  // can be told apart.
  SetColour(kBlack, kCyan);
  ClearScreen();
  SetColour(kBrightWhite, kRed);
  Script({"a", "b"});
  EditLine(kFieldColumn, kFieldRow, "", kWidth);
  const VideoPage& page = LastPage();
  EXPECT_EQ(PageText(page, kFieldRow, kFieldColumn, 2), "ab");
  EXPECT_EQ(PageCharacter(page, kFieldRow, kFieldColumn + 2), kBlock);
  // The painted area is 31 cells, columns 26 to 56, as it includes the cell for the block behind a
  // full text. Column 57 is the first that must keep the backdrop.
  for (int c = kFieldColumn; c <= kFieldColumn + kWidth; ++c) {
    EXPECT_EQ(PageAttribute(page, kFieldRow, c), AttributeOf(kBrightWhite, kRed)) << c;
  }
  EXPECT_EQ(PageAttribute(page, kFieldRow, kFieldColumn + kWidth + 1), AttributeOf(kBlack, kCyan));
  EXPECT_EQ(CurrentForeground(), kBrightWhite);
  EXPECT_EQ(CurrentBackground(), kRed);
  for (int c = kFieldColumn; c <= kFieldColumn + kWidth; ++c) {
    EXPECT_EQ(CellCharacter(kFieldRow, c), ' ');
    EXPECT_EQ(CellAttribute(kFieldRow, c), AttributeOf(kBlack, kCyan));
  }
}

TEST_F(LineEditorTest, DeletingKeysLeaveNoTraceOfTheLongerText) {
  Script({"\x08", Key(Scan::kHome), Key(Scan::kDel), Key(Scan::kCtrlDel)});
  EditLine(kFieldColumn, kFieldRow, "abcdef", kWidth);
  const auto& pages = platform->pages;
  // A page is recorded for each of the five keys before it is read, Enter included, so pages[1] is
  // the state after Backspace and pages[4] the one after Ctrl+Del.
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(PageText(pages[1], kFieldRow, kFieldColumn, 7), "abcde\xDB ");
  // Home and Del have left "bcde" with the block on position 1, where it hides the "b". The
  // expected string is split in two because "\xDBcde" would be read as one long hexadecimal
  // escape.
  EXPECT_EQ(PageText(pages[3], kFieldRow, kFieldColumn, 7),
            "\xDB"
            "cde   ");
  EXPECT_EQ(PageText(pages[4], kFieldRow, kFieldColumn, 7), "\xDB      ");
}

TEST_F(PromptTest, WindowAndFieldPosition) {
  SetColour(kLightGrey, kBlack);
  ClearScreen();
  VideoPage before = TextVideoPage();
  Script({"a", "b", " "});
  // The third argument is the text the field starts with. " x" plus the typed "a", "b" and a blank
  // makes " xab " on the page, with the block at 26 + 5 = 31, and the answer is trimmed to "xab".
  std::string answer = PromptForText("What string do you want to search for ?", 30, " x", "");
  EXPECT_EQ(answer, "xab");
  const VideoPage& page = LastPage();
  const uint8_t frame = AttributeOf(kBrightWhite, kRed);
  for (int row : {10, 14}) {
    EXPECT_NE(PageCharacter(page, row, 18), ' ') << row;
    EXPECT_NE(PageCharacter(page, row, 62), ' ') << row;
    EXPECT_EQ(PageAttribute(page, row, 40), frame) << row;
  }
  EXPECT_EQ(PageAttribute(page, 9, 40), AttributeOf(kLightGrey, kBlack));
  // Compares the foreground half of the attribute alone, dark grey.
  EXPECT_EQ(PageAttribute(page, 15, 40) & 0x0F, 8);  // the shadow row
  EXPECT_EQ(PageText(page, 11, 21, 39), "What string do you want to search for ?");
  EXPECT_EQ(PageText(page, 13, 26, 5), " xab ");
  EXPECT_EQ(PageCharacter(page, 13, 31), kBlock);
  for (int c = 26; c <= 56; ++c) EXPECT_EQ(PageAttribute(page, 13, c), frame) << c;
  // The cells left of and above the field are blank, so the field touches neither the frame nor
  // the question.
  EXPECT_EQ(PageCharacter(page, 13, 25), ' ');
  EXPECT_EQ(PageCharacter(page, 12, 26), ' ');
  EXPECT_TRUE(TextVideoPage() == before);
}

// Esc leaves the prompt at once, cancelled, and gives the screen back; the
// caller ignores the answer. In the old behaviour Esc is typed into the field.
TEST_F(PromptTest, EscCancelsThePrompt) {
  for (bool additions : {true, false}) {
    SCOPED_TRACE(additions ? "additions" : "old behaviour");
    SetUp();
    SetAdditionsOn(additions);
    ClearScreen();
    VideoPage before = TextVideoPage();
    platform->AddKeys("ab\x1B");
    // Without the additions Esc is one more character in the field, and Enter is needed to end the
    // prompt.
    if (!additions) platform->AddKey("\r");
    // Starts as true, so the run without the additions passes only if the prompt itself sets it to
    // false.
    bool cancelled = true;
    std::string answer =
        PromptForText("What string do you want to search for ?", 30, "", "", cancelled);
    EXPECT_EQ(cancelled, additions);
    if (!additions) {
      EXPECT_EQ(answer, "ab\x1B");
    }
    // With the additions this shows that Esc was read and ended the prompt, as that script holds
    // no Enter.
    EXPECT_TRUE(platform->ScriptDone());
    EXPECT_TRUE(TextVideoPage() == before);
  }
}

}  // namespace
