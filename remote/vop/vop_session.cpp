/*
 * Runs one VOP session as a small state machine driven by ticks and by the messages received. The
 * first tick prepares the session, an idle tick sends a Ping or polls, and a waiting tick watches
 * for the reply or its time-out. A single request of ours is outstanding at a time, and its reply
 * is known by carrying the current sequence number. The peer's own requests are answered as they
 * arrive, without touching that wait. The station first pings without a log-in and offers one when
 * the peer refuses it as a guest.
 */
#include "remote/vop/vop_driver.h"

#include <array>
#include <cstdio>
#include <utility>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_node.h"
#include "links/core/net_trace.h"
#include "links/core/tele_action.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_publication.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

// The next sequence number, shared by every VOP session of the station so
// that a new session does not repeat the numbers of the one before it.
uint8_t g_next_seq = 0;

// Four characters hold the largest uint8_t, three digits and the terminator; sequence numbers stay
// below 16 and take two.
std::string TwoDigits(uint8_t n) {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", unsigned(n));
  return text;
}

// The communication result's text ("Refused", "Ok").
std::string ComText(TComResult code) {
  return std::string(GetDictTextOfValue(kTextComStatusNames, int(code)));
}

}  // namespace

// Closing drops the binding as well, so DropBinding may run twice for one session; here it covers
// a socket destroyed without a closing event.
TSocketVOP::~TSocketVOP() { DropBinding(); }

// Null when the connection has no protocol instance or one of another type. Tick checks this
// before it goes on to the waiting steps, which use the result directly.
TMessagerieVOP* TSocketVOP::VOP() const {
  return dynamic_cast<TMessagerieVOP*>(Instance());
}

void TSocketVOP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      Opened();
      break;
    case kTeleClosing:
      Closing();
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

bool TSocketVOP::WorkPending() const {
  const TMessagerieVOP* m = VOP();
  return m != nullptr && (m->Sending() || m->FrameWaiting());
}

void TSocketVOP::Opened() {
  // Zero means that no session has set the number yet, so the clock gives the start: 1234567 ms
  // modulo 16 is 7. Closing never stores zero, so the later sessions continue from the one before.
  if (g_next_seq == 0) g_next_seq = uint8_t(NowMs() % 16);
  seq_ = g_next_seq;
  state_ = kVOPStarting;
  outstanding_ = 0;
  time_outs_ = 0;
  login_sent_ = false;
  push_outstanding_ = export_outstanding_ = import_outstanding_ = false;
  owner_request_ = 0;
  point_cursor_ = 0;
  peer_identity_.clear();
  user_name_.clear();
  const TNodRessVOPExport* publication = Publication();
  // The publication's own identity comes first, then the station's. It is cut to the longest a
  // message takes, and an empty one becomes a star so that a Ping always has an identity to show.
  identity_ = publication != nullptr && !publication->PublishedIdentityOwn().empty()
                  ? publication->PublishedIdentityOwn()
                  : StationTexts().Identity();
  identity_ = identity_.substr(0, kVOPIdentityMax);
  if (identity_.empty()) identity_ = "*";
  MsTimerStop(reply_timer_);
}

std::string TSocketVOP::OptionLetters() const {
  // What to ask of the peer's publication: the marks of the session's
  // remote-management action, else what the VOP site on this connection
  // collects.
  std::array<bool, kTeleRecordFlagCount> marks{};
  // An action decides alone, even with all its marks off; the site is consulted only when there is
  // no action. With neither, the marks stay off and no letters are sent.
  if (const TATAction* action = TeleAction()) {
    for (int i = 0; i < kTeleRecordFlagCount; ++i) marks[size_t(i)] = action->Mark(i) != 0;
  } else if (const TNodRessIESiteTeleVOPImport* site =
                 bound_site_ != nullptr ? bound_site_ : ConnexionSite()) {
    marks = site->RecordFlags();
  }
  // The order of this table is the order of the letters: marks for line and build give TB.
  static constexpr std::pair<int, char> kLetters[] = {
      {kTeleRecordJrnl, 'E'}, {kTeleRecordLine, 'T'}, {kTeleRecordStatus, 'V'}, {kTeleRecordBuild, 'B'}};
  std::string letters;
  for (const auto& [mark, letter] : kLetters) {
    if (marks[size_t(mark)]) letters += letter;
  }
  return letters;
}

void TSocketVOP::Closing() {
  DropBinding();
  // Goes round from 15 to 1 and so leaves out 0, which would make the next Opened take its number
  // from the clock: 7 gives 8, 15 gives 1.
  g_next_seq = seq_ + 1 == 16 ? 1 : uint8_t(seq_ + 1);
  user_name_.clear();
  owner_request_ = 0;
  decode_.Reset();
}

