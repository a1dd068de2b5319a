// The terminal input decoder against the bytes real terminals send: every
// sequence whole and split at each byte, the Esc wait on a test clock, and
// replies and broken sequences that must not turn into keys.
#include "kit/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using namespace std::string_literals;

namespace {

std::string Describe(const InputEvent& e) {
  char text[40];
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      if (e.key.size() == 2 && e.key[0] == '\0')
        std::snprintf(text, sizeof text, "ext%02X", static_cast<unsigned char>(e.key[1]));
      else if (e.key.size() == 1)
        std::snprintf(text, sizeof text, "k%02X", static_cast<unsigned char>(e.key[0]));
      else
        std::snprintf(text, sizeof text, "bad-key");
      break;
    case InputEvent::Kind::kPress:
      std::snprintf(text, sizeof text, "press%d@%d,%d", e.button, e.row, e.column);
      break;
    case InputEvent::Kind::kRelease:
      std::snprintf(text, sizeof text, "rel%d@%d,%d", e.button, e.row, e.column);
      break;
    case InputEvent::Kind::kMove:
      std::snprintf(text, sizeof text, "move@%d,%d", e.row, e.column);
      break;
    case InputEvent::Kind::kWheel:
      std::snprintf(text, sizeof text, "wheel%d@%d,%d", e.button, e.row, e.column);
      break;
    default:
      std::snprintf(text, sizeof text, "none");
  }
  return text;
}

std::string TakeAll(InputDecoder& d, double now) {
  std::string out;
  InputEvent e;
  while (TakeDecodedEvent(d, now, e)) out += (out.empty() ? "" : " ") + Describe(e);
  return out;
}

void Feed(InputDecoder& d, const std::string& bytes, double now) {
  FeedInputBytes(d, bytes.data(), bytes.size(), now);
}

struct DecodeCase {
  std::string bytes;
  const char* events;
};

