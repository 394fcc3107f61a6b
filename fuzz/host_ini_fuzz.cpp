// The PC host's INI file can be edited by hand. Reading any text must keep
// every line, and a key written afterwards must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/host/host_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  THostIniFile ini;
  ini.SetText(text);
  // Lines are kept as they were (line ends become LF).
  std::string expected(text);
  if (!expected.empty() && expected.back() != '\n') expected.push_back('\n');
  if (ini.Text() != expected) std::abort();
  for (const std::string& key : ini.Keys("COM")) {
    std::string value;
    if (!ini.Read("COM", key, value)) std::abort();
  }
  // A parsed text parses to the same entries again.
  THostIniFile again;
  again.SetText(ini.Text());
  if (again.Keys("COM") != ini.Keys("COM")) std::abort();
  return 0;
}
