// The terminal input decoder: control bytes, UTF-8 characters, Alt prefixes,
// the CSI and SS3 key sequences of xterm, rxvt, screen/tmux and the Linux
// console, SGR and X10 mouse reports, and terminal replies to throw away.
#include "kit/input_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kit/cp437.h"

namespace {

// Longer than any sequence a terminal sends for a key or a report; past it a
// run of bytes is noise and goes, so a stray introducer cannot hold input.
constexpr size_t kLongestSequence = 256;

// How long the rest of a broken mouse report is waited for; a terminal sends
// a report in one write, so only a stalled link splits one for longer.
constexpr double kBrokenReportWait = 0.5;

enum class Status { kNeedMore, kDone };

struct Step {
  Status status;
  size_t used;  // bytes consumed when kDone; at least 1
};

constexpr Step NeedMore() {
  return {Status::kNeedMore, 0};
}
constexpr Step Done(size_t used) {
  return {Status::kDone, used};
}

// PC scan codes of a key, plain and with Shift, Ctrl or Alt held.
struct ModifiedKey {
  int plain, shift, ctrl, alt;
};

constexpr ModifiedKey kUp{0x48, 0x48, 0x8D, 0x98}, kDown{0x50, 0x50, 0x91, 0xA0};
constexpr ModifiedKey kRight{0x4D, 0x4D, 0x74, 0x9D}, kLeft{0x4B, 0x4B, 0x73, 0x9B};
constexpr ModifiedKey kHome{0x47, 0x47, 0x77, 0x97}, kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr ModifiedKey kPgUp{0x49, 0x49, 0x84, 0x99}, kPgDn{0x51, 0x51, 0x76, 0xA1};
constexpr ModifiedKey kIns{0x52, 0x52, 0x92, 0xA2}, kDel{0x53, 0x53, 0x93, 0xA3};
constexpr ModifiedKey kF11{0x85, 0x87, 0x89, 0x8B}, kF12{0x86, 0x88, 0x8A, 0x8C};

constexpr ModifiedKey FunctionKey(int n) {
  return {0x3A + n, 0x53 + n, 0x5D + n, 0x67 + n};
}
constexpr ModifiedKey kFunctionKeys[10] = {
    FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4), FunctionKey(5),
    FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9), FunctionKey(10)};

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers ModifiersFrom(int parameter, bool altPrefix) {
  Modifiers m;
  int bits = parameter >= 2 ? parameter - 1 : 0;
  m.shift = (bits & 1) != 0;
  m.alt = altPrefix || (bits & 10) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

void PushKey(InputDecoder& d, std::string key, int altScanCode = 0) {
  InputEvent event;
  event.kind = InputEvent::Kind::kKey;
  event.key = std::move(key);
  event.altScanCode = altScanCode;
  d.events.push_back(event);
}

void PushExtended(InputDecoder& d, int scanCode) {
  PushKey(d, std::string(1, '\0') + static_cast<char>(scanCode));
}

void PushModified(InputDecoder& d, const ModifiedKey& key, Modifiers m) {
  if (m.ctrl) return PushExtended(d, key.ctrl);
  if (m.alt) return PushExtended(d, key.alt);
  PushExtended(d, m.shift ? key.shift : key.plain);
}

// Alt+letter, Alt+digit, Alt+- and Alt+= as a PC keyboard gives them; 0 for
// a character that has no such code.
int AltScanCode(unsigned char c) {
  static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') {
    for (int i = 0; i < static_cast<int>(sizeof(kRows)) - 1; ++i)
      if (kRows[i] == static_cast<char>(c)) return 0x10 + i;
  }
  if (c >= '1' && c <= '9') return 0x78 + (c - '1');
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  return 0;
}

// A character 80h-FFh as it would be read with its eighth bit standing for
// Alt: the Alt key's scan code, or 0.
int EighthBitAltOf(char32_t character) {
  if (character < 0x80 || character > 0xFF) return 0;
  return AltScanCode(static_cast<unsigned char>(character - 0x80));
}

