#include "services/vep/vdc_sessions.h"

#include <iterator>

#include "services/vep/vep_exchange.h"

namespace {

std::string KeyOf(std::string_view key) { return std::string(key.substr(0, 15)); }

}  // namespace

TVACSession* TVACSessionTable::Find(std::string_view key) {
  if (key.empty()) return nullptr;
  const auto it = FByKey.find(KeyOf(key));
  return it == FByKey.end() ? nullptr : &it->second;
}

TVACSession* TVACSessionTable::New(uint32_t vid, uint32_t vac, uint32_t now) {
  if (FByKey.size() >= FMax) Expire(now);
  if (FByKey.size() >= FMax) return nullptr;
  std::string key = VepNewSessionKey();
  // A clash of 60 random bits does not happen; if it did, the live session
  // must not be handed to another caller.
  if (key.empty() || FByKey.contains(key)) return nullptr;
  TVACSession& session = FByKey[key];
  session.Key = key;
  session.Expiry = now + kLifeSeconds;
  session.VID = vid;
  session.VAC = vac;
  return &session;
}

void TVACSessionTable::Drop(std::string_view key) { FByKey.erase(KeyOf(key)); }

void TVACSessionTable::Expire(uint32_t now) {
  std::erase_if(FByKey, [now](const auto& entry) { return entry.second.Expiry < now; });
}
