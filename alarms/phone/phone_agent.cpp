/*
 * Places a telephone call for an alarm and turns the progress mark left by the protocol on the
 * line into success or failure. The agent holds the number and queues an action for the user and
 * entry it is handed. That action later fills a call request from its agent, receives the call's
 * events, and decides in its Execute step whether to try again. The mark at kMarkLog links the two
 * sides: the protocol moves it on and CallEvent reads it.
 */
#include "alarms/phone/phone_agent.h"

#include <memory>

#include "alarms/phone/modem_lines.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"
#include "kernel/host/result_codes.h"
#include "tree/journal/jrnl_links.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"

// ---- TNodAgentTARTC ---------------------------------------------------------

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodAgentTARTC, TNodAgentTeleAlarm)

const TPropTable<TNodAgentTARTC>& TNodAgentTARTC::Props() {
  using T = TNodAgentTARTC;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Text({kPhoneAgentPropPhoneNumber, kVString, kPropFlagsStored, 0}, &T::phone_number_,
              kPhoneNumberMax)
          .Named("PhoneNumber"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTARTC::Action(int action) {
  // The recipient class is set before the base handles creation, so it is already in place when
  // the base runs; the agent's own properties are declared after that.
  if (action == kActCreate) recipient_class_ = &TNodUser::StaticClass();
  TNodAgentTeleAlarm::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodAgentTARTC::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTeleAlarm::PropertyName(index);
}

bool TNodAgentTARTC::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table, so the base is asked. A result that is
  // present is final, even when it holds false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentTARTC::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

// The mask keeps the shift count within 0 to 63, since shifting a 64-bit value by 64 or more is
// undefined. Protocol 2 gives 1 << 2 = 4.
uint64_t TNodAgentTARTC::KindSet() const { return uint64_t(1) << (protocol_ & 63); }

void TNodAgentTARTC::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent&) {
  QueueTeleAction(std::make_unique<TATActionTeleAlarmRTC>(this, &entry, &user));
}

void TNodAgentTARTC::HtmlSettingsSection(THTMLBuffer& page) {
  TNodAgentTeleAlarm::HtmlSettingsSection(page);
  page.WriteSectionRowId(kTextPhoneParameters);
  page.WritePropInputRowId(kTextPhoneDelayWDExch, kAgentPropDelayWDExch, 6);
  page.WritePropInputRowId(kTextPhoneNumberRow, kPhoneAgentPropPhoneNumber, 20);
}

// ---- TATActionTeleAlarmRTC ----------------------------------------------------

TNodAgentTARTC* TATActionTeleAlarmRTC::PhoneAgent() const {
  return dynamic_cast<TNodAgentTARTC*>(Agent());
}

void TATActionTeleAlarmRTC::FillCallRequest(TCnxRequest& request) {
  TNodAgentTARTC* agent = PhoneAgent();
  // PhoneAgent yields null when the agent is of another type; the request is then cleared instead
  // of filled.
  if (agent == nullptr) {
    ClearCnxRequest(request);
    return;
  }
  InitCnxRequest(NodClassID(ModemLines().LineClass()), agent->ProtocolNumber(),
                 JrnlLinks().StationIdentity(), request, 2, 3, {}, {}, {});
  // A longer number is cut to the request's limit; a shorter or empty one passes unchanged.
  request.Phone = agent->PhoneNumber().substr(0, kCnxPhoneMax);
  request.ActionId = int32_t(Id);
}

void TATActionTeleAlarmRTC::CallEvent(uint8_t kind) {
  const uint8_t mark = Mark(kMarkLog);
  switch (kind) {
    case kCallEventConnected:
      // Connecting overwrites the mark an earlier attempt may have left: a 4 kept from a refused
      // call would make the first tick fail the new one.
      SetMark(kMarkLog, kMarkAsked);
      break;
    case kCallEventTick:
      if (mark == kMarkNone) {
        Fail(kComErrorUnknown, {});
      } else if (mark == kMarkDone) {
        // While the watchdog is still running nothing happens and a later tick tests again; if the
        // line drops first, the ended case confirms without that wait.
        if (WatchdogElapsed()) Confirmed();
      } else if (mark == kMarkFailed) {
        Fail(kComRefused, {});
      }
      break;
    case kCallEventEnded:
      if (mark == kMarkNone) {
        Fail(kComErrorUnknown, {});
      } else if (mark == kMarkDone) {
        Confirmed();
      } else if (mark == kMarkFailed) {
        Fail(kComRefused, {});
      } else {
        Fail(kComNoConnexion, {});
      }
      break;
    default:
      break;
  }
}

void TATActionTeleAlarmRTC::Execute() {
  if (Recipient() == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  TATActionTeleAlarmData::Execute();
  if (State() != kActionError || !IsRetryableResult(Result())) return;
  // Retry is tried first, and the mark matters only when it returns false. A call that connected
  // and then dropped with the mark at 1 has failed with 9; if that was the last attempt, 8
  // replaces it.
  if (!Retry() && Mark(kMarkLog) == kMarkAsked) Fail(kComErrorParam, {});
}

std::string TATActionTeleAlarmRTC::StatusText() const {
  return TATActionTeleAlarmData::StatusText() + MarksText();
}