// A typed character from 80h up: its code page 437 byte (none, if it has
// none) and the Alt key it may stand for. One with neither goes.
void PushHighCharacter(InputDecoder& d, int cp437Byte, char32_t character) {
  int alt = EighthBitAltOf(character);
  if (cp437Byte < 0x80 && alt == 0) return;
  PushKey(d, cp437Byte >= 0x80 ? std::string(1, static_cast<char>(cp437Byte)) : "", alt);
}

// A typed byte 80h-FFh of a single-byte locale as code page 437: the byte
// of its character, -1 if the code page lacks it, the byte itself where the
// locale gives it no character.
int LocaleByteToCp437(const InputDecoder& d, unsigned char b) {
  char32_t character = d.localeCharacters[b - 0x80];
  return character != 0 ? Cp437FromUnicode(character) : b;
}

// --- mouse reports ----------------------------------------------------------

// Bits 0-1 of a report's code; 3 names no button and is never passed here.
int ButtonOf(int code) {
  static constexpr int kButtons[3] = {kLeftButton, kMiddleButton, kRightButton};
  return kButtons[code & 3];
}

void PushMouse(InputDecoder& d, InputEvent::Kind kind, int button, int row, int column) {
  InputEvent event;
  event.kind = kind;
  event.button = button;
  event.row = row < 1 ? 1 : row;
  event.column = column < 1 ? 1 : column;
  if (kind == InputEvent::Kind::kPress) d.held[button] = true;
  if (kind == InputEvent::Kind::kRelease) d.held[button] = false;
  d.events.push_back(event);
}

// code carries the button in bits 0-1 (3: none or released), motion in bit
// 5 and the wheel in bit 6. An SGR release names its button; an X10 release
// (code 3), or an SGR one that names none, ends every button held.
void DecodeMouse(InputDecoder& d, int code, int row, int column, bool sgrRelease) {
  // Bit 7 marks the extra buttons (back, forward: X buttons 8-11), which
  // nothing uses.
  if (code < 0 || (code & 128)) return;
  if (code & 64) {
    // Bits 2-4 are Shift, Meta and Ctrl; 64 and 65 are the wheel's two
    // directions, the rest extra buttons that nothing uses. A wheel has no release.
    int wheel = code & ~28;
    if (!sgrRelease && (wheel == 64 || wheel == 65))
      PushMouse(d, InputEvent::Kind::kWheel, wheel == 64 ? kWheelUp : kWheelDown, row, column);
    return;
  }
  // Motion that names no button says that none is held: a release the
  // terminal never reported (the button let go over another pane, or after
  // the window lost the pointer) ends here.
  if ((code & 32) && (code & 3) != 3) return PushMouse(d, InputEvent::Kind::kMove, 0, row, column);
  if ((code & 3) != 3) {
    auto kind = sgrRelease ? InputEvent::Kind::kRelease : InputEvent::Kind::kPress;
    return PushMouse(d, kind, ButtonOf(code), row, column);
  }
  bool any = false;
  for (int button : {kLeftButton, kRightButton, kMiddleButton}) {
    if (!d.held[button]) continue;
    PushMouse(d, InputEvent::Kind::kRelease, button, row, column);
    any = true;
  }
  if (!any || (code & 32)) PushMouse(d, InputEvent::Kind::kMove, 0, row, column);
}

// --- CSI and SS3 dispatch ----------------------------------------------------

struct Sequence {
  char marker = 0;  // private marker: < = > ?
  std::vector<int> parameters;
  char final = 0;
  bool alt = false;  // an extra Esc before it (rxvt's Alt)
};

int Parameter(const Sequence& s, size_t i, int absent) {
  return i < s.parameters.size() ? s.parameters[i] : absent;
}

Sequence ParseParameters(std::string_view body, char final, bool alt) {
  Sequence s;
  s.final = final;
  s.alt = alt;
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
    s.marker = body[0];
    body.remove_prefix(1);
  }
  int value = 0;
  bool digits = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      digits = true;
    } else if (c == ';' || c == ':') {
      s.parameters.push_back(digits ? value : 0);
      value = 0;
      digits = false;
    }
  }
  if (digits || !s.parameters.empty()) s.parameters.push_back(digits ? value : 0);
  return s;
}

