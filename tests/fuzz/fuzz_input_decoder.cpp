// Fuzz target: the terminal input decoder on arbitrary byte streams, fed in
// chunks at arbitrary times. Every event must be well formed, and a caller
// that waits as long as the decoder says must never spin or stall.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/input_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void CheckEvent(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      if (event.key.size() == 1) return;
      if (event.key.size() == 2 && event.key[0] == '\0' && event.altScanCode == 0) return;
      // No glyph of its own: only the Alt key it stands for.
      if (event.key.empty() && event.altScanCode != 0) return;
      std::abort();
    case InputEvent::Kind::kPress:
    case InputEvent::Kind::kRelease:
      if (event.button < kLeftButton || event.button > kMiddleButton) std::abort();
      [[fallthrough]];
    case InputEvent::Kind::kWheel:
      if (event.kind == InputEvent::Kind::kWheel && event.button != kWheelUp &&
          event.button != kWheelDown)
        std::abort();
      [[fallthrough]];
    case InputEvent::Kind::kMove:
      if (event.row < 1 || event.column < 1) std::abort();
      return;
    case InputEvent::Kind::kNone:
      std::abort();
  }
}

// Takes what is due; no more events than bytes fed can come out.
void Drain(InputDecoder& decoder, double now, size_t& events, size_t fed) {
  InputEvent event;
  while (TakeDecodedEvent(decoder, now, event)) {
    CheckEvent(event);
    if (++events > fed) std::abort();
  }
  if (DecoderWaitLimit(decoder, now) == 0 && !decoder.pending.empty()) {
    // Due now but nothing to take: a caller would spin here for ever.
    if (!TakeDecodedEvent(decoder, now, event)) std::abort();
  }
}

}  // namespace

// Byte 0 sets the Esc wait and UTF-8; then chunks, each one header byte (low
// four bits the length, high four the time since the last chunk in 10 ms).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  uint32_t setup = TakeFuzzByte(input);
  InputDecoder decoder;
  ResetInputDecoder(decoder, (setup & 0x7f) / 1000.0, (setup & 0x80) == 0);
  double now = 100.0;
  size_t events = 0, fed = 0;
  while (!input.empty()) {
    uint32_t header = TakeFuzzByte(input);
    now += (header >> 4) * 0.01;
    std::string_view chunk = input.substr(0, header & 15);
    input.remove_prefix(chunk.size());
    FeedInputBytes(decoder, chunk.data(), chunk.size(), now);
    fed += chunk.size();
    Drain(decoder, now, events, fed);
  }
  // A caller waiting as told must see the decoder empty after a few waits.
  for (int wait = 0; wait < 4; ++wait) {
    double limit = DecoderWaitLimit(decoder, now);
    if (limit < 0) break;
    now += limit + 1e-6;
    Drain(decoder, now, events, fed);
  }
  if (DecoderWaitLimit(decoder, now) >= 0) std::abort();
  std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 12));
  double delay = EscapeDelayFrom(text.c_str());
  if (!(delay >= 0 && delay <= 10)) std::abort();
  return 0;
}
