// TUserKeyRecords: what the station asks of the key database.
//
// Contract. The key access registers one implementation at start
// (SetUserKeyRecords); UserKeyRecords() is nil while none is registered, and
// a key record written through a user's UserData then goes nowhere, and the
// remote badge commands find no key base.
// - KeyRecord: the 84-byte record written through the user's UserData
//   (kind 1).
// - KeyRecordStream: the key records that follow it in the same block (a
//   16-bit word 0, then 212-byte records), for the key store to import.
// - The key base as the remote badge commands see it: positions 1..capacity
//   (the store's slots), a key read as a TKeyBadge with its role, kind and
//   status as the key lists write them, and written field by field (an
//   empty optional leaves the field as it is). HasKeyBase is false while the
//   station has no key folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tree/users/rights_set.h"

class TNodUser;

struct TKeyBadge {
  std::string Code;
  std::string Label;
  TAttribSet Groups;
  std::string Applic;  // the five role letters, "dkcaz" upper case where set
  std::string Kind;    // "Wiegand", "ISO2", ...
  int32_t BirthTime = 0;
  int32_t DeadTime = 0;
  uint32_t UseLimit = 0;
  std::string Status;  // "New", "Enabled", ...
};

struct TKeyBadgeWrite {
  std::optional<std::string> Label;
  std::optional<TAttribSet> Groups;
  std::optional<uint32_t> FirstGroups;  // the first 32 groups only
  std::optional<std::string> Applic;
  std::optional<std::string> Kind;
  std::optional<int32_t> BirthTime;
  std::optional<int32_t> DeadTime;
  std::optional<uint32_t> UseLimit;
  std::optional<int32_t> Status;  // clamped to 1..4
};

class TUserKeyRecords {
 public:
  virtual ~TUserKeyRecords() = default;
  virtual void KeyRecord(TNodUser* user, const uint8_t* record, uint32_t size) = 0;
  virtual void KeyRecordStream(TNodUser* /*user*/, const uint8_t* /*stream*/, uint32_t /*size*/) {}

  virtual bool HasKeyBase() const { return false; }
  virtual int32_t KeyCapacity() const { return 0; }
  virtual void ClearKeys() {}
  // The position of the key with that code (cleaned first); 0 when none.
  virtual int32_t FindKeyPosition(std::string_view /*code*/) { return 0; }
  // False when the position holds no key.
  virtual bool ReadKey(int32_t /*position*/, TKeyBadge& /*out*/) { return false; }
  // Finds or adds the key with that code, enabled; its position or 0.
  virtual int32_t AddEnabledKey(std::string_view /*code*/) { return 0; }
  virtual bool WriteKey(int32_t /*position*/, const TKeyBadgeWrite& /*in*/) { return false; }
  virtual bool DeleteKey(int32_t /*position*/) { return false; }
  // The groups the key readers use: the union of their output, passage and
  // zone groups.
  virtual TAttribSet KeyReaderGroups() { return {}; }
};

void SetUserKeyRecords(TUserKeyRecords* records);
TUserKeyRecords* UserKeyRecords();