const ModifiedKey* TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return &kHome;
    case 2:
      return &kIns;
    case 3:
      return &kDel;
    case 4:
    case 8:
      return &kEnd;
    case 5:
      return &kPgUp;
    case 6:
      return &kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return &kFunctionKeys[number - 11];
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return &kFunctionKeys[number - 12];
    case 23:
      return &kF11;
    case 24:
      return &kF12;
    default:
      return nullptr;
  }
}

// Finals that name a key by letter, in CSI and SS3 alike.
const ModifiedKey* LetterKey(char final) {
  switch (final) {
    case 'A':
      return &kUp;
    case 'B':
      return &kDown;
    case 'C':
      return &kRight;
    case 'D':
      return &kLeft;
    case 'H':
      return &kHome;
    case 'F':
      return &kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return &kFunctionKeys[final - 'P'];
    default:
      return nullptr;
  }
}

// rxvt's lower-case finals: a-d with Shift after CSI, with Ctrl after SS3.
const ModifiedKey* RxvtArrow(char final) {
  static constexpr const ModifiedKey* kArrows[4] = {&kUp, &kDown, &kRight, &kLeft};
  return final >= 'a' && final <= 'd' ? kArrows[final - 'a'] : nullptr;
}

void DispatchCsi(InputDecoder& d, const Sequence& s) {
  if (s.marker == '<') {
    if ((s.final == 'M' || s.final == 'm') && s.parameters.size() == 3)
      DecodeMouse(d, s.parameters[0], s.parameters[2], s.parameters[1], s.final == 'm');
    return;
  }
  if (s.marker != 0) return;  // device replies
  Modifiers m = ModifiersFrom(Parameter(s, 1, 1), s.alt);
  if (s.final == '~' || s.final == '^' || s.final == '$' || s.final == '@') {
    const ModifiedKey* key = TildeKey(Parameter(s, 0, 0));
    if (key == nullptr || s.parameters.size() > 2) return;
    if (s.final == '^' || s.final == '@') m.ctrl = true;
    if (s.final == '$' || s.final == '@') m.shift = true;
    return PushModified(d, *key, m);
  }
  if (s.final == 'Z' && s.parameters.size() <= 1) return PushExtended(d, 0x0F);
  if (s.final == 'M' && s.parameters.size() == 3)  // urxvt's decimal mouse form
    return DecodeMouse(d, s.parameters[0] - 32, s.parameters[2], s.parameters[1], false);
  if (const ModifiedKey* key = RxvtArrow(s.final); key != nullptr && s.parameters.empty())
    return PushModified(d, *key, Modifiers{true, s.alt, false});
  const ModifiedKey* key = LetterKey(s.final);
  if (key == nullptr) return;  // focus reports and the like
  // With parameters a key is "1;modifier"; anything else (a cursor position
  // report ends in R too) is a reply nobody asked for.
  bool keyForm = s.parameters.empty() || (s.parameters.size() == 2 && s.parameters[0] == 1 &&
                                          s.parameters[1] >= 2 && s.parameters[1] <= 16);
  if (keyForm) PushModified(d, *key, m);
}

void DispatchSs3(InputDecoder& d, const Sequence& s) {
  Modifiers m = ModifiersFrom(Parameter(s, s.parameters.size() > 1 ? 1 : 0, 1), s.alt);
  if (const ModifiedKey* key = RxvtArrow(s.final))
    return PushModified(d, *key, {false, false, true});
  if (s.final == 'M') return PushKey(d, "\r");  // keypad Enter
  if (const ModifiedKey* key = LetterKey(s.final)) PushModified(d, *key, m);
}

// --- byte-level parsing ------------------------------------------------------

bool IsFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsParameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}

// rxvt ends Shift+Ins and the like in "$", which is otherwise an
// intermediate byte; only plain numbers come before it then.
bool RxvtShiftForm(std::string_view parameters) {
  return parameters.find_first_not_of("0123456789;") == std::string_view::npos;
}

bool IsReportByte(unsigned char b) {
  return (b >= '0' && b <= '9') || b == ';' || b == ':';
}

