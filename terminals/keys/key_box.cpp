/*
 * Keeps key records in a vector sized once, so a record's address stays valid while the store
 * lives, though its content may be replaced. Codes are cleaned when stored; FindKey names a slot
 * and GetKey turns it into a record. The loops rely on count_ and high_water_, so DeleteKey and
 * PurgeObsolete end with Recount and MarkDuplicates. Entering, leaving and lapsing presences pass
 * through SetPresence, which sets the change bits NextKey filters on and calls the hook.
 */
#include "terminals/keys/key_box.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "terminals/keys/key_constants.h"

namespace {

std::string Cut(std::string text) {
  if (text.size() > kKeyTextMax) text.resize(kKeyTextMax);
  return text;
}

}  // namespace

// A negative capacity gives an empty store, in which AddKey returns nil.
TEKeyBox::TEKeyBox(int32_t capacity) : slots_(size_t(capacity > 0 ? capacity : 0)) {}

void TEKeyBox::Clear() {
  std::fill(slots_.begin(), slots_.end(), TEKeyRecord{});
  count_ = 0;
  high_water_ = 0;
  duplicates_ = false;
}

void TEKeyBox::Recount() {
  count_ = 0;
  high_water_ = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].InUse()) continue;
    ++count_;
    // Slots are visited in rising order, so the last one in use stands: with slots 1 and 3 in use
    // the count is 2 and the high water 3.
    high_water_ = int32_t(i + 1);
  }
}

TEKeyRecord* TEKeyBox::GetKey(int32_t slot) {
  if (slot <= 0 || slot > Capacity()) return nullptr;
  TEKeyRecord& key = slots_[size_t(slot - 1)];
  if (!key.InUse()) return nullptr;
  if (key.PresenceExpiry != 0 && UTCNow() >= key.PresenceExpiry) {
    // The expiry is cleared before SetPresence runs the hook, so a GetKey for the same key from
    // inside the hook does not cancel it again. The second of the expiry itself already counts as
    // lapsed.
    key.PresenceExpiry = 0;
    SetPresence(key, 0, 0, kPresenceCancelled);
  }
  return &key;
}

bool TEKeyBox::BeginScan() {
  cursor_ = 0;
  return count_ > 0;
}

TEKeyRecord* TEKeyBox::NextKey(bool all, uint16_t bit) {
  // The cursor belongs to the store: BeginScan must come first, and a scan begun inside another
  // one restarts it.
  while (cursor_ < high_water_) {
    TEKeyRecord& key = slots_[size_t(cursor_++)];
    if (key.InUse() && (all || (key.ChangeBits & bit) != 0)) return &key;
  }
  return nullptr;
}

TEKeyRecord* TEKeyBox::AddKey(std::string_view code, uint8_t kind, bool check_duplicate) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].InUse()) continue;
    TEKeyRecord fresh;
    fresh.Code = CleanKeyCode(code);
    fresh.KeyKind = kind;
    fresh.Slot = int32_t(i + 1);
    // Checked before the record counts as in use: it never matches itself.
    fresh.Duplicate = check_duplicate && MarkDuplicateOf(fresh);
    // Disabled already counts as in use, so the slot is taken, but CheckValidity refuses the key
    // until it is enabled.
    fresh.KeyStatus = kKeyDisabled;
    slots_[i] = std::move(fresh);
    ++count_;
    high_water_ = std::max(high_water_, int32_t(i + 1));
    return &slots_[i];
  }
  return nullptr;
}

bool TEKeyBox::KindsMeet(uint8_t slot_kind, uint8_t asked) {
  if (slot_kind == 0 || asked == 0 || slot_kind == asked) return true;
  // Wiegand and ASSA ABLOY readers report the same codes.
  return (slot_kind == kKeyKindWiegand && asked == kKeyKindAssaAbloy) ||
         (slot_kind == kKeyKindAssaAbloy && asked == kKeyKindWiegand);
}