void TSocketVOP::Tick() {
  TMessagerieVOP* m = VOP();
  if (m == nullptr) return;
  switch (state_) {
    case kVOPStarting:
      peer_access_ = kVOPPeerUnknown;
      // Refused is the starting point, not an answer from the peer: it makes the idle step send a
      // Ping until a Pong has opened the link.
      link_state_ = kVOPLinkRefused;
      options_ = OptionLetters();
      state_ = kVOPIdle;
      MsTimerStart(reply_timer_, kVOPFirstPingMs);
      break;
    case kVOPIdle:
      // Cleared before the early return below, so no idle tick leaves a flag set from a request
      // that has ended.
      push_outstanding_ = false;
      export_outstanding_ = false;
      import_outstanding_ = false;
      if (m->Sending() || !MsTimerDone(reply_timer_)) return;
      // A Ping from the peer alone gives its identity but leaves the link refused, so polling
      // waits until our own Ping has been answered.
      if (!peer_identity_.empty() && link_state_ != kVOPLinkRefused) {
        Poll();
      } else {
        SendPing(false);
      }
      break;
    case kVOPWaiting:
      TickWaiting();
      break;
  }
}

// The time limit runs from the last sign of progress, not from the request. If the received count
// goes from 100 to 300 the timer starts afresh; if it stays at 300 with nothing being sent, the
// timer runs on.
void TSocketVOP::TickWaiting() {
  TMessagerieVOP* m = VOP();
  const uint32_t receiving = m->Receiving();
  if (m->Sending() || receiving != progress_mark_) {
    // Bytes still move: a long message is no time-out.
    progress_mark_ = receiving;
    MsTimerStart(reply_timer_, kVOPReplyMs);
    return;
  }
  if (MsTimerDone(reply_timer_)) {
    TimedOut();
  } else {
    ReportWaiting();
  }
}

void TSocketVOP::TimedOut() {
  if (TraceRecording())
    Trace(kTraceError, "## Error Time-Out of " + TwoDigits(seq_) + " " + VOPKindName(outstanding_));
  EventRecord().ResultCode = kComTimeOut;
  // The owner hears of its request first: the session may end here.
  OwnerNoReply(kVOPTimeLimit);
  if (Closed()) return;
  // Counts time-outs in a row, since any accepted reply sets the count back to zero.
  if (++time_outs_ >= kVOPRetryLimit) {
    Close(kComTimeOut);
    return;
  }
  state_ = kVOPIdle;
  outstanding_ = 0;
  // Nothing has been heard from this peer yet, so an escape is sent, and the idle state waits for
  // this timer before its next Ping.
  if (!contact_) {
    MsTimerStart(reply_timer_, kVOPEscapeMs);
    VOP()->SendEscape();
    if (TraceRecording()) Trace(kTraceTx, "ESC W20");
  }
}

bool TSocketVOP::TraceRecording() const {
  const TMessagerie* m = Instance();
  return m != nullptr && m->TraceRecording(Connexion());
}

// Returns before any text is built when nobody records. The text passes through the redaction with
// the connection's password, so callers may hand over what they received.
void TSocketVOP::TraceMessage(uint8_t trace_kind, uint8_t seq, uint8_t kind, std::string_view text) {
  if (!TraceRecording()) return;
  Trace(trace_kind, RedactTraceText(TwoDigits(seq) + " " + VOPKindName(kind) + std::string(text),
                                    Params().Password));
}

bool TSocketVOP::Send(const std::string& message, std::string_view trace) {
  TMessagerieVOP* m = VOP();
  if (message.empty() || m == nullptr) return false;
  // The first byte holds the kind in its high four bits and the sequence number in the low four:
  // 0x35 is kind 3, number 5.
  const uint8_t header = uint8_t(message[0]);
  TraceMessage(kTraceTx, header & 0x0F, header >> 4, trace);
  m->StartMessage(message);
  return true;
}

// To be called after a Send that succeeded; otherwise the session would wait for a reply to
// something never sent. The progress mark starts at zero so that the first bytes received count as
// progress.
void TSocketVOP::AwaitReply(uint8_t kind) {
  MsTimerStart(reply_timer_, kVOPReplyMs);
  progress_mark_ = 0;
  state_ = kVOPWaiting;
  outstanding_ = kind;
}

// Replies are compared with seq_, so taking a new number also turns a late reply to the previous
// request into a mismatch.
uint8_t TSocketVOP::NewSeq() {
  seq_ = VOPNextSeq(seq_);
  return seq_;
}

