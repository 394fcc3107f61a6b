// TNodPropGridPrefJrnl: the journal list's grid preferences, the journal's
// property 9 "PrefJrnl". It names the journal grid's catalogue of columns
// (numbers 1..24, 9 and 15 unused) by key and caption, and starts with
// small text and the acknowledge, broadcast, origin date, legend, status,
// attached files, note, synoptic, site, delete and resource-number columns.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid_pref.h"

// Journal grid columns (the preference's column numbers).
enum : int {
  kJrnlColID = 1,
  kJrnlColDateRec = 2,
  kJrnlColDateOrg = 3,
  kJrnlColURL = 4,
  kJrnlColSite = 5,
  kJrnlColCaption = 6,
  kJrnlColState = 7,
  kJrnlColKind = 8,
  kJrnlColFamily = 10,
  kJrnlColZone = 11,
  kJrnlColClass = 12,
  kJrnlColIconDiff = 13,
  kJrnlColToDo = 14,
  kJrnlColAckInfo = 16,
  kJrnlColAction = 17,
  kJrnlColIconAcq = 18,
  kJrnlColIconPJ = 19,
  kJrnlColIconNote = 20,
  kJrnlColIconSyn = 21,
  kJrnlColIconURL = 22,
  kJrnlColIconDel = 23,
  kJrnlColRessNum = 24,
};
inline constexpr int kJrnlColumnKinds = 25;  // 0..24
inline constexpr int kJrnlPrefSlots = 22;

// Key of a journal grid column ("cDateOrg"...); empty for 0, 9, 15 and
// numbers above 24.
std::string JrnlColumnKey(int n);
// Dictionary text of the column's preference caption; 0 when none.
uint32_t JrnlColumnCaption(int n);

class TNodPropGridPrefJrnl : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TNodPropGridPrefJrnl)

 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPref::Describe(d); }
  void Action(int action) override;
  std::string PrefColumnKey(int n) const override { return JrnlColumnKey(n); }
  uint32_t PrefColumnCaption(int n) const override { return JrnlColumnCaption(n); }

 protected:
  TNodPropGridPrefJrnl() = default;
};
