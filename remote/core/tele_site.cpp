/*
 * Keeps the site's side of remote collection: whom to call and with what login, the agent's last
 * report, the events a station sends and the alarms of its points summed by class. The sites and
 * the address answer property reads and writes from a table first, and what the table lacks goes
 * to the base class. Call and clock requests are flags that stay up until taken or done. Points
 * pass witness changes up to their site, which turns them into the C pins. On creation, VOP sites
 * set their flags before the base handler runs and declare their own properties after it.
 */
#include "remote/core/tele_site.h"

#include <algorithm>

#include "alarms/core/tele_agent.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "links/core/tele_action.h"
#include "remote/core/date_formats.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_node.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessIESiteTele, TNodRessIESite)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessIESiteTeleVOPImport, TNodRessIESiteTele)
BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressVOP, TNodPropIEAddress)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessIEProcessClass, TNodRessImportExport_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteVOP, TNodRessIESiteTeleVOPImport)

namespace {

// Longest texts kept, in characters. The identity limit also cuts the agent's status, and the
// origin site and legend of a journal event.
constexpr size_t kIdentityMax = 63;
constexpr size_t kLoginMax = 63;
constexpr size_t kPSWMax = 15;
constexpr size_t kPhoneMax = 47;
constexpr size_t kActRunningMax = 255;
constexpr size_t kVOPAddressMax = 127;
constexpr int32_t kVOPAddressPropAddress = 1;
// Raising this takes more than the number: the property table has one hand-written C row per
// class, and the class sets are computed as uint16_t, which leaves room for 16 bits.
constexpr int kProcessClassCount = 10;
// A remote clock this far off (either way) asks a clock setting.
constexpr int64_t kClockToleranceSecs = 60;
// The agent's dates as the time base's format 8.

// The pin C<n>: bit n of the process-class set.
template <int N>
bool ClassPin(TNodRessIESiteTele& site, TVODRecord& rec) {
  // The class number is a template argument, so each C row of the constant table can hold a plain
  // function and the getter needs no index.
  MakeValueBoolean(rec, site.ProcessClassActive(N));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIESiteTele

void TNodRessIESiteTele::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconIESite, kTextIESiteLabel);
}

TNodName TNodRessIESiteTele::PropertyName(int32_t index) const {
  // A row without a name of its own gives an empty text here, and the base class then names the
  // property.
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESite::PropertyName(index);
}