// An SGR mouse report, from the byte after "<": numbers and a final M or m.
// A terminal writes a report in one piece, so a byte inside it that does not
// belong is noise: it goes, and so does the rest of the report; only an Esc,
// the start of the next sequence, is decoded afresh.
Step ParseSgrMouse(InputDecoder& d, std::string_view in, size_t start) {
  for (size_t i = start; i < in.size(); ++i) {
    auto b = static_cast<unsigned char>(in[i]);
    if (IsReportByte(b)) continue;
    if (b == 'M' || b == 'm') {
      DispatchCsi(d, ParseParameters(in.substr(start - 1, i - start + 1), in[i], false));
      return Done(i + 1);
    }
    if (b == 0x1B) return Done(i);
    d.inBrokenReport = true;
    d.brokenSince = d.lastFeed;
    return Done(i + 1);
  }
  return NeedMore();
}

// What is left of a broken mouse report: its numbers and final letter.
Step SkipBrokenReport(InputDecoder& d, std::string_view in) {
  auto b = static_cast<unsigned char>(in[0]);
  if (IsReportByte(b)) return Done(1);
  d.inBrokenReport = false;
  return Done(b == 'M' || b == 'm' ? 1 : 0);
}

// A sequence that breaks off at a byte that cannot belong to it is dropped
// up to that byte, which is then decoded afresh (it may be a typed key).
Step ParseCsi(InputDecoder& d, std::string_view in, size_t start, bool alt) {
  if (in.size() <= start) return NeedMore();
  if (in[start] == '<') return ParseSgrMouse(d, in, start + 1);
  if (in[start] == 'M') {  // X10 mouse: three bytes of button, column, row plus 32
    if (in.size() < start + 4) return NeedMore();
    auto at = [&](size_t i) { return static_cast<unsigned char>(in[start + i]) - 32; };
    DecodeMouse(d, at(1), at(3), at(2), false);
    return Done(start + 4);
  }
  if (in[start] == '[') {  // Linux console F1-F5: CSI [ A-E
    if (in.size() < start + 2) return NeedMore();
    char letter = in[start + 1];
    if (letter >= 'A' && letter <= 'E')
      PushModified(d, kFunctionKeys[letter - 'A'], ModifiersFrom(1, alt));
    return Done(start + 2);
  }
  bool intermediate = false;
  for (size_t i = start; i < in.size(); ++i) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b == '$' && !intermediate && i > start && RxvtShiftForm(in.substr(start, i - start)))
      b = '~';
    if (IsParameter(b) && !intermediate) continue;
    if (IsIntermediate(b)) {
      intermediate = true;
      continue;
    }
    if (!IsFinal(b) && b != '~') return Done(i);
    DispatchCsi(d, ParseParameters(in.substr(start, i - start), in[i], alt));
    return Done(i + 1);
  }
  return NeedMore();
}

Step ParseSs3(InputDecoder& d, std::string_view in, size_t start, bool alt) {
  for (size_t i = start; i < in.size(); ++i) {
    auto b = static_cast<unsigned char>(in[i]);
    if ((b >= '0' && b <= '9') || b == ';') continue;
    if (!IsFinal(b)) return Done(i);
    DispatchSs3(d, ParseParameters(in.substr(start, i - start), in[i], alt));
    return Done(i + 1);
  }
  return NeedMore();
}

// OSC, DCS, APC and PM strings end in BEL or ESC \; their content goes.
Step ParseString(std::string_view in, size_t start) {
  for (size_t i = start; i < in.size(); ++i) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b == 0x07) return Done(i + 1);
    if (b == 0x1B) {
      if (i + 1 == in.size()) return NeedMore();
      return Done(in[i + 1] == '\\' ? i + 2 : i);
    }
    if (b < 0x20) return Done(i);
  }
  return NeedMore();
}

// Esc and a key, as a terminal sends Alt with the key: the Alt key's scan
// code, or no key for Alt with a key that has no Alt code the browser knows
// (Alt+/, Alt+Enter, and Ctrl+Alt with a letter, sent as Esc before the
// control code), as on the PC. False for a byte taken otherwise: another Esc,
// or the first of a character from 80h up.
bool PushAltOf(InputDecoder& d, unsigned char c) {
  if (int scanCode = AltScanCode(c); scanCode != 0) {
    PushExtended(d, scanCode);
    return true;
  }
  return c != 0x1B && c < 0x80;
}

