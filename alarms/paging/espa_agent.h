// TNodAgentTAESPA (class 122, "Media Type -> ESPA 4.4.4"): pages the
// recipients of journal events through a paging system speaking ESPA 4.4.4
// (protocol 23, espa_driver.h) on its connection (Cnx, serial or TCP).
//
// Each recipient user and event gets one TATActionTAESPA, which starts the
// connection with its id in the link record. The session asks the action
// for the page (the entry's Param as call address, the event text by the
// HyperText template, and the agent's four ESPA codes), delivers it and
// marks the action transmitted; the action's next step confirms it and
// raises the user's cursors past the event. A further event of the same
// user makes a new action at a later dispatch.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"
#include "alarms/paging/pager_feed.h"
#include "links/core/tele_action.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexion;

inline constexpr int32_t kClassIdAgentESPA = 122;

enum : int32_t {
  kEspaPropInfoBeep = 13,
  kEspaPropCall = 14,
  kEspaPropSendCount = 15,
  kEspaPropPriority = 16,
  kEspaPropHyperText = 17,
  kEspaPropCnx = 18,
};
inline constexpr int32_t kEspaTabFormat = 4;
inline constexpr size_t kEspaTemplateMax = 255;

class TNodAgentTAESPA : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentTAESPA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint64_t KindSet() const override;
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  bool UsesParam() const override { return true; }
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;

  TNodAlias* ConnexionAlias() const;
  TNodConnexion* Connexion() const;
  TEspaCodes Codes() const;
  const std::string& MessageTemplate() const { return template_; }

 protected:
  TNodAgentTAESPA() = default;

 private:
  void WriteParameters(THTMLBuffer& page);

  int16_t info_beep_ = 1;
  int16_t call_ = 1;
  int16_t send_count_ = 1;
  int16_t priority_ = 1;
  std::string template_;
  static const TPropTable<TNodAgentTAESPA>& Props();
};

class TATActionTAESPA : public TATAction, public TPagerFeed {
 public:
  TATActionTAESPA(TNodAgentTAESPA* agent, TNodPropUserDiffArg* entry, TNodUser* user);

  void Execute() override;
  bool NextMessage(TPagerMessage& message) override;
  void MessageDelivered(const TPagerMessage& message) override;
  TEspaCodes EspaCodes() const override;

  int32_t EventId() const { return event_id_; }

 private:
  TNodAgentTAESPA* EspaAgent() const;
  void StartConnexion();

  int32_t event_id_ = 0;
};

// The agent's protocol and class.
void RegisterEspaAgent();
