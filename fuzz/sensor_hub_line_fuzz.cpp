// The LAN hub's answer lines: any bytes convert without reading past them;
// an accepted line gives a reply of at most 251 payload bytes whose header
// reads back, and a refused one leaves no reply.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/sensors/sensor_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t channel = data[0] % 8;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string reply;
  if (!HubAnswerToReply(line, channel, reply)) {
    Check(reply.empty());
    return 0;
  }
  Check(reply.size() >= kPelmoReplyHeader && reply.size() <= kPelmoReplyHeader + kHubPayloadMax);
  Check(uint8_t(reply[1]) == uint8_t(reply.size() - 2));
  uint8_t status = 0;
  Check(PelmoReplyHeader(reply, false, 0, status));
  Check(status <= 15);
  return 0;
}
