// TEKeyBox: the station's store of electronic keys.
//
// A fixed number of key records addressed by a 1-based slot. A slot is free
// while its status is 0; a freed slot keeps the code it last held (FindKey
// may still name it, GetKey then answers nil) until it is reused or the
// store is cleared. Loops run from slot 1 to the high-water slot, which only
// Recount lowers.
//
// Zone presence lapses lazily: GetKey cancels a presence whose expiry has
// come before handing the record out, so every reader of a record sees the
// presence as it stands now.
//
// Times are UTC kernel seconds read from the station clock (UTCNow). No
// operation raises: a full store gives nil, unknown slots nil or false.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminals/keys/key_codes.h"
#include "tree/users/rights_set.h"

enum : uint8_t {
  kPresenceStd = 0,
  kPresenceEntry = 1,
  kPresenceExit = 2,
  kPresenceCancelled = 3,
};

inline constexpr uint16_t kAllChangeBits = 0xFFFF;

struct TEKeyRecord {
  std::string Code;   // cleaned, up to 31
  std::string Label;  // up to 31
  std::string KeyPIN;  // a secret: never shown back, exported only on request
  TAttribSet Groups;
  int32_t GMTBirthTime = 0;
  int32_t GMTDeadTime = 0;
  uint32_t KeyUseCount = 0;
  uint32_t KeyUseLimit = 0;
  uint8_t KeyStatus = kKeyFree;
  uint8_t KeyKind = kKeyKindUndefined;
  uint8_t KeyApplic = 0;
  int32_t Slot = 0;
  int32_t PresenceExpiry = 0;
  int32_t LastUse = 0;
  bool Duplicate = false;
  uint32_t PresenceZone = 0;
  uint32_t PresenceReader = 0;
  uint8_t PresenceMode = kPresenceCancelled;
  int32_t PresenceTime = 0;
  uint16_t ChangeBits = 0;

  bool InUse() const { return KeyStatus != kKeyFree; }
  bool Has(uint8_t role) const { return (KeyApplic & role) != 0; }
};

class TEKeyBox {
 public:
  explicit TEKeyBox(int32_t capacity);

  // Called whenever a presence changes (the folder raises its changed flag).
  void SetPresenceHook(void (*hook)(void* ctx), void* ctx) {
    presence_hook_ = hook;
    presence_ctx_ = ctx;
  }

  int32_t Capacity() const { return int32_t(slots_.size()); }
  int32_t Count() const { return count_; }
  int32_t HighWater() const { return high_water_; }
  bool DuplicatesPresent() const { return duplicates_; }
  uint8_t DefaultKind() const { return default_kind_; }
  void SetDefaultKind(uint8_t kind) { default_kind_ = kind; }
  // Significant characters of Wiegand and ASSA ABLOY codes are 2 x size + 4.
  int32_t KeySize() const { return key_size_; }
  void SetKeySize(int32_t size) { key_size_ = size < 0 ? 0 : (size > 4 ? 4 : size); }

  void Clear();
  void Recount();
  TEKeyRecord* GetKey(int32_t slot);
  bool BeginScan();
  TEKeyRecord* NextKey(bool all, uint16_t bit);

  TEKeyRecord* AddKey(std::string_view code, uint8_t kind, bool check_duplicate);
  int32_t FindKey(std::string_view code, bool significant, uint8_t kind);
  TEKeyRecord* FindOrAddKey(std::string_view code, uint8_t kind);
  TEKeyRecord* FindExact(std::string_view code, uint8_t kind);
  TEKeyRecord* CopyKey(std::string_view new_code, int32_t template_slot);
  bool DeleteKey(int32_t slot);
  bool PurgeObsolete();

  int32_t CountStatus(uint8_t status) const;
  int32_t CountNew() const { return CountStatus(kKeyNew); }
  int32_t CountEnabled() const { return CountStatus(kKeyEnabled); }
  int32_t CountDisabled() const { return CountStatus(kKeyDisabled); }
  int32_t CountObsolete() const { return CountStatus(kKeyObsolete); }

  // Cancels the presence of every key present in the zone.
  bool LeaveZone(uint32_t zone_id);
  // Sets a key's presence, stamps it now and marks it for every domain.
  void SetPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id, uint8_t mode);

  bool CheckValidity(TEKeyRecord* key);
  // Counts an accepted use; the key becomes obsolete once its limit is met.
  static void RecordUse(TEKeyRecord& key);

  std::string SignificantCode(std::string_view code, bool apply) const;
  std::string SortKey(const TEKeyRecord& key) const;
  bool MarkDuplicateOf(const TEKeyRecord& key);
  void MarkDuplicates();
  void ApplyDefaultKind();

 private:
  void CancelPresence(TEKeyRecord& key);
  void NotePresenceChange();
  static bool KindsMeet(uint8_t slot_kind, uint8_t asked);

  std::vector<TEKeyRecord> slots_;  // slot n at index n - 1
  int32_t count_ = 0;
  int32_t high_water_ = 0;
  bool duplicates_ = false;
  uint8_t default_kind_ = kKeyKindWiegand;
  int32_t key_size_ = 4;
  int32_t cursor_ = 0;
  void (*presence_hook_)(void*) = nullptr;
  void* presence_ctx_ = nullptr;
};