const TPropTable<TNodRessIESiteTele>& TNodRessIESiteTele::Props() {
  using T = TNodRessIESiteTele;
  using P = TProps<T>;
  constexpr auto kString = &TNodPropVirtualString::StaticClass;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  static constexpr P::Row kRows[] = {
      // Each class keeps the identity in its own form (SetIdentity).
      P::Computed(
          {kTeleSitePropIdentity, kString, kPropFlagsStored, kTextPropIdentity},
          [](T& site, TVODRecord& rec) {
            MakeValueString(rec, site.identity_);
            return true;
          },
          [](T& site, int32_t, const TVODRecord& rec) {
            // Writes go through SetIdentity and not straight to the member, so a subclass's form,
            // such as the trimmed one of the VOP sites, also applies to a value set as a property.
            site.SetIdentity(ValueAsText(rec));
            return true;
          }),
      P::Small({kTeleSitePropKind, kSmall, kPropFlagsStored, kTextIEKind}, &T::kind_, 0,
               kTeleKindMax),
      P::Text({kTeleSitePropLogin, kString, kPropFlagsStored, kTextPropLogin}, &T::login_,
              kLoginMax),
      // Read empty but in the structure file (TNodPropSecretString).
      P::Text(
          {kTeleSitePropPSW, &TNodPropSecretString::StaticClass, kPropFlagsStored, kTextPropPSW},
          &T::psw_, kPSWMax),
      P::Small({kTeleSitePropDiffVN, kSmall, kPropFlagsStored, 0}, &T::diff_vn_, 0, 2)
          .Named("DiffVN"),
      P::Bool({kTeleSitePropRecordJrnl, kBool, kPropFlagsStored, 0}, &T::record_jrnl_)
          .Named("RecordJrnl"),
      P::Bool({kTeleSitePropRecordJrnlAll, kBool, kPropFlagsStored, 0}, &T::record_jrnl_all_)
          .Named("RecordJrnlAll"),
      P::Bool({kTeleSitePropRecordStatus, kBool, kPropFlagsStored, 0}, &T::record_status_)
          .Named("RecordStatus"),
      P::Bool({kTeleSitePropRecordLine, kBool, kPropFlagsStored, 0}, &T::record_line_)
          .Named("RecordLine"),
      P::Bool({kTeleSitePropDateSyncro, kBool, kPropFlagsStored, 0}, &T::date_syncro_)
          .Named("DateSyncro"),
      P::Declared({kTeleSitePropAgent, &TNodAliasTeleAgent::StaticClass, kPropFlagsStored, 0})
          .Named("Agent"),
      P::Text({kTeleSitePropPhoneNumber, kString, kPropFlagsStored, 0}, &T::phone_, kPhoneMax)
          .Named("PhoneNumber"),
      P::Bool({kTeleSitePropAutoStart, kBool, kPropFlagsStored, kTextPropAutoStart},
              &T::auto_start_),
      // The collection agent's report: read-only, not stored.
      P::Text({kTeleSitePropAgentStatus, kString, kPropFlagsShown, 0}, &T::agent_status_,
              kIdentityMax)
          .ReadOnly()
          .Named("AgentStatus"),
      P::Small({kTeleSitePropAgentStatusId, kSmall, kPropFlagsShown, 0}, &T::agent_status_id_)
          .ReadOnly()
          .Named("AgentStatusId"),
      P::Computed({kTeleSitePropAgentStatusDate, kString, kPropFlagsShown, 0},
                  [](T& site, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(site.agent_status_date_, kCompactDate));
                    return true;
                  })
          .Named("AgentStatusDate"),
      P::Computed({kTeleSitePropAgentCallDate, kString, kPropFlagsShown, 0},
                  [](T& site, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(site.agent_call_date_, kCompactDate));
                    return true;
                  })
          .Named("AgentCallDate"),
      P::Short({kTeleSitePropAgentTenta, &TNodPropVirtualShort::StaticClass, kPropFlagsShown, 0},
               &T::agent_tenta_)
          .ReadOnly()
          .Named("AgentTenta"),
      P::Computed(PropByHand(kTeleSitePropC0 + 0), &ClassPin<0>),
      P::Computed(PropByHand(kTeleSitePropC0 + 1), &ClassPin<1>),
      P::Computed(PropByHand(kTeleSitePropC0 + 2), &ClassPin<2>),
      P::Computed(PropByHand(kTeleSitePropC0 + 3), &ClassPin<3>),
      P::Computed(PropByHand(kTeleSitePropC0 + 4), &ClassPin<4>),
      P::Computed(PropByHand(kTeleSitePropC0 + 5), &ClassPin<5>),
      P::Computed(PropByHand(kTeleSitePropC0 + 6), &ClassPin<6>),
      P::Computed(PropByHand(kTeleSitePropC0 + 7), &ClassPin<7>),
      P::Computed(PropByHand(kTeleSitePropC0 + 8), &ClassPin<8>),
      P::Computed(PropByHand(kTeleSitePropC0 + 9), &ClassPin<9>),
      P::Text({kTeleSitePropActRunning, kString, kPropFlagsStored, 0}, &T::act_running_,
              kActRunningMax)
          .Named("ActRunning"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteTele::Action(int action) {
  // The base class handles the action first, so on creation the site's own properties are added to
  // a node the base has already set up.
  TNodRessIESite::Action(action);
  switch (action) {
    case kActCreate:
      agent_class_ = &TNodAgentTelegestion::StaticClass();
      // These defaults are set before the properties are declared: journal, status, line and clock
      // setting are on, and DiffVN 1 passes events on except disappearances and system events.
      record_jrnl_ = record_status_ = record_line_ = date_syncro_ = true;
      diff_vn_ = 1;
      // The properties are declared in several runs because the Call pin and the optional C pins
      // are made by hand between them. The agent alias must exist before the next lines can fetch
      // it and limit it to the agent class.
      Props().Declare(*this, kTeleSitePropIdentity, kTeleSitePropAgent);
      agent_ = NodCast<TNodAlias>(PropertyNode(kTeleSitePropAgent));
      if (agent_ != nullptr) agent_->SetTargetClass(*agent_class_);
      Props().Declare(*this, kTeleSitePropPhoneNumber);
      NodDeclarePinNamed(this, kTeleSitePropCall, TNodPropIOInBoolean::StaticClass(), "Call", false,
                         true, 2);
      Props().Declare(*this, kTeleSitePropAutoStart, kTeleSitePropAgentTenta);
      // The C pins exist only with this flag, so a subclass that wants them must have set it
      // before the creation action gets here. Pin C0 is declared with 5 as its last argument and
      // C9 with 14.
      if (tele_flags_ & kTeleFlagProcessClasses) {
        for (int n = 0; n < kProcessClassCount; ++n) {
          NodDeclarePinNamed(this, kTeleSitePropC0 + n, TNodPropIOOutVirtualDigital::StaticClass(),
                             "C" + std::to_string(n), false, true, int16_t(5 + n));
        }
      }
      Props().Declare(*this, kTeleSitePropActRunning);
      break;
    case kActStart:
      // Subclasses normalise a loaded identity.
      SetIdentity(identity_);
      // The agent's report describes the current run only and is not stored, so each start wipes
      // it until SetAgentStatus brings a new one.
      agent_status_ = "??";
      agent_tenta_ = 0;
      agent_call_date_ = agent_status_date_ = 0;
      agent_status_id_ = 0;
      // The pointer is only a cache of the alias node. It is looked up again here when creation
      // did not leave one or the child was removed since.
      if (agent_ == nullptr) agent_ = NodCast<TNodAlias>(PropertyNode(kTeleSitePropAgent));
      break;
    case kActRelease:
      // Actions refer to their site by pointer (see RunningAction), so they must go before the
      // site does.
      if (TNodTeleActionFolder* folder = TeleActionFolder()) folder->FreeActions(nullptr, this);
      break;
    default:
      break;
  }
}

void TNodRessIESiteTele::ChildRemoved(TNod* child) {
  TNodRessIESite::ChildRemoved(child);
  // Without this, Agent() would go on resolving an alias that is no longer a child of the site.
  if (child == agent_) agent_ = nullptr;
}

bool TNodRessIESiteTele::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is optional. Empty means it has no such row and the base is asked, while a
  // row that answers false ends the search with false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteTele::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

void TNodRessIESiteTele::Changed(TNod* node) {
  // Only changes of the site's direct children are looked at below. A null node, the site itself
  // or a deeper node goes straight to the base class.
  if (node == nullptr || node == this || node->Parent() != this) {
    TNodRessIESite::Changed(node);
    return;
  }
  switch (node->PropertyIndex()) {
    case kRessPropSynchro:
      // The base class goes first, so the test below sees the state it leaves. A call is asked for
      // only when AutoStart is on and the site is not connected yet.
      TNodRessIESite::Changed(node);
      if (auto_start_ && Synchro() && !Connected()) WaitForAgent();
      return;
    case kTeleSitePropCall:
      // Only a pin going on asks for a call. Going off withdraws nothing, and a request already
      // noted stays until CallRequested takes it.
      if (node->AsBoolean()) WaitForAgent();
      return;
    case kIESitePropConnected:
      TNodRessIESite::Changed(node);
      // An action text left over from a lost connection would look as if the action were still
      // running.
      if (!Connected()) SetActRunning("");
      return;
    case kTeleSitePropRecordJrnl:
    case kTeleSitePropRecordJrnlAll:
      // Events that are not to be transmitted come only with the others.
      if (!record_jrnl_ && record_jrnl_all_) SetChildLong(kTeleSitePropRecordJrnlAll, 0);
      return;
    default:
      TNodRessIESite::Changed(node);
      return;
  }
}

void TNodRessIESiteTele::WaitForAgent() {
  // Nothing is dialled here. The flag waits for the collection code to ask CallRequested, and the
  // status text shows the wait meanwhile.
  call_request_ = true;
  SetStatusText(Cut(Lang(kTextTeleWaitingForAgent), kIEStatusTextMax));
  NotifyChange();
}

void TNodRessIESiteTele::StoreIdentity(std::string_view text, size_t length) {
  // The cut copy is made before the member is touched, so the text may be a view of identity_
  // itself, as it is when kActStart passes it. Comparing after the cut means that a text differing
  // only beyond the limit raises no change.
  const std::string next = Cut(text, length);
  if (next == identity_) return;
  identity_ = next;
  NotifyChildChange(kTeleSitePropIdentity);
}

void TNodRessIESiteTele::SetIdentity(std::string_view text) {
  StoreIdentity(text, kIdentityMax);
}

void TNodRessIESiteTele::SetPSW(std::string_view text) {
  // This and the next setters write through the child property and not the member, so the write
  // takes the same path as any other setting of that property.
  SetChildText(kTeleSitePropPSW, text);
}

void TNodRessIESiteTele::SetLogin(std::string_view text) {
  SetChildText(kTeleSitePropLogin, text);
}

void TNodRessIESiteTele::SetKind(int32_t kind) {
  SetChildLong(kTeleSitePropKind, kind);
}

void TNodRessIESiteTele::SetActRunning(std::string_view text) {
  SetChildText(kTeleSitePropActRunning, text);
}

TNod* TNodRessIESiteTele::Agent() const {
  return agent_ != nullptr ? NodResolveAlias(agent_) : nullptr;
}

// ---- The collection code's operations ----------------------------------------

std::array<bool, kTeleRecordFlagCount> TNodRessIESiteTele::RecordFlags() const {
  // The array starts all false, so a slot not filled below reads as not recorded. The first three
  // come from the site's own flags and the last from the base class's build state.
  std::array<bool, kTeleRecordFlagCount> flags = {};
  flags[kTeleRecordJrnl] = record_jrnl_;
  flags[kTeleRecordLine] = record_line_;
  flags[kTeleRecordStatus] = record_status_;
  flags[kTeleRecordBuild] = Build();
  return flags;
}

bool TNodRessIESiteTele::CanCall() const {
  return Running() && !phone_.empty();
}

bool TNodRessIESiteTele::CallRequested() {
  // A site that is stopped or has no phone number answers false but keeps the request, which is
  // then served once calling becomes possible.
  if (!CanCall()) return false;
  TNod* pin = PropertyNode(kTeleSitePropCall);
  const bool pin_on = pin != nullptr && pin->AsBoolean();
  if (!call_request_ && !pin_on) return false;
  // Only the noted request is used up. With the Call pin off, one RequestCall gives true once and
  // then false; with the pin held on, each query gives true.
  call_request_ = false;
  return true;
}

void TNodRessIESiteTele::RequestCall() {
  // Unlike WaitForAgent, this leaves the status text alone and notifies nobody.
  call_request_ = true;
}

bool TNodRessIESiteTele::TakeClockSyncRequest() {
  // Reading clears the flag, so one request leads to one clock setting. A caller that takes it and
  // fails must raise it again.
  const bool requested = clock_request_;
  clock_request_ = false;
  return requested;
}

void TNodRessIESiteTele::SetAgentStatus(std::string_view text, int32_t attempts, int32_t status_id,
                                        int32_t status_date, int32_t call_date) {
  // The site's status gets the whole text, while the AgentStatus property keeps at most
  // kIdentityMax characters. Below, each property is announced only when its value differs, so a
  // repeated report does not wake its watchers.
  SetStatusText(text);
  StoreString(kTeleSitePropAgentStatus, text, agent_status_, kIdentityMax);
  if (agent_status_date_ != status_date) {
    agent_status_date_ = status_date;
    NotifyChildChange(kTeleSitePropAgentStatusDate);
  }
  // The id is narrowed before the comparison as well as before storing. Otherwise an id outside
  // the int8_t range would look changed at each report.
  if (agent_status_id_ != int8_t(status_id)) {
    agent_status_id_ = int8_t(status_id);
    NotifyChildChange(kTeleSitePropAgentStatusId);
  }
  if (agent_call_date_ != call_date) {
    agent_call_date_ = call_date;
    NotifyChildChange(kTeleSitePropAgentCallDate);
  }
  // Clamped before narrowing: 40000 attempts are shown as 32767 and a negative count as 0, where a
  // bare cast would wrap.
  const auto tenta = int16_t(std::clamp(attempts, 0, int32_t(INT16_MAX)));
  if (agent_tenta_ != tenta) {
    agent_tenta_ = tenta;
    NotifyChildChange(kTeleSitePropAgentTenta);
  }
  NotifyChange();
}

void TNodRessIESiteTele::TakeRemoteStatus(std::string_view name, std::string_view status,
                                          int32_t remote_utc) {
  // The station's name only fills a title that is empty or still contains a question mark. A title
  // chosen by the user is left alone.
  if (!name.empty() && (Title().empty() || Title().find('?') != std::string::npos))
    SetChildText(kRessPropTitle, Cut(name, kRessTitleMax));
  SetStatusText(status);
  // Worked out in 64 bits so that two distant dates cannot overflow. If the station is 60 seconds
  // ahead or behind, a clock setting is requested; at 59 it is not. A small difference does not
  // withdraw an earlier request.
  const int64_t difference = int64_t(remote_utc) - int64_t(UTCNow());
  if (date_syncro_ && (difference >= kClockToleranceSecs || difference <= -kClockToleranceSecs))
    clock_request_ = true;
  // The station frames its point list with these two words: the first empties the list to be
  // filled anew and the second closes the build.
  if (StrSameText(status, "BuildBegin")) {
    ResetPointList();
  } else if (StrSameText(status, "BuildEnd")) {
    FinishBuild(0);
  }
  NotifyChange();
}

bool TNodRessIESiteTele::RecordRemoteEvent(std::string_view origin, std::string_view label,
                                           const uint8_t* groups, bool use_groups, TNodRess& point,
                                           uint8_t kind, std::string_view text, uint32_t date) {
  TNodJrnl* journal = TNodJrnl::Instance();
  // Nothing is recorded without a journal, for kind 0 or while the site is not running. The caller
  // learns of it only through the false result.
  if (journal == nullptr || kind == 0 || State() != kNodRunning) return false;
  JrnlEvent ev;
  JrnlEventClear(ev);
  // An event without a date takes the local time of reception. The date is read back later for
  // PTCNoteEvent, so both records agree.
  ev.OriginDate = date != 0 ? date : uint32_t(LocalNow());
  ev.SourceURL =
      point.FullPath() + "?" + std::to_string(point.VNNumber()) + "&" + std::string(label);
  ev.OriginSite = Cut(StrTrim(Title()), kIdentityMax);
  ev.SourceLegend = Cut(label, kIdentityMax);
  ev.StatusText = text;
  ev.EventType = kind;
  if (use_groups && groups != nullptr) {
    // This reads as many bytes as the event's group field holds, so the caller's array must be at
    // least that long. Without usable groups from the station, the point's own are taken.
    std::copy_n(groups, ev.Groups.size(), ev.Groups.begin());
  } else {
    TAttribSet set;
    point.GetGroupSet(set);
    AttribSetToBytes(set, ev.Groups.data());
  }
  const TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  // The point's equipment is kept only if it is an index into the existing folder: with 4 members,
  // 0 to 3 pass and anything else becomes -1.
  ev.Equipment =
      equipment != nullptr && point.Equipment() >= 0 && equipment->MemberCount() > point.Equipment()
          ? point.Equipment()
          : int16_t(-1);
  ev.ZonePath = Cut(point.ZoneName(), 127);
  ev.ClassMember = point.ClassNumber();
  // Disappearances travel only when the site says so (DiffVN 2).
  ev.Diffuse = (diff_vn_ == 1 || diff_vn_ == 2) && kind != kJrnlSystem &&
                       !(kind == kJrnlDisappear && diff_vn_ == 1)
                   ? 1
                   : 0;
  const char active = point.ActiveChar();
  ev.StateLetters = std::string_view(&active, 1);
  ev.Extra = Cut("URLOrg=" + std::string(origin) + "|", 255);
  const uint32_t when = ev.OriginDate;
  // The point is told of the event only once the journal has taken it. A result of 0 means it was
  // not added.
  if (journal->AddEvent(&point, ev) == 0) return false;
  point.PTCNoteEvent(when);
  return true;
}

// ---- Process classes ---------------------------------------------------------

bool TNodRessIESiteTele::ProcessClassActive(int32_t process_class) const {
  // The range is tested before the shift, since shifting by a negative or too large count is
  // undefined. Out of range simply reads as inactive.
  return process_class >= 0 && process_class < kProcessClassCount &&
         (process_classes_ & (1u << process_class)) != 0;
}

void TNodRessIESiteTele::FlipProcessClass(int32_t process_class) {
  // Flips one bit and tells the matching pin: with set 0x0009, class 3 gives 0x0001. There is no
  // range test here, so callers must have made it and must know that the bit really has to change.
  process_classes_ = uint16_t(process_classes_ ^ (1u << process_class));
  NotifyChildChange(kTeleSitePropC0 + process_class);
}

bool TNodRessIESiteTele::AnyActivePointOfClass(int32_t process_class) {
  bool found = false;
  ForEachIEPoint(this, [&](TNodRessImportExport_* point) {
    // The walk cannot be stopped early, so once a match is found the remaining points are only
    // skipped. Points that are not of the process class kind do not count, even with a matching
    // class number.
    if (!found && NodCast<TNodRessIEProcessClass>(point) != nullptr &&
        point->ClassNumber() == process_class && point->Witness())
      found = true;
  });
  return found;
}

void TNodRessIESiteTele::SetProcessClassBit(bool active, int32_t process_class) {
  if (process_class < 0 || process_class >= kProcessClassCount) return;
  // Leaving when nothing changes matters because FlipProcessClass inverts the bit: a second alarm
  // in the same class would otherwise switch it off.
  if (ProcessClassActive(process_class) == active) return;
  // Another point of the class may still hold the alarm.
  if (!active && AnyActivePointOfClass(process_class)) return;
  FlipProcessClass(process_class);
}

void TNodRessIESiteTele::RefreshProcessClasses() {
  // The set is rebuilt from all points and then compared, so only pins that differ are announced.
  // From 0x0005 to 0x0006 the difference is 0x0003: classes 0 and 1 flip and class 2 stays quiet.
  uint16_t set = 0;
  ForEachIEPoint(this, [&](TNodRessImportExport_* point) {
    const int32_t c = point->ClassNumber();
    if (NodCast<TNodRessIEProcessClass>(point) != nullptr && c >= 0 && c < kProcessClassCount &&
        point->Witness())
      set = uint16_t(set | (1u << c));
  });
  for (int n = 0; n < kProcessClassCount; ++n) {
    if (((set ^ process_classes_) & (1u << n)) != 0) FlipProcessClass(n);
  }
}

TATAction* TNodRessIESiteTele::RunningAction() const {
  TNodTeleActionFolder* folder = TeleActionFolder();
  if (folder == nullptr) return nullptr;
  // The accepted states form a mask, so one shift and one test cover the four of them. The first
  // matching action in the folder's order is returned, or null if none is pending for this site.
  constexpr uint32_t kPendingStates = (1u << kActionWaitCall) | (1u << kActionWaitRetry) |
                                      (1u << kActionInit) | (1u << kActionTransmitted);
  for (TATAction* a = folder->FirstAction(); a != nullptr;
       a = TNodTeleActionFolder::NextAction(a)) {
    if (a->Target == this && ((1u << a->State()) & kPendingStates) != 0) return a;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TNodRessIEProcessClass

void TNodRessIEProcessClass::Changed(TNod* node) {
  TNodRessImportExport_::Changed(node);
  if (node == nullptr || node->Parent() != this) return;
  TNodRessIESiteTele* site = TeleSite();
  if (site == nullptr) return;
  if (node->PropertyIndex() == kRessPropClassNo) {
    // After a class change the old number is no longer known here, so one bit cannot be corrected
    // alone and the whole set is rebuilt. A witness change concerns just the current class and
    // takes the shorter way.
    site->RefreshProcessClasses();
  } else if (node->PropertyIndex() == kRessPropWitness) {
    site->SetProcessClassBit(Witness(), ClassNumber());
  }
}

TNodRessIESiteTele* TNodRessIEProcessClass::TeleSite() const {
  // Null when the point does not lie under such a site; Changed then has nobody to report to.
  return NodCast<TNodRessIESiteTele>(AncestorOfClass(TNodRessIESiteTele::StaticClass()));
}

// ---------------------------------------------------------------------------
// VOP import sites and their address

void TNodPropIEAddressVOP::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 0);
}

// Its one property: the address text, cut to kVOPAddressMax.
const TPropTable<TNodPropIEAddressVOP>& TNodPropIEAddressVOP::Props() {
  using P = TProps<TNodPropIEAddressVOP>;
  using T = TNodPropIEAddressVOP;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kVOPAddressPropAddress, &TNodPropVirtualString::StaticClass, kPropFlagsStored,
                   kTextIEAddress},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, n.address_);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.SetVariableAddress(ValueAsText(rec));
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressVOP::Action(int action) {
  TNodPropIEAddress::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodPropIEAddressVOP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressVOP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

void TNodPropIEAddressVOP::SetVariableAddress(std::string_view text) {
  const std::string next = Cut(text, kVOPAddressMax);
  if (next == address_) return;
  address_ = next;
  NotifyChildChange(kVOPAddressPropAddress);
}

void TNodRessIESiteTeleVOPImport::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconIESite, kTextIESiteLabel);
}

