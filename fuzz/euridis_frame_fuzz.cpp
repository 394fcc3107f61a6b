// Euridis answers come from a bus or a meter-reading module as they are.
// The bus receiver takes the bytes in chunks and hands over only frames
// whose CRC checks, within its buffer; both answer readers stay within the
// bytes and the data's bound; values are read only inside the data.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "meters/teleinfo/euridis_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const size_t chunk = 1 + data[0] % 32;
  const TEuridisAddress sent = EuridisAddressBytes("012345678901");
  TEuridisBusReceiver receiver;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const auto frame = receiver.Push(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    if (receiver.Held() > kEuridisReceiveMax) std::abort();
    if (!frame) continue;
    const TEuridisReading reading = EuridisReadBusAnswer(*frame, sent);
    if (reading.data.size() > kEuridisDataMax) std::abort();
  }
  const TEuridisReading module = EuridisReadModuleAnswer(bytes, sent);
  if (module.data.size() > kEuridisDataMax) std::abort();
  if (module.result != EEuridisAnswer::kData && !module.data.empty()) std::abort();
  for (int offset = 0; offset < 300; offset += 7) {
    const auto value = EuridisValue(module.data, offset, 1 + offset % 3);
    if (value && size_t(offset + 1 + offset % 3) > module.data.size()) std::abort();
  }
  return 0;
}
