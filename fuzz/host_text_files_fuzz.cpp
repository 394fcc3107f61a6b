// Host text files the station reads: the resolver file and /proc/meminfo.
// The readers must stay within their bounds on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/host_memory.h"
#include "kernel/host/host_net_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> dns;
  std::string domain;
  ParseResolvConf(text, dns, domain);
  if (dns.size() > 16 || domain.size() > 255) std::abort();
  for (const std::string& server : dns) {
    if (server.size() > 15) std::abort();
  }
  THostMemoryStatus status;
  ParseMemInfo(text, status);
  if (status.MemoryLoad > 100 || status.AvailPhys > status.TotalPhys) std::abort();
  return 0;
}
