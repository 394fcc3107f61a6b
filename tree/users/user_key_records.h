// TUserKeyRecords: what a user asks of the key database.
//
// Contract. The key access registers one implementation at start
// (SetUserKeyRecords); UserKeyRecords() is nil while none is registered, and
// a key record written through a user's UserData then goes nowhere.
// - KeyRecord: the 84-byte record written through the user's UserData
//   (kind 1).
// - KeyRecordStream: the key records that follow it in the same block (a
//   16-bit word 0, then 212-byte records), for the key store to import.
#pragma once

#include <cstdint>

class TNodUser;

class TUserKeyRecords {
 public:
  virtual ~TUserKeyRecords() = default;
  virtual void KeyRecord(TNodUser* user, const uint8_t* record, uint32_t size) = 0;
  virtual void KeyRecordStream(TNodUser* /*user*/, const uint8_t* /*stream*/, uint32_t /*size*/) {}
};

void SetUserKeyRecords(TUserKeyRecords* records);
TUserKeyRecords* UserKeyRecords();
