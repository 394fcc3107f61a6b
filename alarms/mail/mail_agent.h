// The alarm agents that deliver through a connection of the station:
// TNodAgentTeleAlarmWEB, the base (its connection in property 13 "Cnx"), and
// TNodAgentTeleAlarmMail (class 113, "Notification via e-mail"), which mails
// each user's journal events through its SMTP connection.
//
// The road of one alarm. The mail agent, on one of its 100 ms runs, finds a
// user with an event to receive (TNodAgentTeleAlarm) and queues a mail
// action for it (TATActionTeleAlarmMail, mail_action.h). The action starts
// the agent's connection with its id in the link record; the SMTP session
// asks the action for its mail (TMailSource::BuildMail), sends it and writes
// the outcome into the mail's status; the action turns that into its own
// outcome and, once the server took the mail, raises the user's event
// cursors past the events it carried.
//
// Who is written to and by whom. The recipient is the diffusion entry's
// "Param" text, else the user's own address; the sender, which is also the
// log-in name on the server, is the station's address (system property 7
// "Mail"), and the password the station's mail password (system property 8
// "MailPSWD"), which no page, trace or export of this agent ever shows. The
// server's name or address and port are the connection's own settings.
//
// Gathering. With Gather set, the action waits ten seconds before it calls,
// and the mail then carries the user's first pending event and every event
// of the user's groups that followed it. A subject template naming an
// event's own fields (^1 to ^5) cannot describe several events: such a
// subject turns Gather off and makes it read-only.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"

class TNodAlias;
class TNodConnexion;

inline constexpr int32_t kClassIdAgentMail = 113;

enum : int32_t {
  kMailAgentPropCnx = 13,
  kMailAgentPropGather = 14,
  kMailAgentPropHyperObject = 15,
  kMailAgentPropHyperText = 16,
};

// The mail agent's own tab.
inline constexpr int32_t kAgentTabFormat = 4;
// Seconds a gathering action waits before it calls.
inline constexpr int32_t kMailGatherSecs = 10;
inline constexpr size_t kMailTemplateMax = 255;
inline constexpr std::string_view kMailDefaultBody = "^1^T^2^T^3^T^4^T^5^T^6^R^L";

// Whether a subject template names an event's own fields (^1 .. ^5).
bool MailSubjectNamesEventFields(std::string_view subject);

class TNodAgentTeleAlarmWEB : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentTeleAlarmWEB)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Tab 0 adds the "Connection" frame before the limits.
  void HtmlPageSection(THTMLBuffer& page) override;

  TNodAlias* ConnexionAlias() const;
  // The connection the agent delivers through; nil when the alias names
  // none (or names a node that is no connection).
  TNodConnexion* Connexion() const;
  // The alias names a node, whatever its class.
  bool ConnexionNamed() const;

 protected:
  TNodAgentTeleAlarmWEB() = default;

 private:
  static const TPropTable<TNodAgentTeleAlarmWEB>& Props();
};

class TNodAgentTeleAlarmMail : public TNodAgentTeleAlarmWEB {
  BRIXY_NOD_CLASS(TNodAgentTeleAlarmMail)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;
  // Protocol 9 (SMTP), and 52, which no driver of this station serves.
  uint64_t KindSet() const override { return (uint64_t{1} << 9) | (uint64_t{1} << 52); }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  bool UsesParam() const override { return true; }

  bool Gather() const { return gather_; }
  const std::string& SubjectTemplate() const { return subject_; }
  const std::string& BodyTemplate() const { return body_; }
  // Gather may be changed (the subject names no event field).
  bool GatherWritable() const;

 protected:
  TNodAgentTeleAlarmMail() = default;

 private:
  // The subject rule: Gather off and read-only, or writable.
  void ApplySubjectRule();
  // Gather is written only while the subject names no event field.
  static bool SetGather(TNodAgentTeleAlarmMail& agent, int32_t index, const TVODRecord& rec);
  void WriteFormatSection(THTMLBuffer& page);

  bool gather_ = false;
  std::string subject_;
  std::string body_{kMailDefaultBody};

  static const TPropTable<TNodAgentTeleAlarmMail>& Props();
};

// Registers the agent classes with the telegestion folder's list.
void RegisterMailAgents();
