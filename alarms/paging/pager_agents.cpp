/*
 * Serves two telephone agents, TAP and UCP, with one kind of action. The agents differ in the
 * protocol_ they set on creation and in TAP's two extra properties. The action is queued without
 * its event: the session on the call pulls messages with NextMessage and reports each accepted one
 * to MessageDelivered, which raises the user's cursors. One call can therefore carry several
 * events.
 */
#include "alarms/paging/pager_agents.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/paging/paging_texts.h"
#include "alarms/paging/tap_driver.h"
#include "alarms/paging/ucp_driver.h"
#include "links/serial/net_modem.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "kernel/lib/dictionary.h"
#include "web/pages/value_editors.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodATARTCMessTAP, TNodATARTCMess)
BRIXY_NOD_CLASS_DEFINE(TNodATARTCMessEMI_UCP, TNodATARTCMess)

// ---------------------------------------------------------------------------
// TNodATARTCMessTAP

void TNodATARTCMessTAP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentTAP, kIconNode, kTextTapAgentLabel);
}

// The rows are bound to eight_bits_ and password_, so a property written through SetProperty is
// what Logon hands to the next caller.
const TPropTable<TNodATARTCMessTAP>& TNodATARTCMessTAP::Props() {
  using T = TNodATARTCMessTAP;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The password's name marks it secret: its editor is write-only.
  static constexpr P::Row kRows[] = {
      P::Bool({kTapAgentPropParity, kVBool, kPropFlagsStored, 0}, &T::eight_bits_).Named("Parity"),
      P::Text({kTapAgentPropPSW, kVString, kPropFlagsStored, 0}, &T::password_, kTapPasswordStored)
          .Named("PSW"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodATARTCMessTAP::Action(int action) {
  // protocol_ is set before the base class handles creation, while the class's own properties are
  // declared after it.
  if (action == kActCreate) protocol_ = kProtocolTAP;
  TNodATARTCMess::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodATARTCMessTAP::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodATARTCMess::PropertyName(index);
}

bool TNodATARTCMessTAP::GetProperty(int32_t index, TVODRecord& rec) {
  // Only an empty optional goes on to the base class; a held false is the final answer.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodATARTCMess::GetProperty(index, rec);
}

bool TNodATARTCMessTAP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodATARTCMess::SetProperty(index, rec);
}

void TNodATARTCMessTAP::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent&) {
  // The event is left out on purpose of the signature: NextMessage asks the user for the next one
  // when the session wants it, so an event added in the meantime can go out on the same call.
  QueueTeleAction(std::make_unique<TATActionTeleAlarmPager>(this, &entry, &user));
}

void TNodATARTCMessTAP::HtmlSettingsSection(THTMLBuffer& page) {
  TNodATARTCMess::HtmlSettingsSection(page);
  page.WritePropRowId(kTextTapParity, kTapAgentPropParity);
  // Write-only: the field is always empty and posts only what is typed.
  page.BeginLabelRow(Lang(kTextTapPassword), 0);
  // Without a property node the row keeps its label and shows no editor; page.CanEdit decides
  // whether the field takes input.
  if (TNod* psw = PropertyNode(kTapAgentPropPSW)) WriteSecretTextEditor(*psw, page, page.CanEdit);
  page.EndLabelRow();
}

// ---------------------------------------------------------------------------
// TNodATARTCMessEMI_UCP

void TNodATARTCMessEMI_UCP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentUCP, kIconNode, kTextUcpAgentLabel);
}

void TNodATARTCMessEMI_UCP::Action(int action) {
  if (action == kActCreate) protocol_ = kProtocolUCP;
  TNodATARTCMess::Action(action);
}

void TNodATARTCMessEMI_UCP::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                         const JrnlEvent&) {
  QueueTeleAction(std::make_unique<TATActionTeleAlarmPager>(this, &entry, &user));
}

// ---------------------------------------------------------------------------
// TATActionTeleAlarmPager

bool TATActionTeleAlarmPager::NextMessage(TPagerMessage& message) {
  // Cleared first, so a message object used again does not keep the previous address or event id
  // when false is returned.
  message = TPagerMessage{};
  auto* user = NodCast<TNodUser>(Recipient());
  // The cast goes to the base class of both agents, as the template is all that is needed here;
  // TapLogon casts to the TAP agent itself.
  auto* agent = dynamic_cast<TNodATARTCMess*>(Agent());
  TNodJrnl* journal = TNodJrnl::Instance();
  JrnlEvent event;
  if (user == nullptr || agent == nullptr || journal == nullptr || !user->NextEventToSend(event, 0))
    return false;
  message.address = EntryParam();
  message.text = journal->FormatEventText(event, agent->MessageTemplate());
  // The id travels with the message because MessageDelivered has no other way to know which event
  // was taken.
  message.event_id = event.EventID;
  return true;
}

void TATActionTeleAlarmPager::MessageDelivered(const TPagerMessage& message) {
  // Id 0 is the default of a message that holds no event, and it must not move the cursors.
  if (auto* user = NodCast<TNodUser>(Recipient()); user != nullptr && message.event_id != 0)
    user->RaiseEventCursors(message.event_id);
}

TTapLogon TATActionTeleAlarmPager::TapLogon() const {
  auto* agent = dynamic_cast<TNodATARTCMessTAP*>(Agent());
  // The action also serves UCP agents. For those the cast gives null and the default log-on is
  // returned: 7 data bits with even parity and an empty password.
  return agent != nullptr ? agent->Logon() : TTapLogon{};
}

std::string TATActionTeleAlarmPager::UcpOriginator() const {
  // The modem's own number, when a modem network carries the call.
  auto* modem = NodCast<TNodNetU>(Modem());
  // Without a modem network, or without its number property, the originator is an empty string.
  TNod* number = modem != nullptr ? modem->PropertyNode(kModemPropModemNumber) : nullptr;
  return number != nullptr ? number->AsText() : std::string();
}

// The protocols are registered together with the agents, since each agent's protocol_ refers to
// one of them.
void RegisterPagerAgents() {
  RegisterTapProtocol();
  RegisterUcpProtocol();
  RegisterAgentClass(TNodATARTCMessTAP::StaticClass());
  RegisterAgentClass(TNodATARTCMessEMI_UCP::StaticClass());
}
