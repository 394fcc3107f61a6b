/*
 * Finds out who is at the far end of a modem line and starts the connection that serves the call.
 * Step works by phase_: 1 chooses by the call's direction, 3 questions the caller, 4 binds a site,
 * 2 starts an exchange without one, 5 watches the data channel, 0 is idle. Receive runs beside it:
 * the parser parts negotiation from data, Handle answers the first or notes it in the peer fields,
 * and the data goes to the channel. Later steps decide by those fields, with one timer pacing
 * first the questions, then the silence.
 */
#include "links/serial/auto_conf.h"

#include "kernel/host/serial.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "links/serial/net_modem.h"
#include "links/serial/serial_texts.h"
#include "tree/system/station_texts.h"

BRIXY_NOD_CLASS_DEFINE(TNodProtocolAutoConf, TNodSubProtocol)

namespace {

// Not owned, and may be null: BindSite then finds no site and has the line reset.
TAutoConfSites* g_sites = nullptr;

constexpr int32_t kQueryMax = 6;
constexpr int32_t kDataChannelWaitSecs = 5;

// Bit 7 set where it makes the byte's parity even.
std::string EvenParity(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    uint8_t b = static_cast<uint8_t>(c) & 0x7F;
    // "z" is 7A with five bits set and goes out as FA; ENQ, 05 with two bits, stays as it is.
    if (__builtin_popcount(b) % 2 != 0) b |= 0x80;
    c = static_cast<char>(b);
  }
  return out;
}

// Keeps control characters sent by the peer out of traces, status text and answers; bytes above
// 127 stay.
std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<uint8_t>(c) >= 32) out.push_back(c);
  }
  return out;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

void SetAutoConfSites(TAutoConfSites* sites) { g_sites = sites; }
TAutoConfSites* AutoConfSites() { return g_sites; }

void TNodProtocolAutoConf::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 520, kIconSubProtocol, kTextAutoConfLabel);
}

TNodName TNodProtocolAutoConf::PropertyName(int32_t index) const {
  if (index == kAutoConfPropTempo) return TNodName("Tempo");
  if (index == kAutoConfPropAutoCreateSite) return TNodName("AutoCreateSite");
  return TNodSubProtocol::PropertyName(index);
}

void TNodProtocolAutoConf::Action(int action) {
  TNodSubProtocol::Action(action);
  switch (action) {
    case kActCreate: {
      TNodNetU* net = Net();
      // The first node created under a network takes the slot; a later one does not displace it.
      if (net != nullptr && net->AutoConf() == nullptr) net->SetAutoConfSlot(this);
      SetBoolean(true);
      tempo_ = 120;
      DeclareProperty(kAutoConfPropTempo, TNodPropVirtualShort::StaticClass(), kPropFlagsStored, 0);
      DeclareProperty(kAutoConfPropAutoCreateSite, TNodPropVirtualSmall::StaticClass(),
                      kPropFlagsStored, 0);
      return;
    }
    case kActRelease:
      // Only the holder empties the slot, so releasing a spare node leaves the active one in
      // place.
      if (TNodNetU* net = Net(); net != nullptr && net->AutoConf() == this) {
        net->SetAutoConfSlot(nullptr);
      }
      return;
    default:
      return;
  }
}

bool TNodProtocolAutoConf::GetProperty(int32_t index, TVODRecord& rec) {
  if (index == kAutoConfPropTempo) {
    MakeValueShort(rec, tempo_);
    return true;
  }
  if (index == kAutoConfPropAutoCreateSite) {
    MakeValueSmall(rec, auto_create_);
    return true;
  }
  return TNodSubProtocol::GetProperty(index, rec);
}

bool TNodProtocolAutoConf::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index == kAutoConfPropTempo) {
    const int32_t v = ValueAsLong(rec);
    // Bounded before the cast: 5 becomes 10, and 100000 becomes 3600 instead of wrapping in 16
    // bits.
    tempo_ = static_cast<int16_t>(v < 10 ? 10 : v > 3600 ? 3600 : v);
    return true;
  }
  if (index == kAutoConfPropAutoCreateSite) {
    // 0 serves known sites only, 1 also creates a site for an unknown caller, 2 asks nothing and
    // gives the call to the network's first connection that is switched on.
    const int32_t v = ValueAsLong(rec);
    auto_create_ = static_cast<int8_t>(v < 0 ? 0 : v > 2 ? 2 : v);
    return true;
  }
  return TNodSubProtocol::SetProperty(index, rec);
}

