// Texts posted to a date variable: any bytes are read or refused without
// fault, and an accepted date names the same seconds when written back as
// the page shows it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/date_text.h"
#include "tree/values/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int32_t secs = -7;
  if (!DateVarTextToSecs(text, secs)) {
    if (secs != -7) std::abort();  // a refusal leaves the output alone
    return 0;
  }
  if (text.find('/') == std::string_view::npos) return 0;
  if (secs < 0) std::abort();  // calendar dates lie from 2000 on
  int32_t again = -7;
  if (!DateVarTextToSecs(FormatSecs(secs, 2), again) || again != secs) std::abort();
  return 0;
}
