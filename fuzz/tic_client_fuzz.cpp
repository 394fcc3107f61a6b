// A tele-information client's answers come from a field-bus port module as
// they are. Fed in chunks, the receiver holds no more than its cap and hands
// over answers that begin with a status byte; a value answer ends with CR.
// Reading a value of any variable stays within its text.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "meters/teleinfo/tic_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + data[0] % 64;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  TTicClientReceiver receiver;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const auto answer = receiver.Push(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
    if (receiver.Held() > kTicClientReceiveMax + chunk) std::abort();
    if (!answer) continue;
    if (answer->empty()) std::abort();
    const uint8_t status = uint8_t((*answer)[0]);
    if (status == kTicClientValue && answer->back() != '\r') std::abort();
    if (status != kTicClientValue && answer->size() != 1) std::abort();
    for (int variable = 0; variable < 6; ++variable) {
      const TTicClientValue v = TicClientValue(*answer, variable);
      if (v.text.size() > kTicClientTextMax) std::abort();
    }
  }
  return 0;
}
