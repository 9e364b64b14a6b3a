// Fuzzes the terminal key decoder (ui/key_decoder.h): the input is the bytes
// a terminal sends, in pieces with the time each arrived. Each piece is a
// byte of milliseconds since the one before (its top bit asks for a tick
// first), a byte of length (low five bits) and that many bytes. Every event
// is taken; once the escape timeout has passed with a tick, nothing may be
// left waiting.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ui/key_decoder.h"

using namespace tolvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  KeyDecoder decoder;
  std::int64_t now = 0;
  while (!input.empty()) {
    const std::uint8_t timing = input.byte();
    now += timing & 0x7F;
    if (timing & 0x80) decoder.tick(now);
    const std::string_view piece = input.bytes(input.byte() & 0x1F);
    decoder.feed(piece, now);
    const int wait = decoder.timeoutMs(now);
    if (wait < -1 || wait > KeyDecoder::kEscapeTimeoutMs) fuzz::reportFault("a timeout outside its range");
    while (decoder.hasEvent()) (void)decoder.takeEvent();
  }
  now += KeyDecoder::kEscapeTimeoutMs + 1;
  decoder.tick(now);
  while (decoder.hasEvent()) (void)decoder.takeEvent();
  if (decoder.timeoutMs(now) != -1) fuzz::reportFault("bytes still wait after the escape timeout");
  decoder.reset();
  return 0;
}
