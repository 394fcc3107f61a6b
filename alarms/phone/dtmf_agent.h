// DTMF pager agent (TNodAgentRTCPagerDTMF, class 123): pages a recipient
// through a numeric paging service reached by telephone. The modem dials
// the service, waits (for the invitation tone, or the S8 pause), and sends
// the message as DTMF digits in the same dial command; the final ";" brings
// the modem back to command mode, nothing is exchanged after that.
//
// The message is the agent's identity, the pager code of the event's
// resource (the second "#" field of its label: "Boiler#123#" gives 123;
// "000" when none) and the event's type digit, joined by "*" in modes 0 and
// 1, one after the other in mode 2; 16 characters at most.
//
// The dial text is "T", the number, "&," (mode 0) or "," (modes 1, 2), the
// message and "#;", at most 47 characters. Should it be longer, the message
// is cut rather than the text's end, so the pager always receives a
// terminated message.
//
// The call (TATActionRTCPagerDTMF) goes through a free modem as every
// telephone alarm (modem_action.h); when the line drops after dialling the
// page counts as delivered and the recipient's cursors move past the event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "alarms/core/alarm_agent.h"
#include "alarms/phone/phone_agent.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kDtmfPropPhoneNumber = 13,
  kDtmfPropIdentity = 14,
  kDtmfPropFormat = 15,
};
inline constexpr int32_t kClassIdAgentPagerDTMF = 123;
inline constexpr size_t kDtmfNumberMax = 20;
inline constexpr size_t kDtmfIdentityMax = 10;
inline constexpr size_t kDtmfMessageMax = 16;
inline constexpr size_t kDtmfCodeMax = 15;

// Wait and message form.
enum : uint8_t { kDtmfWaitTone = 0, kDtmfFixedWait = 1, kDtmfFixedWaitJoined = 2 };

// The characters of the text kept in order, up to max: for a number
// (digits false) "#", "*", "0"-"9", "A"-"D" and the dial modifiers ",",
// "@", "P", "T", "W"; for an identity (digits true) the first group only.
std::string DtmfFilter(std::string_view text, bool digits, size_t max);
// The message of a page (cut at 16).
std::string DtmfMessage(uint8_t mode, std::string_view identity, std::string_view code,
                        uint8_t type);
// The dial text of a page (at most 47 characters, ending with "#;").
std::string DtmfDialText(uint8_t mode, std::string_view number, std::string_view message);

class TNodAgentRTCPagerDTMF : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentRTCPagerDTMF)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  bool UsesParam() const override { return true; }
  // A "Parameters" frame: the number, the identity and the mode.
  void HtmlSettingsSection(THTMLBuffer& page) override;

  const std::string& PhoneNumber() const { return phone_number_; }
  const std::string& Identity() const { return identity_; }
  uint8_t Mode() const { return uint8_t(format_); }

 protected:
  TNodAgentRTCPagerDTMF() = default;

 private:
  static bool ReadNumber(TNodAgentRTCPagerDTMF& agent, TVODRecord& rec);
  static bool WriteNumber(TNodAgentRTCPagerDTMF& agent, int32_t index, const TVODRecord& rec);
  static bool ReadIdentity(TNodAgentRTCPagerDTMF& agent, TVODRecord& rec);
  static bool WriteIdentity(TNodAgentRTCPagerDTMF& agent, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodAgentRTCPagerDTMF>& Props();

  std::string phone_number_;
  std::string identity_;
  int8_t format_ = kDtmfWaitTone;
};

class TATActionRTCPagerDTMF : public TATActionTeleAlarmRTC {
 public:
  TATActionRTCPagerDTMF(TNodTeleAgent* agent, TNodPropUserDiffArg* entry, TNod* user,
                        int32_t event_id, std::string message);

  void FillCallRequest(TCnxRequest& request) override;
  void CallEvent(uint8_t kind) override;
  std::string StatusText() const override;

  int32_t EventId() const { return event_id_; }
  const std::string& Message() const { return message_; }

 private:
  int32_t event_id_ = 0;
  std::string message_;
};

void RegisterDtmfPagerAgent();