int32_t TEKeyBox::FindKey(std::string_view code, bool significant, uint8_t kind) {
  const std::string clean = CleanKeyCode(code);
  std::string reduced;
  bool reduced_made = false;
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    const TEKeyRecord& key = slots_[size_t(slot - 1)];
    if (!KindsMeet(key.KeyKind, kind)) continue;
    // The kind stored in the slot, not the kind asked for, decides whether the tails or the whole
    // codes are compared.
    const bool reduce = significant && (key.KeyKind == kKeyKindWiegand ||
                                        key.KeyKind == kKeyKindAssaAbloy);
    if (!reduce) {
      if (KeyTextEqual(key.Code, clean)) return slot;
      continue;
    }
    // The asked code is the same for every slot, so it is reduced once, at the first slot that
    // needs it.
    if (!reduced_made) {
      reduced = SignificantCode(clean, true);
      reduced_made = true;
    }
    if (KeyTextEqual(SignificantCode(key.Code, true), reduced)) return slot;
  }
  return 0;
}

TEKeyRecord* TEKeyBox::FindOrAddKey(std::string_view code, uint8_t kind) {
  if (TEKeyRecord* key = GetKey(FindKey(code, false, kind))) return key;
  return AddKey(code, kind, true);
}

TEKeyRecord* TEKeyBox::FindExact(std::string_view code, uint8_t kind) {
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& key = slots_[size_t(slot - 1)];
    // Narrower than KindsMeet: Wiegand and ASSA ABLOY do not match each other here, and the asked
    // code is compared without cleaning.
    const bool kind_ok = key.KeyKind == 0 || key.KeyKind == kind || kind == 0;
    if (kind_ok && KeyTextEqual(key.Code, code)) return &key;
  }
  return nullptr;
}

TEKeyRecord* TEKeyBox::CopyKey(std::string_view new_code, int32_t template_slot) {
  const TEKeyRecord* model = GetKey(template_slot);
  if (model == nullptr) return nullptr;
  const TEKeyRecord copy_of = *model;  // the target may move the store's view
  // A live key already found under the new code is overwritten in place instead of taking another
  // slot.
  TEKeyRecord* target = FindOrAddKey(new_code, copy_of.KeyKind);
  if (target == nullptr) return nullptr;
  // Assigning the whole record brings the template's slot number along, so the target's own is
  // kept here and put back afterwards.
  const int32_t slot = target->Slot;
  *target = copy_of;
  target->Slot = slot;
  target->Code = CleanKeyCode(new_code);
  target->Label = Cut(copy_of.Label + " (Copie)");
  target->KeyApplic = uint8_t(target->KeyApplic & ~(kKeyRoleDuplicate | kKeyRoleSuppress));
  target->KeyUseCount = 0;
  target->PresenceExpiry = 0;
  target->LastUse = UTCNow();
  target->PresenceZone = 0;
  target->PresenceReader = 0;
  target->PresenceMode = kPresenceCancelled;
  target->PresenceTime = 0;
  target->ChangeBits = 0;
  return target;
}

bool TEKeyBox::DeleteKey(int32_t slot) {
  if (slot <= 0 || slot > Capacity() || !slots_[size_t(slot - 1)].InUse()) return false;
  slots_[size_t(slot - 1)].KeyStatus = kKeyFree;
  // Recount comes first because MarkDuplicates reserves by the count and loops up to the high
  // water.
  Recount();
  MarkDuplicates();
  return true;
}

bool TEKeyBox::PurgeObsolete() {
  bool any = false;
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& key = slots_[size_t(slot - 1)];
    if (key.KeyStatus != kKeyObsolete) continue;
    key.KeyStatus = kKeyFree;
    any = true;
  }
  if (any) {
    Recount();
    MarkDuplicates();
  }
  return any;
}

int32_t TEKeyBox::CountStatus(uint8_t status) const {
  int32_t n = 0;
  for (int32_t slot = 1; slot <= high_water_; ++slot)
    if (slots_[size_t(slot - 1)].KeyStatus == status) ++n;
  return n;
}

void TEKeyBox::NotePresenceChange() {
  if (presence_hook_ != nullptr) presence_hook_(presence_ctx_);
}

void TEKeyBox::SetPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id, uint8_t mode) {
  key.PresenceZone = zone_id;
  key.PresenceReader = reader_id;
  key.PresenceMode = mode;
  key.PresenceTime = UTCNow();
  key.ChangeBits = kAllChangeBits;
  NotePresenceChange();
}