std::string TSocketVOP::LoginOfConnexion() const {
  const auto* cnx = NodCast<TNodConnexion>(Connexion());
  if (cnx == nullptr || cnx->Record().Login.empty()) return {};
  const TCnxRequest& r = cnx->Record();
  // Without a password the log-in goes out as the bare name, with no colon after it.
  return r.Password.empty() ? r.Login : r.Login + ":" + r.Password;
}

// Returns false without waiting when a log-in is wanted and none is known, or when the message
// cannot be sent. Callers read that as having nothing more to offer the peer.
bool TSocketVOP::SendPing(bool with_login) {
  std::string login;
  if (with_login) {
    // The peer's site knows the log-in its station gave us; else the
    // connection's own.
    // A site's credentials go only to a peer on the site's own connection:
    // anyone can ping under a station's identity.
    const TNodRessIESiteTeleVOPImport* site =
        bound_site_ != nullptr && static_cast<const void*>(bound_site_->Connexion()) ==
                                      static_cast<const void*>(Connexion())
            ? bound_site_
            : PeerSite();
    if (site != nullptr) {
      login = site->RemoteLogin() + ":" + site->PSW();
      // A lone colon means that the site has neither name nor password, so the connection's own
      // log-in gets its turn.
      if (login == ":") login.clear();
    }
    if (login.empty()) login = LoginOfConnexion();
    login = login.substr(0, kVOPLoginMax);
    if (login.empty()) return false;
  }
  const std::string ping = VOPPing(NewSeq(), identity_, login, options_);
  if (!Send(ping, identity_ + "|" + VOPMaskedLogin(login) + "|" + options_)) return false;
  // TakePong needs this to tell a refused guest, who may still log in, from a refused log-in,
  // which ends the session.
  login_sent_ = !login.empty();
  AwaitReply(kVOPPing);
  return true;
}

// Leaves the state, the timer and seq_ alone, so answering the peer does not disturb a request of
// ours that is still waiting.
void TSocketVOP::ReplyStatus(uint8_t seq, uint8_t status) {
  Send(VOPStatusMessage(seq, status), VOPStatusName(status));
}

// Only leaves a trace: the request that is waiting goes on waiting for its own reply or its
// time-out.
void TSocketVOP::ReferenceError(uint8_t kind, uint8_t seq) {
  if (!TraceRecording()) return;
  Trace(kTraceError, "## Error " + VOPKindName(kind) + " (Ref.Org " + TwoDigits(seq_) +
                         " <> Ref.Rx " + TwoDigits(seq) + ")");
}

void TSocketVOP::HandleMessage(const std::string& message) {
  contact_ = true;
  TVOPMessage m;
  const TVOPParse parsed = VOPParseMessage(message, m);
  if (parsed == TVOPParse::kIgnored) return;
  // Malformed messages part ways here: a bad Ping, Pong or Agent is dropped without an answer, a
  // bad request goes on to be answered with an error status, and a bad RepVOD is handed over with
  // the flag so that its wait can be settled.
  const bool ok = parsed == TVOPParse::kOk;
  switch (m.Kind) {
    case kVOPPing:
      if (ok) ServePing(m);
      break;
    case kVOPPong:
      if (ok && m.Seq == seq_) TakePong(m);
      break;
    case kVOPStatus:
      if (m.Seq != seq_) {
        ReferenceError(m.Kind, m.Seq);
        TraceMessage(kTraceRx, m.Seq, m.Kind, VOPStatusName(m.Status));
      } else {
        TakeStatus(m);
      }
      break;
    case kVOPRepValue:
      if (m.Seq != seq_) {
        ReferenceError(m.Kind, m.Seq);
      } else {
        TakeRepValue(m);
      }
      break;
    case kVOPRepVOD:
      if (m.Seq != seq_) {
        ReferenceError(m.Kind, m.Seq);
      } else {
        TakeRepVOD(m, ok);
      }
      break;
    case kVOPAgent:
      if (ok) ServeAgent(m);
      break;
    default:
      ServeRequest(m, ok);
      break;
  }
}

void TSocketVOP::PeerHeard() {
  // A peer that speaks VOP: the network runs.
  if (TNodNet* net = Net()) {
    if (net->NetStatus() != kNetRun) net->SetStatusValue(kNetRun);
  }
}