// ---------------------------------------------------------------------------

void TNodProtocolAutoConf::SetTimer(int32_t secs) { timer_at_ = UptimeSecs() + secs; }
// A timer_at_ of 0 is due at once; Handle uses that to cut a wait short.
bool TNodProtocolAutoConf::TimerDue() const { return UptimeSecs() >= timer_at_; }

// The same node serves one call after another, so everything learnt about the last peer is
// forgotten first.
void TNodProtocolAutoConf::OnStart() {
  listening_ = true;
  parser_.Reset();
  kind_code_.clear();
  peer_kind_ = 0;
  version_.clear();
  identity_.clear();
  ppp_seen_ = false;
  peer_app_ = 0;
  stop_modem_ = false;
  host_protocol_ = 0;
  phase_ = 1;
  queries_ = 0;
  record_kind_ = kCnxModeCustomer;
  result_ = kComWait;
  // An incoming caller gets two seconds to speak before the first question.
  SetTimer(2);
  Trace(kTraceEvent, "AUTO-CF:Start");
  // Run at once so that an outgoing call need not wait; an incoming one only moves on to phase 3.
  Step();
}

void TNodProtocolAutoConf::OnStop() {
  if (phase_ != 0 && phase_ != 5) Trace(kTraceEvent, "AUTO-CF:Stop");
  // A code set before the stop, such as the one for PPP, is kept; only "fine" and "still waiting"
  // turn into an abort.
  if (result_ == kComOk || result_ == kComWait) result_ = kComAbort;
  phase_ = 0;
}

std::string TNodProtocolAutoConf::StatusText() const {
  std::string text = "AUTO-CF:";
  if (phase_ == 0) return text + "Idle";
  text += IsCallIncoming() ? "CallIn" : "CallOut";
  if (phase_ == 1) return text + " Wait...";
  if (phase_ <= 4) {
    return text + " (Kind=" + std::string(PeerKindName(peer_kind_)) + "|Id=\"" + identity_ +
           "\"|Peer=" + ProtocolName(peer_app_) + "|Hote=" + ProtocolName(host_protocol_) + ")";
  }
  // The data phase: the session that serves the call.
  TNodNetU* net = Net();
  TCvComDirect* cv = net != nullptr ? net->DataChannel() : nullptr;
  if (cv == nullptr) return text + " CV ???";
  auto* cnx = NodCast<TNodConnexion>(cv->FirstConnexion());
  if (cnx == nullptr) return text + " Cnx ???";
  const TCnxRequest& record = cnx->Record();
  return text + " Cnx (Site=" + record.Identity + "|Cnx=" + cnx->FullPath() +
         "|Protocol=" + ProtocolName(record.ProtocolNumber) +
         "|Mode=" + std::string(ConnectionModeText(record.ConnectionMode)) + ")";
}

void TNodProtocolAutoConf::ResetNet(TComResult reason) {
  if (TNodNetU* net = Net()) net->RequestLineReset(reason);
}

void TNodProtocolAutoConf::Answer(std::string_view bytes) {
  // Answers go straight to the line, without parity.
  Write(bytes);
}

void TNodProtocolAutoConf::Query(std::string_view bytes, bool parity) {
  if (!CanWrite()) {
    result_ = kComErrorMemory;
    Stop();
    return;
  }
  Write(parity ? EvenParity(bytes) : std::string(bytes));
  // The answer has three seconds before the next question is due.
  SetTimer(3);
}

// One budget for all questions of a call. A silent caller is asked at about 2, 5, 8, 11, 14 and 17
// seconds, and the seventh try, at about 20, is refused.
bool TNodProtocolAutoConf::CanQuery() { return ++queries_ <= kQueryMax; }