// Esc P begins a device control string, which a reply begins with a
// parameter byte (0-9 ; < = > ?); after Esc P anything else is Alt+P as
// typed, Alt with Shift or Caps Lock.
bool BeginsControlString(std::string_view in) {
  return in.size() > 2 && in[2] >= 0x30 && in[2] <= 0x3F;
}

Step ParseEscape(InputDecoder& d, std::string_view in) {
  if (in.size() < 2) return NeedMore();
  auto c = static_cast<unsigned char>(in[1]);
  if (c == '[') return ParseCsi(d, in, 2, false);
  // Esc O before a control code (Esc, Enter) begins no key's sequence: it is
  // Alt+O, typed with Shift or Caps Lock.
  if (c == 'O' && in.size() > 2 && static_cast<unsigned char>(in[2]) < 0x20) {
    PushAltOf(d, c);
    return Done(2);
  }
  if (c == 'O') return ParseSs3(d, in, 2, false);
  if (c == 'P' && in.size() == 2) return NeedMore();
  if (c == ']' || c == '_' || c == '^' || (c == 'P' && BeginsControlString(in)))
    return ParseString(in, 2);
  if (c == 0x1B) {  // Esc before a key sequence is rxvt's Alt
    if (in.size() < 3 || (in[2] == '[' && in.size() < 4)) return NeedMore();
    // A mouse report has no Alt form: the Esc before it was typed alone.
    const bool mouseReport = in[2] == '[' && (in[3] == '<' || in[3] == 'M');
    if (in[2] == '[' && !mouseReport) return ParseCsi(d, in, 3, true);
    if (in[2] == 'O') return ParseSs3(d, in, 3, true);
  } else if (PushAltOf(d, c)) {
    return Done(2);
  } else if (c >= 0x80) {
    // Alt with a character from 80h up (Alt+ö), which has no Alt code either.
    const size_t length = d.utf8 ? std::max<size_t>(Utf8SequenceLength(c), 1) : 1;
    if (in.size() < 1 + length) return NeedMore();
    return Done(1 + length);
  }
  // An Esc before another Esc that begins no Alt form of rxvt's, or before a
  // mouse report: an Esc key, and the rest read afresh.
  PushKey(d, "\x1b");
  return Done(1);
}

Step ParseUtf8(InputDecoder& d, std::string_view in) {
  auto lead = static_cast<unsigned char>(in[0]);
  const size_t length = Utf8SequenceLength(lead);
  if (length < 2) return Done(1);
  char32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return NeedMore();
    auto b = static_cast<unsigned char>(in[i]);
    if ((b & 0xC0) != 0x80) return Done(i);
    codePoint = (codePoint << 6) | (b & 0x3F);
  }
  PushHighCharacter(d, Cp437FromUnicode(codePoint), codePoint);
  return Done(length);
}

Step ParseOne(InputDecoder& d, std::string_view in) {
  if (d.inBrokenReport) {
    if (Step step = SkipBrokenReport(d, in); step.used > 0) return step;
  }
  auto b = static_cast<unsigned char>(in[0]);
  if (b == 0x1B) return ParseEscape(d, in);
  if (b >= 0x80 && d.utf8) return ParseUtf8(d, in);
  // The PC gives 08h for Backspace and 7Fh for Ctrl+Backspace; a terminal
  // sends whichever its erase character is for Backspace, the other one for
  // Ctrl+Backspace.
  if (b == 0x7F || b == 0x08)
    PushKey(d, b == d.backspaceByte ? "\x08" : "\x7f");
  else if (b >= 0x80)
    PushHighCharacter(d, LocaleByteToCp437(d, b), b);
  else if (b == 0x00)
    PushExtended(d, 0x03);  // Ctrl+@
  else
    PushKey(d, std::string(1, static_cast<char>(b)));
  return Done(1);
}

// How long the rest of a typed character's UTF-8 bytes may take. A terminal
// sends them together, but a link that splits its packets may not, and no
// key begins with such a byte, so a longer wait than Esc's costs nothing.
constexpr double kCharacterWait = 1.0;

// How long the pending start of a sequence waits for its rest.
double PendingWait(const InputDecoder& d) {
  return !d.pending.empty() && d.pending[0] != '\x1b' ? kCharacterWait : d.escapeDelay;
}

