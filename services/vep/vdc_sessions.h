// The sessions of units calling the VDC server: one per identified caller,
// found by its key in a hash index, alive 120 s after its creation or its
// last identification. Their number is capped so that callers cannot grow
// the table without bound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct TVACSession {
  std::string Key;      // 12 characters as made, at most 15
  uint32_t Expiry = 0;  // uptime second after which the session is dropped
  uint32_t VID = 0;
  uint32_t VAC = 0;
};

class TVACSessionTable {
 public:
  static constexpr uint32_t kLifeSeconds = 120;
  static constexpr size_t kDefaultMax = 4096;

  explicit TVACSessionTable(size_t max = kDefaultMax) : FMax(max) {}

  // Nil for an empty key or when none matches (first 15 characters, exact).
  TVACSession* Find(std::string_view key);
  // A new session with a fresh key from the random source; nil when the
  // table is full (after dropping the expired ones) or the source fails.
  TVACSession* New(uint32_t vid, uint32_t vac, uint32_t now);
  // Keeps the session 120 s from now.
  void Refresh(TVACSession& session, uint32_t now) { session.Expiry = now + kLifeSeconds; }
  void Drop(std::string_view key);
  // Frees every session whose expiry lies before now.
  void Expire(uint32_t now);
  size_t Count() const { return FByKey.size(); }

 private:
  size_t FMax;
  std::unordered_map<std::string, TVACSession> FByKey;
};
