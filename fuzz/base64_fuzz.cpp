// Base64 arrives in mail, log-ins and record data. The decoders must stay
// within their input and their size bounds, and what the station codes must
// decode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Short-text decoder.
  const std::string bytes = Base64TextDecode(text);
  if (bytes.size() > 255) std::abort();
  if (Base64TextDecode(Base64Text(text.substr(0, 189))) != text.substr(0, 189)) std::abort();
  if (Base64Text(text).size() > 252 || Base64BlankFill(text).size() > 252) std::abort();

  // Whole-buffer decoder: at most 3 bytes for every 4 characters.
  TBuffer b;
  if (!b.AppendBytes(data, static_cast<uint32_t>(size))) return 0;
  if (!b.Base64Decode()) return 0;
  if (b.Count() > (size + 3) / 4 * 3) std::abort();
  const std::string decoded(b.View());
  if (!b.Base64Encode() || !b.Base64Decode() || b.View() != decoded) std::abort();

  // Group decoder on every kind.
  for (const TGroupCoding kind : {kCodingUu, kCodingXx, kCodingBase64}) {
    uint8_t out[3];
    const int valid = Decode4(text.data(), static_cast<int>(size < 4 ? size : 4), kind, out);
    if (valid < 0 || valid > 3) std::abort();
  }
  return 0;
}
