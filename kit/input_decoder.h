// Turns the bytes a terminal sends into the browser's key strings and mouse
// events. It does no I/O: it is fed bytes with the time they arrived, so the
// lone-Esc wait runs on the caller's clock and the decoder can be fuzzed.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include "kit/platform.h"

// How long a lone Esc waits for the rest of a sequence, in seconds.
constexpr double kDefaultEscapeDelay = 0.025;

struct InputDecoder {
  std::string pending;      // the start of a sequence that is not complete yet
  double pendingSince = 0;  // when its first byte arrived
  std::deque<InputEvent> events;
  double escapeDelay = kDefaultEscapeDelay;
  bool utf8 = true;  // typed characters arrive in UTF-8
  // Without UTF-8: the character of each byte 80h-FFh in the locale's
  // character set, so a typed letter becomes its code page 437 byte as on
  // the screen; 0 where the locale gives the byte no character.
  std::array<char32_t, 128> localeCharacters{};
  bool held[4] = {};  // by InputEvent button number
  // The byte the terminal's Backspace key sends (its erase character); the
  // other of 08h and 7Fh is Ctrl+Backspace.
  unsigned char backspaceByte = 0x7F;
  // The rest of a mouse report that broke off may still be arriving (since
  // the time given): its numbers and final letter go, so they never reach a
  // prompt as text.
  bool inBrokenReport = false;
  double brokenSince = 0;
  double lastFeed = 0;  // when the bytes being decoded arrived
  // Bytes typed ahead while the terminal still had the shell's settings,
  // whose ICRNL turned the CR of Enter into LF: in them LF is Enter.
  size_t cookedBytes = 0;
};

void ResetInputDecoder(InputDecoder& decoder, double escapeDelay, bool utf8);

// The Backspace byte for a terminal whose tty erase character is erase and
// whose description gives keyBackspace (kbs, empty if none): the erase
// character where it is 08h or 7Fh, else what the description says, else 7Fh.
unsigned char BackspaceByteFrom(unsigned char erase, const std::string& keyBackspace);

// Bytes read from the terminal at time now (seconds, any monotonic origin).
void FeedInputBytes(InputDecoder& decoder, const char* bytes, size_t count, double now);

// The next decoded event, if one is due at time now. A sequence still
// incomplete when its wait is over, once every event before it is taken,
// becomes Esc keys if it is nothing but Esc, and is dropped otherwise.
bool TakeDecodedEvent(InputDecoder& decoder, double now, InputEvent& out);
// For a caller that holds the events rather than taking them: the pending
// sequence, once its wait is over at time now and no event is queued before
// it, decoded as TakeDecodedEvent would decode it, and queued.
void ExpirePendingInput(InputDecoder& decoder, double now);

// The wait for the rest of the pending sequence begins again at now: the
// caller was busy with the events before it, and is back for more bytes.
void KeepPendingInput(InputDecoder& decoder, double now);

// How long the caller may wait for more bytes before TakeDecodedEvent has
// something: 0 when an event is due, the time to the end of the Esc wait,
// or a negative value when nothing is pending.
double DecoderWaitLimit(const InputDecoder& decoder, double now);

// The Esc wait for an ESCDELAY value in milliseconds; the default for none.
double EscapeDelayFrom(const char* millisecondsText);
