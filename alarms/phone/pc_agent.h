// Alarm calls to a supervising PC (TNodATARTCPC, class 114) or to an alarm
// receiver (TNodATARTCLorvane, class 124): telephone alarm agents
// (phone_agent.h) with three backup numbers and a choice of protocol,
// VidUZ (2), Selvo (14) or VidUZ+ (29); any other value is stored as 0.
//
// Numbers. Each attempt dials the number under the action's index (0 the
// PhoneNumber, 1 to 3 the backups), skipping empty ones in turn; every
// retry moves the index on by one, back to 0 after 3. So with PhoneNumber
// and the second backup set, the attempts alternate between the two, and
// with PhoneNumber empty the first backup is dialled first. Only these
// settings are dialled: nothing a peer sends becomes a number.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/phone/phone_agent.h"

enum : int32_t {
  kPCAgentPropAlt1 = 14,
  kPCAgentPropAlt2 = 15,
  kPCAgentPropAlt3 = 16,
  kPCAgentPropProtocol = 17,
};
inline constexpr int32_t kClassIdAgentPC = 114;
inline constexpr int32_t kClassIdAgentLorvane = 124;
inline constexpr int kPCNumberCount = 4;

// The protocols a PC agent may call with: VidUZ, Selvo, VidUZ+ (and 0).
inline constexpr TProtocolSet kPCAgentProtocols =
    (TProtocolSet{1} << 0) | (TProtocolSet{1} << 2) | (TProtocolSet{1} << 14) |
    (TProtocolSet{1} << 29);

class TNodATARTCPC : public TNodAgentTARTC {
  BRIXY_NOD_CLASS(TNodATARTCPC)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettingsSection(THTMLBuffer& page) override;
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;

  // Number i: 0 PhoneNumber, 1..3 the backups; empty beyond.
  std::string Number(int i) const;
  void SetProtocol(int32_t number);

 protected:
  TNodATARTCPC() = default;

 private:
  static bool ReadProtocol(TNodATARTCPC& agent, TVODRecord& rec);
  static bool WriteProtocol(TNodATARTCPC& agent, int32_t index, const TVODRecord& rec);

  std::string alt1_;
  std::string alt2_;
  std::string alt3_;
  static const TPropTable<TNodATARTCPC>& Props();
};

class TNodATARTCLorvane : public TNodATARTCPC {
  BRIXY_NOD_CLASS(TNodATARTCLorvane)

 public:
  static void Describe(TNodDescriptor& d);
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;

 protected:
  TNodATARTCLorvane() = default;
};

class TATActionTeleAlarmRTCPC : public TATActionTeleAlarmRTC {
 public:
  using TATActionTeleAlarmRTC::TATActionTeleAlarmRTC;

  // The base request, with the first number set from the index on.
  void FillCallRequest(TCnxRequest& request) override;
  void NextTarget() override { number_index_ = number_index_ >= 3 ? 0 : number_index_ + 1; }
  uint8_t NumberIndex() const { return number_index_; }

 private:
  uint8_t number_index_ = 0;
};

// The receiver's action: the VidUZ server knows it by its class.
class TATActionTeleAlarmRTCLorvane : public TATActionTeleAlarmRTCPC {
 public:
  using TATActionTeleAlarmRTCPC::TATActionTeleAlarmRTCPC;
  // The receiver is kept awake (ENQ) until it logs in.
  bool KeepsLineAwake() const override { return true; }
};

void RegisterPhoneAgents();
