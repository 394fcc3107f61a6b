/*
 * Runs one PPP link over a serial line, from LCP negotiation to IP traffic, as a node with stored
 * settings. OnStart sets the state of a link, then two paths share it: Receive turns port bytes
 * into frames that Dispatch hands to a handler for each protocol, and Step sends what is due and
 * moves the phase on. Handlers mostly record what was agreed, by clearing pending flags or setting
 * retry_timer_ to 0, and Step acts on it. Packets are built in one transmit buffer, so each must
 * be sent before the next is begun. Fail and Finish end the link and keep its first error.
 */
#include "links/serial/ppp_protocol.h"

#include <algorithm>

#include "kernel/host/serial.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/serial/hayes.h"
#include "links/serial/modem_report.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_texts.h"
#include "links/serial/serial_texts.h"
#include "links/tcpip/tcpip_node.h"
#include "kernel/lib/text_ops.h"

BRIXY_NOD_CLASS_DEFINE(TNodProtocolPPP, TNodSubProtocol)

namespace {

// Below the largest signed 32-bit value, 2147483647, so that the frame which crosses the cap still
// fits in the signed stored counters.
constexpr uint32_t kCountCap = 2000000000u;
constexpr int32_t kLcpRequestsMax = 10;
constexpr int32_t kLcpRetrySecs = 8;

int16_t HoldTime(int32_t v) {
  // Zero stands for the longest time that fits, 32767 seconds or about 9 hours, and not for an
  // immediate end. Other values are held between 10 and 32767: 3 gives 10, and 40000 gives 32767.
  if (v == 0) return 32767;
  if (v < 10) return 10;
  return int16_t(std::min<int32_t>(v, 32767));
}

int16_t NoRxTime(int32_t v) {
  // Here zero is kept, since it turns the check off in StepIp. Any other value below 60 becomes
  // 60, so that a short silence does not cut a permanent link.
  if (v != 0 && v < 60) return 60;
  return int16_t(std::min<int32_t>(v, 32767));
}

}  // namespace

// ---------------------------------------------------------------------------
// Node

void TNodProtocolPPP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 516, kIconSubProtocol, kTextPppLabel);
}

TNodName TNodProtocolPPP::PropertyName(int32_t index) const {
  // The table is asked first, here and in GetProperty and SetProperty; an index it does not hold
  // goes to the base class.
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodSubProtocol::PropertyName(index);
}

void TNodProtocolPPP::Action(int action) {
  TNodSubProtocol::Action(action);
  switch (action) {
    case kActCreate: {
      TNodNetU* net = Net();
      // The first PPP node created under a network takes its slot; a second one leaves it alone.
      // Release clears the slot only if it still points to this node, so removing the second does
      // not detach the first.
      if (net != nullptr && net->PPP() == nullptr) net->SetPPPSlot(this);
      SetBoolean(true);
      Props().Declare(*this);
      return;
    }
    case kActRelease:
      if (TNodNetU* net = Net(); net != nullptr && net->PPP() == this) net->SetPPPSlot(nullptr);
      return;
    default:
      return;
  }
}