void TNodProtocolAutoConf::Handle(const TAcResult& r) {
  switch (r.Event) {
    case TAcEvent::kEnq:
      Trace(kTraceRx, "PProVN:ENQ (Kind ?)");
      // The literal is split because a hex escape swallows every hex digit after it: joined, the 2
      // and the C would belong to \x01.
      Answer("\x01" "2C" "\x04");
      Trace(kTraceTx, "PProVN:SOH+\"2C\"+EOT (Kind = BRIX)");
      return;
    case TAcEvent::kStopModem:
      Trace(kTraceRx, "PProVN:ESC+\"9g\" (Stop Modem)");
      // Only noted here; Receive has the line reset after its loop.
      stop_modem_ = true;
      return;
    case TAcEvent::kReturnModem:
      Trace(kTraceRx, "PProVN:ESC+\"" + r.Text + "\" (Return Modem, Dont'Care)");
      return;
    case TAcEvent::kIdentityAsked: {
      Trace(kTraceRx, "PProVN:ESC+\"9z\" (Identity ?)");
      // The identity tells the caller who answers; it is no secret.
      std::string identity = StationTexts().Identity();
      TNodNetU* net = Net();
      // When the call belongs to a known action, its route text replaces the station's identity.
      if (net != nullptr && net->CnxAT() != nullptr) {
        if (TATAction* action = FindTeleAction(static_cast<uint32_t>(net->CnxAT()->Record().ActionId))) {
          identity = action->RouteText();
        }
      }
      // The field is always 15 characters: "PARIS" goes out with ten blanks behind it. Control
      // characters go first, so that they do not use up places.
      identity = Visible(identity).substr(0, 15);
      identity.resize(15, ' ');
      Answer("\x01" + identity + "\x04");
      Trace(kTraceTx, "PProVN:SOH+\"" + identity + "\"+EOT (Identity = " + identity + ")");
      return;
    }
    case TAcEvent::kVersionAsked:
      Trace(kTraceRx, "PProVN:ESC+$7B (Version ?)");
      Answer("\x01???\x04");
      return;
    case TAcEvent::kAppAnnounced:
    case TAcEvent::kAppAnswered: {
      const uint8_t protocol = AppIdToProtocol(r.AppId);
      Trace(kTraceRx, "PProVN:ESC+\"" + r.Text + "\" (Application ID " +
                          (r.Event == TAcEvent::kAppAnnounced ? "! " : "= ") + r.Text.substr(1) + ")");
      // A peer that announces a known application needs no more questions: phase 2 starts the
      // exchange directly. Once data flows, the announcement is only noted.
      if (r.Event == TAcEvent::kAppAnnounced && protocol != 0 && phase_ != 5) {
        host_protocol_ = protocol;
        phase_ = 2;
      }
      peer_app_ = protocol;
      return;
    }
    case TAcEvent::kAppAsked: {
      Trace(kTraceRx, "PProVN:ESC+\"" + r.Text + "\" (Application ID ?)");
      int32_t id = 0;
      TNodNetU* net = Net();
      // Only the calling side knows the protocol it wants; for an incoming call the answer is
      // "00".
      if (!IsCallIncoming() && net != nullptr && net->CnxAT() != nullptr) {
        id = ProtocolToAppId(net->CnxAT()->Record().ProtocolNumber);
      }
      // Always two digits: an id of 7 is sent as "07".
      char digits[3] = {static_cast<char>('0' + id / 10 % 10), static_cast<char>('0' + id % 10), 0};
      Answer(std::string("\x1Bw") + digits);
      return;
    }
    case TAcEvent::kPeerKind:
      kind_code_ = r.Text;
      peer_kind_ = PeerKindOfCode(r.Text);
      Trace(kTraceRx, "PProVN:SOH+\"" + r.Text + "\"+EOT (Peer Kind = " +
                          std::string(PeerKindName(peer_kind_)) + ")");
      // A known kind makes the next question due at once; an unknown code waits out the timer.
      if (peer_kind_ != 0 && phase_ == 3) timer_at_ = 0;
      return;
    case TAcEvent::kPeerVersion:
      version_ = Visible(r.Text);
      Trace(kTraceRx, "PProVN:SOH+\"" + version_ + "\"+EOT (Peer Version = " + version_ + ")");
      return;
    case TAcEvent::kPeerIdentity: {
      std::string text = r.Text.substr(0, 15);
      // These kinds send real 8-bit text, whose accents are reduced; for the others bit 7 is taken
      // off, so FA reads as "z".
      const bool accents = peer_kind_ == 2 || peer_kind_ == 4 || peer_kind_ == 9 || peer_kind_ == 14;
      if (accents) {
        text = StrRemoveAccents(text);
      } else {
        for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
      }
      // Filtered after the masking, which can itself make a control character: 85 becomes 05.
      identity_ = Visible(text);
      Trace(kTraceRx, "PProVN:SOH+\"" + identity_ + "\"+EOT (Peer Identity = " + identity_ + ")");
      if (phase_ == 3) timer_at_ = 0;
      return;
    }
    case TAcEvent::kPpp:
      ppp_seen_ = true;
      Trace(kTraceRx, r.PppForm == 1   ? "PProVN:PPP Magic Header ($FF,$03,$C0)"
                      : r.PppForm == 2 ? "PProVN:PPP Magic Header ($FF,$7D,$23,$C0)"
                                       : "PProVN:PPP Magic Header ($7D,$DF,$7D,$23,$C0)");
      return;
    default:
      return;
  }
}

