/*
 * Holds the journal grid's columns in one table indexed by column number, which the preference
 * node reads for keys and captions. On creation the node takes its default layout from a second
 * list.
 */
#include "web/pages/journal_pages_pref.h"

#include <iterator>

namespace {

struct TColumnDef {
  // Saved preferences name columns by this key and unknown keys are dropped, so renaming one loses
  // that column from stored choices.
  const char* Key;
  uint32_t Caption;
};
// By column number; 0, 9 and 15 name no column.
constexpr TColumnDef kColumns[kJrnlColumnKinds] = {
    {"", 0},
    {"cID", 18637},
    {"cDateRec", 57725},
    {"cDateOrg", 57829},
    {"cURL", 6747},
    {"cSite", 16161},
    {"cCaption", 6981},
    {"cState", 8132},
    {"cKind", 9458},
    {"", 0},
    {"cFamily", 15117},
    {"cZone", 14954},
    {"cClass", 14648},
    {"cIconDiff", 8076},
    {"cToDo", 8266},
    {"", 0},
    {"cAckInfo", 311612},
    {"cAction", 19962},
    {"cIconAcq", 17554},
    {"cIconPJ", 57907},
    {"cIconNote", 4472},
    {"cIconSyn", 135985},
    {"cIconURL", 135868},
    {"cIconDel", 16749},
    {"cRessNum", 281905},
};

constexpr int kDefaultColumns[] = {kJrnlColIconAcq, kJrnlColIconDiff, kJrnlColDateOrg,
                                   kJrnlColCaption, kJrnlColState,    kJrnlColIconPJ,
                                   kJrnlColIconNote, kJrnlColIconSyn, kJrnlColIconURL,
                                   kJrnlColIconDel, kJrnlColRessNum};

}  // namespace

std::string JrnlColumnKey(int n) {
  // The range test guards the table read: 25 gives an empty string, while 9 reaches the table's
  // own empty key.
  return n >= 0 && n < kJrnlColumnKinds ? std::string(kColumns[n].Key) : std::string();
}

uint32_t JrnlColumnCaption(int n) {
  return n >= 0 && n < kJrnlColumnKinds ? kColumns[n].Caption : 0;
}

BRIXY_NOD_CLASS_DEFINE(TNodPropGridPrefJrnl, TNodPropGridPref)

void TNodPropGridPrefJrnl::Action(int action) {
  TNodPropGridPref::Action(action);
  // Other actions stop here, so choices already made are not reset to the defaults.
  if (action != kActCreate) return;
  SetPrefCatalogue(kJrnlColumnKinds);
  SetPrefSlots(kJrnlPrefSlots);
  // Places count from 1 and the array from 0: place 1 takes column 18, and place 11 of the 22
  // slots is the last one filled.
  for (int place = 1; place <= int(std::size(kDefaultColumns)); ++place)
    SetPrefColumn(place, kDefaultColumns[place - 1]);
  SetSmallText(true);
  SetBoldText(false);
}
