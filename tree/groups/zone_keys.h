// TZoneKeys: what a zone asks of the key access.
//
// Contract. The key access registers one implementation at start
// (SetZoneKeys); ZoneKeys() is nil while none is registered, and then no
// key is cancelled and a zone's page offers no "cancel keys" row.
// - CancelZoneKeys: cancels every key record bound to the zone (its
//   CancelKey procedure, and when the zone goes).
#pragma once

class TNodAttribZone;

class TZoneKeys {
 public:
  virtual ~TZoneKeys() = default;
  virtual void CancelZoneKeys(TNodAttribZone* zone) = 0;
};

void SetZoneKeys(TZoneKeys* keys);
TZoneKeys* ZoneKeys();
