// Names and hosts from requests: an upload's file name made safe for the
// flash store and the Host header turned into the FTP address. Neither may
// crash, and their results keep only the characters they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/pages/flash_pages.h"
#include "web/pages/system_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string safe = FlashSafeFileName(in);
  for (char c : safe) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || std::string_view("\"*+/:<>?\\|").find(c) != std::string_view::npos) std::abort();
  }
  if (!safe.empty() && safe.front() == '.') std::abort();
  const std::string ftp = FtpAddressOfHost(in);
  if (!ftp.empty()) {
    if (ftp.rfind("ftp://", 0) != 0) std::abort();
    for (char c : ftp.substr(6))
      if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '\\' || c == ' ') std::abort();
  }
  return 0;
}
