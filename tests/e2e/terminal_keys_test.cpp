// Keys as the terminal's own settings define them: the byte the tty's erase
// character names is Backspace in the search prompt, the other of ^H and ^?
// is Ctrl+Backspace, which empties the field.
#include <gtest/gtest.h>

#include "e2e/browser_fixture.h"
#include "support/case_name.h"

namespace {

struct EraseSetting {
  const char* name;
  const char* stty;  // the erase character as stty takes it
  const char* backspace;
  const char* ctrlBackspace;
};

void PrintTo(const EraseSetting& setting, std::ostream* out) {
  *out << setting.name;
}

const EraseSetting kSettings[] = {
    {"EraseIsDelete", "^?", "\x7f", "\x08"},
    {"EraseIsCtrlH", "^H", "\x08", "\x7f"},
};

class EraseCharacter : public BrowserTest, public ::testing::WithParamInterface<EraseSetting> {};

TEST_P(EraseCharacter, BackspaceDeletesOneCharacterAndTheOtherByteClearsTheField) {
  const EraseSetting& setting = GetParam();
  std::string command =
      std::string("stty erase '") + setting.stty + "' && exec '" + BrowserPath() + "' plugins 1";
  terminal_.Start(game_.path(), "bash", {"-c", command});
  ASSERT_TRUE(terminal_.WaitForText(kQuestion)) << terminal_.Capture().All();
  terminal_.SendText("d");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt)) << terminal_.Capture().All();
  // The field of the prompt: row 13 from column 26, the block after the text.
  terminal_.SendText("abc");
  ASSERT_TRUE(terminal_.WaitForText("abc█")) << terminal_.Capture().All();
  terminal_.SendBytes(setting.backspace);
  ASSERT_TRUE(terminal_.WaitForNoText("abc")) << terminal_.Capture().All();
  EXPECT_EQ(terminal_.Capture().Text(13, 26, 3), "ab█");
  terminal_.SendBytes(setting.ctrlBackspace);
  ASSERT_TRUE(terminal_.WaitForNoText("ab█")) << terminal_.Capture().All();
  EXPECT_EQ(terminal_.Capture().Text(13, 26, 2), "█ ");
  terminal_.SendKey("C-c");
  EXPECT_EQ(terminal_.WaitExit(), 130);
}

INSTANTIATE_TEST_SUITE_P(Settings, EraseCharacter, ::testing::ValuesIn(kSettings), CaseName());

// Keys typed far ahead arrive in reads that end inside a sequence; each key
// keeps its effect however long the program takes over the ones before it.
TEST_F(BrowserTest, ThousandsOfTypedAheadCursorKeysOnlyMoveTheCursor) {
  StartAtMainMenu();
  terminal_.SendText("f");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt)) << terminal_.Capture().All();
  terminal_.SendText("ab");
  ASSERT_TRUE(terminal_.WaitForText("ab█")) << terminal_.Capture().All();
  terminal_.SendKeysRepeated({"Home", "End"}, 3000);
  terminal_.SendText("c");
  ASSERT_TRUE(terminal_.WaitForText("c█", 30)) << terminal_.Capture().All();
  EXPECT_EQ(terminal_.Capture().Text(13, 26, 5), "abc█ ");
  terminal_.SendKey("C-c");
  EXPECT_EQ(terminal_.WaitExit(), 130);
}

// Keys typed while the shell still starts the program keep their effect:
// there the terminal's settings make Enter a line feed.
TEST_F(BrowserTest, KeysTypedBeforeTheStartOpenARecord) {
  std::string command = "sleep 1 && exec '" + BrowserPath() + "' plugins 1";
  terminal_.Start(game_.path(), "bash", {"-c", command});
  terminal_.SendText("w");
  terminal_.SendKey("Home");
  terminal_.SendKey("Enter");
  ASSERT_TRUE(terminal_.WaitForText(kViewerHelp)) << terminal_.Capture().All();
  terminal_.SendKey("C-c");
  EXPECT_EQ(terminal_.WaitExit(), 130);
}

// A terminal may never report a release: tmux keeps the one over its status
// line. Motion that names no button then ends the button held, so the keys
// after it act at once, not at the next click.
TEST_F(BrowserTest, MotionWithoutAButtonEndsAPressWhoseReleaseWasLost) {
  StartAtMainMenu();
  terminal_.SendText("w");
  ASSERT_TRUE(terminal_.WaitForText(kChoiceTitle)) << terminal_.Capture().All();
  terminal_.SendBytes("\x1b[<0;20;8M");
  terminal_.SendBytes("\x1b[<35;40;15M");
  terminal_.SendText("s");
  ASSERT_TRUE(terminal_.WaitForText(kSearchPrompt)) << terminal_.Capture().All();
  terminal_.SendKey("C-c");
  EXPECT_EQ(terminal_.WaitExit(), 130);
}

}  // namespace
