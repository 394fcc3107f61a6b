// The DC-09 frame cutter and reply reader on arbitrary received bytes: every
// frame it cuts runs from LF through CR, what it holds stays bounded, and
// the reader answers one of its verdicts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarms/drivers/sia_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TSiaFrameCutter cutter;
  // Fed in two chunks so frames split across reads are cut too.
  const size_t half = size / 2;
  std::string frame;
  for (std::string_view chunk : {bytes.substr(0, half), bytes.substr(half)}) {
    cutter.Append(chunk);
    while (cutter.Next(frame)) {
      if (frame.front() != '\n' || frame.back() != '\r') std::abort();
      const TSiaReply reply = SiaReadReply(frame, 1);
      if (reply.verdict > TSiaVerdict::kDuh || reply.word > kSiaOther) std::abort();
    }
    if (cutter.Pending() > kSiaPartialFrameMax) std::abort();
  }
  const TSiaReply reply = SiaReadReply(bytes, uint16_t(size));
  if (reply.verdict == TSiaVerdict::kAck && reply.sequence != int32_t(size)) std::abort();
  return 0;
}
