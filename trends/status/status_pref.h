// TNodPropGridPrefGRS: the column choice of the resource-status grid, held
// by the resource folder ("PrefGRS") and by every status actor (parameter 1).
// Catalogue of 22 kinds (0 names no column), 22 places; a new one shows the
// type icon, the alarm flag, the property icon, the legend, the status and
// the sprite.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid_pref.h"

// Column kinds of the status grid (field ids).
enum : int32_t {
  kGRSColIconRess = 1,
  kGRSColIconProperty = 2,
  kGRSColIconFlag = 3,
  kGRSColIconNote = 4,
  kGRSColIconEvent = 5,
  kGRSColIconInfoLink = 6,
  kGRSColIconSyn = 7,
  kGRSColIconManuel = 8,
  kGRSColSprite = 9,
  kGRSColKind = 10,
  kGRSColRessNum = 11,
  kGRSColLegend = 12,
  kGRSColStatus = 13,
  kGRSColSite = 14,
  kGRSColZone = 15,
  kGRSColClass = 16,
  kGRSColEquipment = 17,
  kGRSColRefresh = 18,
  kGRSColDateA = 19,
  kGRSColDateD = 20,
  kGRSColDuration = 21,
  kGRSColumnKinds = 22,
};

std::string GRSColumnKey(int n);
uint32_t GRSColumnCaption(int n);

class TNodPropGridPrefGRS : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TNodPropGridPrefGRS)

 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPref::Describe(d); }
  void Action(int action) override;
  std::string PrefColumnKey(int n) const override { return GRSColumnKey(n); }
  uint32_t PrefColumnCaption(int n) const override { return GRSColumnCaption(n); }

 protected:
  TNodPropGridPrefGRS() = default;
};
