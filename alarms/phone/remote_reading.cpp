/*
 * Calls remote sites over modem lines to collect their data, either when a site asks for it or for
 * all bound sites at once. Dispatch and CallAll choose the sites, and both go through NewCall,
 * which queues an action and marks the kinds of data wanted. The action then fills its call
 * request from the site and the agent, and CallEvent watches the marks to decide when the
 * collection is over. Execute handles retries and copies the action's state to the site. The marks
 * must be set before the call connects, because a tick that finds none pending confirms the call.
 */
#include "alarms/phone/remote_reading.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/phone/modem_lines.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "links/core/protocol_registry.h"
#include "remote/core/tele_site.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTeleReleve, TNodAgentTelegestion)

namespace {
// One bit for each accepted protocol number: 2, 3 and 29. The list of choices in
// HtmlSettingsSection repeats these numbers, so the two must change together.
constexpr TProtocolSet kReleveProtocols =
    (TProtocolSet{1} << 2) | (TProtocolSet{1} << 3) | (TProtocolSet{1} << 29);
}  // namespace

// ---- TNodAgentTeleReleve -------------------------------------------------------

void TNodAgentTeleReleve::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentReleve, kIconNode, kTextReleveLabel);
}

const TPropTable<TNodAgentTeleReleve>& TNodAgentTeleReleve::Props() {
  using T = TNodAgentTeleReleve;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // Protocol goes through a pair of functions so that a write can be checked. Call has no field in
  // the agent: it is a child node, and its changes arrive through Changed.
  static constexpr P::Row kRows[] = {
      P::Computed({kRelevePropProtocol, kVSmall, kFlags, 0}, &T::ReadProtocol, &T::WriteProtocol)
          .Named("Protocol"),
      P::Declared({kRelevePropCall, &TNodAliasBoolean::StaticClass, kFlags, 0}).Named("Call"),
      P::Bool({kRelevePropJrnl, kVBool, kFlags, 0}, &T::jrnl_).Named("Jrnl"),
      P::Bool({kRelevePropStatus, kVBool, kFlags, 0}, &T::status_).Named("Status"),
      P::Bool({kRelevePropLine, kVBool, kFlags, 0}, &T::line_).Named("Line"),
      P::Small({kRelevePropNbModemDispo, kVSmall, kFlags, 0}, &T::nb_modem_dispo_)
          .Named("NbModemDispo"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTeleReleve::Action(int action) {
  if (action == kActCreate) {
    recipient_class_ = &TNodRessIESiteTele::StaticClass();
    recipient_caption_ = kTextReleveSites;
  }
  TNodAgentTelegestion::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodAgentTeleReleve::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTelegestion::PropertyName(index);
}

bool TNodAgentTeleReleve::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTelegestion::GetProperty(index, rec);
}

bool TNodAgentTeleReleve::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTelegestion::SetProperty(index, rec);
}

bool TNodAgentTeleReleve::ReadProtocol(TNodAgentTeleReleve& agent, TVODRecord& rec) {
  MakeValueSmall(rec, int8_t(agent.protocol_));
  return true;
}

bool TNodAgentTeleReleve::WriteProtocol(TNodAgentTeleReleve& agent, int32_t,
                                        const TVODRecord& rec) {
  // A number outside the set does not make the write fail: 5 or 14 is stored as 0 and the write
  // still counts as served.
  agent.protocol_ = CheckProtocolNumber(ValueAsLong(rec), kReleveProtocols);
  return true;
}

void TNodAgentTeleReleve::Changed(TNod* node) {
  TNodAgentTelegestion::Changed(node);
  // Only direct children matter here; the agent's own changes and those of deeper nodes end at
  // this point.
  if (node == nullptr || node == this || node->Parent() != this) return;
  if (node->PropertyIndex() != kRelevePropCall) return;
  const bool on = node->AsBoolean();
  if (on && !call_seen_) CallAll();  // the rising edge only
  // Recorded for both directions, so a repeated true does nothing until Call has gone back to
  // false. A rise seen while the agent is disabled is recorded too, although CallAll then queues
  // nothing.
  call_seen_ = on;
}

// Looks at no more than 11 sites in a pass and resumes where the last pass stopped. With 30 sites
// and no requests, the passes cover positions 0 to 10, then 11 to 21, then 22 to 29 and 0 to 2. A
// pass queues one call at most.
void TNodAgentTeleReleve::Dispatch() {
  const std::vector<TNod*> sites = Recipients();
  for (int n = 0; n < kReleveScanMax && !sites.empty(); ++n) {
    // The site list is fetched anew in each pass and may have become shorter, so the saved
    // position is checked before it is used as an index.
    if (scan_position_ >= sites.size()) scan_position_ = 0;
    auto* site = NodCast<TNodRessIESiteTele>(sites[scan_position_]);
    // The request is read last, so a site that cannot be queued for now is not asked for it.
    if (site != nullptr && CanQueueFor(site) && site->CallRequested()) {
      NewCall(*site);  // this site is looked at again next time
      break;
    }
    ++scan_position_;
  }
  // Reached on every path, even with no sites, so the scan goes on.
  ScheduleIn(100);
}

void TNodAgentTeleReleve::CallAll() {
  TNodTeleActionFolder* folder = TeleActionFolder();
  if (!Enabled() || folder == nullptr) return;
  // Bit n stands for state n, so 0x0F covers 1, 2, 4 and 8. An earlier call in a higher state does
  // not stop a new one.
  constexpr uint32_t kPending = 0x0F;  // states 0 to 3
  for (TNod* node : Recipients()) {
    auto* site = NodCast<TNodRessIESiteTele>(node);
    // Unlike Dispatch, this does not look for a request from the site; being able to be called is
    // enough.
    if (site == nullptr || !site->CanCall()) continue;
    if (folder->FindAction(this, site, kPending) != nullptr) continue;
    NewCall(*site);
  }
}

TATAction* TNodAgentTeleReleve::NewCall(TNodRessIESiteTele& site) {
  auto* action = static_cast<TATActionTeleReleve*>(
      QueueTeleAction(std::make_unique<TATActionTeleReleve>(this, &site)));
  // Nothing was queued, so there is no action to mark.
  if (action == nullptr) return nullptr;
  action->KeepFor(kReleveLifeSecs);
  if (jrnl_) action->SetMark(kMarkLog, kMarkAsked);
  if (line_) action->SetMark(kMarkHistorical, kMarkAsked);
  if (status_) action->SetMark(kMarkStatus, kMarkAsked);
  // Asked whatever the flags say, so a new call has at least one pending mark. With all three
  // flags on, protocol 2 asks for marks 0, 2, 4 and 12, and protocol 3 adds 5.
  action->SetMark(kMarkBuild, kMarkAsked);
  if (protocol_ == 3) action->SetMark(kMarkVOP, kMarkAsked);
  // Gives the site a report as soon as the call is queued, before its first Execute.
  action->PublishStatus();
  return action;
}

void TNodAgentTeleReleve::HtmlSettingsSection(THTMLBuffer& page) {
  page.WriteSectionRowId(kTextPhoneParameters);
  std::string choices;
  for (int number : {2, 3, 29}) {
    // The current protocol gets a leading "#". With 3 stored, the list has the form
    // 2=name|#3=name|29=name|, and with 0 stored no entry is marked.
    if (number == protocol_) choices += "#";
    choices += std::to_string(number) + "=" + ProtocolName(number) + "|";
  }
  page.WritePropChoiceRow(Lang(kTextPhoneProtocol), kRelevePropProtocol, choices, 160);
  page.WritePropLinkedRowId(kTextReleveCallAll, kRelevePropCall, 160);
  page.WriteSectionRowId(kTextReleveStatement);
  page.WriteNodCheckBoxRow(Lang(kTextReleveLog), page.CanEdit, PropertyNode(kRelevePropJrnl));
  page.WriteNodCheckBoxRow(Lang(kTextReleveStatus), page.CanEdit, PropertyNode(kRelevePropStatus));
  page.WriteNodCheckBoxRow(Lang(kTextReleveHistorical), page.CanEdit,
                           PropertyNode(kRelevePropLine));
}

// ---- TATActionTeleReleve ---------------------------------------------------------

TATActionTeleReleve::TATActionTeleReleve(TNodAgentTeleReleve* agent, TNodRessIESiteTele* site)
    : TATActionTeleAlarmData(agent, nullptr, site) {
  // The site serves as both recipient and target; no user entry belongs to such a call, hence the
  // null passed to the base.
  Target = site;
}

TNodRessIESiteTele* TATActionTeleReleve::Site() const {
  return NodCast<TNodRessIESiteTele>(Recipient());
}

void TATActionTeleReleve::PublishStatus() {
  if (TNodRessIESiteTele* site = Site())
    site->SetAgentStatus(StatusText(), Attempts(), State(), StatusDate(), Created());
}

void TATActionTeleReleve::Execute() {
  TATActionTeleAlarmData::Execute();
  if (State() == kActionError && IsRetryableResult(Result())) Retry();
  // Worked out after Retry, because a retry that is granted takes the action out of the error
  // state and reporting must then go on.
  const bool final = State() == kActionConfirmed || State() == kActionError;
  if (!final) {
    PublishStatus();
  } else if (!published_) {
    // Later steps of an ended action stay silent; otherwise they could overwrite the report of a
    // newer call to the same site.
    published_ = true;
    PublishStatus();
  }
}

std::string TATActionTeleReleve::StatusText() const {
  return TATActionTeleAlarmData::StatusText() + MarksText();
}

void TATActionTeleReleve::FillCallRequest(TCnxRequest& request) {
  TNodRessIESiteTele* site = Site();
  auto* agent = dynamic_cast<TNodAgentTeleReleve*>(Agent());
  if (site == nullptr || agent == nullptr) {
    ClearCnxRequest(request);
    return;
  }
  InitCnxRequest(NodClassID(ModemLines().LineClass()), agent->ProtocolNumber(),
                 site->SiteCaption(), request, uint8_t(site->Kind()), 1, {}, site->PSW(),
                 site->RemoteLogin());
  request.Phone = site->PhoneNumber().substr(0, kCnxPhoneMax);
  request.ActionId = int32_t(Id);
  PublishStatus();
}

// Decides whether this action may take a line now or must give way to another waiting action of
// the same agent. Actions whose next run is still ahead do not compete.
bool TATActionTeleReleve::CanCall() {
  TNodTeleActionFolder* folder = TeleActionFolder();
  if (folder == nullptr) return true;
  const int32_t now = UptimeSecs();
  for (TATAction* other = folder->FirstAction(); other != nullptr;
       other = TNodTeleActionFolder::NextAction(other)) {
    if (other == this || other->Agent() != Agent()) continue;
    if (other->State() != kActionWaitCall && other->State() != kActionWaitRetry) continue;
    if (other->NextRun() > now) continue;
    auto* rival = dynamic_cast<TATActionTeleReleve*>(other);
    const uint8_t rival_priority = rival != nullptr ? rival->priority_ : 0;
    // The smaller priority number goes first, and an action of another class counts as 0. Equal
    // numbers leave the choice to the tests below.
    if (rival_priority < priority_) return false;
    if (rival_priority > priority_) continue;
    // First attempts go ahead of repeats: with one attempt made, this action gives way to a due
    // rival that has made none.
    if (other->Attempts() < Attempts()) return false;
    if (other->Attempts() == Attempts() && other->NextRun() <= NextRun()) return false;
  }
  return true;
}

void TATActionTeleReleve::CallEvent(uint8_t kind) {
  if (kind == kCallEventTick) {
    TNodRessIESiteTele* site = Site();
    call_requested_ = site != nullptr && site->CallRequested();
    if (call_requested_) return;  // the running call serves the new request
    // A site whose Build is off has no configuration to read: the build
    // kind, asked of every call, would otherwise stay asked and the call
    // never end.
    if (site != nullptr && !site->BuildRequested() && Mark(kMarkBuild) == kMarkAsked)
      SetMark(kMarkBuild, kMarkDone);
    // The build mark is settled before this loop, so the same tick can still confirm. With the log
    // done and the status in progress the call stays open; once the status is done, a later tick
    // confirms it.
    for (int i = 0; i < kActionMarkCount; ++i) {
      const uint8_t mark = Mark(i);
      if (mark == kMarkAsked || mark == kMarkInProgress) return;  // still collecting
    }
    Confirmed();
  } else if (kind == kCallEventEnded) {
    for (int i = 0; i < kActionMarkCount; ++i) {
      const uint8_t mark = Mark(i);
      // Kinds that were not asked for stay at none and do not count against the call. The first
      // unfinished mark is enough to fail it, and the return keeps Fail from running twice.
      if (mark != kMarkNone && mark != kMarkDone) {
        Fail(kComEndTenta, {});
        return;
      }
    }
  }
}

void RegisterRemoteReadingAgent() { RegisterAgentClass(TNodAgentTeleReleve::StaticClass()); }
