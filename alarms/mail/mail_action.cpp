/*
 * Takes one alarm mail for a user from the event found to the raised event cursors. The
 * constructor fixes the subject, Prepare settles the addresses and creates the mail, and Execute
 * acts on the action's state: it calls, follows the mail, confirms or retries. BuildMail fills
 * mail_ from the journal, and FollowMail later reads the outcome from the Status of that same
 * object. last_event_id_ moves with each event appended and is where the cursors go once the mail
 * is transmitted.
 */
#include "alarms/mail/mail_action.h"

#include <vector>

#include "alarms/mail/mail_agent.h"
#include "alarms/mail/mail_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_journal.h"

namespace {

// One mail carries at most this many events; the user's further events go
// in the next mail (the cursors stop at the last one carried).
constexpr int kMailEventsMost = 500;

std::string Unknown(std::string_view field) {
  return std::string(field) + "\"???\"";
}

}  // namespace

TATActionTeleAlarmMail::TATActionTeleAlarmMail(TNodAgentTeleAlarmMail* agent,
                                               TNodPropUserDiffArg* entry, TNodUser* user,
                                               const JrnlEvent& event)
    : TATAction(agent, entry, user), first_event_id_(event.EventID) {
  // The subject is made of the event the agent found, while it is at hand.
  const std::string identity = StationTexts().Identity();
  TNodJrnl* journal = TNodJrnl::Instance();
  // An event number of 0 means there is no event to describe; the subject then names the station
  // instead.
  if (event.EventID != 0 && journal != nullptr && agent != nullptr) {
    subject_ = journal->FormatEventText(event, agent->SubjectTemplate());
  } else {
    subject_ = Lang(kTextMailNotificationFrom) + " \"" + identity + "\"";
  }
}

TATActionTeleAlarmMail::~TATActionTeleAlarmMail() = default;

TNodAgentTeleAlarmMail* TATActionTeleAlarmMail::MailAgent() const {
  return NodCast<TNodAgentTeleAlarmMail>(Agent());
}

void TATActionTeleAlarmMail::SetDetail(std::string_view text) {
  detail_ = Cut(text, kMailDetailMax);
}

void TATActionTeleAlarmMail::Prepare() {
  sender_ = StationTexts().Mail();
  // An address given in the entry goes before the user's own.
  recipient_ = EntryParam();
  if (recipient_.empty()) {
    if (auto* user = NodCast<TNodUser>(Recipient())) recipient_ = user->Mail();
  }
  if (sender_.empty()) {
    SetDetail(Unknown("MAIL FROM:"));
  } else if (recipient_.empty()) {
    SetDetail(Unknown("MAIL TO:"));
  } else {
    mail_ = TMail::Create(sender_, true, subject_, recipient_);
  }
  // Serves both a missing address and a Create that was refused memory.
  if (!mail_) {
    Fail(kComErrorParam, detail_);
    return;
  }
  SetPending();
  // Events arriving within the pause join the same mail.
  if (MailAgent() != nullptr && MailAgent()->Gather()) RunIn(kMailGatherSecs);
}