const TPropTable<TNodProtocolPPP>& TNodProtocolPPP::Props() {
  using T = TNodProtocolPPP;
  using P = TProps<T>;
  constexpr uint8_t kF = kPropFlagsStored;
  // These rows write the stored settings, and OnStart copies most of them into working fields: a
  // new address, compression or authentication choice takes effect at the next start. TimeHoldIn
  // and TimeNoRx are read while the link runs and act the next time their timer is set.
  static constexpr P::Row kRows[] = {
      P::Computed({kPppPropHoteIP, &TNodPropVirtualString::StaticClass, kF, 0},
                  [](T& ppp, TVODRecord& rec) {
                    MakeValueString(rec, IPToText(ppp.hote_ip_));
                    return true;
                  },
                  [](T& ppp, int32_t, const TVODRecord& rec) {
                    ppp.hote_ip_ = TextToIP(ValueAsText(rec));
                    return true;
                  }).Named("HoteIP"),
      P::Computed({kPppPropDestIP, &TNodPropVirtualString::StaticClass, kF, 0},
                  [](T& ppp, TVODRecord& rec) {
                    MakeValueString(rec, IPToText(ppp.dest_ip_));
                    return true;
                  },
                  [](T& ppp, int32_t, const TVODRecord& rec) {
                    ppp.dest_ip_ = TextToIP(ValueAsText(rec));
                    return true;
                  }).Named("DestIP"),
      P::Bool({kPppPropAddCompress, &TNodPropVirtualBoolean::StaticClass, kF, 0}, &T::ask_acfc_prop_)
          .Named("AddCompress"),
      P::Bool({kPppPropProtCompress, &TNodPropVirtualBoolean::StaticClass, kF, 0}, &T::ask_pfc_prop_)
          .Named("ProtCompress"),
      P::Text({kPppPropACCM, &TNodPropVirtualString::StaticClass, kF, 0}, &T::accm_text_, 15)
          .Named("ACCM"),
      P::Bool({kPppPropPAPCanAuth, &TNodPropVirtualBoolean::StaticClass, kF, 0},
              &T::pap_can_auth_prop_).Named("PAPCanAuth"),
      P::Bool({kPppPropPAPWantAuth, &TNodPropVirtualBoolean::StaticClass, kF, 0},
              &T::pap_want_auth_prop_).Named("PAPWantAuth"),
      P::Bool({kPppPropCHAPWantAuth, &TNodPropVirtualBoolean::StaticClass, kF, 0},
              &T::chap_want_auth_prop_).Named("CHAPWantAuth"),
      P::Short({kPppPropTimeHoldOut, &TNodPropVirtualShort::StaticClass, kF, 0}, &T::time_hold_out_)
          .WrittenBy([](T& ppp, int32_t, const TVODRecord& rec) {
            ppp.time_hold_out_ = HoldTime(ValueAsLong(rec));
            return true;
          }).Named("TimeHoldOut"),
      P::Short({kPppPropTimeHoldIn, &TNodPropVirtualShort::StaticClass, kF, 0}, &T::time_hold_in_)
          .WrittenBy([](T& ppp, int32_t, const TVODRecord& rec) {
            ppp.time_hold_in_ = HoldTime(ValueAsLong(rec));
            return true;
          }).Named("TimeHoldIn"),
      P::Long({kPppPropCumulRxByte, &TNodPropVirtualLong::StaticClass, kF, 0}, &T::cumul_rx_)
          .Named("PPPCumulRxByte"),
      P::Long({kPppPropCumulTxByte, &TNodPropVirtualLong::StaticClass, kF, 0}, &T::cumul_tx_)
          .Named("PPPCumulTxByte"),
      P::Short({kPppPropTimeNoRx, &TNodPropVirtualShort::StaticClass, kF, 0}, &T::time_no_rx_)
          .WrittenBy([](T& ppp, int32_t, const TVODRecord& rec) {
            ppp.time_no_rx_ = NoRxTime(ValueAsLong(rec));
            return true;
          }).Named("TimeNoRx"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodProtocolPPP::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSubProtocol::GetProperty(index, rec);
}

bool TNodProtocolPPP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSubProtocol::SetProperty(index, rec);
}

std::string TNodProtocolPPP::StatusText() const {
  const std::string_view names = GetLangText(kTextPppPhases);
  // "...|End|LCP|PAP|IPCP|Connexion IP": field phase + 1.
  size_t start = 0;
  // Skips one bar for each unit of phase_: a phase of 2 passes two bars and gives "LCP". A text
  // with too few fields gives "..." instead of reading past its end.
  for (int i = 0; i < phase_ && start != std::string_view::npos; ++i) {
    start = names.find('|', start);
    if (start != std::string_view::npos) ++start;
  }
  if (start == std::string_view::npos) return "...";
  const size_t end = names.find('|', start);
  return std::string(names.substr(start, end == std::string_view::npos ? end : end - start));
}

void TNodProtocolPPP::ParseParameter(std::string_view text, int32_t code) {
  (void)text;
  // Sets both stored totals back to zero and reports the change; the counts of the current link,
  // ppp_rx_ and ppp_tx_, are left as they are.
  if (code != 25) return;
  cumul_rx_ = 0;
  cumul_tx_ = 0;
  NotifyChildChange(kPppPropCumulRxByte);
  NotifyChildChange(kPppPropCumulTxByte);
}

void TNodProtocolPPP::SetCredentials(std::string_view user, std::string_view password) {
  // 255 is the most a PAP length byte can count; PapSendRequest cuts one character shorter still.
  user_ = Cut(std::string(user), 255);
  password_ = Cut(std::string(password), 255);
}

// ---------------------------------------------------------------------------
// Helpers

void TNodProtocolPPP::SetTimer(int32_t& timer, int32_t secs) {
  // A timer holds the uptime at which it falls due, and 0 means not set. A sum that happens to be
  // 0 is moved to 1 so that it is not taken for an unset timer.
  timer = secs > 0 ? UptimeSecs() + secs : 0;
  if (secs > 0 && timer == 0) timer = 1;
}

// An unset timer counts as due. Setting retry_timer_ to 0 is therefore how the handlers ask for a
// send at the next step; a timer for which 0 means off needs its own test before this call.
bool TNodProtocolPPP::Due(int32_t timer) { return timer == 0 || UptimeSecs() >= timer; }

bool TNodProtocolPPP::HasHayes() const {
  TNodNetU* net = Net();
  return net != nullptr && net->Hayes() != nullptr && net->Hayes()->Enabled();
}

uint8_t TNodProtocolPPP::GprsMode() const {
  // Gives 0 without an enabled modem, so a comparison with mode 2 is also false on a plain serial
  // line.
  return HasHayes() ? Net()->Hayes()->GPRSMode() : 0;
}

void TNodProtocolPPP::AddCount(uint32_t& counter, int32_t& property, int32_t index, size_t n) {
  if (counter < kCountCap) counter += uint32_t(n);
  // The two counts stop separately: the link's own starts at 0 with each link, the stored one goes
  // on from link to link. Watchers are told only when the stored one moves.
  if (uint32_t(property) < kCountCap) {
    property += int32_t(n);
    NotifyChildChange(index);
  }
}

void TNodProtocolPPP::TraceFrame(uint8_t kind, std::span<const uint8_t> frame) {
  if (!TraceFlag() || !NetTraceOn()) return;
  Trace(kind, PppFrameText(frame));
}

// ---------------------------------------------------------------------------
// Start, stop, results

void TNodProtocolPPP::OnStart() {
  // Without a stack nothing is reset and the phase stays as it was, so no negotiation begins.
  if (TNodTCPIP::Instance() == nullptr) return;
  rx_.Reset();
  std::fill(std::begin(tx_), std::end(tx_), 0);
  ident_ = 0;
  // The whole negotiation must fit in these 60 seconds on a modem link outside GPRS mode 2,
  // because the timer is not set again before IpUp.
  SetTimer(hold_timer_, 60);
  retry_timer_ = 0;
  retries_ = 0;
  phase_ = kPppPhaseLcp;
  // Later frames of the link use this copy, so a TimeHoldOut written while it runs waits for the
  // next start.
  hold_out_ = time_hold_out_;
  lcp_ours_pending_ = true;
  lcp_peer_pending_ = true;
  acfc_granted_ = false;
  pfc_granted_ = false;
  ask_acfc_ = ask_acfc_prop_;
  ask_pfc_ = ask_pfc_prop_;
  // Bit 31 (0x1F) is taken as any other bit.
  accm_ = HexTextToInt(accm_text_);
  echo_outstanding_ = false;
  // Must come after the LCP state is reset and before the first step, since LcpSendRequest reads
  // the demand that is chosen there.
  PrepareUpper();
  ppp_rx_ = ppp_tx_ = ip_rx_ = ip_tx_ = 0;
  SetTimer(echo_timer_, 3600);
  unanswered_ = 0;
  no_traffic_ = false;
  result_ = kComWait;
  // A new connection has no address until it is up.
  if (TModemReportSink* sink = ModemReportSinkAbove(Net())) sink->ModemLinkAddress("");
  Trace(kTraceEvent, "PPP Start");
}

void TNodProtocolPPP::OnStop() {
  // Finish returns false when the link has already ended, so a stop after a normal end leaves no
  // abort in the trace.
  if (Finish(kComEnd)) Trace(kTraceEvent, "PPP Abort");
}

void TNodProtocolPPP::Fail(TComResult code) {
  if (phase_ == kPppPhaseEnded) return;
  // Only a neutral result is replaced, so the first error is the one kept: a refusal followed by a
  // normal end still reads as a refusal.
  if (result_ == kComOk || result_ == kComWait) result_ = code;
  // The failed phase lasts until the next Step, which turns it into ended. A handler can thus fail
  // the link in the middle of a received block and leave the final change to Step.
  phase_ = kPppPhaseFailed;
  SetCredentials("", "");
}

bool TNodProtocolPPP::Finish(TComResult code) {
  // Goes straight to ended, without the failed phase, and leaves the credentials in place. The
  // return value tells whether this call was the one that ended the link.
  if (phase_ == kPppPhaseEnded) return false;
  if (result_ == kComOk || result_ == kComWait) result_ = code;
  phase_ = kPppPhaseEnded;
  return true;
}

// ---------------------------------------------------------------------------
// Receiving

void TNodProtocolPPP::Receive(TSerial& port) {
  uint8_t buf[512];
  for (;;) {
    // Reads in blocks of up to 512 bytes until the port is empty. When a frame ends the link, the
    // bytes still waiting in the port are thrown away, as they are no longer meant for PPP.
    size_t n = 0;
    uint8_t b = 0;
    while (n < sizeof buf && port.ReadByte(b) == kComOk) buf[n++] = b;
    if (n == 0) return;
    ReceiveBytes({buf, n});
    if (!Running()) {
      port.ClearRx();
      return;
    }
  }
}

void TNodProtocolPPP::ReceiveBytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    // A frame may be spread over several calls, since rx_ keeps its state between bytes. Damaged
    // frames are only traced and dropped; recovery is left to the retries of Step or to the layers
    // above IP.
    const TPppRxEvent e = rx_.Feed(b);
    switch (e) {
      case TPppRxEvent::kNone: break;
      case TPppRxEvent::kFrame: Dispatch(rx_.Frame()); break;
      case TPppRxEvent::kShort: Trace(kTraceError, "L<=4 " + PppHexDump(rx_.Frame())); break;
      case TPppRxEvent::kAborted: Trace(kTraceError, "Esc! " + PppHexDump(rx_.Frame())); break;
      case TPppRxEvent::kBadFcs: Trace(kTraceError, "FCS! " + PppHexDump(rx_.Frame())); break;
    }
  }
}