void TNodProtocolAutoConf::Receive(TSerial& port) {
  TNodNetU* net = Net();
  // PPP is looked for only before the data phase, and not in call modes 0 and 2.
  const bool ppp_armed = phase_ != 5 && net != nullptr && net->CallMode() != 0 && net->CallMode() != 2;
  // Running() is tested on every round, as handling a sequence can stop the negotiation.
  while (Running() && port.RxCount() > 0) {
    std::string waiting;
    // Bytes are only looked at here, so a sequence cut by the line stays in the port until its
    // rest arrives. An identity answer, SOH, 15 characters and EOT, is 17 bytes and fits the
    // window.
    for (uint32_t i = 0; i < port.RxCount() && i < 18; ++i) {
      uint8_t b = 0;
      port.PeekByte(i, b);
      waiting.push_back(static_cast<char>(b));
    }
    TAcResult r;
    if (listening_ && !ppp_seen_) r = parser_.Parse(waiting, ppp_armed);
    // Handled before the test below because it sets ppp_seen_: from then on the header itself and
    // all that follows it pass to the data channel, if there is one.
    if (r.Event == TAcEvent::kPpp) Handle(r);
    if (r.Action == TAcAction::kPass || ppp_seen_) {
      uint8_t b = 0;
      port.ReadByte(b);
      if (TCvComDirect* cv = net != nullptr ? net->DataChannel() : nullptr) cv->AppendReceived(b);
      continue;
    }
    if (r.Action == TAcAction::kTake) {
      // The whole sequence is taken off the port before it is handled, or the next round would
      // parse it again.
      for (size_t i = 0; i < r.Length; ++i) {
        uint8_t b = 0;
        port.ReadByte(b);
      }
      Handle(r);
      continue;
    }
    break;  // waits for more
  }
  if (ppp_seen_) {
    // PPP is reported with the same code as an outgoing IP call and a caller who answers no
    // question.
    result_ = kComErrorUnknown;
    Stop();
    return;
  }
  if (stop_modem_) ResetNet(kComEnd);
}

// ---------------------------------------------------------------------------
// Steps

void TNodProtocolAutoConf::Step() {
  switch (phase_) {
    case 1:
      // Tested before the direction, so mode 2 skips the questions for incoming calls too.
      if (auto_create_ == 2) {
        StartOutgoing();
      } else if (IsCallIncoming()) {
        phase_ = 3;
        record_kind_ = kCnxModeCustomer;
      } else {
        TNodNetU* net = Net();
        const uint8_t mode = net != nullptr ? net->CallMode() : 0;
        if (mode == 1) {
          result_ = kComErrorUnknown;  // an IP call: PPP follows
          Stop();
        } else if (mode != 0 && mode != 2) {
          result_ = kComErrorParam;
          Stop();
        } else if (TCvComDirect* cv = net->DataChannel(); cv != nullptr && cv->FirstConnexion() != nullptr) {
          // A connection already sits on the data channel, so there is nothing to negotiate.
          result_ = kComOk;
          Trace(kTraceEvent, "AUTO-CF:Exchange");
          EnterDataPhase();
        } else {
          result_ = kComErrorParam;
          Stop();
        }
      }
      return;
    case 2: Exchange(); return;
    case 3:
      if (TimerDue()) QueryStep();
      return;
    case 4: BindSite(); return;
    case 5: DataStep(); return;
    default: return;
  }
}

