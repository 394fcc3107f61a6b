// A remote server's LIST answer as a transfer job reads it, with a mask
// taken from the input's first line: every entry taken is one safe folder
// entry (no separator, no "." or "..", no control character).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drivers/ftp/ftp_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t lf = text.find('\n');
  const TFtpMask mask(text.substr(0, lf == std::string_view::npos ? 0 : lf));
  if (lf != std::string_view::npos) text.remove_prefix(lf + 1);
  FtpParseListing(text, [&](const TFtpListEntry& entry) {
    if (!FtpSafeEntryName(entry.Name)) std::abort();
    for (char c : entry.Name) {
      if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) std::abort();
    }
    (void)mask.Matches(entry.Name);
  });
  return 0;
}
