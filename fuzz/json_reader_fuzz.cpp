// JSON documents arrive from devices and browsers. The reader must stay in
// its input, within its depth and count bounds, and whatever it accepts must
// decode to text without reading past a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kernel/lib/json_reader.h"

namespace {

size_t Walk(const TJsonValue& v, int depth) {
  if (depth > kJsonMaxDepth + 1) std::abort();
  size_t n = 1;
  (void)v.Text();
  (void)v.Number();
  for (const auto& item : v.Items()) n += Walk(item, depth + 1);
  for (const auto& [name, member] : v.Members()) n += Walk(member, depth + 1);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TJsonValue v;
  if (ParseJson(text, v)) {
    if (Walk(v, 0) > kJsonMaxValues) std::abort();
  } else if (!v.IsNull()) {
    std::abort();
  }
  return 0;
}