void TNodProtocolPPP::Dispatch(std::span<const uint8_t> frame) {
  // Tested for each frame because one block can hold several: those behind a Terminate-Request
  // must not be handled.
  if (phase_ == kPppPhaseEnded || !Running()) return;
  uint16_t protocol = 0;
  size_t pos = 0;
  if (!PppReadProtocol(frame, protocol, pos)) return;
  // Counts the frame after unstuffing, whereas SendFrame counts the stuffed bytes written, so the
  // two totals are not measured in the same way.
  AddCount(ppp_rx_, cumul_rx_, kPppPropCumulRxByte, frame.size());
  const std::span<const uint8_t> packet = frame.subspan(pos);
  switch (protocol) {
    case kPppIp: IpReceive(packet); return;
    case kPppIpcp: IpcpReceive(packet); return;
    case kPppLcp: LcpReceive(packet); return;
    case kPppPap: PapReceive(packet); return;
    case kPppChap: ChapReceive(packet); return;
    default: {
      Trace(kTraceError, "PPP/???  [" + PppHexDump(packet) + "]");
      // An unknown protocol is answered with an LCP Protocol-Reject. Its length of 6 is the 4
      // header bytes and the 2 of the protocol number.
      PppPut16(Packet() + 4, protocol);
      SendControl(kPppLcp, 6, 255, 8);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Sending

void TNodProtocolPPP::SendControl(uint16_t protocol, size_t packet_length, uint8_t ident,
                                  uint8_t code) {
  // The caller has already put the body at Packet() + 4, and packet_length counts the 4 header
  // bytes filled here. The 4 added for SendFrame are the address, control and protocol bytes in
  // front of the packet.
  uint8_t* p = Packet();
  p[0] = code;
  // 255 asks for a new identifier, for requests we begin; an answer passes the one it received.
  // The handlers compare replies with ident_ to tell the current request from older ones.
  p[1] = ident == 255 ? NextIdent() : ident;
  PppPut16(p + 2, uint16_t(packet_length));
  SendFrame(protocol, packet_length + 4);
}

void TNodProtocolPPP::SendFrame(uint16_t protocol, size_t length) {
  if (length > kPppFrameSize) length = kPppFrameSize;
  tx_[0] = 0xFF;
  tx_[1] = 0x03;
  PppPut16(tx_ + 2, protocol);
  // Traced before compression, so the trace shows the full header whatever was granted.
  TraceFrame(kTraceTx, {tx_, length});
  size_t start = 0;
  if (protocol != kPppLcp) {
    // The protocol fits in one byte only if its high byte is zero: IP, 0x0021, can be shortened,
    // while IPCP, 0x8021, cannot.
    const bool short_protocol = (protocol >> 8) == 0 && pfc_granted_;
    if (acfc_granted_) {
      // The compressed frame is sent from further into the buffer, without moving the packet. With
      // both grants only the low protocol byte is left (start 3); with address compression alone
      // the 2 protocol bytes stay (start 2).
      start = short_protocol ? 3 : 2;
    } else if (short_protocol) {
      // Address and control kept, the protocol on one byte.
      tx_[1] = 0xFF;
      tx_[2] = 0x03;
      start = 1;
    }
  }
  std::string out;
  // At worst each byte is escaped into two; the 8 more leave room for what the framing adds.
  out.reserve(2 * (length - start) + 8);
  PppStuffFrame({tx_ + start, length - start}, accm_, phase_ == kPppPhaseLcp, out);
  // Bytes that could not be written are not counted.
  if (!Write(out)) return;
  AddCount(ppp_tx_, cumul_tx_, kPppPropCumulTxByte, out.size());
}

// ---------------------------------------------------------------------------
// LCP

void TNodProtocolPPP::LcpReceive(std::span<const uint8_t> packet) {
  TPppControl c;
  if (!PppReadControl(packet, c)) return;
  if (TraceFlag() && NetTraceOn()) {
    uint8_t head[4] = {0xFF, 0x03, 0xC0, 0x21};
    std::string frame(reinterpret_cast<const char*>(head), 4);
    frame.append(reinterpret_cast<const char*>(packet.data()), c.Length);
    TraceFrame(kTraceRx, {reinterpret_cast<const uint8_t*>(frame.data()), frame.size()});
  }
  switch (c.Code) {
    case 1: LcpAnswerRequest(c, packet); return;
    case 2:
      // An Ack for an older request is ignored: it may agree to options that have changed since.
      if (c.Ident == ident_) lcp_ours_pending_ = false;
      return;
    case 3:
    case 4:
      if (c.Ident == ident_) {
        // The refusal changes what we ask for, and the cleared timer makes Step send the corrected
        // request without waiting out the 8 seconds.
        LcpApplyRefusal(c);
        retry_timer_ = 0;
      }
      return;
    case 5:
      // The acknowledgement is sent before Finish ends the link, so that the peer need not wait
      // for its own time-out.
      SendControl(kPppLcp, 4, c.Ident, 6);
      Finish(kComEnd);
      return;
    case 6:
      if (c.Ident == ident_) Finish(kComOk);
      return;
    case 7:
    case 8: Fail(kComErrorUnknown); return;
    case 9: {
      if (c.Body.size() < 4) return;
      uint8_t* p = Packet();
      // The first 4 body bytes go back as received, followed by 4 bytes of local time: 4 + 4 + 4 =
      // 12.
      std::copy_n(c.Body.data(), 4, p + 4);
      PppPut32(p + 8, uint32_t(LocalNow()));
      SendControl(kPppLcp, 12, c.Ident, 10);
      return;
    }
    case 10:
      // The pattern sits after the 4 zero bytes that LcpSendEcho puts first, so at least 6 body
      // bytes are needed. A reply with another identifier or pattern does not count as a sign of
      // life.
      if (c.Ident == ident_ && c.Body.size() >= 6 && PppGet16(&c.Body[4]) == kPppEchoPattern) {
        echo_outstanding_ = false;
        SetTimer(echo_timer_, 3600);
      }
      return;
    case 12: return;
    default:
      // Code-Reject: the rejected packet follows, as far as the frame holds it.
      {
        // The copy is cut short so that the rejected packet fits behind the two headers of the
        // answer.
        const size_t n = std::min<size_t>(c.Length, kPppFrameSize - 12);
        std::copy_n(packet.data(), n, Packet() + 4);
        SendControl(kPppLcp, 4 + n, c.Ident, 7);
      }
      return;
  }
}

// The verdict on a peer's Configure-Request: Ack when every option is
// acceptable as it stands, Nak when one asks a value we would change (MRU
// below 1500, an ACCM without our bits, CHAP without MD5 while we want
// CHAP), Reject when one is unknown or asks an authentication we cannot give.
// kLcpMalformed when the options run past the packet: the request is
// dropped.
TNodProtocolPPP::TLcpVerdict TNodProtocolPPP::LcpJudgeRequest(const TPppControl& c,
                                                              bool& chap_nak) {
  TLcpVerdict verdict = kLcpAck;
  chap_nak = false;
  bool demands = false;
  uint8_t demands_protocol = kPppAuthNone;
  // Raises the verdict and never lowers it, so a good option after a bad one does not hide it.
  // This needs the enumeration to run from Ack through Nak to Reject.
  auto at_least = [&verdict](TLcpVerdict v) { verdict = std::max(verdict, v); };
  uint8_t type = 0;
  std::span<const uint8_t> value;
  std::span<const uint8_t> whole;
  TPppOptionWalk walk(c.Body);
  // A Reject ends the walk, as nothing that follows could make the verdict worse.
  while (verdict != kLcpReject && walk.Next(type, value, whole)) {
    switch (type) {
      case 1:
        if (value.size() >= 2 && PppGet16(value.data()) < 1500) at_least(kLcpNak);
        break;
      case 2:
        // The peer's map must contain each bit of ours. If ours is 0x000A0000, a request for 0
        // gets a Nak, while 0xFFFFFFFF is accepted and LcpAck adds its bits to ours.
        if (value.size() < 4 || (PppGet32(value.data()) & accm_) != accm_) at_least(kLcpNak);
        break;
      case 3: {
        demands = true;
        const uint16_t proto = value.size() >= 2 ? PppGet16(value.data()) : 0;
        if (proto == kPppPap) {
          demands_protocol = kPppAuthPap;
          if (!pap_can_auth_) verdict = kLcpReject;
        } else if (proto == kPppChap) {
          demands_protocol = kPppAuthChap;
          if (chap_want_auth_ && (value.size() < 3 || value[2] != 5)) {
            chap_nak = true;
            at_least(kLcpNak);
          }
        } else {
          demands_protocol = kPppAuthNone;
          verdict = kLcpReject;
        }
        break;
      }
      case 5:
      case 7:
      case 8: break;
      default: verdict = kLcpReject; break;
    }
  }
  if (walk.Malformed()) return kLcpMalformed;
  if (demands) {
    // Makes StepAuth wait for the station's own authentication, even on a link that began without
    // a user name. With PAP it sends the request; with CHAP it waits for the peer's challenge.
    station_must_auth_ = true;
    peer_demands_ = demands_protocol;
  }
  return verdict;
}

namespace {

// Options copied into an answer, as far as the frame holds them.
class TPppOptionCopy {
 public:
  explicit TPppOptionCopy(uint8_t* out) : out_(out) {}
  void Add(std::span<const uint8_t> option) {
    // An option is copied whole or left out, since a cut one would make the answer malformed. The
    // 8 bytes are the frame header and the control header.
    if (n_ + option.size() > kPppFrameSize - 8) return;
    std::copy(option.begin(), option.end(), out_ + n_);
    n_ += option.size();
  }
  size_t Size() const { return n_; }

 private:
  uint8_t* out_;
  size_t n_ = 0;
};

using TOptionBytes = std::span<const uint8_t>;

// The answer to a request's options, written from out on: pick(type, value,
// whole, copy) adds what each option is answered with. Its size.
template <class F>
size_t AnswerOptions(TOptionBytes options, uint8_t* out, F pick) {
  // The judging walk is not reused: each answer walks the options again from the start, and the
  // chosen ones keep the order of the request.
  TPppOptionCopy copy(out);
  uint8_t type = 0;
  TOptionBytes value;
  TOptionBytes whole;
  TPppOptionWalk walk(options);
  while (walk.Next(type, value, whole)) pick(type, value, whole, copy);
  return copy.Size();
}

}  // namespace

void TNodProtocolPPP::LcpAnswerRequest(const TPppControl& c, std::span<const uint8_t> packet) {
  (void)packet;
  bool chap_nak = false;
  switch (LcpJudgeRequest(c, chap_nak)) {
    case kLcpAck: LcpAck(c); return;
    case kLcpNak: LcpNak(c, chap_nak); return;
    case kLcpReject: LcpReject(c); return;
    case kLcpMalformed: return;
  }
}

// Configure-Ack: the request's options echoed, and the grants they make
// taken.
void TNodProtocolPPP::LcpAck(const TPppControl& c) {
  const size_t n = AnswerOptions(
      c.Body, Packet() + 4,
      [this](uint8_t type, TOptionBytes value, TOptionBytes whole, TPppOptionCopy& copy) {
        copy.Add(whole);
        if (type == 2 && value.size() >= 4) accm_ |= PppGet32(value.data());
        if (type == 7) pfc_granted_ = true;
        if (type == 8) acfc_granted_ = true;
      });
  // Our Ack goes out before the grants change the header of later frames:
  // LCP frames never compress.
  SendControl(kPppLcp, 4 + n, c.Ident, 2);
  // One half of the condition for leaving LCP; the other is the peer's Ack to our own request.
  lcp_peer_pending_ = false;
}

// Configure-Nak: the values we would accept in place of the asked ones.
void TNodProtocolPPP::LcpNak(const TPppControl& c, bool chap_nak) {
  const size_t n = AnswerOptions(
      c.Body, Packet() + 4,
      [this, chap_nak](uint8_t type, TOptionBytes value, TOptionBytes whole,
                       TPppOptionCopy& copy) {
        if (type == 1 && value.size() >= 2 && PppGet16(value.data()) < 1500) {
          copy.Add(whole);
        } else if (type == 2) {
          // Proposes our map with the peer's earlier bits already in it. A map of 0x000A0000 is
          // sent as 2, 6, 0, 10, 0, 0.
          const uint8_t option[6] = {2, 6, uint8_t(accm_ >> 24), uint8_t(accm_ >> 16),
                                     uint8_t(accm_ >> 8), uint8_t(accm_)};
          copy.Add(option);
        } else if (type == 3 && chap_nak) {
          // CHAP is 0xC223, and the last 5 names MD5, the only digest ChapReceive computes.
          const uint8_t option[5] = {3, 5, 0xC2, 0x23, 5};
          copy.Add(option);
        }
      });
  SendControl(kPppLcp, 4 + n, c.Ident, 3);
}

// Configure-Reject: the options we do not know or cannot give.
void TNodProtocolPPP::LcpReject(const TPppControl& c) {
  const size_t n = AnswerOptions(
      c.Body, Packet() + 4,
      [this](uint8_t type, TOptionBytes value, TOptionBytes whole, TPppOptionCopy& copy) {
        bool refuse = false;
        switch (type) {
          case 1:
          case 2:
          case 5:
          case 7:
          case 8: break;
          case 3: {
            const uint16_t proto = value.size() >= 2 ? PppGet16(value.data()) : 0;
            // Must refuse the same protocols as LcpJudgeRequest: if that one rejects and this one
            // picks nothing, the peer gets an empty Reject and cannot tell what to drop.
            refuse =
                (proto == kPppPap && !pap_can_auth_) || (proto != kPppPap && proto != kPppChap);
            break;
          }
          default: refuse = true; break;
        }
        if (refuse) copy.Add(whole);
      });
  SendControl(kPppLcp, 4 + n, c.Ident, 4);
}

void TNodProtocolPPP::LcpApplyRefusal(const TPppControl& c) {
  TPppOptionWalk walk(c.Body);
  uint8_t type = 0;
  std::span<const uint8_t> value;
  std::span<const uint8_t> whole;
  while (walk.Next(type, value, whole)) {
    switch (type) {
      case 2:
        // Bits are only added, so both sides end up with a map that contains the wishes of each,
        // and repeated refusals cannot make it swing back and forth.
        if (value.size() >= 4) accm_ |= PppGet32(value.data());
        break;
      case 3:
        // The demanded protocol is refused: CHAP falls back to PAP, PAP to
        // none (and the link fails at the next request while the peer must
        // authenticate).
        if (demand_ == kPppAuthChap) {
          demand_ = kPppAuthPap;
          chap_want_auth_ = false;
        } else if (demand_ == kPppAuthPap) {
          demand_ = kPppAuthNone;
          pap_want_auth_ = false;
        }
        break;
      case 7: ask_pfc_ = false; break;
      case 8: ask_acfc_ = false; break;
      default: break;
    }
  }
}

void TNodProtocolPPP::LcpSendRequest() {
  uint8_t* out = Packet() + 4;
  size_t n = 0;
  // The demand may have been lowered by LcpApplyRefusal since the last request. Once it is down to
  // none, the link is refused here, before a caller could pass without authentication.
  if (peer_must_auth_) {
    if (demand_ == kPppAuthChap) {
      const uint8_t option[5] = {3, 5, 0xC2, 0x23, uint8_t(chap_algorithm_ == 2 ? 5 : 0)};
      std::copy_n(option, 5, out + n);
      n += 5;
    } else if (demand_ == kPppAuthPap) {
      const uint8_t option[4] = {3, 4, 0xC0, 0x23};
      std::copy_n(option, 4, out + n);
      n += 4;
    } else {
      Fail(kComRefused);
      return;
    }
  }
  // The two compression options are bare, 2 bytes each. They are asked until the peer refuses
  // them, and what we ask does not set the grants: those come from the peer's own request, in
  // LcpAck.
  if (ask_pfc_) {
    out[n++] = 7;
    out[n++] = 2;
  }
  if (ask_acfc_) {
    out[n++] = 8;
    out[n++] = 2;
  }
  const uint8_t option[6] = {2, 6, uint8_t(accm_ >> 24), uint8_t(accm_ >> 16), uint8_t(accm_ >> 8),
                             uint8_t(accm_)};
  std::copy_n(option, 6, out + n);
  n += 6;
  SendControl(kPppLcp, 4 + n, 255, 1);
}

void TNodProtocolPPP::LcpSendEcho() {
  uint8_t* p = Packet();
  // The 4 zero bytes stand where the magic number goes, as LcpSendRequest negotiates none. With
  // the header and the pattern they make 4 + 4 + 2 = 10.
  PppPut32(p + 4, 0);
  PppPut16(p + 8, kPppEchoPattern);
  SendControl(kPppLcp, 10, 255, 9);
  echo_outstanding_ = true;
}

// ---------------------------------------------------------------------------
// Phase machine

void TNodProtocolPPP::Step() {
  // Runs in every phase, so a modem link outside GPRS mode 2 is also stopped when its negotiation
  // takes too long. Mode 2 makes its own check in StepIp, and only if time_no_rx_ is set.
  if (HasHayes() && GprsMode() != 2) HoldCheck();
  switch (phase_) {
    case kPppPhaseFailed:
      // Reached one step after Fail at the latest, or in the same step when HoldCheck has just
      // failed the link.
      phase_ = kPppPhaseEnded;
      return;
    case kPppPhaseEnded: return;
    case kPppPhaseLcp:
      if (lcp_ours_pending_ && Due(retry_timer_)) {
        // Ten requests 8 seconds apart leave at 0 to 72 seconds, and the next due time, at 80,
        // gives up. On a modem link with the 60 second hold time, HoldCheck ends it sooner.
        if (retries_ >= kLcpRequestsMax) {
          Fail(kComNoConnexion);
          return;
        }
        ++retries_;
        LcpSendRequest();
        SetTimer(retry_timer_, kLcpRetrySecs);
      }
      // Both requests must be settled. The phase is tested again because LcpSendRequest can have
      // failed the link just above, and that must not be overwritten.
      if (!lcp_ours_pending_ && !lcp_peer_pending_ && phase_ == kPppPhaseLcp) {
        phase_ = kPppPhaseAuth;
        // The next phase starts with a due timer and a fresh count, so its first request does not
        // wait for what was left of the LCP delay.
        retry_timer_ = 0;
        retries_ = 0;
      }
      return;
    case kPppPhaseAuth: StepAuth(); return;
    case kPppPhaseIpcp: StepIpcp(); return;
    case kPppPhaseIp: StepIp(); return;
    default: return;
  }
}
