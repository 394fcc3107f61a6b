// Accept-Encoding values come from any client, and a compressed body to
// decode may be a JSON variable's content set from outside: the coding
// choice must not crash on any text, and decoding any bytes either gives a
// whole stream within the cap or leaves the body as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/link_params.h"
#include "web/server/http_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool gzip = AcceptsCoding(text, "gzip");
  // "x-gzip" and "gzip" are one coding: naming either gives the same verdict.
  if (AcceptsCoding(text, "x-gzip") != gzip) std::abort();
  AcceptsCoding(text, "deflate");

  const int32_t code = data[0] & 1 ? kContentEncodingGzip : kContentEncodingDeflate;
  const uint32_t max = 1u << 20;
  TBuffer body;
  body.AppendBytes(data + 1, uint32_t(size - 1));
  const std::string before(body.View());
  if (DecodeBody(body, code, data[0] >> 1, max)) {
    if (body.Count() > max) std::abort();
  } else if (body.View() != before) {
    std::abort();
  }
  return 0;
}
