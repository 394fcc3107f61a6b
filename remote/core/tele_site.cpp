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
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESite::PropertyName(index);
}

void TNodRessIESiteTele::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodRessIESiteTele>& TNodRessIESiteTele::Props() {
  using T = TNodRessIESiteTele;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      // Each class keeps the identity in its own form (SetIdentity).
      P::Computed(
          {kTeleSitePropIdentity, &TNodPropVirtualString::StaticClass, kPropFlagsStored,
           kTextPropIdentity},
          [](T& site, TVODRecord& rec) {
            MakeValueString(rec, site.identity_);
            return true;
          },
          [](T& site, int32_t, const TVODRecord& rec) {
            site.SetIdentity(ValueAsText(rec));
            return true;
          }),
      P::Small(
          {kTeleSitePropKind, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextIEKind},
          &T::kind_, 0, kTeleKindMax),
      P::Text({kTeleSitePropLogin, &TNodPropVirtualString::StaticClass, kPropFlagsStored,
               kTextPropLogin},
              &T::login_, kLoginMax),
      P::Text(
          {kTeleSitePropPSW, &TNodPropSecretString::StaticClass, kPropFlagsStored, kTextPropPSW},
          &T::psw_, kPSWMax),
      P::Text({kTeleSitePropPhoneNumber, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::phone_, kPhoneMax)
          .Named("PhoneNumber"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessIESiteTele::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteTele::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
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
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESiteTele::PropertyName(index);
}

void TNodRessIESiteVN::Action(int action) {
  TNodRessIESiteTele::Action(action);
  if (action != kActCreate) return;
  reference_ = "?";
  Props().Declare(*this);
}

const TPropTable<TNodRessIESiteVN>& TNodRessIESiteVN::Props() {
  using T = TNodRessIESiteVN;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Text({kVNSitePropReference, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::reference_, kReferenceMax)
          .Named("Reference"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessIESiteVN::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteTele::GetProperty(index, rec);
}

bool TNodRessIESiteVN::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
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
