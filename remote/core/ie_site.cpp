#include "remote/core/ie_site.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "remote/core/ie_point.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_page.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddress, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESite, TNodRess)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
// The format of DateExchange's text.
constexpr int kDateFormat = 8;

}  // namespace

void ForEachIEPoint(TNod* root, const std::function<void(TNodRessImportExport_*)>& f) {
  for (TNod* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* point = NodCast<TNodRessImportExport_>(c)) f(point);
    ForEachIEPoint(c, f);
  }
}

// ---------------------------------------------------------------------------
// TNodPropIEAddress

void TNodPropIEAddress::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

bool TNodPropIEAddress::GetValue(TVODRecord& rec) {
  MakeValueString(rec, AddressText());
  return true;
}

bool TNodPropIEAddress::SetValue(const TVODRecord& rec) {
  SetAddressText(ValueAsText(rec));
  return true;
}

// ---------------------------------------------------------------------------
// TNodRessIESite

void TNodRessIESite::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteBase, kIconIESite, kTextIESiteLabel);
}

const TPropTable<TNodRessIESite>& TNodRessIESite::Props() {
  using P = TProps<TNodRessIESite>;
  using T = TNodRessIESite;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kIESitePropConnected), &T::connected_),
      P::Computed(PropByHand(kIESitePropDateExchange),
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(n.date_exchange_, kDateFormat));
                    return true;
                  }),
      P::Long(PropByHand(kIESitePropCountExchange), &T::count_exchange_, 0, kIECountMax),
      P::Bool(PropByHand(kIESitePropNeedExport), &T::need_export_)
          .WrittenBy([](T&, int32_t, const TVODRecord&) { return true; }),
      P::Declared({kIESitePropConnexion, &TNodAlias::StaticClass, kFlags, kTextIEConnexion}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESite::Action(int action) {
  TNodRess::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kIESitePropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                kTextIEConnected, false, true, 14);
  NodDeclarePin(this, kIESitePropDateExchange, TNodPropIOOutVirtualString::StaticClass(),
                kTextIEDateExchange, false, true, 16);
  NodDeclarePin(this, kIESitePropCountExchange, TNodPropIOOutVirtualAnalog::StaticClass(),
                kTextIECountExchange, false, true, 18);
  if (site_flags_ & kIESiteNeedExport) {
    NodDeclarePin(this, kIESitePropNeedExport, TNodPropIOOutVirtualDigital::StaticClass(),
                  kTextIENeedExport, false, true, 6);
  }
  if (site_flags_ & kIESiteDoExport) {
    NodDeclarePin(this, kIESitePropDoExport, TNodPropIOInBoolean::StaticClass(), kTextIEDoExport,
                  false, true, 16);
  }
  if (site_flags_ & kIESiteDoImport) {
    NodDeclarePin(this, kIESitePropDoImport, TNodPropIOInBoolean::StaticClass(), kTextIEDoImport,
                  false, true, 18);
  }
  connexion_ = NodCast<TNodAlias>(Props().Declare(*this, kIESitePropConnexion));
  if (connexion_ != nullptr) connexion_->SetTargetClass(TNodConnexion::StaticClass());
}

void TNodRessIESite::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == connexion_) connexion_ = nullptr;
}

bool TNodRessIESite::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessIESite::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessIESite::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    if (index == kIESitePropDoExport || index == kIESitePropDoImport) {
      TVODRecord rec;
      if (node->GetValue(rec) && ValueAsBoolean(rec)) {
        if (index == kIESitePropDoExport) ExportAll();
        if (index == kIESitePropDoImport) ImportAll();
      }
      return;
    }
    if (index == kIESitePropConnected) SetWitnessInput(Running() && !connected_);
  }
  TNodRess::Changed(node);
}

void TNodRessIESite::Cycle() {
  if (connected_ && LocalNow() > date_exchange_ + disconnect_delay_) MarkDisconnected();
}

std::string TNodRessIESite::ValueText() {
  return std::string(GetLangText(connected_ ? kTextIEConnectedText : kTextIEUnconnectedText));
}

void TNodRessIESite::SynchroChanged(TNodRessImportExport_* point, bool flag) {
  (void)point;
  if (!flag) {
    ForEachIEPoint(this, [&flag](TNodRessImportExport_* p) {
      if (p->Running() && p->Synchro()) flag = true;
    });
  }
  SetSynchro(flag);
}

void TNodRessIESite::ExchangeDone() {
  StoreBoolean(kIESitePropConnected, true, connected_);
  date_exchange_ = LocalNow();
  if (TNod* pin = PropertyNode(kIESitePropDateExchange)) pin->NotifyChange();
  if (count_exchange_ < kIECountMax) StoreLong(kIESitePropCountExchange, count_exchange_ + 1, count_exchange_);
}

void TNodRessIESite::ResetStatistics() {
  count_exchange_ = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* point = NodCast<TNodRessImportExport_>(c)) point->ResetImportStats();
}

void TNodRessIESite::DeleteInvalidPoints() {
  TNod* c = LastChild();
  while (c != nullptr) {
    TNod* previous = c->PrevSibling();
    auto* point = NodCast<TNodRessImportExport_>(c);
    if (point != nullptr && !point->Enabled() && (point->PointFlags() & kIEPointKeep) == 0)
      DeleteChild(point);
    c = previous;
  }
}

void TNodRessIESite::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.UserLevel() < kIELevelInstaller) return;
  page.Html.AddTitleSubmitButton(kPicIEDeleteInvalid, GetLangText(kTextIEDeleteInvalid),
                                 kIECmdDeleteInvalid);
  page.Html.AddTitleSubmitButton(kPicIEResetStats, GetLangText(kTextIEResetStats),
                                 kIECmdResetStats);
}

bool TNodRessIESite::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (page.UserLevel() < kIELevelInstaller) return false;
  if (code == kIECmdResetStats) ResetStatistics();
  if (code == kIECmdDeleteInvalid) DeleteInvalidPoints();
  return false;
}

void TNodRessIESite::MarkDisconnected() { StoreBoolean(kIESitePropConnected, false, connected_); }

void TNodRessIESite::ExportAll() {
  ForEachIEPoint(this, [](TNodRessImportExport_* p) { p->RequestExport(); });
}

void TNodRessIESite::ImportAll() {
  ForEachIEPoint(this, [](TNodRessImportExport_* p) { p->RequestImport(); });
}

void TNodRessIESite::SetNeedExport(bool flag) {
  StoreBoolean(kIESitePropNeedExport, flag, need_export_);
}

TNodConnexion* TNodRessIESite::Connexion() const {
  return connexion_ != nullptr ? NodCast<TNodConnexion>(connexion_->Target()) : nullptr;
}

void TNodRessIESite::SetConnexion(TNod* connection) {
  if (connexion_ != nullptr && connection != nullptr) {
    connexion_->SetTargetPath(connection->FullPath());
  }
}

void InstallIESiteConnexionNote() {
  SetConnexionSubscriberNote([](TNod& owner, THTMLBuffer& page) {
    if (auto* site = NodCast<TNodRessIESite>(&owner)) site->ExportHook(page);
  });
}
