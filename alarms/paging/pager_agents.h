// The telephone alarm agents that reach pagers and phones through a
// service called by modem (alarms/phone/message_agent.h): TNodATARTCMessTAP
// (class 119, "Media Type -> TAP", protocol 25, tap_driver.h) and
// TNodATARTCMessEMI_UCP (class 121, "Media Type -> EMI-UCP", protocol 26,
// ucp_driver.h). The entry's Param is the pager id or the mobile number.
//
// Their calls are TATActionTeleAlarmPager: the modem action of the
// telephone agents, and the pager feed of the session that runs on the data
// call: each message is the user's next event by the agent's template, and
// each message the far end takes raises the user's cursors past its event.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/paging/pager_feed.h"
#include "alarms/phone/message_agent.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdAgentTAP = 119;
inline constexpr int32_t kClassIdAgentUCP = 121;

enum : int32_t { kTapAgentPropParity = 15, kTapAgentPropPSW = 16 };
inline constexpr size_t kTapPasswordStored = 31;

class TNodATARTCMessTAP : public TNodATARTCMess {
  BRIXY_NOD_CLASS(TNodATARTCMessTAP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool UsesParam() const override { return true; }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  void HtmlSettingsSection(THTMLBuffer& page) override;

  TTapLogon Logon() const { return {eight_bits_, password_}; }

 protected:
  TNodATARTCMessTAP() = default;

 private:
  bool eight_bits_ = false;
  std::string password_;
  static const TPropTable<TNodATARTCMessTAP>& Props();
};

class TNodATARTCMessEMI_UCP : public TNodATARTCMess {
  BRIXY_NOD_CLASS(TNodATARTCMessEMI_UCP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool UsesParam() const override { return true; }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;

 protected:
  TNodATARTCMessEMI_UCP() = default;
};

class TATActionTeleAlarmPager : public TATActionTeleAlarmRTC, public TPagerFeed {
 public:
  using TATActionTeleAlarmRTC::TATActionTeleAlarmRTC;

  bool NextMessage(TPagerMessage& message) override;
  void MessageDelivered(const TPagerMessage& message) override;
  TTapLogon TapLogon() const override;
  std::string UcpOriginator() const override;
};

// The two protocols and agent classes.
void RegisterPagerAgents();
