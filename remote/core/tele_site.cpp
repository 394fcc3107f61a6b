#include "remote/core/tele_site.h"

#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/system/system_node.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessIESiteTele, TNodRessIESite)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteVN, TNodRessIESiteTele)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessIESiteTeleVOPImport, TNodRessIESiteTele)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteVOP, TNodRessIESiteTeleVOPImport)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteQuorV, TNodRessIESiteTeleVOPImport)

namespace {

constexpr size_t kIdentityMax = 63;
constexpr size_t kVNIdentityMax = 15;
constexpr size_t kLoginMax = 63;
constexpr size_t kPSWMax = 15;
constexpr size_t kPhoneMax = 47;
constexpr size_t kReferenceMax = 15;

template <class T>
T* CreateSite(std::string_view identity, TNod* connection) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  auto* site = NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  if (site == nullptr) return nullptr;
  site->SetIdentity(identity);
  site->SetChildText(kRessPropTitle, Cut(site->Identity(), kRessTitleMax));
  if (connection != nullptr) site->SetConnexion(connection);
  return site;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIESiteTele

void TNodRessIESiteTele::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconIESite, kTextIESiteLabel);
}

TNodName TNodRessIESiteTele::PropertyName(int32_t index) const {
  if (index == kTeleSitePropPhoneNumber) return TNodName("PhoneNumber");
  return TNodRessIESite::PropertyName(index);
}

void TNodRessIESiteTele::Action(int action) {
  TNodRessIESite::Action(action);
  if (action != kActCreate) return;
  DeclareProperty(kTeleSitePropIdentity, TNodPropVirtualString::StaticClass(), kPropFlagsStored,
                  kTextPropIdentity);
  DeclareProperty(kTeleSitePropKind, TNodPropVirtualSmall::StaticClass(), kPropFlagsStored,
                  kTextIEKind);
  DeclareProperty(kTeleSitePropLogin, TNodPropVirtualString::StaticClass(), kPropFlagsStored,
                  kTextPropLogin);
  DeclareProperty(kTeleSitePropPSW, TNodPropSecretString::StaticClass(), kPropFlagsStored,
                  kTextPropPSW);
  DeclareProperty(kTeleSitePropPhoneNumber, TNodPropVirtualString::StaticClass(), kPropFlagsStored,
                  0);
}

bool TNodRessIESiteTele::GetProperty(int32_t index, TVODRecord& rec) {
  switch (index) {
    case kTeleSitePropIdentity:
      MakeValueString(rec, identity_);
      return true;
    case kTeleSitePropKind:
      MakeValueSmall(rec, kind_);
      return true;
    case kTeleSitePropLogin:
      MakeValueString(rec, login_);
      return true;
    case kTeleSitePropPSW:
      MakeValueString(rec, psw_);
      return true;
    case kTeleSitePropPhoneNumber:
      MakeValueString(rec, phone_);
      return true;
    default:
      return TNodRessIESite::GetProperty(index, rec);
  }
}

bool TNodRessIESiteTele::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kTeleSitePropIdentity:
      SetIdentity(ValueAsText(rec));
      return true;
    case kTeleSitePropKind:
      PutSmallClamped(index, rec, kind_, kTeleKindMax, 0);
      return true;
    case kTeleSitePropLogin:
      PutStringTrunc(index, rec, login_, kLoginMax);
      return true;
    case kTeleSitePropPSW:
      PutStringTrunc(index, rec, psw_, kPSWMax);
      return true;
    case kTeleSitePropPhoneNumber:
      PutStringTrunc(index, rec, phone_, kPhoneMax);
      return true;
    default:
      return TNodRessIESite::SetProperty(index, rec);
  }
}

void TNodRessIESiteTele::StoreIdentity(std::string_view text, size_t length) {
  const std::string next = Cut(text, length);
  if (next == identity_) return;
  identity_ = next;
  NotifyChildChange(kTeleSitePropIdentity);
}

void TNodRessIESiteTele::SetIdentity(std::string_view text) {
  StoreIdentity(text, kIdentityMax);
}

void TNodRessIESiteTele::SetPSW(std::string_view text) {
  SetChildText(kTeleSitePropPSW, text);
}

void TNodRessIESiteTele::SetLogin(std::string_view text) {
  SetChildText(kTeleSitePropLogin, text);
}

void TNodRessIESiteTele::SetKind(int32_t kind) {
  SetChildLong(kTeleSitePropKind, kind);
}

// ---------------------------------------------------------------------------
// Site network, VOP and QuorV sites

void TNodRessIESiteVN::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteVN, kIconIESite, kTextSiteVNLabel);
}

TNodName TNodRessIESiteVN::PropertyName(int32_t index) const {
  if (index == kVNSitePropReference) return TNodName("Reference");
  return TNodRessIESiteTele::PropertyName(index);
}

void TNodRessIESiteVN::Action(int action) {
  TNodRessIESiteTele::Action(action);
  if (action != kActCreate) return;
  reference_ = "?";
  DeclareProperty(kVNSitePropReference, TNodPropVirtualString::StaticClass(), kPropFlagsStored, 0);
}

bool TNodRessIESiteVN::GetProperty(int32_t index, TVODRecord& rec) {
  if (index == kVNSitePropReference) {
    MakeValueString(rec, reference_);
    return true;
  }
  return TNodRessIESiteTele::GetProperty(index, rec);
}

bool TNodRessIESiteVN::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index == kVNSitePropReference) {
    PutStringTrunc(index, rec, reference_, kReferenceMax);
    return true;
  }
  return TNodRessIESiteTele::SetProperty(index, rec);
}

void TNodRessIESiteVN::SetIdentity(std::string_view text) {
  StoreIdentity(StrTrim(text), kVNIdentityMax);
}

void TNodRessIESiteTeleVOPImport::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconIESite, kTextIESiteLabel);
}

void TNodRessIESiteTeleVOPImport::SetIdentity(std::string_view text) {
  StoreIdentity(StrTrim(text), kIdentityMax);
}

void TNodRessIESiteVOP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteVOP, kIconIESite, kTextSiteVOPLabel);
}

void TNodRessIESiteQuorV::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteQuorV, kIconIESite, kTextSiteQuorVLabel);
}

void TNodRessIESiteQuorV::Action(int action) {
  TNodRessIESiteTeleVOPImport::Action(action);
  if (action != kActCreate) return;
  // The log-in QuorV stations expect; the password is left to the
  // installer (no built-in password).
  SetLogin("SYSTEM");
  SetKind(kTeleKindQuorV);
}

// ---------------------------------------------------------------------------

TNodRessIESiteVN* CreateVNSite(std::string_view identity, int32_t peer_kind) {
  TNodRessIESiteVN* site = CreateSite<TNodRessIESiteVN>(identity, nullptr);
  if (site != nullptr) site->SetKind(peer_kind);
  return site;
}

TNodRessIESiteVOP* CreateVOPSite(std::string_view identity, TNod* connection) {
  return CreateSite<TNodRessIESiteVOP>(identity, connection);
}

TNodRessIESiteQuorV* CreateQuorVSite(std::string_view identity, TNod* connection) {
  TNodRessIESiteQuorV* site = CreateSite<TNodRessIESiteQuorV>(identity, connection);
  if (site != nullptr) site->SetKind(kTeleKindQuorV);
  return site;
}
