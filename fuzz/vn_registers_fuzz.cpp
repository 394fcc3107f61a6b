// A called station's "R=" reply fills a register point: the reader takes
// at most eight fields, each byte string at most 31 bytes decoded from hex,
// the text at most 31 characters, whatever the line holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/core/vn_points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  TVNRegisters r;
  const bool taken = VNReadRegisters(line, r);
  if (taken != (line.substr(0, 3) == "R=\t" || line == "R=")) std::abort();
  for (const std::string& bytes : r.Bytes) {
    if (bytes.size() > 31) std::abort();
  }
  if (r.Text.size() > 31 || r.Text.find('\t') != std::string::npos) std::abort();
  return 0;
}
