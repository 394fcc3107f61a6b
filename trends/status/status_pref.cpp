/*
 * Holds the table of the status grid's columns and gives a new preference node its first layout.
 * The key and the caption are looked up by column kind, so the rows must keep the order of the
 * enum.
 */
#include "trends/status/status_pref.h"

#include <iterator>

namespace {

struct TColumnDef {
  const char* Key;
  uint32_t Caption;
};

constexpr TColumnDef kColumns[kGRSColumnKinds] = {
    {"", 0},
    {"cIconRess", 280634},
    {"cIconProperty", 280752},
    {"cIconFlag", 280899},
    {"cIconNote", 281071},
    {"cIconEvent", 281203},
    {"cIconInfoLink", 281342},
    {"cIconSyn", 281525},
    {"cIconManuel", 281662},
    {"cSprite", 281807},
    {"cKind", 9458},
    {"cRessNum", 281905},
    {"cRLegend", 6981},
    {"cRStatus", 8132},
    {"cRSite", 16161},
    {"cRZone", 14954},
    {"cRClass", 14648},
    {"cREquipment", 15117},
    {"cRRefresh", 4759},
    {"cDateGMTA", 282003},
    {"cDateGMTD", 282068},
    {"cDureeA", 22914},
};

// Listed by place: the first entry goes to place 1, the sixth to place 6. Later places are not set
// here.
constexpr int kDefaultColumns[] = {kGRSColIconRess, kGRSColIconFlag, kGRSColIconProperty,
                                   kGRSColLegend,   kGRSColStatus,   kGRSColSprite};

}  // namespace

std::string GRSColumnKey(int n) {
  // A kind outside the table gives an empty key, and likewise the caption 0.
  return n >= 0 && n < kGRSColumnKinds ? std::string(kColumns[n].Key) : std::string();
}

uint32_t GRSColumnCaption(int n) { return n >= 0 && n < kGRSColumnKinds ? kColumns[n].Caption : 0; }

BRIXY_NOD_CLASS_DEFINE(TNodPropGridPrefGRS, TNodPropGridPref)

void TNodPropGridPrefGRS::Action(int action) {
  TNodPropGridPref::Action(action);
  // Defaults are written only at creation; on another action they would overwrite the user's
  // choice.
  if (action != kActCreate) return;
  SetPrefCatalogue(kGRSColumnKinds);
  SetPrefSlots(kGRSColumnKinds);
  for (int place = 1; place <= int(std::size(kDefaultColumns)); ++place)
    SetPrefColumn(place, kDefaultColumns[place - 1]);
  SetSmallText(false);
  SetBoldText(false);
}