void TATActionTeleAlarmMail::Execute() {
  if (Recipient() == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  switch (State()) {
    case kActionWaitCall:
    case kActionWaitRetry:
      Call();
      break;
    case kActionInit:
      FollowMail();
      break;
    case kActionTransmitted:
      SetMark(kMarkLog, kMarkDone);
      Confirmed();
      // The cursors move only after transmission; moved earlier, the events of a failed mail would
      // count as sent.
      if (auto* user = NodCast<TNodUser>(Recipient())) user->RaiseEventCursors(last_event_id_);
      break;
    case kActionError:
      if (IsRetryableResult(Result())) Retry();
      break;
    default:
      break;
  }
}

void TATActionTeleAlarmMail::Call() {
  // Set before any return, so that finding the line busy below leads to another look and not to a
  // standstill.
  RunIn(kMailCallPauseSecs);
  // Without sender or recipient there is nothing to call for.
  if (!mail_) {
    Fail(kComErrorParam, detail_);
    return;
  }
  auto* agent = MailAgent();
  if (agent == nullptr || !agent->ConnexionNamed()) {
    Fail(kComNoConnexion, {});
    return;
  }
  TNodConnexion* cnx = agent->Connexion();
  // Another mail is on the line: wait for the next look.
  if (cnx == nullptr || cnx->Status() != 0) return;
  TCnxRequest record = cnx->Record();
  // Ties the session to this action through its Id.
  record.ActionId = int32_t(Id);
  cnx->StartWithRecord(cnx->TentaTempo(), record);
  // A status still at 0 means the connection did not start, so the action must not go on to Start.
  if (cnx->Status() == 0) {
    Fail(kComNoConnexion, {});
    return;
  }
  SetMark(kMarkLog, kMarkAsked);
  Start();
}

// The mail's own outcome first: a session that ended the mail (refused
// address, storage full) closes its connection with an error too, and the
// mail says what went wrong.
void TATActionTeleAlarmMail::FollowMail() {
  // A missing mail counts as one without an outcome, which leaves the decision to the connection
  // below.
  const uint8_t status = mail_ ? mail_->Status : uint8_t(kMailNothing);
  switch (status) {
    case kMailSent:
      Transmitted();
      return;
    case kMailTimeOut:
    case kMailFull:
      SetDetail(MailStatusText(status));
      SetMark(kMarkLog, kMarkFailed);
      Fail(status == kMailFull ? kComFull : kComTimeOut, detail_);
      return;
    case kMailUnknown:
    case kMailParameters:
      // A refused recipient is named in the detail, as in MAIL TO:"local@domain"; other cases give
      // only the status name.
      if (mail_->FailPhase() == kMailFailRecipientRefused)
        SetDetail("MAIL TO:\"" + recipient_ + "\"");
      else
        SetDetail(MailStatusText(status));
      SetMark(kMarkLog, kMarkFailed);
      Fail(kComErrorParam, detail_);
      return;
    default:
      break;
  }
  auto* agent = MailAgent();
  TNodConnexion* cnx = agent != nullptr ? agent->Connexion() : nullptr;
  // A connection at rest fails the action only if it also holds an error; without one the action
  // keeps waiting for the mail's status.
  if (cnx == nullptr || (cnx->Status() == 0 && cnx->Error() != kComOk)) {
    SetMark(kMarkLog, kMarkFailed);
    Fail(kComNoConnexion, {});
  }
}

TMail* TATActionTeleAlarmMail::BuildMail() {
  // Outside this state the mail is handed back as it stands, with no rebuilding.
  if (State() != kActionInit) return mail_.get();
  SetMark(kMarkLog, kMarkInProgress);
  RunIn(0);
  auto* user = NodCast<TNodUser>(Recipient());
  TNodAgentTeleAlarmMail* agent = MailAgent();
  if (!mail_ || user == nullptr || TNodJrnl::Instance() == nullptr || agent == nullptr) {
    Fail(kComErrorParam, {});
    return nullptr;
  }
  if (built_) {
    // A new attempt: the mail is made again from the journal as it stands.
    spent_mail_ = std::move(mail_);
    // The former mail stays alive in spent_mail_ until another rebuild, because an earlier call
    // handed out a plain pointer to it.
    mail_ = TMail::Create(sender_, true, subject_, recipient_);
    if (!mail_) {
      Fail(kComErrorParam, {});
      return nullptr;
    }
  }
  built_ = true;
  TMail& mail = *mail_;
  std::vector<int32_t> carried;
  JrnlEvent event;
  if (user->NextEventToSend(event, agent->OldOfEvent())) {
    mail.AddPart(kMailPartText, {});
    AppendEvent(mail, event);
    carried.push_back(event.EventID);
    TUserJournal* journal = UserJournal();
    TAttribSet groups;
    user->GetDiffGroups(groups);
    // Each search starts from last_event_id_, which AppendEvent has just moved, so the loop
    // advances and does not repeat an event. The limit counts the first event too: at most 499 are
    // added here. Without Gather the mail carries one event.
    while (agent->Gather() && journal != nullptr && int(carried.size()) < kMailEventsMost &&
           journal->NextEventForGroups(groups, last_event_id_, agent->OldOfEvent(), event)) {
      AppendEvent(mail, event);
      carried.push_back(event.EventID);
    }
    mail.AppendStr("\r\n");
  }
  // Attachments wait until all the texts are written: the events share one text part, and opening
  // a binary part ends it.
  for (int32_t id : carried) AppendAttachments(mail, id);
  mail.Close();
  // Set last, when the closing boundary is in place and the content is complete.
  mail.Status = kMailToSend;
  return mail_.get();
}

bool TATActionTeleAlarmMail::AppendEvent(TMail& mail, const JrnlEvent& event) {
  // Moved before the checks, so the search in BuildMail gets past this event even if no text can
  // be made.
  last_event_id_ = event.EventID;
  TNodJrnl* journal = TNodJrnl::Instance();
  auto* agent = MailAgent();
  if (journal == nullptr || agent == nullptr) return false;
  return mail.AppendStr(journal->FormatEventText(event, agent->BodyTemplate()));
}

bool TATActionTeleAlarmMail::AppendAttachments(TMail& mail, int32_t event_id) {
  TNodJrnl* journal = TNodJrnl::Instance();
  if (journal == nullptr) return false;
  uint8_t kind = 0;
  std::string name;
  const TBuffer* content = nullptr;
  // Files are numbered from 1 and the first number not found ends the loop; a file without content
  // is passed over and the count goes on.
  for (int32_t n = 1; journal->GetAttachedFile(event_id, n, kind, name, content); ++n) {
    if (content == nullptr) continue;
    if (!mail.AddPart(kMailPartBinary, name) || !AppendBase64Lines(mail, content->View()))
      return false;
  }
  return true;
}

std::string TATActionTeleAlarmMail::StatusText() const {
  std::string text = TATAction::StatusText();
  // A full server mailbox, for example, adds " (Full)" to the action's own text.
  if (!detail_.empty()) text += " (" + detail_ + ")";
  return text;
}
