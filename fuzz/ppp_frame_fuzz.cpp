// PPP's readers of line bytes: the unframer on arbitrary bytes, then every
// frame it gives through the protocol, control-header and option readers
// and the trace texts; every view stays inside the frame.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "links/serial/ppp_texts.h"
#include "links/serial/ppp_wire.h"

namespace {

void ReadFrame(std::span<const uint8_t> frame) {
  uint16_t protocol = 0;
  size_t pos = 0;
  if (!PppReadProtocol(frame, protocol, pos)) return;
  if (pos > frame.size()) __builtin_trap();
  const std::span<const uint8_t> packet = frame.subspan(pos);
  TPppControl c;
  if (PppReadControl(packet, c)) {
    if (c.Body.data() + c.Body.size() > packet.data() + packet.size()) __builtin_trap();
    TPppOptionWalk walk(c.Body);
    uint8_t type = 0;
    std::span<const uint8_t> value;
    std::span<const uint8_t> whole;
    size_t n = 0;
    while (walk.Next(type, value, whole)) {
      if (whole.data() + whole.size() > c.Body.data() + c.Body.size()) __builtin_trap();
      if (++n > c.Body.size()) __builtin_trap();  // every option advances
    }
  }
  // The trace texts of the frame as it would be traced (full header).
  std::string full = {char(0xFF), char(0x03), char(protocol >> 8), char(protocol)};
  full.append(reinterpret_cast<const char*>(packet.data()), packet.size());
  PppFrameText({reinterpret_cast<const uint8_t*>(full.data()), full.size()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as line bytes.
  TPppUnframer unframer;
  for (size_t i = 0; i < size; ++i) {
    const TPppRxEvent e = unframer.Feed(data[i]);
    if (unframer.Frame().size() > kPppFrameKeep) __builtin_trap();
    if (e == TPppRxEvent::kFrame) ReadFrame(unframer.Frame());
  }
  // The input as one frame, whatever its check sequence.
  ReadFrame({data, size});
  // Framing it again gives it back.
  if (size <= kPppFrameKeep - 2) {
    std::string line;
    PppStuffFrame({data, size}, 0, true, line);
    TPppUnframer again;
    TPppRxEvent last = TPppRxEvent::kNone;
    for (char ch : line) {
      const TPppRxEvent e = again.Feed(uint8_t(ch));
      if (e != TPppRxEvent::kNone) last = e;
    }
    if (size + 2 > 4 && last != TPppRxEvent::kFrame) __builtin_trap();
  }
  return 0;
}