void TNodProtocolAutoConf::StartOutgoing() {
  // The first connection of the network that is switched on takes the call.
  TNodNetU* net = Net();
  bool data = false;
  for (TNod* c = net != nullptr ? net->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
    auto* cnx = NodCast<TNodConnexionAbstract>(c);
    // Switched-off connections and other children are passed over; the first one switched on is
    // the only one tried, even if it fails to start.
    if (cnx == nullptr || !cnx->Value()) continue;
    cnx->SetAutoStart(false);
    cnx->SetError(kComOk);
    TCnxRequest record;
    InitCnxRequest(514, cnx->Record().ProtocolNumber, StationTexts().Identity(), record, 0,
                   kCnxModeCustomer, "", "", "");
    cnx->StartWithRecord(1, record);
    // A status other than 0 is the sign that the connection did start.
    if (cnx->Status() != 0) {
      Trace(kTraceEvent, "AUTO-CF: Cnx:" + cnx->GetCaption());
      result_ = kComOk;
      EnterDataPhase();
      data = true;
    }
    break;
  }
  if (!data) ResetNet(kComNoConnexion);
}

void TNodProtocolAutoConf::QueryStep() {
  // The kind comes first because the later questions depend on it. Each run sends at most one
  // question and returns.
  if (peer_kind_ == 0) {
    if (!CanQuery()) {
      // Nobody answers: the caller is taken for a PPP peer.
      Write(std::string_view("\xFF\x03\xC0", 3));
      Trace(kTraceTx, "AUTO-CF:Magic Frame1 PPP");
      result_ = kComErrorUnknown;
      Stop();
      return;
    }
    Query("   \x03\x05", true);
    Trace(kTraceTx, "AUTO-CF:ETX+ENQ (Product Kind ?)");
    return;
  }
  // CanQuery counts as it tests, so it stands last and runs only for a question still needed. If
  // the kind took two, four are left for identity and application; with none left, the choice is
  // made on what is known.
  if (identity_.empty() && CanQuery()) {
    const bool bare = peer_kind_ == 7 || peer_kind_ == 9 || peer_kind_ == 14;
    Query(bare ? "\x1B" "9z" : "   \x1B" "9z", true);
    Trace(kTraceTx, "AUTO-CF:ESC+\"9z\" (Identity ?)");
    return;
  }
  // These are the kinds for which ChooseHost uses the application ID; the others are not asked.
  if ((peer_kind_ == 2 || peer_kind_ == 9 || peer_kind_ == 14) && peer_app_ == 0 && CanQuery()) {
    Query("\x1BW?", true);
    Trace(kTraceTx, "AUTO-CF:ESC+\"W?\" (Application ID ?)");
    return;
  }
  ChooseHost();
}

void TNodProtocolAutoConf::ChooseHost() {
  // A peer that named no application is served with kProtocolVidUZ.
  const uint8_t app_or_vn = peer_app_ != 0 ? peer_app_ : uint8_t{kProtocolVidUZ};
  switch (peer_kind_) {
    case 2:
      host_protocol_ = app_or_vn;
      record_kind_ = kCnxModeMultiServer;
      phase_ = 2;
      // Returns past the phase 4 below: this kind is served without a site.
      return;
    case 3:
    case 4:
      host_protocol_ = kProtocolVidUZ;
      record_kind_ = kCnxModeMonoServer;
      break;
    case 5:
      host_protocol_ = kProtocolVOP;
      record_kind_ = kCnxModeCustomer;
      break;
    case 9:
    case 14:
      host_protocol_ = app_or_vn;
      record_kind_ = kCnxModeCustomer;
      break;
    default:
      host_protocol_ = kProtocolVidUZ;
      record_kind_ = kCnxModeCustomer;
      break;
  }
  phase_ = 4;
}

// Tells whether the network's AT connection started; false too when there is none.
bool TNodProtocolAutoConf::StartCnxAT(uint8_t protocol, uint8_t kind, uint8_t call_kind) {
  TNodNetU* net = Net();
  TNodConnexion* cnx = net != nullptr ? net->CnxAT() : nullptr;
  if (cnx == nullptr) return false;
  TCnxRequest record;
  InitCnxRequest(514, protocol, "", record, call_kind, kind, "", "", "");
  record.CallMedium = 0;
  // Clears the last call's error before the new start.
  cnx->SetError(kComOk);
  cnx->StartWithRecord(1, record);
  return cnx->Status() != 0;
}