void ExpirePending(InputDecoder& d, double now) {
  if (d.pending.empty() || now < d.pendingSince + PendingWait(d)) return;
  std::string_view pending(d.pending);
  if (pending.find_first_not_of('\x1b') == std::string::npos) {
    for (size_t i = 0; i < pending.size(); ++i) PushKey(d, "\x1b");
  }
  // Esc and one key that could begin a sequence (O, P, [) and nothing after
  // it: Alt with the key, as xterm sends Alt+Shift+O and Alt+Shift+P.
  if (pending.size() == 2 && pending[0] == '\x1b' && pending[1] != '\x1b')
    PushAltOf(d, static_cast<unsigned char>(pending[1]));
  // A mouse report cut off by a stall: what still comes of it is no typing.
  size_t escapes = pending.find_first_not_of('\x1b');
  if (escapes != std::string_view::npos && pending.substr(escapes).starts_with("[<")) {
    d.inBrokenReport = true;
    d.brokenSince = now;
  }
  d.pending.clear();
}

}  // namespace

void ResetInputDecoder(InputDecoder& decoder, double escapeDelay, bool utf8) {
  decoder = InputDecoder{};
  decoder.escapeDelay = escapeDelay;
  decoder.utf8 = utf8;
}

unsigned char BackspaceByteFrom(unsigned char erase, const std::string& keyBackspace) {
  if (erase == 0x08 || erase == 0x7F) return erase;
  if (keyBackspace == "\x08" || keyBackspace == "\x7f")
    return static_cast<unsigned char>(keyBackspace[0]);
  return 0x7F;
}

void FeedInputBytes(InputDecoder& decoder, const char* bytes, size_t count, double now) {
  std::string typedAhead;
  if (decoder.cookedBytes > 0) {
    const size_t cooked = std::min(count, decoder.cookedBytes);
    typedAhead.assign(bytes, count);
    std::replace(typedAhead.begin(), typedAhead.begin() + static_cast<ptrdiff_t>(cooked), '\n',
                 '\r');
    decoder.cookedBytes -= cooked;
    bytes = typedAhead.data();
  }
  ExpirePending(decoder, now);
  decoder.lastFeed = now;
  if (decoder.inBrokenReport && now > decoder.brokenSince + kBrokenReportWait)
    decoder.inBrokenReport = false;
  if (decoder.pending.empty()) decoder.pendingSince = now;
  decoder.pending.append(bytes, count);
  std::string_view rest(decoder.pending);
  size_t used = 0;
  while (used < rest.size()) {
    Step step = ParseOne(decoder, rest.substr(used));
    if (step.status == Status::kNeedMore) {
      if (rest.size() - used > kLongestSequence) used = rest.size();
      break;
    }
    used += step.used;
  }
  if (used == 0) return;
  decoder.pending.erase(0, used);
  decoder.pendingSince = now;
}

void ExpirePendingInput(InputDecoder& decoder, double now) {
  // A sequence begun after the events still queued waits until they are
  // taken: the time spent on them is the program's, not the terminal's.
  if (decoder.events.empty()) ExpirePending(decoder, now);
}

bool TakeDecodedEvent(InputDecoder& decoder, double now, InputEvent& out) {
  ExpirePendingInput(decoder, now);
  if (decoder.events.empty()) return false;
  out = decoder.events.front();
  decoder.events.pop_front();
  return true;
}

void KeepPendingInput(InputDecoder& decoder, double now) {
  if (!decoder.pending.empty()) decoder.pendingSince = now;
}

double DecoderWaitLimit(const InputDecoder& decoder, double now) {
  if (!decoder.events.empty()) return 0;
  if (decoder.pending.empty()) return -1;
  double left = decoder.pendingSince + PendingWait(decoder) - now;
  return left > 0 ? left : 0;
}

double EscapeDelayFrom(const char* millisecondsText) {
  if (millisecondsText == nullptr || *millisecondsText == '\0') return kDefaultEscapeDelay;
  char* end = nullptr;
  long milliseconds = std::strtol(millisecondsText, &end, 10);
  if (*end != '\0' || milliseconds < 0) return kDefaultEscapeDelay;
  constexpr long kLongestDelay = 10000;  // a wait longer than this would feel like a hang
  return static_cast<double>(std::min(milliseconds, kLongestDelay)) / 1000.0;
}
