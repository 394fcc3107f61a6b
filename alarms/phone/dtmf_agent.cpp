/*
 * Sends a page as DTMF digits placed behind the pager's number in the text to dial. CreateAction
 * composes the message from the agent's identity and the event's resource, then queues an action
 * that carries it. FillCallRequest later joins message and number into a call request, and
 * CallEvent turns the progress of the call into marks and a confirmation. The message is fixed
 * when it is queued, while the number and the wait are read from the agent when the request is
 * filled, so a setting changed in between acts on those two only.
 */
#include "alarms/phone/dtmf_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/phone/modem_lines.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "resources/ress_base.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentRTCPagerDTMF, TNodAgentTeleAlarm)

// ---- Texts of a page --------------------------------------------------------------

std::string DtmfFilter(std::string_view text, bool digits, size_t max) {
  // The limit counts kept characters, not those read: "06 12" with a limit of 4 gives "0612".
  // Lower-case letters are dropped, not raised.
  std::string kept;
  for (const char c : text) {
    if (kept.size() >= max) break;
    const bool dtmf = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || c == '#' || c == '*';
    const bool modifier = c == ',' || c == '@' || c == 'P' || c == 'T' || c == 'W';
    if (dtmf || (!digits && modifier)) kept += c;
  }
  return kept;
}

std::string DtmfMessage(uint8_t mode, std::string_view identity, std::string_view code,
                        uint8_t type) {
  // The status takes a single digit, so a type above 9 goes as 0.
  const std::string digit(1, char('0' + (type > 9 ? 0 : type)));
  // Identity "12", code "034" and type 1 give "12*034*1", or "120341" in the joined mode.
  std::string message = mode == kDtmfFixedWaitJoined
                            ? std::string(identity) + std::string(code) + digit
                            : std::string(identity) + "*" + std::string(code) + "*" + digit;
  return message.substr(0, kDtmfMessageMax);
}

std::string DtmfDialText(uint8_t mode, std::string_view number, std::string_view message) {
  // With number "0612" and message "12*034*1" the whole text is "T0612,12*034*1#;"; in the
  // wait-tone mode "&," stands in place of ",".
  const std::string head = "T" + std::string(number) + (mode == kDtmfWaitTone ? "&," : ",");
  const std::string tail = "#;";
  // The end "#;" always goes: a text too long loses the message's end.
  const size_t room = kCnxPhoneMax > head.size() + tail.size()
                          ? kCnxPhoneMax - head.size() - tail.size()
                          : 0;
  std::string text = head + std::string(message.substr(0, room)) + tail;
  // Reached when the number and the end alone pass the limit: no text is given rather than a cut
  // number.
  return text.size() > kCnxPhoneMax ? std::string() : text;
}

// ---- TNodAgentRTCPagerDTMF -----------------------------------------------------------

void TNodAgentRTCPagerDTMF::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentPagerDTMF, kIconNode, kTextDtmfLabel);
}