const TPropTable<TNodRessIESiteTeleVOPImport>& TNodRessIESiteTeleVOPImport::Props() {
  using T = TNodRessIESiteTeleVOPImport;
  using P = TProps<T>;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  static constexpr P::Row kRows[] = {
      P::Long({kTeleSitePropDateSynchroMaxWait, kLong, kPropFlagsStored, 0}, &T::max_wait_, 0,
              INT32_MAX)
          .Named("DateSynchroMaxWait"),
      // Never in the past: a written date below the UTC time is raised to it.
      P::Long({kTeleSitePropLastDateSynchro, kLong, kPropFlagsStored, 0}, &T::last_sync_)
          .WrittenBy([](T& site, int32_t index, const TVODRecord& rec) {
            TVODRecord clamped;
            // Writing an old date thus restarts the wait from now, while INT32_MAX, the value from
            // creation, passes unchanged.
            MakeValueLong(clamped, std::max(ValueAsLong(rec), UTCNow()));
            site.PutLong(index, clamped, site.last_sync_);
            return true;
          })
          .Named("LastDateSynchro"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessIESiteTeleVOPImport::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESiteTele::PropertyName(index);
}

void TNodRessIESiteTeleVOPImport::Action(int action) {
  if (action == kActCreate)
    SetSiteFlags(uint16_t(SiteFlags() | kTeleSiteNoSelfConfig | kIESiteBuildBySrc));
  TNodRessIESiteTele::Action(action);
  if (action != kActCreate) return;
  max_wait_ = 0;
  // The largest date stands for no setting made yet: ClockCheckDue finds no due time after it that
  // fits, so no check falls due until a real date is stored.
  last_sync_ = INT32_MAX;
  Props().Declare(*this);
  SetChildLong(kIESitePropBuildBySrc, 1);
}

bool TNodRessIESiteTeleVOPImport::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteTele::GetProperty(index, rec);
}

bool TNodRessIESiteTeleVOPImport::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESiteTele::SetProperty(index, rec);
}

