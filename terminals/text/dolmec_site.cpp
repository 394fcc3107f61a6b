/*
 * Builds a text panel's site and its serial line as nodes that work as soon as they are created.
 * Creation declares the site's screen, its set list and its beep input, and a later change of that
 * input is passed on to the screen's beep flag. The network sets up its connection first, then
 * switches itself and its parent on.
 */
#include "terminals/text/dolmec_site.h"

#include "kernel/lib/link_params.h"
#include "links/core/connexion.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"
#include "tree/groups/node_set.h"
#include "tree/values/pins.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusDolmec, TNodRessKelBusSite)
BRIXY_NOD_CLASS_DEFINE(TNodNetComDolmec, TNodNetCom)

namespace {

constexpr uint8_t kStored = kPropFlagsStored;

}  // namespace

void TNodRessKelBusDolmec::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusDolmec, kIconDolmecSiteClass, kTextDolmecSiteLabel);
}

void TNodRessKelBusDolmec::Action(int action) {
  TNodRessKelBusSite::Action(action);
  if (action != kActCreate) return;
  DeclareProperty(kDolmecSitePropScreen, TNodDolmecStd::StaticClass(), kStored, 0);
  // Members that are themselves sets stay whole here: the screen's SetList() picks out the members
  // that are sets, so expanding them would lose what it looks for.
  if (auto* list = NodCast<TNodSet>(
          DeclareProperty(kDolmecSitePropSetList, TNodSet::StaticClass(), kStored, 0)))
    list->SetExpandSets(false);
  NodDeclarePinNamed(this, kDolmecSitePropToggleBeep, TNodPropIOInBoolean::StaticClass(), "ToggleBeep",
                     false, true, 16);
}

TNodName TNodRessKelBusDolmec::PropertyName(int32_t index) const {
  switch (index) {
    case kDolmecSitePropScreen: return TNodName("Dolmec");
    case kDolmecSitePropSetList: return TNodName("SetList");
    case kDolmecSitePropToggleBeep: return TNodName("ToggleBeep");
    default: return TNodRessKelBusSite::PropertyName(index);
  }
}

void TNodRessKelBusDolmec::Changed(TNod* node) {
  TNodRessKelBusSite::Changed(node);
  // Both the parent and the index are checked, because a node deeper in the tree may carry the
  // same index.
  if (node == nullptr || node->Parent() != this || node->PropertyIndex() != kDolmecSitePropToggleBeep)
    return;
  if (TNodDolmecStd* screen = Screen()) screen->SetBeepFlag(node->AsBoolean());
}

void TNodRessKelBusDolmec::IconRecord(TRessIconRecord& out) {
  TNodRessKelBusSite::IconRecord(out);
  out.Picture = kIconDolmecSite;
}

TNodDolmecStd* TNodRessKelBusDolmec::Screen() const {
  return NodCast<TNodDolmecStd>(PropertyNode(kDolmecSitePropScreen));
}

TNodSet* TNodRessKelBusDolmec::SetList() const {
  return NodCast<TNodSet>(PropertyNode(kDolmecSitePropSetList));
}

// ---- the network ----------------------------------------------------------------

void TNodNetComDolmec::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdNetComDolmec, kIconNetComDolmec, kTextDolmecNetLabel);
}

void TNodNetComDolmec::Action(int action) {
  TNodNetCom::Action(action);
  if (action != kActCreate) return;
  // A new panel line comes up without any setting: its connection on
  // protocol 6, started by itself, the network and its parent switched on.
  if (auto* cnx = NodCast<TNodConnexion>(PropertyNode(kComPropCnx))) {
    // Protocol and mode are set before the connection is switched on, so it does not start without
    // them.
    cnx->Setup(true, 1, "", "", "", kProtocolDolmec, kCnxModeCustomer);
    cnx->SetBoolean(true);
  }
  SetBoolean(true);
  // A network created on its own has no parent to switch on.
  if (Parent() != nullptr) Parent()->SetBoolean(true);
}
