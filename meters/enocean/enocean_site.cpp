/*
 * Routes each telegram to the device point with the sender's ID, or may keep it for learning when
 * no point has that ID. HandleTelegram tries the teach-in profile first, then compares telegram
 * types, and only then decodes and counts. Learning runs through slot_: HandleTelegram fills it,
 * OfferedClasses lists the classes that fit its telegram type, and CreateLearntPoint empties it,
 * builds the point and sends the kept telegram through HandleTelegram again. Properties not found
 * in the site's own table are passed on to the base class.
 */
#include "meters/enocean/enocean_site.h"

#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_point.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIE_BXSNet, TNodRessIESite)

namespace {

constexpr size_t kTitleMax = 63;

// The learning page's two columns.
constexpr int32_t kOfferOrder[] = {360, 361, 362, 368, 363, 364, 365, 366, 369, 370, 373, 374, 375};

void ForEachDevice(TNod* root, const std::function<bool(TNodRessIEEOM*)>& f) {
  for (TNod* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    // A device point holds only its properties: no walk below it.
    if (auto* point = NodCast<TNodRessIEEOM>(child)) {
      if (f(point)) return;
      continue;
    }
    // Resource nodes with children are searched as well, so points may sit in folders at any
    // depth; other nodes are passed over with all they contain.
    if (child->FirstChild() != nullptr && NodCast<TNodRess>(child) != nullptr) ForEachDevice(child, f);
  }
}

}  // namespace

void TNodRessIE_BXSNet::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdEnOceanSite, kIconIESite, kTextEnoLabelSite);
}

const TPropTable<TNodRessIE_BXSNet>& TNodRessIE_BXSNet::Props() {
  using P = TProps<TNodRessIE_BXSNet>;
  using T = TNodRessIE_BXSNet;
  constexpr auto kAlias = &TNodAlias::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kEnoPropCnx2, kAlias, kPropFlagsStored, kTextEnoPropCnx2}),
      P::Declared({kEnoPropCnx3, kAlias, kPropFlagsStored, kTextEnoPropCnx3}),
      P::Declared({kEnoPropCnx4, kAlias, kPropFlagsStored, kTextEnoPropCnx4}),
      P::Small({kEnoPropSearchMode, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextEnoPropSearchMode},
               &T::search_mode_, 0, 2),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIE_BXSNet::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActStart) SetDisconnectDelay(kEnoSiteSilenceS);
  if (action != kActCreate) return;
  SetDisconnectDelay(kEnoSiteSilenceS);
  NodSetPinState(this, kRessPropFault, false, true, 10);
  NodSetPinState(this, kRessPropSynchro, false, false, 0);
  // Relies on the ids of Cnx2 to Cnx4 being consecutive: i = 2 has to give kEnoPropCnx4.
  for (int i = 0; i < 3; ++i) {
    cnx_[i] = NodCast<TNodAlias>(Props().Declare(*this, kEnoPropCnx2 + i));
    if (cnx_[i] != nullptr) cnx_[i]->SetTargetClass(TNodConnexion::StaticClass());
  }
  Props().Declare(*this, kEnoPropSearchMode);
}

void TNodRessIE_BXSNet::ChildRemoved(TNod* child) {
  TNodRessIESite::ChildRemoved(child);
  // The aliases are plain pointers to child nodes. One left set after its child is removed would
  // be followed by ServesConnexion and the parameters page.
  for (TNodAlias*& alias : cnx_)
    if (child == alias) alias = nullptr;
}

bool TNodRessIE_BXSNet::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table, and the base class is asked. A served
  // false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIE_BXSNet::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

const TNodClass& TNodRessIE_BXSNet::AddressClass() const { return TNodRessIEEnOceanAdd::StaticClass(); }

bool TNodRessIE_BXSNet::ServesConnexion(const TNod* connection) const {
  // Without this test a null connection would match an alias whose Target() is null.
  if (connection == nullptr) return false;
  if (ConnexionAlias() != nullptr && ConnexionAlias()->Target() == connection) return true;
  for (TNodAlias* alias : cnx_)
    if (alias != nullptr && alias->Target() == connection) return true;
  return false;
}

