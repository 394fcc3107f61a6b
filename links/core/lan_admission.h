// TLanAdmission: the limits a LAN puts on the connections its servers
// accept before their sessions have logged a user in.
//
// Two limits hold, both station settings (section "COM" of Config.ini):
//   LanMaxConnexions   connections open before log-in, all addresses (256)
//   LanMaxPerAddress   connections open before log-in from one address (64)
// (room for a page's parallel requests from many browsers behind one NAT
// address, or a load test, yet far below what the host allows)
// A connection counts from its accept until its session logs a user in
// (TCv::SessionLoggedIn) or it closes; a logged-in connection never counts
// and is never ended to make room.
//
// At a limit the newcomer is taken and the oldest connection still before
// log-in gives way (of the same address for the per-address limit, of all
// for the total). Refusing the newcomer instead would let a client that
// holds idle connections keep everyone else out, a user coming back with
// a valid session among them; this way such a client only ends its own
// connections, and a newcomer always reaches the log-in or its session.
//
// Keys are the accepted channels, opaque here. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string_view>
#include <vector>

struct TLanLimits {
  int32_t MaxOpen = 256;
  int32_t MaxPerAddress = 64;
};

inline constexpr std::string_view kLanSettingsSection = "COM";
inline constexpr std::string_view kLanMaxOpenKey = "LanMaxConnexions";
inline constexpr std::string_view kLanMaxPerAddressKey = "LanMaxPerAddress";
// Bounds of both settings (a limit below 1 would refuse every client).
inline constexpr int32_t kLanLimitMin = 1;
inline constexpr int32_t kLanLimitMax = 65535;

// The limits from the station's settings (the defaults above without them).
TLanLimits ReadLanLimits();

class TLanAdmission {
 public:
  void SetLimits(const TLanLimits& limits) { limits_ = limits; }
  const TLanLimits& Limits() const { return limits_; }

  // Counts a newly accepted connection from the address; the connections
  // that must end to keep to the limits, oldest first (empty when there is
  // room). They stay counted until Release.
  std::vector<const void*> Admit(const void* key, uint32_t address);
  // The connection logged a user in or closed: it no longer counts.
  void Release(const void* key);

  size_t Count() const { return entries_.size(); }
  size_t CountOf(uint32_t address) const;
  bool Holds(const void* key) const;

 private:
  struct TEntry {
    const void* Key;
    uint32_t Address;
  };
  TLanLimits limits_;
  // Oldest first.
  std::list<TEntry> entries_;
};
