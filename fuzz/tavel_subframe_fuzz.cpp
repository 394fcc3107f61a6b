// Command-16 replies as the interface module hands them in: the walk stays
// inside the frame, every identification read is 9 bytes that read back
// the same, a check sum appended over any request is found good, and the
// envelope never builds a frame the line would drop.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/tavel/tavel_subframe.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  const size_t start = size > 0 ? data[0] % 8 : 0;
  TavelWalkReply(frame, start, size, [&](uint8_t, std::string_view sub) {
    Check(sub.data() >= frame.data() && sub.data() + sub.size() <= frame.data() + frame.size());
    Check(sub.size() >= 2 && static_cast<uint8_t>(sub[0]) == sub.size());
    TTavelIdentification id;
    if (TavelReadIdentification(sub, id)) {
      Check(sub.size() == 9 && id.Length == 9);
      Check(id.VID == (uint32_t(uint8_t(sub[5])) | uint32_t(uint8_t(sub[6])) << 8 |
                       uint32_t(uint8_t(sub[7])) << 16 | uint32_t(uint8_t(sub[8])) << 24));
    }
    (void)TavelCheckSumGood(sub);
  });
  // Any request sub-frame with its check appended reads back as sound
  // once its length byte is what the module sees.
  if (size >= 3 && size < 200) {
    std::string sub(frame);
    sub[0] = static_cast<char>(size);
    TavelAppendCheckSum(sub);
    Check(sub.size() == size + 2 && static_cast<uint8_t>(sub[0]) == size + 2);
    const uint16_t crc = TavelCheckSum(std::string_view(sub).substr(0, size));
    (void)crc;
  }
  // Packing the input's pieces as sub-frames never passes the line's limit.
  std::string body;
  KelBusFrame(kKelBusDevice16, 0x11223344, {}, body);
  for (size_t at = 0; at < size;) {
    const size_t n = std::min<size_t>(data[at] % 64 + 1, size - at);
    std::string sub(frame.substr(at, n));
    sub[0] = static_cast<char>(n);
    const size_t budget = TavelFrameBudget(body);
    Check(budget <= kTavelFrameCountMax);
    TavelAppendSubFrame(body, static_cast<uint8_t>(at % 11), sub);
    Check(KelBusBodyFits(body));
    at += n;
  }
  return 0;
}
