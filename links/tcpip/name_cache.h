// The name cache of the station's own stack: 20 host names with their
// addresses, each looked up in turn through the primary, the secondary and
// the WAN name server, kept for DNSDelay seconds once known (15 s for a name
// that does not exist, DNSDelayError after a failure).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TNameEntry {
  std::string Name;  // empty: free
  uint32_t Address = 0;
  int32_t Expiry = 0;  // uptime seconds
  uint8_t Step = 0;    // 0 not pending, 1..3 the server to try, 4 none left
  uint8_t Result = 0;  // the last result code
  bool Pending() const { return Step != 0; }
};

class TNameCache {
 public:
  static constexpr size_t kEntries = 20;
  static constexpr int32_t kUnknownSecs = 15;

  // True with the address when the name is known and fresh; otherwise
  // false and the name is queued for a lookup.
  bool Resolve(std::string_view name, uint32_t& address, int32_t uptime);
  // Without queueing: a name not in the cache gives 0 and true; else the
  // entry's address and whether it is not pending.
  bool PeekResolve(std::string_view name, uint32_t& address) const;
  // Abandons a pending lookup; true when one was abandoned.
  bool AbortResolve(std::string_view name);
  // The answer of a lookup for entry i (0-based): result 0 with the
  // address, 1 the name does not exist, others a failure of this server.
  void LookupDone(size_t i, uint8_t result, uint32_t address, int32_t uptime, int32_t delay);
  // No server or connection could be used: result 10, wait delay_error.
  void LookupFailed(size_t i, int32_t uptime, int32_t delay_error);
  int Find(std::string_view name) const;
  void Clear();

  std::array<TNameEntry, kEntries> Entries{};
};
