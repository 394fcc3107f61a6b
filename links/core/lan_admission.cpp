/*
 * Keeps the accepted connections that have not logged in yet in arrival order and decides which
 * must go when a limit is passed. Admit appends the newcomer, then names victims from the front of
 * the list but removes none; the caller ends them and calls Release for each.
 */
#include "links/core/lan_admission.h"

#include <algorithm>

#include "kernel/host/hard.h"

TLanLimits ReadLanLimits() {
  TLanLimits limits;
  THard* hard = Hard();
  if (hard == nullptr) return limits;
  auto read = [hard](std::string_view key, int32_t def) {
    // A setting outside the bounds is moved to the nearest one: 0 becomes 1 and 70000 becomes
    // 65535.
    return std::clamp(hard->IniReadInt(kLanSettingsSection, key, def), kLanLimitMin, kLanLimitMax);
  };
  limits.MaxOpen = read(kLanMaxOpenKey, limits.MaxOpen);
  limits.MaxPerAddress = read(kLanMaxPerAddressKey, limits.MaxPerAddress);
  return limits;
}

std::vector<const void*> TLanAdmission::Admit(const void* key, uint32_t address) {
  std::vector<const void*> victims;
  // Victims stay counted until they close, so they are marked here and not
  // taken twice.
  std::vector<bool> leaving(entries_.size() + 1, false);
  entries_.push_back({key, address});
  auto pick_oldest = [&](bool same_address) {
    size_t i = 0;
    for (const TEntry& e : entries_) {
      // The newcomer is passed over, so it is never its own victim.
      if (e.Key != key && !leaving[i] && (!same_address || e.Address == address)) {
        leaving[i] = true;
        victims.push_back(e.Key);
        return true;
      }
      ++i;
    }
    return false;
  };
  size_t from_address = CountOf(address);
  while (from_address > size_t(limits_.MaxPerAddress) && pick_oldest(true)) --from_address;
  // Victims of the per-address pass already make room in the total, so they are subtracted before
  // more are taken.
  size_t total = entries_.size() - victims.size();
  while (total > size_t(limits_.MaxOpen) && pick_oldest(false)) --total;
  return victims;
}

void TLanAdmission::Release(const void* key) {
  // An unknown key matches nothing, so a second Release changes nothing.
  entries_.remove_if([key](const TEntry& e) { return e.Key == key; });
}

size_t TLanAdmission::CountOf(uint32_t address) const {
  return size_t(std::count_if(entries_.begin(), entries_.end(),
                              [address](const TEntry& e) { return e.Address == address; }));
}

bool TLanAdmission::Holds(const void* key) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [key](const TEntry& e) { return e.Key == key; });
}
