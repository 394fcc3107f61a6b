// Remote reading of telegestion sites by dial-up (TNodAgentTeleReleve,
// class 116, "PSTN TeleSupervision").
//
// The agent serves the sites bound to it (TNodRessIESiteTele,
// remote/core/tele_site.h): a site that asks to be called (its call
// request, consumed when the action is made) gets one TATActionTeleReleve,
// a modem call (modem_action.h) to the site's number with the agent's
// station protocol (VidUZ 2, VOP 3 or VidUZ+ 29; any other value is stored
// as 0), its identity, kind, log-in and password. The protocol's driver
// finds the action by its id and works through the progress marks the
// action sets when it is made: 0 the event log (Jrnl), 2 the trace lines
// (Line), 4 the status (Status), 12 always, 5 for VOP. When no mark is
// asked or in progress any more the call is confirmed; a line that drops
// with a mark not done fails with 15, which is not retried.
//
// The site shows the action's report (SetAgentStatus) after every step
// until the action ends, and once when it ends.
//
// Among the agent's waiting actions the one with fewer attempts, or else
// the earlier next run, takes a free modem first.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/tele_agent.h"
#include "alarms/phone/modem_action.h"

class TNodRessIESiteTele;

enum : int32_t {
  kRelevePropProtocol = 11,
  kRelevePropCall = 12,
  kRelevePropJrnl = 13,
  kRelevePropStatus = 14,
  kRelevePropLine = 15,
  kRelevePropNbModemDispo = 16,
};
inline constexpr int32_t kClassIdAgentReleve = 116;
inline constexpr int32_t kReleveLifeSecs = 28800;
inline constexpr int kReleveScanMax = 11;
inline constexpr uint8_t kMarkBuild = 12;
inline constexpr uint8_t kMarkVOP = 5;

class TNodAgentTeleReleve : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TNodAgentTeleReleve)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Call (12) rising to true: CallAll.
  void Changed(TNod* node) override;
  void Dispatch() override;
  void HtmlSettingsSection(THTMLBuffer& page) override;
  uint64_t KindSet() const override { return uint64_t(1) << (protocol_ & 63); }

  // Queues a call for every bound site that can be called and has no
  // pending call of this agent (enabled agents only).
  void CallAll();
  // A new queued call to the site; nil without a folder.
  TATAction* NewCall(TNodRessIESiteTele& site);

  uint8_t ProtocolNumber() const { return protocol_; }
  bool Jrnl() const { return jrnl_; }
  bool Status() const { return status_; }
  bool Line() const { return line_; }

 protected:
  TNodAgentTeleReleve() = default;

 private:
  static bool ReadProtocol(TNodAgentTeleReleve& agent, TVODRecord& rec);
  static bool WriteProtocol(TNodAgentTeleReleve& agent, int32_t index, const TVODRecord& rec);

  uint8_t protocol_ = 0;
  bool jrnl_ = true;
  bool status_ = true;
  bool line_ = true;
  int8_t nb_modem_dispo_ = 0;
  size_t scan_position_ = 0;
  bool call_seen_ = false;
  static const TPropTable<TNodAgentTeleReleve>& Props();
};

class TATActionTeleReleve : public TATActionTeleAlarmData {
 public:
  TATActionTeleReleve(TNodAgentTeleReleve* agent, TNodRessIESiteTele* site);

  void Execute() override;
  std::string StatusText() const override;
  void FillCallRequest(TCnxRequest& request) override;
  void CallEvent(uint8_t kind) override;
  bool CanCall() override;
  // The action's report on the site.
  void PublishStatus();

 private:
  TNodRessIESiteTele* Site() const;

  bool call_requested_ = false;
  uint8_t priority_ = 0;
  bool published_ = false;
};

void RegisterRemoteReadingAgent();
