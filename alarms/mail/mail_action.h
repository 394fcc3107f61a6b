// TATActionTeleAlarmMail: the queued delivery of one user's journal events by
// mail (see mail_agent.h for the road of an alarm).
//
// Steps, one per visit of the folder's queue:
//   waiting (0, 1)  every 10 s: when the agent's connection is idle, start it
//                   with the action's id in the link record (state 2); a
//                   busy connection makes the action wait, not fail; no
//                   connection, or one that does not start, fails it with 9.
//   started (2)     follows the mail's status: "Sent" makes it transmitted
//                   (3); "TimeOut" fails it with 13, "Full" with 6, a
//                   refused address or command ("Parameters") with 8 and the
//                   address as detail; a connection that went back to idle
//                   with an error before the mail ended fails it with 9.
//   transmitted (3) confirmed (4): the user's cursors are raised past the
//                   last event the mail carried.
//   failed (5)      a retryable result makes the next attempt (the base's
//                   retry rule, tele_action.h).
//
// The mail. Made when the action is queued (envelope and subject), filled
// when the SMTP session asks for it (BuildMail): the user's first pending
// event, with Gather every following event of the user's groups, one line
// each by the agent's body template, and each event's journal files as
// base64 attachments. A later attempt builds it again from the journal as
// it then stands, so a retried mail never carries its events twice; the
// mail a session may still hold stays alive until the next build.
//
// Ownership. The action owns its mail; the session only borrows it and
// looks the action up by id on every tick, so a freed action is never
// reached through a stale pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alarms/mail/mail.h"
#include "alarms/mail/smtp_client.h"
#include "links/core/tele_action.h"

class TNodAgentTeleAlarmMail;
class TNodUser;
struct JrnlEvent;

inline constexpr size_t kMailDetailMax = 63;
// Seconds between two looks at a busy connection.
inline constexpr int32_t kMailCallPauseSecs = 10;

class TATActionTeleAlarmMail : public TATAction, public TMailSource {
 public:
  TATActionTeleAlarmMail(TNodAgentTeleAlarmMail* agent, TNodPropUserDiffArg* entry, TNodUser* user,
                         const JrnlEvent& event);
  ~TATActionTeleAlarmMail() override;

  // The envelope and the subject, once queued: fails with 8 when the
  // sender or the recipient is missing.
  void Prepare();

  void Execute() override;
  // The base text, then " (" detail ")" when there is a detail.
  std::string StatusText() const override;
  TMail* BuildMail() override;

  const std::string& Detail() const { return detail_; }
  TMail* Mail() const { return mail_.get(); }
  int32_t LastEventId() const { return last_event_id_; }
  int32_t FirstEventId() const { return first_event_id_; }

 private:
  TNodAgentTeleAlarmMail* MailAgent() const;
  void Call();
  void FollowMail();
  // Appends the event's line and its files; the event's id is the last
  // one carried.
  bool AppendEvent(TMail& mail, const JrnlEvent& event);
  bool AppendAttachments(TMail& mail, int32_t event_id);
  void SetDetail(std::string_view text);

  std::unique_ptr<TMail> mail_;
  // The mail of the previous attempt, which a closing session may still
  // read until the next build.
  std::unique_ptr<TMail> spent_mail_;
  std::string detail_;
  std::string sender_;
  std::string recipient_;
  std::string subject_;
  int32_t first_event_id_ = 0;
  int32_t last_event_id_ = 0;
  bool built_ = false;
};
