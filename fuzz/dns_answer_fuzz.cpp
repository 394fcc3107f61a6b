// The DNS session's reader of a name server's answer: never past the end,
// never stuck on pointers that lead round in a circle.
#include <cstddef>
#include <cstdint>
#include <span>

#include "links/tcpip/dns_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TDnsAnswer answer = ParseDnsAnswer(std::span<const uint8_t>(data, size));
  if (answer.Result != kComOk && answer.Address != 0) __builtin_trap();
  return 0;
}
