/*
 * Carries an alarm to one recipient over one of the agent's two connections, as a state machine
 * stepped by Execute. Connect starts an idle connection with the action's id in its record, and
 * Follow then judges the outcome from the connection's status and the log mark. In the SIA variant
 * the session moves that mark through its callbacks: fetching sets it in progress, an
 * acknowledgement sets it done and a refusal sets it failed. Release gives the connection back and
 * has to run before another attempt takes one.
 */
#include "alarms/drivers/tcpip_actions.h"

#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/tcpip_agents.h"
#include "kernel/lib/text_ops.h"
#include "links/core/net_ip.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/users/user.h"

// ---------------------------------------------------------------------------
// TATActionTCPIP

TATActionTCPIP::TATActionTCPIP(TNodATTCPIP* agent, TNodPropUserDiffArg* entry, TNodUser* user,
                               uint8_t path)
    : TATAction(agent, entry, user), path_(path & 1) {}

// An action freed in mid-exchange still sets its connection back to idle.
TATActionTCPIP::~TATActionTCPIP() { Release(); }

void TATActionTCPIP::Prepare() {
  if (NodCast<TNodUser>(Recipient()) == nullptr || TNodJrnl::Instance() == nullptr ||
      TcpipAgent() == nullptr) {
    Fail(kComErrorParam, {});
  }
}

TNodATTCPIP* TATActionTCPIP::TcpipAgent() const { return NodCast<TNodATTCPIP>(Agent()); }

// Looks the connection up through the alias at each call instead of keeping a pointer. Null means
// nothing is held, or the alias no longer leads to a TCP connection.
TNodConnexionTCP* TATActionTCPIP::Held() const {
  TNodATTCPIP* agent = TcpipAgent();
  if (!holding_ || agent == nullptr) return nullptr;
  TNodAlias* alias = agent->ConnexionAlias(path_);
  return alias != nullptr ? NodCast<TNodConnexionTCP>(alias->Target()) : nullptr;
}

