// TUserKeyRecords: what a user asks of the key database.
//
// Contract. The key access registers one implementation at start
// (SetUserKeyRecords); UserKeyRecords() is nil while none is registered, and
// a key record written through a user's UserData then goes nowhere.
// - KeyRecord: the 84-byte record written through the user's UserData
//   (kind 1).
#pragma once

#include <cstdint>

class TNodUser;

class TUserKeyRecords {
 public:
  virtual ~TUserKeyRecords() = default;
  virtual void KeyRecord(TNodUser* user, const uint8_t* record, uint32_t size) = 0;
};

void SetUserKeyRecords(TUserKeyRecords* records);
TUserKeyRecords* UserKeyRecords();
