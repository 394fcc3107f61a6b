/*
 * Sets up and keeps the site of one station: its protocol, kind and login, its appointment point
 * and the alias to its appointment agent. Creation makes the point in the resource folder; a site
 * that starts without the pointer finds the point again by name and class. ResetPointList puts
 * that point back after the inherited reset, so a build keeps it. RegisterQuorVClasses has to run
 * before sites are created or loaded by class.
 */
#include "remote/core/quorv_site.h"

#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "kernel/lib/dictionary.h"
#include "remote/core/quorv_agent.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_point.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteQuorV, TNodRessIESiteTeleVOPImport)

void TNodRessIESiteQuorV::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteQuorV, kIconIESite, kTextSiteQuorVLabel);
}

const TPropTable<TNodRessIESiteQuorV>& TNodRessIESiteQuorV::Props() {
  using T = TNodRessIESiteQuorV;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Declared({kQuorVSitePropAPTAgent, &TNodAliasTeleAgent::StaticClass, kPropFlagsStored, 0})
          .Named("APTAgent"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessIESiteQuorV::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESiteTeleVOPImport::PropertyName(index);
}

bool TNodRessIESiteQuorV::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteTeleVOPImport::GetProperty(index, rec);
}

bool TNodRessIESiteQuorV::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESiteTeleVOPImport::SetProperty(index, rec);
}

void TNodRessIESiteQuorV::Action(int action) {
  if (action == kActCreate) {
    // Flags, protocol set and kind set are in place before the inherited create action runs, so it
    // works with the QuorV choices.
    SetTeleFlags(uint8_t(TeleFlags() | kTeleFlagProcessClasses));
    SetSiteFlags(uint16_t(SiteFlags() | kIESiteDoExport | kIESiteDoImport | kTeleSiteLoginRow));
    SetProtocolSet(uint64_t(1) << kTeleProtocolVOP);
    SetKindSet(uint16_t(1u << kTeleKindQuorV));
  }
  TNodRessIESiteTeleVOPImport::Action(action);
  // The lookup waits until the inherited start action is done; a site that has just created its
  // point keeps the pointer it has.
  if (action == kActStart) FindAppointment();
  if (action != kActCreate) return;
  // The log-in QuorV stations expect; the password is left to the
  // installer (no built-in password).
  SetLogin("SYSTEM");
  SetKind(kTeleKindQuorV);
  SetChildBoolean(kIESitePropBuild, true);
  Props().Declare(*this);
  // The alias is limited to QuorV agents, the same class AppointmentAgent casts to.
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kQuorVSitePropAPTAgent)))
    alias->SetTargetClass(TNodAgentTeleQuorV::StaticClass());
  NodSetPinState(this, kRessPropFault, false, false, 12);
  NodSetPinState(this, kRessPropSynchro, false, false, 14);
  NodSetPinState(this, kIESitePropConnected, false, true, 16);
  NodSetPinState(this, kIESitePropDateExchange, false, true, 17);
  // Without a resource folder the site is still created, but appointment_ stays null, so callers
  // of Appointment() must allow for that.
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
    TNod* point = folder->CreateNamedRessource(TNodRessIEQuorVAppointment::StaticClass(), this,
                                               kQuorVAppointmentMark, kQuorVAppointmentName);
    appointment_ = NodCast<TNodRessIEQuorVAppointment>(point);
    if (appointment_ != nullptr)
      appointment_->SetChildText(kRessPropTitle, Lang(kTextQuorVAppointmentSection));
  }
}

void TNodRessIESiteQuorV::FindAppointment() {
  if (appointment_ != nullptr) return;
  appointment_ = NodCast<TNodRessIEQuorVAppointment>(
      ChildByNameOfClass(kQuorVAppointmentName, TNodRessIEQuorVAppointment::StaticClass()));
}

void TNodRessIESiteQuorV::ChildRemoved(TNod* child) {
  TNodRessIESiteTeleVOPImport::ChildRemoved(child);
  // The pointer does not own the point; clearing it here keeps ResetPointList from listing a
  // removed child.
  if (child == appointment_) appointment_ = nullptr;
}

const TNodClass& TNodRessIESiteQuorV::AddressClass() const {
  // Points of this site get the address class that follows the exchange on the appointment point
  // and acts as a plain VOP address on the others.
  return TNodPropIEAddressQuorV::StaticClass();
}

void TNodRessIESiteQuorV::ResetPointList() {
  TNodRessIESiteTeleVOPImport::ResetPointList();
  // The pointer is looked up again first, in case the point exists but was not yet cached.
  FindAppointment();
  AddBuiltPoint(appointment_);
}

TNod* TNodRessIESiteQuorV::AppointmentAgent() const {
  TNod* alias = PropertyNode(kQuorVSitePropAPTAgent);
  // An answer equal to the site itself counts as no alias. The cast below then turns an agent of
  // another class into null.
  if (alias == nullptr || alias == this) return nullptr;
  return NodCast<TNodAgentTeleQuorV>(NodResolveAlias(alias));
}

void TNodRessIESiteQuorV::HtmlCommunicationRows(TRessPage& page) {
  TNodFolderTelegestion* folder = TelegestionFolder();
  TNod* alias = PropertyNode(kQuorVSitePropAPTAgent);
  if (folder == nullptr || alias == nullptr || alias == this || page.UserLevel() < 3) return;
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextQuorVAppointmentSection);
  html.BeginLabelRow(Lang(kTextQuorVAgentRow), 0);
  // The choice can be edited only if the page allows editing and the user may change the alias
  // itself; otherwise the agent is only shown.
  folder->HtmlAgentSelect(html, *alias, TNodAgentTeleQuorV::StaticClass(), ProtocolSet(),
                          html.CanEdit && page_access::MayChange(html, *alias));
  html.EndLabelRow();
}

TNodRessIESiteQuorV* CreateQuorVSite(std::string_view identity, TNod* connection) {
  auto* site = NodCast<TNodRessIESiteQuorV>(
      CreateVOPImportSite(TNodRessIESiteQuorV::StaticClass(), identity, connection));
  // The kind is set again after the shared creation, so the site ends up as QuorV whatever that
  // step left there.
  if (site != nullptr) site->SetKind(kTeleKindQuorV);
  return site;
}

void RegisterQuorVClasses() {
  RegisterNodClass(TNodRessIESiteQuorV::StaticClass());
  RegisterNodClass(TNodRessIEQuorV::StaticClass());
  RegisterNodClass(TNodRessIEQuorVAppointment::StaticClass());
  RegisterNodClass(TNodPropIEAddressQuorV::StaticClass());
  RegisterNodClass(TNodAgentTeleQuorV::StaticClass());
  // The agent class is registered twice on purpose: as a node class like the others, and as an
  // agent class.
  RegisterAgentClass(TNodAgentTeleQuorV::StaticClass());
}