void TNodProtocolAutoConf::Exchange() {
  if (host_protocol_ != 0 && StartCnxAT(host_protocol_, kCnxModeMultiServer, peer_kind_)) {
    Trace(kTraceEvent, "AUTO-CF:Exchange Peer:" + ProtocolName(peer_app_) +
                           " Hote:" + ProtocolName(host_protocol_));
    result_ = kComOk;
    EnterDataPhase();
    return;
  }
  ResetNet(kComNoConnexion);
  // With phase 0 further steps do nothing until the next OnStart.
  phase_ = 0;
}

void TNodProtocolAutoConf::BindSite() {
  TNodNetU* net = Net();
  TAutoConfSites* sites = AutoConfSites();
  const std::string identity = Trimmed(identity_);
  TNod* site = sites != nullptr ? sites->FindSite(host_protocol_, peer_kind_, identity) : nullptr;
  // Only mode 1 creates, and only for a caller that gave an identity; the count keeps callers from
  // adding sites without end.
  if (site == nullptr && sites != nullptr && auto_create_ == 1 && !identity.empty() &&
      sites->CreatedCount() < kAutoConfSitesMax) {
    site = sites->CreateSite(host_protocol_, peer_kind_, identity);
  }
  TNodConnexion* cnx = net != nullptr ? net->CnxAT() : nullptr;
  if (site != nullptr && cnx != nullptr) {
    // The site is bound before the connection starts, so the call opens under it.
    sites->BindSite(site, cnx);
    if (StartCnxAT(host_protocol_, record_kind_, peer_kind_)) {
      // A peer that never named an application is told ours: id 7 goes out as ESC, "W07".
      if (peer_app_ == 0) {
        peer_app_ = host_protocol_;
        const int32_t id = ProtocolToAppId(host_protocol_);
        const std::string announce = std::string("\x1BW") + static_cast<char>('0' + id / 10 % 10) +
                                     static_cast<char>('0' + id % 10);
        Write(announce);
        if (host_protocol_ == kProtocolVOP) Write(announce);
        Trace(kTraceTx, "AUTO-CF:ESC+\"" + announce.substr(1) + "\" (Application ID !)");
      }
      result_ = kComOk;
      EnterDataPhase();
      Trace(kTraceEvent, "AUTO-CF:Exchange");
      return;
    }
  }
  // Ends here without a site, without a connection, or when it did not start.
  ResetNet(kComNoConnexion);
  phase_ = 0;
}

// Everything DataStep reads is set before the call to it, which may switch listening_ on again.
void TNodProtocolAutoConf::EnterDataPhase() {
  phase_ = 5;
  data_since_ = UptimeSecs();
  SetTimer(20);
  listening_ = false;
  DataStep();
}

void TNodProtocolAutoConf::DataStep() {
  TNodNetU* net = Net();
  TCvComDirect* cv = net != nullptr ? net->DataChannel() : nullptr;
  // Measured from the start of the phase: a channel still absent after more than
  // kDataChannelWaitSecs has the line reset.
  if (cv == nullptr) {
    // The connection opens its channel on its next pass.
    if (UptimeSecs() - data_since_ > kDataChannelWaitSecs) ResetNet(kComErrorUnknown);
    return;
  }
  const uint8_t protocol = cv->Params().ProtocolNumber;
  // Only under these protocols does the parser go on looking for negotiation between the data.
  listening_ = protocol == 2 || protocol == 7 || protocol == 14 || protocol == 29;
  // Hands on what Receive appended to the channel; a refusal has the line reset.
  if (!cv->DeliverReceived()) {
    ResetNet(kComErrorUnknown);
    return;
  }
  TSerial* port = net->Port();
  // Bytes still to be sent push the limit out to tempo_ seconds from now; before the first of them
  // the 20 seconds of EnterDataPhase count. With a tempo_ of 120 and output last pending at second
  // 500, the reset comes at 620.
  if (port != nullptr && port->TxPending() > 0) {
    SetTimer(tempo_);
  } else if (TimerDue()) {
    ResetNet(kComTimeOut);
  }
}
