/*
 * Stores the backup numbers and the protocol of the PC and receiver agents, shows them on the
 * settings page and turns an alarm into a queued phone action. Property access tries the class's
 * own table first and falls back to TNodAgentTARTC. The action keeps the number index, while the
 * numbers stay in the agent and are read again each time a request is filled, so an edit between
 * attempts counts for the next one.
 */
#include "alarms/phone/pc_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "links/core/protocol_registry.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodATARTCPC, TNodAgentTARTC)
BRIXY_NOD_CLASS_DEFINE(TNodATARTCLorvane, TNodATARTCPC)

namespace {
constexpr int32_t kNumberWidth = 20;
// Each number here must also be in kPCAgentProtocols: SetProtocol checks against that set, so a
// choice outside it could be picked but not kept.
constexpr int kPCProtocolChoices[] = {2, 14, 29};
}  // namespace

void TNodATARTCPC::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentPC, kIconNode, kTextPhonePCLabel);
}

const TPropTable<TNodATARTCPC>& TNodATARTCPC::Props() {
  using T = TNodATARTCPC;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // The backup numbers are bound straight to their members with a length limit; the protocol is
  // computed, so that a write has to pass through SetProtocol.
  static constexpr P::Row kRows[] = {
      P::Text({kPCAgentPropAlt1, kVString, kFlags, 0}, &T::alt1_, kPhoneNumberMax)
          .Named("PhoneNumberAlt1"),
      P::Text({kPCAgentPropAlt2, kVString, kFlags, 0}, &T::alt2_, kPhoneNumberMax)
          .Named("PhoneNumberAlt2"),
      P::Text({kPCAgentPropAlt3, kVString, kFlags, 0}, &T::alt3_, kPhoneNumberMax)
          .Named("PhoneNumberAlt3"),
      P::Computed({kPCAgentPropProtocol, kVSmall, kFlags, 0}, &T::ReadProtocol, &T::WriteProtocol)
          .Named("Protocol"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodATARTCPC::Action(int action) {
  TNodAgentTARTC::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodATARTCPC::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTARTC::PropertyName(index);
}

bool TNodATARTCPC::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve this index and the base is asked; a served read
  // that fails returns false here without trying the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTARTC::GetProperty(index, rec);
}

bool TNodATARTCPC::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTARTC::SetProperty(index, rec);
}

bool TNodATARTCPC::ReadProtocol(TNodATARTCPC& agent, TVODRecord& rec) {
  MakeValueSmall(rec, int8_t(agent.protocol_));
  return true;
}

bool TNodATARTCPC::WriteProtocol(TNodATARTCPC& agent, int32_t, const TVODRecord& rec) {
  // The write reports success even when the number is refused: writing 3 returns true and leaves
  // protocol 0.
  agent.SetProtocol(ValueAsLong(rec));
  return true;
}

void TNodATARTCPC::SetProtocol(int32_t number) {
  protocol_ = CheckProtocolNumber(number, kPCAgentProtocols);
}

std::string TNodATARTCPC::Number(int i) const {
  switch (i) {
    case 0:
      return PhoneNumber();
    case 1:
      return alt1_;
    case 2:
      return alt2_;
    case 3:
      return alt3_;
    // An empty text also stands for "not set", so FillCallRequest would skip such an index.
    default:
      return {};
  }
}

void TNodATARTCPC::HtmlSettingsSection(THTMLBuffer& page) {
  TNodAgentTARTC::HtmlSettingsSection(page);
  page.WritePropInputRowId(kTextPhoneBackup1, kPCAgentPropAlt1, kNumberWidth);
  page.WritePropInputRowId(kTextPhoneBackup2, kPCAgentPropAlt2, kNumberWidth);
  page.WritePropInputRowId(kTextPhoneBackup3, kPCAgentPropAlt3, kNumberWidth);
  // VidUZ, Selvo and VidUZ+ by their protocol names; none is chosen while
  // the protocol is 0.
  std::string choices;
  for (int number : kPCProtocolChoices) {
    // The '#' marks the current choice: with protocol 14 only the middle entry starts with "#14=".
    if (number == ProtocolNumber()) choices += "#";
    choices += std::to_string(number) + "=" + ProtocolName(number) + "|";
  }
  page.WritePropChoiceRow(Lang(kTextPhoneProtocol), kPCAgentPropProtocol, choices, 160);
}

void TNodATARTCPC::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent&) {
  QueueTeleAction(std::make_unique<TATActionTeleAlarmRTCPC>(this, &entry, &user));
}

void TNodATARTCLorvane::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentLorvane, kIconNode, kTextPhoneLorvaneLabel);
}

void TNodATARTCLorvane::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                     const JrnlEvent&) {
  QueueTeleAction(std::make_unique<TATActionTeleAlarmRTCLorvane>(this, &entry, &user));
}

// ---- TATActionTeleAlarmRTCPC ---------------------------------------------------

void TATActionTeleAlarmRTCPC::FillCallRequest(TCnxRequest& request) {
  // The base goes first because Phone is overwritten below; when no number is set, Phone stays as
  // the base left it.
  TATActionTeleAlarmRTC::FillCallRequest(request);
  auto* agent = dynamic_cast<TNodATARTCPC*>(Agent());
  if (agent == nullptr) return;
  for (int step = 0; step < kPCNumberCount; ++step) {
    // With numbers 0 and 2 set and the index at 3, step 0 finds number 3 empty and step 1 wraps to
    // number 0.
    const int i = (number_index_ + step) % kPCNumberCount;
    const std::string number = agent->Number(i);
    if (number.empty()) continue;
    // Keeps the number actually chosen, so that NextTarget moves on from it. If the index stayed
    // at an empty 1 while 2 was dialled, the retry would go to 2 and dial the same number again.
    number_index_ = uint8_t(i);
    request.Phone = number.substr(0, kCnxPhoneMax);
    return;
  }
  number_index_ = 0;
}

void RegisterPhoneAgents() {
  RegisterAgentClass(TNodATARTCPC::StaticClass());
  RegisterAgentClass(TNodATARTCLorvane::StaticClass());
}