TNodRessIEEOM* TNodRessIE_BXSNet::FindDevice(uint32_t sender_id) {
  // A walk per telegram: a site holds at most a few hundred devices, and the
  // bench shows the walk well above any radio's rate.
  TNodRessIEEOM* found = nullptr;
  ForEachDevice(this, [&](TNodRessIEEOM* point) {
    // The address test comes first, so that a point without one cannot match through whatever
    // SenderId() then returns.
    if (!point->HasAddress() || point->SenderId() != sender_id) return false;
    found = point;
    return true;
  });
  return found;
}

bool TNodRessIE_BXSNet::HandleTelegram(const TEnOceanTelegram& telegram, TNodRessIEEOM*& device) {
  device = nullptr;
  ExchangeDone();
  TNodRessIEEOM* point = FindDevice(telegram.senderId);
  if (point == nullptr) {
    // The result stays false even when the telegram is kept, because no point has taken it.
    if (EnOceanKeepForLearning(uint8_t(search_mode_), !SlotHolds(), telegram)) slot_ = telegram;
    return false;
  }
  TEnOceanProfile profile;
  // Tested before the telegram type, so a profile is stored even if the point's class expects
  // another type. It neither reaches DecodeTelegram nor raises the reception count.
  if (EnOceanTeachInProfile(telegram, profile)) {
    point->StoreProfile(profile);
    if (EnOceanIsTeachInQuery(telegram)) point->TeachInHeard();
    device = point;
    return true;
  }
  // An expected type of 0 accepts nothing; without the second test, a telegram whose type also
  // maps to 0 would match it.
  if (EnOceanOrgOf(telegram.type) != point->ExpectedOrg() || point->ExpectedOrg() == 0) return false;
  // Set before decoding, so the caller learns the sender's point even when the decoder refuses the
  // telegram.
  device = point;
  if (!point->DecodeTelegram(telegram)) return false;
  point->CountReception();
  return true;
}

std::vector<int32_t> TNodRessIE_BXSNet::OfferedClasses() const {
  std::vector<int32_t> offered;
  if (!SlotHolds()) return offered;
  const uint8_t org = EnOceanOrgOf(slot_.type);
  for (int32_t id : kOfferOrder) {
    const TNodClass& cls = NodClassByID(id);
    if (!cls.InheritsFrom(TNodRessIEEOM::StaticClass())) continue;
    const TEnOceanClassRow* row = EnOceanClassById(uint16_t(id));
    // Class 375 counts as 4BS when it has no row. Any other id without a row gets 0, which the
    // test below never lets match.
    const uint8_t expected = row != nullptr ? row->expectedOrg : (id == 375 ? kEnOceanEsp24bs : 0);
    if (org != 0 && expected == org) offered.push_back(id);
  }
  return offered;
}

TNodRessIEEOM* TNodRessIE_BXSNet::CreateLearntPoint(int32_t class_id) {
  // The copy has to come before the slot is cleared, as all later steps read it. If one of them
  // fails, the telegram is gone and the installer has to wait for another.
  const TEnOceanTelegram kept = slot_;
  ClearLearningSlot();
  if (kept.senderId == 0) return nullptr;
  const TNodClass& cls = NodClassByID(class_id);
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || !cls.InheritsFrom(TNodRessIEEOM::StaticClass())) return nullptr;
  auto* point = NodCast<TNodRessIEEOM>(folder->CreateRessource(cls, this));
  if (point == nullptr) return nullptr;
  TVODRecord title;
  const std::string text = Lang(kTextEnoSensor) + " ID=" + EnOceanAddressText(kept.senderId);
  MakeValueString(title, text.substr(0, kTitleMax));
  point->SetProperty(kRessPropTitle, title);
  // Has to precede HandleTelegram, which finds the point by this ID. Otherwise the sender would
  // still be unknown, and the telegram could land in the slot again.
  point->SetSenderId(kept.senderId);
  TNodRessIEEOM* device = nullptr;
  // The result is not checked: the new point is returned even if its decoder refuses the telegram.
  HandleTelegram(kept, device);
  return point;
}

void TNodRessIE_BXSNet::ResetAllStatistics() {
  ResetStatistics();
  ForEachDevice(this, [](TNodRessIEEOM* point) {
    point->ResetReceptionCount();
    // False lets the walk go on to the next point.
    return false;
  });
}

void RegisterEnOceanSiteClass() { RegisterNodClass(TNodRessIE_BXSNet::StaticClass()); }
