// URL escapes and query strings come straight from HTTP requests. Decoding
// must stay within the input and never grow it; every parameter of a query
// must come out without a read past the content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  TBuffer b;
  if (!b.AppendBytes(data, static_cast<uint32_t>(size))) return 0;
  if (size > 0) {
    if (!b.UrlDecode() || b.Count() > size) std::abort();
    // What the station escapes decodes back to itself.
    const std::string decoded(b.View());
    if (b.Count() > 0 && (!b.UrlEncode() || !b.UrlDecode() || b.View() != decoded)) std::abort();
  }

  TBuffer query;
  if (!query.AppendBytes(data, static_cast<uint32_t>(size))) return 0;
  for (int32_t n = 1; n <= 64; ++n) {
    std::string name;
    const std::unique_ptr<TBuffer> value = query.ExtractQueryParam(n, name, 63);
    if (name.size() > 63) std::abort();
    if (value != nullptr && value->Count() > size) std::abort();
  }

  if (StrEscapeUrl(text).size() > 255 || StrEscapeHash(text.substr(0, 255)).size() > 255) {
    std::abort();
  }
  return 0;
}