void TNodRessIESiteTeleVOPImport::SetIdentity(std::string_view text) {
  // Blanks are removed before the cut, so leading ones do not use up the allowed length.
  StoreIdentity(StrTrim(text), kIdentityMax);
}

bool TNodRessIESiteTeleVOPImport::ClockCheckDue() const {
  if (!DateSyncro() || max_wait_ < 1) return false;
  // The wait counts in minutes and the dates in seconds. With a last setting at 1000 and a wait of
  // 5, the check is due from 1300 on. The 64-bit sum keeps the starting value INT32_MAX from
  // wrapping into the past.
  const int64_t due = int64_t(last_sync_) + 60 * int64_t(max_wait_);
  if (due > INT32_MAX) return false;
  return int64_t(UTCNow()) >= due;
}

void TNodRessIESiteTeleVOPImport::RequestClockSync() {
  if (DateSyncro()) SetClockRequest(true);
}

bool TNodRessIESiteTeleVOPImport::CredentialsMatch(std::string_view login) {
  // Splits at the first colon: "ann:x:y" gives user "ann" and password "x:y". Without a colon the
  // whole text is the user and the password is empty.
  const size_t colon = login.find(':');
  const std::string_view user = login.substr(0, colon);
  const std::string_view psw =
      colon == std::string_view::npos ? std::string_view() : login.substr(colon + 1);
  // As soon as the site has a login or a password, both must match, the password exactly. With
  // neither set, the offered pair is accepted and kept for AdoptOfferedLogin, and an empty offer
  // leaves an earlier one in place.
  if (!Login().empty() || !PSW().empty()) return StrSameText(user, Login()) && psw == PSW();
  if (!login.empty()) {
    offered_user_ = Cut(user, kLoginMax);
    offered_psw_ = Cut(psw, kPSWMax);
  }
  return true;
}