const TPropTable<TNodAgentRTCPagerDTMF>& TNodAgentRTCPagerDTMF::Props() {
  using T = TNodAgentRTCPagerDTMF;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  static constexpr P::Row kRows[] = {
      P::Computed({kDtmfPropPhoneNumber, kVString, kFlags, 0}, &T::ReadNumber, &T::WriteNumber)
          .Named("PhoneNumber"),
      P::Computed({kDtmfPropIdentity, kVString, kFlags, 0}, &T::ReadIdentity, &T::WriteIdentity)
          .Named("Identity"),
      P::Small({kDtmfPropFormat, kVSmall, kFlags, 0}, &T::format_, 0, 2).Named("Format"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAgentRTCPagerDTMF::ReadNumber(TNodAgentRTCPagerDTMF& agent, TVODRecord& rec) {
  MakeValueString(rec, agent.phone_number_);
  return true;
}

bool TNodAgentRTCPagerDTMF::WriteNumber(TNodAgentRTCPagerDTMF& agent, int32_t,
                                        const TVODRecord& rec) {
  // Filtered on writing, so what is read back may be shorter than what was entered. The number
  // keeps the dialling modifiers, which the identity refuses.
  agent.phone_number_ = DtmfFilter(ValueAsText(rec), false, kDtmfNumberMax);
  return true;
}

bool TNodAgentRTCPagerDTMF::ReadIdentity(TNodAgentRTCPagerDTMF& agent, TVODRecord& rec) {
  MakeValueString(rec, agent.identity_);
  return true;
}

bool TNodAgentRTCPagerDTMF::WriteIdentity(TNodAgentRTCPagerDTMF& agent, int32_t,
                                          const TVODRecord& rec) {
  agent.identity_ = DtmfFilter(ValueAsText(rec), true, kDtmfIdentityMax);
  return true;
}

void TNodAgentRTCPagerDTMF::Action(int action) {
  TNodAgentTeleAlarm::Action(action);
  // The base class handles the action first; the agent's own properties are declared only on
  // creation.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodAgentRTCPagerDTMF::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTeleAlarm::PropertyName(index);
}

bool TNodAgentRTCPagerDTMF::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table, and the base class answers. A false from
  // the table is final and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentRTCPagerDTMF::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

void TNodAgentRTCPagerDTMF::HtmlSettingsSection(THTMLBuffer& page) {
  TNodAgentTeleAlarm::HtmlSettingsSection(page);
  page.WriteSectionRowId(kTextPhoneParameters);
  page.WritePropInputRowId(kTextPhoneNumberRow, kDtmfPropPhoneNumber, 20);
  page.WritePropInputRowId(kTextDtmfIdentity, kDtmfPropIdentity, 10);
  // Each mode by its wait and its message form.
  const std::string parts[] = {Lang(kTextDtmfIdentity), Lang(kTextDtmfCode),
                               Lang(kTextDtmfStatus)};
  std::string choices;
  for (uint8_t mode = 0; mode <= kDtmfFixedWaitJoined; ++mode) {
    // The "#" goes before the current mode, and each choice ends with "|".
    if (mode == Mode()) choices += "#";
    // Must follow the separators DtmfMessage uses, or the page would show a form that is not sent.
    const std::string sep = mode == kDtmfFixedWaitJoined ? "" : "*";
    choices += std::to_string(mode) + "=" +
               Lang(mode == kDtmfWaitTone ? kTextDtmfWaitTone : kTextDtmfFixedWait) + ", " +
               Lang(kTextMessFormatTab) + "=" + parts[0] + sep + parts[1] + sep + parts[2] + "|";
  }
  page.WritePropChoiceRow(Lang(kTextDtmfMode), kDtmfPropFormat, choices, 320);
}

void TNodAgentRTCPagerDTMF::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                         const JrnlEvent& event) {
  std::string code;
  uint8_t type = 0;
  TNodJrnl* journal = TNodJrnl::Instance();
  // Without an event or a journal there is no object, and the page goes out with code "000" and
  // status 0.
  TNod* object = JrnlEventIsSet(event) && journal != nullptr ? journal->NodeOfId(event.SourceNod)
                                                             : nullptr;
  if (auto* ress = NodCast<TNodRess>(object)) {
    // The pager code is the caption's second field between "#": "Pump#034" gives "034".
    code = StrField(ress->GetCaption(), 2, '#').substr(0, kDtmfCodeMax);
    type = event.EventType;
  }
  // A resource whose caption has no code keeps its event type, so identity "12" and type 3 give
  // "12*000*3".
  if (code.empty()) code = "000";
  const std::string message = DtmfMessage(Mode(), identity_, code, type);
  QueueTeleAction(
      std::make_unique<TATActionRTCPagerDTMF>(this, &entry, &user, event.EventID, message));
}

// ---- TATActionRTCPagerDTMF -------------------------------------------------------------

TATActionRTCPagerDTMF::TATActionRTCPagerDTMF(TNodTeleAgent* agent, TNodPropUserDiffArg* entry,
                                             TNod* user, int32_t event_id, std::string message)
    : TATActionTeleAlarmRTC(agent, entry, user),
      event_id_(event_id),
      message_(std::move(message)) {}

void TATActionRTCPagerDTMF::FillCallRequest(TCnxRequest& request) {
  // Cleared before the checks, so an early return leaves an empty request and not an older call's
  // values.
  ClearCnxRequest(request);
  auto* agent = dynamic_cast<TNodAgentRTCPagerDTMF*>(Agent());
  // No number: nothing is filled, and the call fails for it.
  if (agent == nullptr || agent->PhoneNumber().empty()) return;
  InitCnxRequest(NodClassID(ModemLines().LineClass()), 0, JrnlLinks().StationIdentity(), request,
                 13, 0, {}, {}, {});
  request.Phone = DtmfDialText(agent->Mode(), agent->PhoneNumber(), message_);
  request.CallMedium = kCallMediumDtmf;
  request.ActionId = int32_t(Id);
  request.ConnectionMode = kCnxModeCustomer;
}

void TATActionRTCPagerDTMF::CallEvent(uint8_t kind) {
  switch (kind) {
    // The end of the call counts as delivery, as no answer is read from the pager. The user's
    // event cursors are raised before the action is confirmed; a recipient that is no user is
    // confirmed without them.
    case kCallEventEnded:
      SetMark(kMarkLog, kMarkDone);
      if (auto* user = NodCast<TNodUser>(Recipient())) user->RaiseEventCursors(event_id_);
      Confirmed();
      break;
    // Connection alone is not success: this mark stands until the ended event replaces it.
    case kCallEventConnected:
      SetMark(kMarkLog, kMarkAsked);
      break;
    default:
      break;
  }
}

std::string TATActionRTCPagerDTMF::StatusText() const {
  std::string text = TATActionTeleAlarmRTC::StatusText();
  // The message is shown once the action has left the search step.
  if (CallStep() != kCallSearch) text += " " + Lang(kTextDtmfMessage) + ":" + message_;
  return text;
}

void RegisterDtmfPagerAgent() { RegisterAgentClass(TNodAgentRTCPagerDTMF::StaticClass()); }