void TATActionTCPIP::Execute() {
  if (Recipient() == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  switch (State()) {
    case kActionWaitCall:
      Connect(false);
      break;
    case kActionWaitRetry:
      Connect(true);
      break;
    case kActionInit:
      Follow();
      break;
    case kActionTransmitted:
      Confirmed();
      break;
    case kActionConfirmed:
      Release();
      break;
    case kActionError:
      // Released before the retry is prepared, so the next Connect can find this connection idle.
      Release();
      if (IsRetryableResult(Result())) Retry();
      break;
    default:
      break;
  }
}

void TATActionTCPIP::Connect(bool switch_path) {
  Release();
  // path_ is 0 or 1, so the exclusive or swaps it. A retry after path 0 tries 1 first and falls
  // back to 0 below if 1 is unusable or busy.
  if (switch_path) path_ ^= 1;
  TNodATTCPIP* agent = TcpipAgent();
  TNodConnexionTCP* cnx = agent != nullptr ? agent->UsableConnexion(path_) : nullptr;
  if (cnx == nullptr || cnx->Status() != 0) {
    path_ ^= 1;
    cnx = agent != nullptr ? agent->UsableConnexion(path_) : nullptr;
  }
  // With neither path available path_ stays on the second one tried: from 0 it ends at 1, and a
  // retry begins with 0 again.
  if (cnx == nullptr || cnx->Status() != 0) {
    Conclude();
    return;
  }
  TCnxRequest record = cnx->Record();
  record.ActionId = int32_t(Id);
  cnx->StartWithRecord(0, record);
  // A status still at 0 means the connection did not start. holding_ is not set yet, so there is
  // nothing to release.
  if (cnx->Status() == 0) {
    Conclude();
    return;
  }
  // Set only after a successful start, because Release resets the status of whatever Held returns.
  // The mark goes back to asked so that Follow cannot take an earlier attempt's result for this
  // one.
  holding_ = true;
  SetMark(kMarkLog, kMarkAsked);
  Start();
}

void TATActionTCPIP::Follow() {
  TNodConnexionTCP* cnx = Held();
  // Checked before the mark: once the connection is idle the exchange is over, and anything but a
  // done mark fails with kComNoConnexion, even a refusal.
  if (cnx != nullptr && cnx->Status() == 0) {
    Conclude();
    return;
  }
  switch (Mark(kMarkLog)) {
    case kMarkAsked:
    case kMarkInProgress:
      if (cnx == nullptr) Fail(kComNoConnexion, {});
      return;
    case kMarkDone:
      // A done mark on a connection that is still active waits for the watchdog; if the connection
      // can no longer be resolved, the action goes on to transmitted at once.
      if (cnx == nullptr) {
        Transmitted();
      } else if (WatchdogElapsed()) {
        Confirmed();
      }
      return;
    case kMarkFailed:
      Fail(kComRefused, {});
      return;
    default:
      Fail(kComErrorUnknown, {});
      return;
  }
}

void TATActionTCPIP::Conclude() {
  if (Mark(kMarkLog) == kMarkDone) {
    Transmitted();
  } else {
    Fail(kComNoConnexion, {});
  }
}

void TATActionTCPIP::Release() {
  // Held has to be read before holding_ is cleared, as it returns null afterwards.
  TNodConnexionTCP* cnx = Held();
  holding_ = false;
  if (cnx != nullptr && cnx->Status() != 0) cnx->SetStatus(0);
}

// ---------------------------------------------------------------------------
// TATActionTCPIPSIA

TSiaAccounts ParseSiaAccounts(std::string_view param) {
  TSiaAccounts a;
  const std::string first = StrField(param, 1, ';');
  const std::string second = StrField(param, 2, ';');
  a.account[0] = StrField(first, 1, '|').substr(0, kSiaFieldMax);
  a.prefix[0] = StrField(first, 2, '|').substr(0, kSiaFieldMax);
  // One pair serves both paths. A second part that is present is taken as it is: "1234|12;|34"
  // gives path 1 an empty account and prefix "34".
  if (second.empty()) {
    a.account[1] = a.account[0];
    a.prefix[1] = a.prefix[0];
  } else {
    a.account[1] = StrField(second, 1, '|').substr(0, kSiaFieldMax);
    a.prefix[1] = StrField(second, 2, '|').substr(0, kSiaFieldMax);
  }
  return a;
}

TATActionTCPIPSIA::TATActionTCPIPSIA(TNodATTCPIPSIA* agent, TNodPropUserDiffArg* entry,
                                     TNodUser* user, uint8_t path)
    : TATActionTCPIP(agent, entry, user, path) {
  // Parsed once here, so a later change of Param does not reach this action.
  accounts_ = ParseSiaAccounts(EntryParam());
}

TNodATTCPIPSIA* TATActionTCPIPSIA::SiaAgent() const { return NodCast<TNodATTCPIPSIA>(Agent()); }

void TATActionTCPIPSIA::SiaFetch(TSiaMessage& m) {
  TNodATTCPIPSIA* agent = SiaAgent();
  auto* user = NodCast<TNodUser>(Recipient());
  TNodJrnl* journal = TNodJrnl::Instance();
  // The message starts as a link test and stays one on each early return below; only an event that
  // was found clears the flag.
  m.link_test = true;
  if (agent == nullptr) return;
  m.sequence = agent->SequenceOf(Path());
  const TNodProcess* process = ProcessNode();
  if (process != nullptr && process->Option(kProcOptSIATransInUser)) {
    m.account = Account();
    m.prefix = Prefix();
  }
  if (State() != kActionInit) return;
  SetMark(kMarkLog, kMarkInProgress);
  RunIn(0);
  JrnlEvent event;
  if (user == nullptr || journal == nullptr || !user->NextEventToSend(event, 0)) return;
  TNod* source = journal->NodeOfId(event.SourceNod);
  TSiaCodes codes;
  // A source node that cannot be found goes out with the default codes and zone 1; one that exists
  // but is not in the set gets the default codes with kSiaZoneUnknownMember.
  if (source == nullptr) {
    codes.zone = 1;
  } else if (TNodSetSIA* set = agent->Set(); set == nullptr || !set->Codes(source, codes)) {
    codes = TSiaCodes{};
    codes.zone = kSiaZoneUnknownMember;
  }
  m.link_test = false;
  m.code = (event.EventType == kJrnlDisappear ? codes.restore : codes.alarm).substr(0, 2);
  m.zone = codes.zone;
  m.label = event.SourceLegend.Str();
  m.status = event.StatusText.Str();
  // Kept for SiaAcknowledged, which moves the recipient's cursors up to this event; 0 means no
  // event was fetched.
  sent_event_id_ = event.EventID;
}

// The link-test interval restarts when a message is sent, without waiting for its acknowledgement.
void TATActionTCPIPSIA::SiaSent() {
  if (TNodATTCPIPSIA* agent = SiaAgent()) agent->RearmLinkTest(Path());
}

// The sequence number and the cursors move only here, so a refused message changes neither.
void TATActionTCPIPSIA::SiaAcknowledged() {
  if (TNodATTCPIPSIA* agent = SiaAgent()) agent->AdvanceSequence(Path());
  if (auto* user = NodCast<TNodUser>(Recipient()); user != nullptr && sent_event_id_ != 0)
    user->RaiseEventCursors(sent_event_id_);
  SetMark(kMarkLog, kMarkDone);
}

void TATActionTCPIPSIA::SiaRefused() { SetMark(kMarkLog, kMarkFailed); }
