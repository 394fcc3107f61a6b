// Texts of ranges of rights sets come from pages, exports and structure
// files: reading one must never fail hard, and what it reads must write back
// to a text that reads as the same set.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tree/users/rights_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool semicolon : {true, false}) {
    const TAttribSet set = AttribSetFromString(text, semicolon);
    // Nothing past member 999 is ever read.
    if (set.Words[31] >> 8 != 0) std::abort();
    const std::string written = AttribSetText(set, kAttribMemberCount, !semicolon);
    if (!(AttribSetFromString(written, semicolon) == set)) std::abort();
  }
  (void)AttribSetFromLegacy(text);
  return 0;
}