void TSocketVOP::ServePing(const TVOPMessage& m) {
  PeerHeard();
  peer_identity_ = m.Identity.substr(0, kVOPIdentityMax);
  // Only an unknown peer becomes a guest, so a later Ping without a log-in does not take away the
  // rights of a user already logged in.
  if (peer_access_ == kVOPPeerUnknown) peer_access_ = kVOPPeerGuest;
  uint8_t status = kVOPOk;
  if (m.Legacy) {
    BindSite(m.Identity);
    TraceMessage(kTraceRx, m.Seq, m.Kind, m.Identity + " (VOP vI)");
  } else {
    if (m.Login.empty()) {
      BindSite(m.Identity);
    } else {
      // A peer that logs in acts as a user of this station, so the binding to a site made by an
      // earlier Ping is given up first.
      DropBinding();
      status = LogIn(m.Login);
    }
    if (!m.Options.empty()) {
      if (TNodRessVOPExport* publication = Publication()) publication->ApplyOptions(m.Options);
    }
    TraceMessage(kTraceRx, m.Seq, m.Kind,
                 m.Identity + "|" + VOPMaskedLogin(m.Login) + "|" + m.Options);
  }
  Send(VOPPong(m.Seq, identity_, status), identity_ + "|" + std::string(VOPStatusName(status)));
}

uint8_t TSocketVOP::LogIn(std::string_view login) {
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (users == nullptr) return kVOPNotPermiss;
  // The earlier user is forgotten before the new log-in is tried, so a refused one leaves a guest
  // and not the previous user.
  user_name_.clear();
  std::string name, password;
  VOPSplitLogin(login, name, password);
  // Stays zero on a connection that is not IP and so has no remote address to give.
  uint32_t source = 0;
  if (auto* cv = dynamic_cast<TCvIP*>(Cv())) source = cv->Addresses().Remote.Address;
  TNodUser* user = users->Authenticate(name, password, source);
  // A right password is not enough: a user below the log-in level is refused with the same status
  // as a wrong password.
  if (user == nullptr || !user->LevelAtLeast(kVOPLoginLevel)) {
    peer_access_ = kVOPPeerGuest;
    return kVOPNotPermiss;
  }
  user_name_ = user->Identity();
  peer_access_ = kVOPPeerUser;
  if (Cv() != nullptr) Cv()->SessionLoggedIn();
  return kVOPOk;
}

void TSocketVOP::TakePong(const TVOPMessage& m) {
  PeerHeard();
  peer_identity_ = m.Identity.substr(0, kVOPIdentityMax);
  if (m.Legacy) {
    link_state_ = kVOPLinkOpen;
    TraceMessage(kTraceRx, m.Seq, m.Kind, peer_identity_ + (m.HasStatus ? "|vI|" : "|vI"));
  } else if (m.Status != kVOPOk) {
    TraceMessage(kTraceRx, m.Seq, m.Kind, peer_identity_ + "|" + ComText(kComRefused));
    link_state_ = kVOPLinkRefused;
    // The log-in is tried once. When this refusal already answers one, or there is none to send,
    // the session closes. The return skips ReplyDone, which would cancel the wait that SendPing
    // has just begun.
    if (login_sent_ || !SendPing(true)) Close(kComRefused);
    return;
  } else {
    // Once logged in, the link stays so: a later Ping without a log-in that is answered Ok does
    // not bring it back to merely open.
    link_state_ = login_sent_ || link_state_ == kVOPLinkLoggedIn ? kVOPLinkLoggedIn : kVOPLinkOpen;
    TraceMessage(kTraceRx, m.Seq, m.Kind, peer_identity_ + "|" + ComText(kComOk));
    if (peer_access_ == kVOPPeerUnknown) peer_access_ = kVOPPeerGuest;
  }
  ReplyDone();
}

void TSocketVOP::TakeStatus(const TVOPMessage& m) {
  TraceMessage(kTraceRx, m.Seq, m.Kind, VOPStatusName(m.Status));
  // Must come before the SendPing below, which starts a new wait; done after it, this would stop
  // the new timer and set the session idle.
  ReplyDone();
  // Kept in a local because a new Ping overwrites outstanding_, while the end of the method still
  // has to know whether a value was read or written.
  const uint8_t outstanding = outstanding_;
  outstanding_ = 0;
  // A request refused to a guest is asked again by a later poll, once the
  // Ping with the log-in has been answered.
  if (m.Status == kVOPNotPermiss && link_state_ == kVOPLinkOpen) {
    const bool push = push_outstanding_;
    push_outstanding_ = false;
    if (SendPing(true)) {
      // The owner's request is the owner's to repeat, once the Ping with
      // the log-in has been answered (Ready).
      OwnerNoReply(m.Status);
      return;
    }
    // No log-in to offer: the refusal stands, and a push counts it (three
    // in a row stop the publication) instead of trying forever.
    push_outstanding_ = push;
  }
  if (outstanding == kVOPReadValue || outstanding == kVOPWriteValue) StatusReceived(m.Status);
  OwnerNoReply(m.Status);
}

// The common end of a wait: the session may send again at the next idle tick, and the run of
// time-outs is broken.
void TSocketVOP::ReplyDone() {
  time_outs_ = 0;
  MsTimerStop(reply_timer_);
  state_ = kVOPIdle;
}
