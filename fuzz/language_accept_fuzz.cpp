// Accept-Language headers come from any browser; the language choice and the
// own-translation field picker must stay in bounds on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kernel/lib/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  SetLanguage(data[0] % kLangCount);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (LanguageFromAccept(text) >= kLangCount) std::abort();
  const std::string_view field = PickLangField(text);
  if (field.size() > text.size()) std::abort();
  if (!field.empty() &&
      (field.data() < text.data() || field.data() + field.size() > text.data() + text.size())) {
    std::abort();
  }
  return 0;
}
