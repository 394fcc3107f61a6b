/*
 * Keeps a fixed table of host names and moves each through its lookup. Resolve answers from the
 * table or marks an entry pending at step 1; whoever runs the lookups reports back by entry index
 * through LookupDone or LookupFailed. Step tells which server is due, and Expiry when a finished
 * entry may be asked again. The cache reads no clock: callers pass the uptime.
 */
#include "links/tcpip/name_cache.h"

#include "kernel/host/result_codes.h"
#include "kernel/lib/text_ops.h"

int TNameCache::Find(std::string_view name) const {
  for (size_t i = 0; i < kEntries; ++i) {
    if (!Entries[i].Name.empty() && StrSameText(Entries[i].Name, name)) return int(i);
  }
  return -1;
}

bool TNameCache::Resolve(std::string_view name, uint32_t& address, int32_t uptime) {
  address = 0;
  if (name.empty()) return false;
  const int i = Find(name);
  if (i >= 0) {
    TNameEntry& e = Entries[size_t(i)];
    if (!e.Pending() && uptime < e.Expiry && e.Address != 0) {
      address = e.Address;
      return true;
    }
    // A finished entry without an address is not queued again before it expires: a name found
    // unknown at 100 rests until 115.
    if (!e.Pending() && e.Expiry <= uptime) {
      e.Address = 0;
      e.Expiry = 0;
      e.Step = 1;
      e.Result = 0;
    }
    return false;
  }
  // A free entry, else one that ended in a failure, else the one that
  // expires first among those not pending.
  int use = -1;
  for (size_t k = 0; k < kEntries && use < 0; ++k) {
    if (Entries[k].Name.empty()) use = int(k);
  }
  for (size_t k = 0; k < kEntries && use < 0; ++k) {
    if (Entries[k].Result != 0) use = int(k);
  }
  if (use < 0) {
    for (size_t k = 0; k < kEntries; ++k) {
      if (Entries[k].Pending()) continue;
      if (use < 0 || Entries[k].Expiry < Entries[size_t(use)].Expiry) use = int(k);
    }
  }
  // Reached only when all entries are pending without a result; the first one then gives way.
  if (use < 0) use = 0;
  TNameEntry& e = Entries[size_t(use)];
  e = TNameEntry{};
  e.Name = std::string(name.substr(0, 255));
  e.Step = 1;
  return false;
}

bool TNameCache::PeekResolve(std::string_view name, uint32_t& address) const {
  const int i = Find(name);
  if (i < 0) {
    address = 0;
    return true;
  }
  // Expiry is not looked at here: an old address stays visible until Resolve queues the name
  // again.
  address = Entries[size_t(i)].Address;
  return !Entries[size_t(i)].Pending();
}

bool TNameCache::AbortResolve(std::string_view name) {
  const int i = Find(name);
  if (i < 0) return false;
  TNameEntry& e = Entries[size_t(i)];
  if (e.Address != 0 || !e.Pending()) return false;
  // Expiry is not moved forward, so the next Resolve queues the name again.
  e.Step = 0;
  e.Result = ComCode(kComEnd);
  return true;
}

void TNameCache::LookupDone(size_t i, uint8_t result, uint32_t address, int32_t uptime,
                            int32_t delay) {
  if (i >= kEntries) return;
  TNameEntry& e = Entries[i];
  e.Result = result;
  if (result == ComCode(kComOk)) {
    e.Address = address;
    e.Step = 0;
    e.Expiry = uptime + delay;
  } else if (result == ComCode(kComNo)) {
    e.Address = 0;
    e.Step = 0;
    e.Expiry = uptime + kUnknownSecs;
  } else {
    // The next server on the next rounds; after the last one (the WAN
    // server) the entry waits like one that found no server at all.
    if (e.Step <= 3) ++e.Step;
    e.Expiry = uptime;
  }
}

void TNameCache::LookupFailed(size_t i, int32_t uptime, int32_t delay_error) {
  if (i >= kEntries) return;
  TNameEntry& e = Entries[i];
  e.Step = 0;
  // A result left by a server is kept, so a time-out is still reported as one after the last
  // server.
  if (e.Result == 0) e.Result = ComCode(kComErrorMedia);
  e.Expiry = uptime + delay_error;
}

void TNameCache::Clear() { Entries = {}; }