bool TNodRessIESiteTeleVOPImport::AdoptOfferedLogin() {
  if (offered_user_.empty() && offered_psw_.empty()) return false;
  // A login or password set on the site since the offer wins. The offer is then neither used nor
  // cleared.
  if (!Login().empty() || !PSW().empty()) return false;
  SetLogin(offered_user_);
  SetPSW(offered_psw_);
  offered_user_.clear();
  offered_psw_.clear();
  return true;
}

void TNodRessIESiteTeleVOPImport::ClockSyncDone() {
  TVODRecord rec;
  MakeValueLong(rec, UTCNow());
  // Stored directly from the current time, so it needs no raising as a written date does. The next
  // check is counted from here, and the pending request is dropped with it.
  PutLong(kTeleSitePropLastDateSynchro, rec, last_sync_);
  SetClockRequest(false);
}

// ---------------------------------------------------------------------------
// VOP sites

void TNodRessIESiteVOP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteVOP, kIconIESite, kTextSiteVOPLabel);
}

const TPropTable<TNodRessIESiteVOP>& TNodRessIESiteVOP::Props() {
  using T = TNodRessIESiteVOP;
  using P = TProps<T>;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  static constexpr P::Row kRows[] = {
      P::Bool({kVOPSitePropEvtEnable, kBool, kPropFlagsStored, 0}, &T::evt_enable_)
          .Named("VOPEvtEnable"),
      P::Bool({kVOPSitePropEvtGrpPropag, kBool, kPropFlagsStored, 0}, &T::evt_grp_propag_)
          .Named("VOPEvtGrpPropag"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessIESiteVOP::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESiteTeleVOPImport::PropertyName(index);
}

bool TNodRessIESiteVOP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteTeleVOPImport::GetProperty(index, rec);
}

bool TNodRessIESiteVOP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESiteTeleVOPImport::SetProperty(index, rec);
}