const DecodeCase kCases[] = {
    // Cursor keys, normal and application mode, and Home/End in every form.
    {"\x1b[A", "ext48"},
    {"\x1b[B", "ext50"},
    {"\x1b[C", "ext4D"},
    {"\x1b[D", "ext4B"},
    {"\x1bOA", "ext48"},
    {"\x1bOD", "ext4B"},
    {"\x1b[H", "ext47"},
    {"\x1b[F", "ext4F"},
    {"\x1bOH", "ext47"},
    {"\x1bOF", "ext4F"},
    {"\x1b[1~", "ext47"},
    {"\x1b[4~", "ext4F"},
    {"\x1b[7~", "ext47"},
    {"\x1b[8~", "ext4F"},
    // The editing block.
    {"\x1b[2~", "ext52"},
    {"\x1b[3~", "ext53"},
    {"\x1b[5~", "ext49"},
    {"\x1b[6~", "ext51"},
    // Ctrl forms: xterm modifiers, rxvt's SS3 a-d and "^" final.
    {"\x1b[1;5C", "ext74"},
    {"\x1b[1;5D", "ext73"},
    {"\x1b[3;5~", "ext93"},
    {"\x1bOc", "ext74"},
    {"\x1bOd", "ext73"},
    {"\x1b[3^", "ext93"},
    {"\x1bO5C", "ext74"},
    // Shift forms that have no code of their own give the plain key.
    {"\x1b[1;2A", "ext48"},
    {"\x1b[c", "ext4D"},
    {"\x1b[2$", "ext52"},
    {"\x1b[Z", "ext0F"},
    // Function keys: xterm, rxvt, Linux console; Alt+F7 from xterm and rxvt.
    {"\x1bOP", "ext3B"},
    {"\x1bOS", "ext3E"},
    {"\x1b[11~", "ext3B"},
    {"\x1b[15~", "ext3F"},
    {"\x1b[17~", "ext40"},
    {"\x1b[21~", "ext44"},
    {"\x1b[[A", "ext3B"},
    {"\x1b[[E", "ext3F"},
    {"\x1b[18;3~", "ext6E"},
    {"\x1b\x1b[18~", "ext6E"},
    {"\x1b[1;2P", "ext54"},
    // Alt with letters and digits.
    {"\x1bq", "ext10"},
    {"\x1bm", "ext32"},
    {"\x1bQ", "ext10"},
    {"\x1b"
     "a",
     "ext1E"},
    {"\x1b"
     "1",
     "ext78"},
    {"\x1b"
     "9",
     "ext80"},
    {"\x1b"
     "0",
     "ext81"},
    // Backspace and Ctrl+Backspace swap; Enter, Tab and Ctrl+@.
    {"\x7f", "k08"},
    {"\x08", "k7F"},
    {"\r", "k0D"},
    {"\t", "k09"},
    {"\0"s, "ext03"},
    // Typed ahead in one read: every key kept, in order.
    {"ab\x1b[Bc", "k61 k62 ext50 k63"},
    {"\x1b[A\x1b[A\x1b[A", "ext48 ext48 ext48"},
    // Alt, sent as an Esc before the key, with a key that has no Alt code:
    // nothing, as on the PC, where the browser knows no such key.
    {"\x1b\r", ""},
    {"\x1b,", ""},
    {"\x1b/x", "k78"},
    {"\x1b\x7f", ""},
    // Ctrl+Alt with a letter, sent as an Esc before the control code: no
    // key either.
    {"\x1b\x01", ""},
    {"\x1b\x13x", "k78"},
    // And Alt with a letter from 80h up.
    {"\x1b\xc3\xb6x", "k78"},
    // UTF-8 characters to their code page 437 bytes; one without a byte goes.
    {"\xc3\xa9", "k82"},
    {"\xe2\x96\x91", "kB0"},
    {"\xe2\x82\xac"
     "x",
     "k78"},
    {"\xff"
     "x",
     "k78"},
    // SGR mouse: press, release, drag and wheel; coordinates x;y are 1-based.
    {"\x1b[<0;10;5M", "press1@5,10"},
    {"\x1b[<0;10;5m", "rel1@5,10"},
    {"\x1b[<2;1;1M", "press2@1,1"},
    {"\x1b[<1;80;25M", "press3@25,80"},
    {"\x1b[<32;11;5M", "move@5,11"},
    {"\x1b[<35;12;6M", "move@6,12"},
    // The wheel: 64 up, 65 down, with Shift, Meta or Ctrl too; no release.
    // Further buttons (66 on) are nothing the browser knows.
    {"\x1b[<64;1;1M", "wheel4@1,1"},
    {"\x1b[<65;10;5M", "wheel5@5,10"},
    {"\x1b[<81;10;5M", "wheel5@5,10"},
    {"\x1b[<65;10;5m", ""},
    {"\x1b[<66;1;1M", ""},
    {"\x1b[Ma!!", "wheel5@1,1"},
    // An Esc before a mouse report was typed alone: no terminal sends Alt
    // with a report.
    {"\x1b\x1b[<35;10;5M", "k1B move@5,10"},
    {"\x1b\x1b[M#!!", "k1B move@1,1"},
    {"\x1b\x1b[<0;20;5M", "k1B press1@5,20"},
    // The extra buttons (back and forward) are nothing the browser knows.
    {"\x1b[<128;20;6M\x1b[<128;20;6m", ""},
    {"\x1b[<129;20;6M", ""},
    {"\x1b[M\xa0!!", ""},
    // Motion that names no button ends the one held, whose release the
    // terminal never sent.
    {"\x1b[<0;20;8M\x1b[<35;40;15M", "press1@8,20 rel1@15,40 move@15,40"},
    {"\x1b[<0;20;8M\x1b[<32;40;15M", "press1@8,20 move@15,40"},
    {"\x1b[M !!\x1b[MC##", "press1@1,1 rel1@3,3 move@3,3"},
    // A release that names no button ends the one held.
    {"\x1b[<0;20;5M\x1b[<3;20;5m", "press1@5,20 rel1@5,20"},
    {"\x1b[<3;20;5m", "move@5,20"},
    // X10 mouse: release names no button, so it ends the one held.
    {"\x1b[M !!", "press1@1,1"},
    {"\x1b[M\"*%\x1b[M#*%", "press2@5,10 rel2@5,10"},
    {"\x1b[M#!!", "move@1,1"},
    {"\x1b[M@+&", "move@6,11"},
    // Replies and reports nobody asked for are thrown away, keys after them kept.
    {"\x1b[12;40Rx", "k78"},
    {"\x1b]11;rgb:0000/0000/0000\x07y", "k79"},
    {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\z", "k7A"},
    {"\x1b[?1;2c", ""},
    {"\x1b[>0;276;0c", ""},
    {"\x1b[I\x1b[O", ""},
    {"\x1bP1$r0m\x1b\\", ""},
    {"\x1bP>|xterm(390)\x1b\\", ""},
    // Esc P before anything but a string's parameter is Alt+P typed with
    // Shift or Caps Lock.
    {"\x1bPw", "ext19 k77"},
    {"\x1bO\r", "ext18 k0D"},
    {"\x1bO\x1b[A", "ext18 ext48"},
    {"\x1bP\r", "ext19 k0D"},
    {"\x1b[200~", ""},
    // A broken sequence is dropped up to the byte that breaks it.
    {"\x1b[1\rq", "k0D k71"},
    {"\x1b]0;title\rq", "k0D k71"},
    // A mouse report with a byte that does not belong goes whole, the rest of
    // its numbers too; an Esc in it starts the next report.
    {"\x1b[<1;2 ;;;9Mx", "k78"},
    {"\x1b[<1;2\x01;;;9Mx", "k78"},
    {"\x1b[<1;2;\xc3;;9mx", "k78"},
    {"\x1b[<1;2;;;9\x7fx", "k78"},
    {"\x1b[<1;2;\r;;9M\r", "k0D"},
    {"\x1b[<1;2;;;9Mx", "k78"},
    {"\x1b\x1b[<0;1;\x08;9Mx", "k1B k78"},
    {"\x1b[<0;1\x1b[<0;10;5M", "press1@5,10"},
};

TEST(InputDecoder, DecodesWholeAndSplitAtEveryByte) {
  for (const DecodeCase& c : kCases) {
    for (size_t split = 0; split < c.bytes.size(); ++split) {
      InputDecoder d;
      FeedInputBytes(d, c.bytes.data(), split, 0.0);
      FeedInputBytes(d, c.bytes.data() + split, c.bytes.size() - split, 0.010);
      EXPECT_EQ(TakeAll(d, 1.0), c.events)
          << "bytes " << testing::PrintToString(c.bytes) << " split at " << split;
    }
  }
}

TEST(InputDecoder, LoneEscWaitsOnTheClock) {
  InputDecoder d;
  FeedInputBytes(d, "\x1b", 1, 10.0);
  EXPECT_EQ(TakeAll(d, 10.010), "");
  EXPECT_NEAR(DecoderWaitLimit(d, 10.010), 0.015, 1e-9);
  EXPECT_EQ(TakeAll(d, 10.025), "k1B");
  EXPECT_LT(DecoderWaitLimit(d, 10.025), 0);
}

TEST(InputDecoder, KeyAfterTheWaitIsNotAlt) {
  InputDecoder d;
  FeedInputBytes(d, "\x1b", 1, 0.0);
  FeedInputBytes(d, "q", 1, 0.030);
  EXPECT_EQ(TakeAll(d, 0.030), "k1B k71");
}

TEST(InputDecoder, TwoEscsAtTheWaitAreTwoKeys) {
  InputDecoder d;
  FeedInputBytes(d, "\x1b\x1b", 2, 0.0);
  EXPECT_EQ(TakeAll(d, 0.030), "k1B k1B");
}

TEST(InputDecoder, EscDelayFromTheEnvironment) {
  EXPECT_DOUBLE_EQ(EscapeDelayFrom(nullptr), kDefaultEscapeDelay);
  EXPECT_DOUBLE_EQ(EscapeDelayFrom(""), kDefaultEscapeDelay);
  EXPECT_DOUBLE_EQ(EscapeDelayFrom("abc"), kDefaultEscapeDelay);
  EXPECT_DOUBLE_EQ(EscapeDelayFrom("-5"), kDefaultEscapeDelay);
  EXPECT_DOUBLE_EQ(EscapeDelayFrom("100"), 0.1);
  EXPECT_DOUBLE_EQ(EscapeDelayFrom("20000"), 10.0);  // the longest wait, not the default
  InputDecoder d;
  ResetInputDecoder(d, EscapeDelayFrom("100"), true);
  FeedInputBytes(d, "\x1b", 1, 0.0);
  EXPECT_EQ(TakeAll(d, 0.05), "");
  EXPECT_EQ(TakeAll(d, 0.1), "k1B");
}

TEST(InputDecoder, PartialSequenceAtTheWaitIsDropped) {
  const char* partials[] = {"\x1b[1;5",    "\x1b[<0;10", "\x1b[M!",
                            "\x1b]11;rgb", "\xc3",       "\x1b\x1b["};
  for (const char* partial : partials) {
    InputDecoder d;
    FeedInputBytes(d, partial, std::char_traits<char>::length(partial), 0.0);
    EXPECT_EQ(TakeAll(d, 0.030), "") << testing::PrintToString(std::string(partial));
    FeedInputBytes(d, "A", 1, 0.040);
    EXPECT_EQ(TakeAll(d, 0.040), "k41") << testing::PrintToString(std::string(partial));
  }
}

// A link that splits its packets can part a typed letter's UTF-8 bytes;
// they wait for one another far longer than a lone Esc waits.
TEST(InputDecoder, TheBytesOfATypedLetterMayComeApart) {
  InputDecoder d;
  Feed(d, "\xc3", 0.0);
  EXPECT_EQ(TakeAll(d, 0.5), "");
  Feed(d, "\xb6", 0.6);  // o with diaeresis, 94h in code page 437
  EXPECT_EQ(TakeAll(d, 0.6), "k94");
  Feed(d, "\xc3", 1.0);
  EXPECT_EQ(TakeAll(d, 2.1), "");
  Feed(d, "A", 2.2);
  EXPECT_EQ(TakeAll(d, 2.2), "k41");
}

// xterm sends Alt+Shift+P as Esc P and Alt+Shift+O as Esc O, which begin
// sequences; with nothing after them in the wait they are the Alt keys.
TEST(InputDecoder, EscAndALetterThatBeginsASequenceIsAltAtTheWait) {
  const struct {
    const char* bytes;
    const char* events;
  } cases[] = {{"\x1bP", "ext19"}, {"\x1bO", "ext18"}, {"\x1b[", ""}, {"\x1b]", ""}};
  for (const auto& c : cases) {
    InputDecoder d;
    Feed(d, c.bytes, 0.0);
    EXPECT_EQ(TakeAll(d, 0.010), "") << testing::PrintToString(std::string(c.bytes));
    Feed(d, "A", 0.040);
    EXPECT_EQ(TakeAll(d, 0.040), std::string(c.events) + (*c.events ? " " : "") + "k41")
        << testing::PrintToString(std::string(c.bytes));
  }
}

// A read that fills its buffer can end inside a sequence while many keys
// are decoded before it; the time spent on them does not end its wait.
TEST(InputDecoder, SequenceCutByAFullReadWaitsForTheKeysBeforeIt) {
  InputDecoder d;
  Feed(d, "\x1b[1~\x1b[4~\x1b[", 0.0);
  InputEvent event;
  ASSERT_TRUE(TakeDecodedEvent(d, 0.100, event));
  EXPECT_EQ(Describe(event), "ext47");
  ASSERT_TRUE(TakeDecodedEvent(d, 0.200, event));
  EXPECT_EQ(Describe(event), "ext4F");
  // The caller knows the rest is waiting unread, and reads it.
  KeepPendingInput(d, 0.300);
  Feed(d, "4~x", 0.310);
  EXPECT_EQ(TakeAll(d, 0.310), "ext4F k78");
}

TEST(InputDecoder, MouseReportCutOffByAStallIsNotTyped) {
  InputDecoder d;
  Feed(d, "\x1b[<0;10", 0.0);
  Feed(d, ";5M", 0.100);
  Feed(d, "x", 0.110);
  EXPECT_EQ(TakeAll(d, 0.110), "k78");
  // Long after, digits are typing again.
  Feed(d, "\x1b[<0;10", 1.0);
  Feed(d, ";5", 1.100);
  Feed(d, "5", 3.0);
  EXPECT_EQ(TakeAll(d, 3.0), "k35");
}

// The bytes typed before the program took the terminal came through the
// shell's settings, which made Enter's CR an LF; the later ones did not.
TEST(InputDecoder, LineFeedTypedAheadUnderTheShellsSettingsIsEnter) {
  InputDecoder d;
  d.cookedBytes = 3;
  Feed(d, "w\nx", 0.0);
  Feed(d, "\n", 0.0);
  EXPECT_EQ(TakeAll(d, 0.0), "k77 k0D k78 k0A");
}

// Backspace is whichever byte the terminal's erase key sends.
TEST(InputDecoder, BackspaceIsTheTerminalsEraseByte) {
  struct {
    unsigned char backspace;
    const char* bytes;
    const char* events;
  } cases[] = {
      {0x7F, "\x7f\x08", "k08 k7F"},
      {0x08, "\x7f\x08", "k7F k08"},
  };
  for (const auto& c : cases) {
    InputDecoder d;
    d.backspaceByte = c.backspace;
    Feed(d, c.bytes, 0.0);
    EXPECT_EQ(TakeAll(d, 0.0), c.events) << int{c.backspace};
  }
}

TEST(InputDecoder, BackspaceByteFromTheTtyThenTheDescription) {
  struct {
    unsigned char erase;
    const char* kbs;
    unsigned char backspace;
  } cases[] = {
      {0x7F, "", 0x7F},     {0x08, "", 0x08}, {0x08, "\x7f", 0x08},  // the tty wins
      {0x00, "\x08", 0x08},  // erase switched off: the description says
      {0x00, "\x7f", 0x7F}, {0x00, "", 0x7F}, {0x15, "\x08", 0x08}, {0x00, "\x1b[3~", 0x7F},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BackspaceByteFrom(c.erase, c.kbs), c.backspace)
        << int{c.erase} << " " << testing::PrintToString(std::string(c.kbs));
}

// A character 80h + a letter or digit carries the Alt key it stands for where
// a terminal sends Alt as the eighth bit; the character itself stays.
TEST(InputDecoder, EighthBitCharactersCarryTheirAltKey) {
  struct {
    bool utf8;
    const char* bytes;
    std::string key;
    int altScanCode;
  } cases[] = {
      {true, "\xc3\xad", "\xa1", 0x32},  // í: Alt+m
      {true, "\xc3\xa9", "\x82", 0x17},  // é: Alt+i
      {true, "\xc3\xa3", "", 0x2E},      // ã has no code page 437 byte: Alt+c only
      {true, "\xc3\xb0", "", 0x19},      // ð: Alt+p
      {true, "\xc3\x8d", "", 0x32},      // Í: Alt+Shift+m
      {true, "\xc2\xb1", "\xf1", 0x78},  // ±: Alt+1
      {true, "\xe2\x96\x91", "\xb0", 0}, {false, "\xed", "\xed", 0x32},
      {false, "\xf0", "\xf0", 0x19},     {false, "\x82", "\x82", 0},
  };
  for (const auto& c : cases) {
    InputDecoder d;
    ResetInputDecoder(d, kDefaultEscapeDelay, c.utf8);
    Feed(d, c.bytes, 0.0);
    InputEvent e;
    ASSERT_TRUE(TakeDecodedEvent(d, 0.0, e)) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(e.key, c.key) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(e.altScanCode, c.altScanCode) << testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(TakeDecodedEvent(d, 0.0, e));
  }
}

TEST(InputDecoder, NoiseLongerThanAnySequenceGoes) {
  InputDecoder d;
  std::string noise = "\x1b]" + std::string(1000, 'a');
  FeedInputBytes(d, noise.data(), noise.size(), 0.0);
  FeedInputBytes(d, "x", 1, 0.001);
  EXPECT_EQ(TakeAll(d, 0.001), "k78");
}

TEST(InputDecoder, ButtonHeldFromPressToRelease) {
  InputDecoder d;
  Feed(d, "\x1b[<0;3;4M\x1b[<2;3;4M", 0.0);
  EXPECT_TRUE(d.held[kLeftButton]);
  EXPECT_TRUE(d.held[kRightButton]);
  Feed(d, "\x1b[<0;3;4m", 0.0);
  EXPECT_FALSE(d.held[kLeftButton]);
  EXPECT_TRUE(d.held[kRightButton]);
  // An X10 release ends every button still held.
  Feed(d, "\x1b[M#!!", 0.0);
  EXPECT_FALSE(d.held[kRightButton]);
}

TEST(InputDecoder, LatinOneBytesPassWithoutUtf8) {
  InputDecoder d;
  ResetInputDecoder(d, kDefaultEscapeDelay, false);
  FeedInputBytes(d, "\x82", 1, 0.0);
  EXPECT_EQ(TakeAll(d, 0.0), "k82");
}

// In a single-byte locale a typed letter is the locale's character, which
// reaches the page as its code page 437 byte; the eighth bit still stands
// for Alt.
TEST(InputDecoder, SingleByteLocaleLettersBecomeTheirCodePageBytes) {
  struct {
    const char* bytes;
    std::string key;
    int altScanCode;
  } cases[] = {
      {"\xf6", "\x94", 0x2F},  // ö: Alt+v
      {"\xfc", "\x81", 0x00},  // ü
      {"\xed", "\xa1", 0x32},  // í: Alt+m
      {"\xbe", "", 0x00},      // ¾ has no code page 437 byte
      {"\xa9", "", 0x00},      // © neither
  };
  for (const auto& c : cases) {
    InputDecoder d;
    ResetInputDecoder(d, kDefaultEscapeDelay, false);
    for (int byte = 0x80; byte < 0x100; ++byte)
      d.localeCharacters[byte - 0x80] = static_cast<char32_t>(byte);  // ISO-8859-1
    Feed(d, c.bytes, 0.0);
    InputEvent e;
    bool decoded = TakeDecodedEvent(d, 0.0, e);
    EXPECT_EQ(decoded ? e.key : "none", c.key.empty() && c.altScanCode == 0 ? "none" : c.key)
        << testing::PrintToString(std::string(c.bytes));
    if (decoded) {
      EXPECT_EQ(e.altScanCode, c.altScanCode);
    }
  }
}

// Whatever arrives, every key is a key string of the browser and nothing
// stays pending past the wait.
TEST(InputDecoder, RandomBytesGiveOnlyWellFormedEvents) {
  std::mt19937 random(7);
  const std::string alphabet = "\x1b[O;<~0123456789AMmPZ]\\\x07 !abc\x7f\xc3\xa9\xe2\x96";
  for (int round = 0; round < 2000; ++round) {
    InputDecoder d;
    std::string bytes;
    int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    FeedInputBytes(d, bytes.data(), bytes.size(), 0.0);
    InputEvent e;
    while (TakeDecodedEvent(d, 1.0, e)) {
      if (e.kind != InputEvent::Kind::kKey) continue;
      bool extended = e.key.size() == 2 && e.key[0] == '\0';
      bool altOnly = e.key.empty() && e.altScanCode != 0;
      EXPECT_TRUE(e.key.size() == 1 || extended || altOnly) << testing::PrintToString(bytes);
    }
    EXPECT_TRUE(d.pending.empty()) << testing::PrintToString(bytes);
  }
}

}  // namespace