bool TEKeyBox::LeaveZone(uint32_t zone_id) {
  // Zone 0 stands for no presence; letting it through would match the keys that are in no zone.
  if (zone_id == 0) return false;
  bool any = false;
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& key = slots_[size_t(slot - 1)];
    if (key.PresenceZone != zone_id) continue;
    // SetPresence leaves the expiry alone, so it is cleared separately below.
    SetPresence(key, 0, 0, kPresenceCancelled);
    key.PresenceExpiry = 0;
    key.LastUse = 0;
    any = true;
  }
  return any;
}

bool TEKeyBox::CheckValidity(TEKeyRecord* key) {
  if (key == nullptr || key->KeyStatus != kKeyEnabled) return false;
  const int32_t now = UTCNow();
  if (key->GMTBirthTime != 0 && now < key->GMTBirthTime) return false;
  // Both dates are inclusive: the key is valid in the very second of its birth and of its death.
  const bool dead = key->GMTDeadTime != 0 && now > key->GMTDeadTime;
  const bool used_up = key->KeyUseLimit != 0 && key->KeyUseCount >= key->KeyUseLimit;
  if (dead || used_up) {
    // The verdict is stored, so later checks already fail on the status. A key not yet born
    // returned earlier and keeps its status.
    key->KeyStatus = kKeyObsolete;
    return false;
  }
  return true;
}

void TEKeyBox::RecordUse(TEKeyRecord& key) {
  ++key.KeyUseCount;
  key.LastUse = UTCNow();
  if (key.KeyUseLimit != 0 && key.KeyUseCount >= key.KeyUseLimit) key.KeyStatus = kKeyObsolete;
}

std::string TEKeyBox::SignificantCode(std::string_view code, bool apply) const {
  std::string out(code.substr(0, kKeyTextMax));
  const size_t n = size_t(2 * key_size_ + 4);
  // Zeros replace all but the last n characters and the length stays. With size 4, n is 12 and
  // "AA123456789012" becomes "00123456789012". The length test also keeps the end of the fill from
  // falling before the start.
  if (apply && out.size() > n) std::fill(out.begin(), out.end() - std::ptrdiff_t(n), '0');
  return out;
}

std::string TEKeyBox::SortKey(const TEKeyRecord& key) const {
  // The kind is appended so that equal codes of different kinds sort apart. Only Wiegand codes are
  // reduced here, whereas FindKey can also reduce ASSA ABLOY ones.
  return Cut(SignificantCode(key.Code, key.KeyKind == kKeyKindWiegand) +
             std::to_string(int(key.KeyKind)));
}

bool TEKeyBox::MarkDuplicateOf(const TEKeyRecord& key) {
  const std::string sort = SortKey(key);
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& other = slots_[size_t(slot - 1)];
    if (!other.InUse() || !KeyTextEqual(SortKey(other), sort)) continue;
    // Only the first match is marked and the search ends; the key passed in is const, so its own
    // mark is left to the caller.
    other.Duplicate = true;
    duplicates_ = true;
    return true;
  }
  return false;
}

void TEKeyBox::MarkDuplicates() {
  duplicates_ = false;
  std::vector<std::pair<std::string, TEKeyRecord*>> sorted;
  sorted.reserve(size_t(count_));
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& key = slots_[size_t(slot - 1)];
    key.Duplicate = false;
    if (!key.InUse()) continue;
    std::string sort = SortKey(key);
    // Sorting compares bytes, so letter case is levelled first; otherwise codes differing only in
    // case might not end up side by side.
    for (char& c : sort)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    sorted.emplace_back(std::move(sort), &key);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Equal sort keys are now neighbours, and marking both of each pair covers longer runs: three
  // equal keys are marked through pairs 1-2 and 2-3.
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].first != sorted[i - 1].first) continue;
    sorted[i].second->Duplicate = true;
    sorted[i - 1].second->Duplicate = true;
    duplicates_ = true;
  }
}

void TEKeyBox::ApplyDefaultKind() {
  for (int32_t slot = 1; slot <= high_water_; ++slot) {
    TEKeyRecord& key = slots_[size_t(slot - 1)];
    if (key.KeyKind == kKeyKindUndefined && key.KeyStatus == kKeyEnabled) key.KeyKind = default_kind_;
  }
  // The kind is part of the sort key and decides whether the code is reduced, so a changed kind
  // can make or undo duplicates.
  MarkDuplicates();
}
