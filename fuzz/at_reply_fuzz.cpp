// The readers of a modem's answer lines on arbitrary bytes: every code is
// one of the table's, and the field readers stay inside the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "links/serial/at_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line = AtCleanLine(std::string(reinterpret_cast<const char*>(data), size));
  if (AtReplyCode(line) > kAtCgatt) std::abort();
  int32_t number = 0;
  AtErrorNumber(line, number);
  if (AtNumber(line) > 999999 || AtRegistrationStatus(line) > 999999) std::abort();
  for (size_t n = 1; n <= 4; ++n) {
    if (AtReplyField(line, n).size() > line.size()) std::abort();
  }
  return 0;
}