void TNodRessIESiteVOP::Action(int action) {
  if (action == kActCreate) {
    // Like the protocol and kind sets below, these must be in place before the base handlers
    // create the rest of the site.
    SetSiteFlags(uint16_t(SiteFlags() | kIESiteDoExport | kIESiteDoImport | kTeleSiteLoginRow));
    // Only VOP agents and connections; no station kind to choose.
    SetProtocolSet(uint64_t(1) << kTeleProtocolVOP);
    SetKindSet(0);
  }
  TNodRessIESiteTeleVOPImport::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  // Done last because these two pins belong to the base site, whose creation has to be finished
  // before their state can be changed.
  NodSetPinState(this, kIESitePropConnected, false, true, 16);
  NodSetPinState(this, kIESitePropDateExchange, false, true, 17);
}

// ---------------------------------------------------------------------------

TNodRessIESiteTeleVOPImport* CreateVOPImportSite(const TNodClass& cls, std::string_view identity,
                                                 TNod* connection) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  // The class passed in must derive from TNodRessIESiteTeleVOPImport, as the result is handed back
  // as that type. Callers must expect null, also when there is no resource folder.
  auto* site = NodCast<TNodRessIESiteTeleVOPImport>(folder->CreateRessource(cls, nullptr));
  if (site == nullptr) return nullptr;
  site->SetIdentity(identity);
  // The title is taken from the stored identity and not from the argument, so it shows the trimmed
  // and cut form. The identity therefore has to be set first.
  site->SetChildText(kRessPropTitle, Cut(site->Identity(), kRessTitleMax));
  if (connection != nullptr) site->SetConnexion(connection);
  return site;
}

TNodRessIESiteVOP* CreateVOPSite(std::string_view identity, TNod* connection) {
  return NodCast<TNodRessIESiteVOP>(
      CreateVOPImportSite(TNodRessIESiteVOP::StaticClass(), identity, connection));
}
