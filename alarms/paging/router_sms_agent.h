// TNodAgentTAMultitechSMS (class 130, "Remote Alarm to Multitech MTR
// Series"): sends each journal event of its recipients as a short message
// through a cellular router's web API (protocol 55, router_sms.h), on the
// TCP connection it names (Connexion, 13). The message is the event by the
// template (HyperText, 14), its accented letters replaced by their base
// letters unless ReplaceAccentedCharacters (15) is off, tabs as blanks, cut
// at 160 characters. The entry's Param is the mobile number.
//
// No action is made while the connection is missing, of another protocol,
// or without its user name and password. Each TATAActionMultitechSMS
// carries one event to one user: it starts the connection with its id in
// the link record, the session sends the message and reports; confirmed,
// the user's cursors are raised past the event.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"
#include "alarms/paging/router_sms.h"
#include "links/core/tele_action.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexionTCP;

inline constexpr int32_t kClassIdAgentRouterSms = 130;

enum : int32_t {
  kRouterAgentPropConnexion = 13,
  kRouterAgentPropHyperText = 14,
  kRouterAgentPropAccents = 15,
};
inline constexpr int32_t kRouterAgentTabFormat = 4;

class TNodAgentTAMultitechSMS : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentTAMultitechSMS)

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

  // The router connection when it is a TCP connection of protocol 55 or 56.
  TNodConnexionTCP* Connexion() const;
  TNod* UsernameNode() const;
  TNod* PasswordNode() const;
  // The event's message by the template and the accent rule.
  std::string MessageOf(const JrnlEvent& event) const;

 private:
  void WriteConnexion(THTMLBuffer& page);
  void WriteFormat(THTMLBuffer& page);

  std::string template_;
  bool replace_accents_ = true;
  static const TPropTable<TNodAgentTAMultitechSMS>& Props();

 protected:
  TNodAgentTAMultitechSMS() = default;
};

class TATAActionMultitechSMS : public TATAction, public TRouterSmsSource {
 public:
  TATAActionMultitechSMS(TNodAgentTAMultitechSMS* agent, TNodPropUserDiffArg* entry, TNodUser* user);

  // Once queued: the SMS record from the event; fails with 8 when it
  // cannot be made.
  void Prepare(const JrnlEvent& event);
  void Execute() override;
  std::string StatusText() const override;

  TSmsRecord& Sms() override { return sms_; }
  void RouterSent() override;
  void RouterFailed(uint8_t code, std::string_view why) override;

  int32_t EventId() const { return event_id_; }

 private:
  TNodAgentTAMultitechSMS* RouterAgent() const;
  void RefuseTls(TNodConnexionTCP& cnx);

  int32_t event_id_ = 0;
  TSmsRecord sms_;
};

void RegisterRouterSmsAgent();
