// Telephone alarm agents and their calls.
//
// TNodAgentTARTC is an alarm agent (alarms/core/alarm_agent.h) whose
// actions call its telephone number (PhoneNumber, 31 characters) with its
// protocol number; the protocol that runs on the line carries the user's
// events and reports through progress mark 0 of the action: 1 asked (set
// when the call is connected), 2 in progress, 3 done, 4 refused.
//
// TATActionTeleAlarmRTC turns that mark into the call's outcome:
//   on each tick  0 fails with 7, 1 or 2 waits, 3 confirms once the
//                 settling time (DelayWDExch) has run since the driver armed
//                 the watchdog, 4 fails with 12;
//   when the line drops  0 fails with 7, 3 confirms, 4 fails with 12, 1 or
//                 2 (answered, no verdict) fails with 9.
// A retryable failure makes the next attempt (the base's retry rule); when
// no attempt is left and the far end had answered without the exchange
// getting further (mark 0 still 1), the action ends with 8.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"
#include "alarms/phone/modem_action.h"
#include "tree/core/prop_table.h"

enum : int32_t { kPhoneAgentPropPhoneNumber = 13 };
inline constexpr size_t kPhoneNumberMax = 31;

class TNodAgentTARTC : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentTARTC)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The protocol number as a kind.
  uint64_t KindSet() const override;
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  // A "Parameters" frame: the settling time and the telephone number.
  void HtmlSettingsSection(THTMLBuffer& page) override;

  const std::string& PhoneNumber() const { return phone_number_; }
  uint8_t ProtocolNumber() const { return protocol_; }

 protected:
  TNodAgentTARTC() = default;
  uint8_t protocol_ = 0;

 private:
  std::string phone_number_;
  static const TPropTable<TNodAgentTARTC>& Props();
};

class TATActionTeleAlarmRTC : public TATActionTeleAlarmData {
 public:
  using TATActionTeleAlarmData::TATActionTeleAlarmData;

  void FillCallRequest(TCnxRequest& request) override;
  void CallEvent(uint8_t kind) override;
  void Execute() override;
  // The call's text, then the marks.
  std::string StatusText() const override;

 protected:
  TNodAgentTARTC* PhoneAgent() const;
};
