// TNodProtocolPPP: authentication (PAP, CHAP with MD5), IPCP with the
// primary name server, the IP phase and its timers.
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/link_params.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/serial/modem_report.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/serial/ppp_texts.h"
#include "links/tcpip/tcpip_node.h"
#include "tree/users/user_folder.h"

namespace {

// Seconds between two sends of the same request, used for PAP, CHAP and IPCP and also as the time
// allowed for an echo reply in StepIp.
constexpr int32_t kRetrySecs = 8;
constexpr uint8_t kAuthRounds = 2;
constexpr uint8_t kIpcpRetriesMax = 5;
constexpr size_t kChapDigest = 16;

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// MD5 of the identifier byte, the secret and the challenge (RFC 1994).
bool ChapDigest(uint8_t ident, std::string_view secret, std::span<const uint8_t> challenge,
                uint8_t (&out)[kMd5DigestSize]) {
  TMd5Context md5;
  // The chain stops at the first step that fails. Both callers then drop the digest: a challenge
  // goes unanswered, and a response counts as wrong.
  return Md5Init(md5) && Md5Update(md5, &ident, 1) &&
         Md5Update(md5, secret.data(), secret.size()) &&
         Md5Update(md5, challenge.data(), challenge.size()) && Md5Final(md5, out);
}

// A length byte and the bytes it counts; false when they run past the body.
bool ReadCounted(std::span<const uint8_t> body, size_t& pos, std::span<const uint8_t>& out) {
  // The position is tested first, so that body.size() - pos - 1 below cannot wrap under zero. With
  // a body of 5 bytes starting with 3, the first call gives bytes 1 to 3 and leaves pos at 4; if
  // byte 4 is 0, the next call gives an empty span and pos 5, and a third returns false. The span
  // points into the body, nothing is copied.
  if (pos >= body.size()) return false;
  const size_t n = body[pos];
  if (n > body.size() - pos - 1) return false;
  out = body.subspan(pos + 1, n);
  pos += 1 + n;
  return true;
}

}  // namespace

// Called from OnStart: copies the stored settings into the working state of one link, so that a
// refusal during negotiation (chap_want_auth_ cleared, a name server no longer asked) lasts for
// this link alone.
void TNodProtocolPPP::PrepareUpper() {
  pap_can_auth_ = pap_can_auth_prop_;
  pap_want_auth_ = pap_want_auth_prop_;
  chap_want_auth_ = chap_want_auth_prop_;
  chap_algorithm_ = 2;
  challenge_length_ = 0;
  // The field is wider than an identifier byte, so -1 matches none of them: a CHAP Success or
  // Failure that comes before a challenge was received changes nothing.
  challenge_ident_ = -1;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  // Credentials set through SetCredentials win; the provider's logon of the stack only fills the
  // gap. Fail empties both fields, so after a failed link this fallback applies again.
  if (user_.empty() && stack != nullptr) {
    user_ = stack->IspLogon();
    password_ = stack->IspPassword();
  }
  // A caller must say who it is before it reaches the station's stack.
  const bool incoming = IsCallIncoming();
  peer_must_auth_ = incoming;
  // An incoming call is asked for CHAP when that is wanted and for PAP otherwise, so it starts
  // with some demand whatever pap_want_auth_ says. An outgoing call demands nothing of the peer.
  demand_ = !incoming ? kPppAuthNone : chap_want_auth_ ? kPppAuthChap : kPppAuthPap;
  station_must_auth_ = !incoming && !user_.empty();
  peer_demands_ = kPppAuthNone;
  // IPCP ends when both directions are settled: our request acknowledged and the peer's request
  // acknowledged by us. The addresses start from the configured ones and may be changed by either
  // exchange.
  ipcp_ours_pending_ = true;
  ipcp_peer_pending_ = true;
  local_address_ = hote_ip_;
  peer_address_ = dest_ip_;
  name_server_ = 0;
  ask_name_server_ = true;
  ipcp_local_acked_ = false;
  ipcp_peer_acked_ = false;
  sent_since_rx_ = false;
}

// ---------------------------------------------------------------------------
// Phases 3 to 5

void TNodProtocolPPP::StepAuth() {
  // Step enters this phase with retry_timer_ and retries_ at 0, and Due takes 0 as due, so the
  // first round goes out at once. With 2 rounds 8 seconds apart, sends happen at 0 and 8 seconds
  // and the limit is met at 16.
  if (Due(retry_timer_)) {
    if (retries_ >= kAuthRounds) {
      // Out of rounds, the station stops waiting for its own acceptance: a peer that never asked
      // for a logon will not confirm one, and the link may still go on to IPCP. A peer that had to
      // authenticate and did not is refused.
      station_must_auth_ = false;
      if (peer_must_auth_) {
        Trace(kTraceError, "PPP: the peer did not authenticate");
        Fail(kComRefused);
        return;
      }
    } else {
      ++retries_;
      if (station_must_auth_ && peer_demands_ == kPppAuthPap) PapSendRequest();
      if (peer_must_auth_ && demand_ == kPppAuthChap) ChapSendChallenge();
      SetTimer(retry_timer_, kRetrySecs);
    }
  }
  // The phase is tested again because ChapSendChallenge can fail the link above; without the test
  // a failed link could be moved on to IPCP.
  if (phase_ == kPppPhaseAuth && !station_must_auth_ && !peer_must_auth_) {
    phase_ = kPppPhaseIpcp;
    retry_timer_ = 0;
  }
}

// Resends our Configure-Request until it is acknowledged or the tries run out. A Nak or Reject
// sets retry_timer_ to 0 in IpcpReceive, so the corrected request leaves at the next step and also
// counts as a try.
void TNodProtocolPPP::StepIpcp() {
  if (ipcp_ours_pending_ && Due(retry_timer_)) {
    if (retries_ >= kIpcpRetriesMax) {
      Fail(kComErrorParam);
      return;
    }
    ++retries_;
    IpcpSendRequest();
    SetTimer(retry_timer_, kRetrySecs);
  }
  if (phase_ == kPppPhaseIpcp && !ipcp_ours_pending_ && !ipcp_peer_pending_) IpUp();
}

// Sends at most one datagram for each step, then watches for a dead or idle link. Modem links
// outside GPRS mode 2 end when idle; mode 2 is kept up and probed with LCP echoes instead.
void TNodProtocolPPP::StepIp() {
  const bool sent = IpSendNext();
  TNodNetU* net = Net();
  const bool hayes = HasHayes();
  const uint8_t gprs = GprsMode();
  if (sent || (net != nullptr && net->FirstCv() != nullptr)) {
    no_traffic_ = false;
  } else if (hayes && gprs != 2) {
    // The first idle step only arms the 5 second timer; the link ends normally if that time passes
    // with nothing sent and no connection under the network. One datagram sent, or one such
    // connection, clears the flag and the count starts afresh.
    if (!no_traffic_) {
      no_traffic_ = true;
      SetTimer(no_traffic_timer_, 5);
    } else if (Due(no_traffic_timer_)) {
      Fail(kComEnd);
      return;
    }
  }
  if (hayes && gprs == 2) {
    if (time_no_rx_ != 0) HoldCheck();
    // HoldCheck may just have failed the link; going on would send an echo on it.
    if (phase_ != kPppPhaseIp) return;
    // Two signs of a dead link: an echo without reply after 8 seconds, or 30 datagrams sent since
    // the last one received. IpReceive puts unanswered_ back to 0.
    if ((echo_outstanding_ && Due(retry_timer_)) || unanswered_ >= 30) {
      Fail(kComErrorMedia);
      return;
    }
    // Zero means that no echo is planned, yet Due takes zero as due, hence the separate test.
    // Without it an echo would leave at each step.
    if (echo_timer_ != 0 && Due(echo_timer_)) {
      echo_timer_ = 0;
      LcpSendEcho();
      SetTimer(retry_timer_, kRetrySecs);
    }
  }
}

void TNodProtocolPPP::HoldCheck() {
  // The same expiry has two meanings: a time-out when the stack still has data to transmit on this
  // interface, a normal end when the link was just idle.
  if (!Due(hold_timer_)) return;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  TNodNetU* net = Net();
  const bool waiting =
      stack != nullptr && net != nullptr && stack->TransmitWaiting(net->InterfaceNumber());
  Fail(waiting ? kComTimeOut : kComEnd);
}

// ---------------------------------------------------------------------------
// PAP

void TNodProtocolPPP::PapReceive(std::span<const uint8_t> packet) {
  // The range test relies on the phase values running in order from authentication to IP. Requests
  // are still answered after authentication, so a peer that missed our reply can repeat its
  // request.
  if (phase_ < kPppPhaseAuth || phase_ > kPppPhaseIp) return;
  TPppControl c;
  if (!PppReadControl(packet, c)) return;
  uint8_t head[4] = {0xFF, 0x03, 0xC0, 0x23};
  if (TraceFlag() && NetTraceOn()) {
    // Dispatch has already removed the address, control and protocol bytes, so they are put back
    // in front for the trace.
    std::string frame(reinterpret_cast<const char*>(head), 4);
    frame.append(reinterpret_cast<const char*>(packet.data()), c.Length);
    TraceFrame(kTraceRx, Bytes(frame));
  }
  switch (c.Code) {
    case 1: {
      size_t pos = 0;
      std::span<const uint8_t> who;
      std::span<const uint8_t> secret;
      if (!ReadCounted(c.Body, pos, who) || !ReadCounted(c.Body, pos, secret)) return;
      bool ok = false;
      // PAP is taken only when it is what the station asked for: a caller
      // asked for CHAP does not get in with its password in clear.
      if (demand_ == kPppAuthPap && who.size() < 255 && secret.size() < 255) {
        if (TNodFolderUser* users = TNodFolderUser::Instance()) {
          ok = users->Authenticate(Text(who), Text(secret)) != nullptr;
        }
      }
      // A refusal leaves peer_must_auth_ set and does not end the link here; StepAuth does that
      // once its rounds are used up.
      if (ok) peer_must_auth_ = false;
      SendControl(kPppPap, 4, c.Ident, ok ? 2 : 3);
      return;
    }
    case 2:
      if (c.Ident != ident_) return;
      station_must_auth_ = false;
      // Moves on without waiting for the next StepAuth; the timer at 0 makes the first IPCP
      // request due at once.
      if (phase_ == kPppPhaseAuth && !peer_must_auth_) {
        phase_ = kPppPhaseIpcp;
        retry_timer_ = 0;
      }
      return;
    case 3:
      if (c.Ident == ident_) Fail(kComRefused);
      return;
    default: return;
  }
}

// Lays out the name and the password, each after its length byte, behind the 4 bytes that
// SendControl fills. A name of 4 characters and a password of 6 give n = 12 and a packet of 16
// bytes. Each is cut at 254 to fit its length byte, and 255 as identifier asks for a new one.
void TNodProtocolPPP::PapSendRequest() {
  uint8_t* out = Packet() + 4;
  const std::string_view user = std::string_view(user_).substr(0, 254);
  const std::string_view password = std::string_view(password_).substr(0, 254);
  size_t n = 0;
  out[n++] = uint8_t(user.size());
  std::copy(user.begin(), user.end(), out + n);
  n += user.size();
  out[n++] = uint8_t(password.size());
  std::copy(password.begin(), password.end(), out + n);
  n += password.size();
  SendControl(kPppPap, 4 + n, 255, 1);
}

// ---------------------------------------------------------------------------
// CHAP

void TNodProtocolPPP::ChapReceive(std::span<const uint8_t> packet) {
  if (phase_ < kPppPhaseAuth || phase_ > kPppPhaseIp) return;
  TPppControl c;
  if (!PppReadControl(packet, c)) return;
  if (TraceFlag() && NetTraceOn()) {
    uint8_t head[4] = {0xFF, 0x03, 0xC2, 0x23};
    std::string frame(reinterpret_cast<const char*>(head), 4);
    frame.append(reinterpret_cast<const char*>(packet.data()), c.Length);
    TraceFrame(kTraceRx, Bytes(frame));
  }
  switch (c.Code) {
    case 1: {
      size_t pos = 0;
      std::span<const uint8_t> value;
      if (!ReadCounted(c.Body, pos, value)) return;
      // Kept so that the Success or Failure that follows can be matched to this challenge.
      challenge_ident_ = c.Ident;
      uint8_t digest[kMd5DigestSize] = {};
      if (!ChapDigest(c.Ident, password_, value, digest)) return;
      uint8_t* out = Packet() + 4;
      size_t n = 0;
      // The response is the digest length, the digest and then the name, which has no length of
      // its own: it runs to the end of the packet. A name of 5 characters makes 4 + 1 + 16 + 5 =
      // 26 bytes.
      out[n++] = kChapDigest;
      std::copy_n(digest, kChapDigest, out + n);
      n += kChapDigest;
      const std::string_view name = std::string_view(user_).substr(0, 255);
      std::copy(name.begin(), name.end(), out + n);
      n += name.size();
      SendControl(kPppChap, 4 + n, c.Ident, 2);
      return;
    }
    case 2: {
      size_t pos = 0;
      std::span<const uint8_t> value;
      bool ok = false;
      // A response counts only if a challenge was sent on this link, its identifier is the current
      // one and CHAP is still the demand; anything else is answered with a Failure. ReadCounted
      // leaves pos after the digest, where the name begins.
      if (challenge_length_ != 0 && c.Ident == ident_ && demand_ == kPppAuthChap &&
          ReadCounted(c.Body, pos, value)) {
        ok = ChapCheckResponse(c.Ident, value, Text(c.Body.subspan(pos)));
      }
      if (ok) peer_must_auth_ = false;
      SendControl(kPppChap, 4, c.Ident, ok ? 3 : 4);
      return;
    }
    case 3:
      if (int32_t(c.Ident) == challenge_ident_) station_must_auth_ = false;
      return;
    case 4:
      if (int32_t(c.Ident) == challenge_ident_) Fail(kComRefused);
      return;
    default: return;
  }
}

// Recomputes the digest the peer should have sent, from the account's secret and the stored
// challenge_, which must therefore stay unchanged until the response is in.
bool TNodProtocolPPP::ChapCheckResponse(uint8_t ident, std::span<const uint8_t> value,
                                        std::string_view name) {
  if (value.size() != kChapDigest) return false;
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (users == nullptr) return false;
  TNodUser* user = TNodUser::FindUserByIdentity(users, name);
  // Only an account whose secret the station holds in clear can answer a
  // challenge: the others keep a hash of their password alone. That is
  // the system account once it has a password of its own.
  if (user == nullptr || !user->AsBoolean() || user->PasswordIsDefault()) return false;
  // Only the first 15 characters enter the digest, so a longer password must be cut in the same
  // way at the peer. An empty secret is refused, as its digest could be computed from the
  // challenge alone.
  const std::string secret = user->OutgoingPassword().substr(0, 15);
  if (secret.empty()) return false;
  uint8_t expected[kMd5DigestSize] = {};
  if (!ChapDigest(ident, secret, {challenge_, challenge_length_}, expected)) return false;
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so the delay does not
  // tell how much of a digest was right.
  return CRYPTO_memcmp(expected, value.data(), kChapDigest) == 0;
}

void TNodProtocolPPP::ChapSendChallenge() {
  // Each round draws a new challenge, which replaces the former one: a late response to an earlier
  // round no longer matches. If no random bytes can be had the link fails instead of sending a
  // predictable challenge.
  if (RAND_bytes(challenge_, int(sizeof challenge_)) != 1) {
    Fail(kComErrorMemory);
    return;
  }
  challenge_length_ = sizeof challenge_;
  uint8_t* out = Packet() + 4;
  out[0] = challenge_length_;
  std::copy_n(challenge_, challenge_length_, out + 1);
  SendControl(kPppChap, 4 + 1 + challenge_length_, 255, 1);
}

// ---------------------------------------------------------------------------
// IPCP

void TNodProtocolPPP::IpcpReceive(std::span<const uint8_t> packet) {
  // Still accepted once IP is up: a peer that lost our Ack repeats its request and must get an
  // answer.
  if (phase_ != kPppPhaseIpcp && phase_ != kPppPhaseIp) return;
  TPppControl c;
  if (!PppReadControl(packet, c)) return;
  if (TraceFlag() && NetTraceOn()) {
    uint8_t head[4] = {0xFF, 0x03, 0x80, 0x21};
    std::string frame(reinterpret_cast<const char*>(head), 4);
    frame.append(reinterpret_cast<const char*>(packet.data()), c.Length);
    TraceFrame(kTraceRx, Bytes(frame));
  }
  uint8_t type = 0;
  std::span<const uint8_t> value;
  std::span<const uint8_t> whole;
  switch (c.Code) {
    case 1: {
      bool reject = false;
      bool nak = false;
      uint32_t asked = 0;
      bool has_address = false;
      TPppOptionWalk check(c.Body);
      // The first walk only judges and the second writes the answer. Reject goes before Nak, so a
      // request with an unknown option and a bad address first gets the option rejected, and the
      // address is dealt with when the peer asks again.
      while (check.Next(type, value, whole)) {
        if (type != 3 || value.size() != 4) {
          reject = true;
          continue;
        }
        has_address = true;
        asked = PppGet32(value.data());
        // An address of 0 is a request to be given one, and a caller may not take the station's
        // own. Both get peer_address_ as the proposal, for example the bytes 3, 6, 10, 0, 0, 2 for
        // 10.0.0.2.
        if (asked == 0 || (IsCallIncoming() && asked == local_address_)) nak = true;
      }
      if (check.Malformed()) return;
      uint8_t* out = Packet() + 4;
      size_t n = 0;
      TPppOptionWalk walk(c.Body);
      if (reject) {
        while (walk.Next(type, value, whole)) {
          if (type == 3 && value.size() == 4) continue;
          if (n + whole.size() > kPppFrameSize - 8) break;
          std::copy(whole.begin(), whole.end(), out + n);
          n += whole.size();
        }
        SendControl(kPppIpcp, 4 + n, c.Ident, 4);
        return;
      }
      if (nak) {
        const uint8_t option[6] = {3, 6, uint8_t(peer_address_ >> 24), uint8_t(peer_address_ >> 16),
                                   uint8_t(peer_address_ >> 8), uint8_t(peer_address_)};
        std::copy_n(option, 6, out);
        SendControl(kPppIpcp, 4 + 6, c.Ident, 3);
        return;
      }
      std::copy(c.Body.begin(), c.Body.end(), out);
      // A request without an address option is accepted too, and then the configured peer address
      // stands.
      if (has_address) peer_address_ = asked;
      SendControl(kPppIpcp, 4 + c.Body.size(), c.Ident, 2);
      ipcp_peer_acked_ = true;
      ipcp_peer_pending_ = false;
      return;
    }
    case 2:
      if (c.Ident != ident_) return;
      ipcp_ours_pending_ = false;
      ipcp_local_acked_ = true;
      return;
    case 3:
    case 4: {
      if (c.Ident != ident_) return;
      TPppOptionWalk walk(c.Body);
      while (walk.Next(type, value, whole)) {
        // The peer's value replaces ours and goes into the next request.
        if (type == 3 && value.size() == 4) local_address_ = PppGet32(value.data());
        if (type == 0x81) {
          // Only a Nak carries a usable server. A Reject, or a Nak that offers 0, turns the option
          // off so that later requests leave it out and the exchange can end.
          name_server_ = value.size() == 4 && c.Code == 3 ? PppGet32(value.data()) : 0;
          if (name_server_ == 0) ask_name_server_ = false;
        }
      }
      retry_timer_ = 0;
      return;
    }
    case 5:
      SendControl(kPppIpcp, 4, c.Ident, 6);
      Fail(kComEnd);
      return;
    case 6:
      if (c.Ident == ident_) Fail(kComOk);
      return;
    case 7: Fail(kComErrorUnknown); return;
    default: SendControl(kPppIpcp, 4, 255, 7); return;
  }
}

void TNodProtocolPPP::IpcpSendRequest() {
  uint8_t* out = Packet() + 4;
  size_t n = 0;
  const auto address_option = [&](uint8_t type, uint32_t address) {
    out[n++] = type;
    out[n++] = 6;
    PppPut32(out + n, address);
    n += 4;
  };
  address_option(3, local_address_);
  if (ask_name_server_) address_option(0x81, name_server_);
  SendControl(kPppIpcp, 4 + n, 255, 1);
}

// ---------------------------------------------------------------------------
// IP

void TNodProtocolPPP::IpUp() {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  TNodNetU* net = Net();
  if (stack == nullptr || net == nullptr) {
    Fail(kComErrorMemory);
    return;
  }
  if (name_server_ != 0) stack->SetWanDnsServer(name_server_);
  net->SetInterfaceAddress(local_address_, net->Mask(), net->Gateway());
  net->LinkUp();
  net->NotifyChildChange(kModemPropHoteIP);
  if (TModemReportSink* sink = ModemReportSinkAbove(net)) {
    sink->ModemLinkAddress(IPToText(local_address_));
  }
  stack->SetLocalAddress(local_address_, net->InterfaceNumber());
  const bool permanent = HasHayes() && GprsMode() == 2;
  // Replaces the 60 seconds that OnStart allowed for the negotiation.
  SetTimer(hold_timer_, permanent && time_no_rx_ != 0 ? time_no_rx_ : 120);
  retry_timer_ = 0;
  sent_since_rx_ = false;
  phase_ = kPppPhaseIp;
  Trace(kTraceEvent, "PPP IP " + IPToText(local_address_) + " / " + IPToText(peer_address_));
}

void TNodProtocolPPP::IpReceive(std::span<const uint8_t> packet) {
  if (packet.empty()) return;
  if (TraceFlag() && NetTraceOn()) Trace(kTraceRx, PppIpText(packet));
  TNodTCPIP* stack = TNodTCPIP::Instance();
  TNodNetU* net = Net();
  if (phase_ != kPppPhaseIp || stack == nullptr || net == nullptr) return;
  stack->ReceiveDatagram(packet, net->InterfaceNumber());
  // A datagram that carries our own address as source means that the modem is sending our bytes
  // back, so there is no peer at the other end.
  if (stack->LastSource() == local_address_) {
    Trace(kTraceError, "Echo modem detected");
    Fail(kComEnd);
    return;
  }
  SetTimer(echo_timer_, 3600);
  unanswered_ = 0;
  if (ip_rx_ < 2000000000u) ip_rx_ += uint32_t(packet.size());
  const bool permanent = HasHayes() && GprsMode() == 2;
  if (permanent) {
    if (time_no_rx_ != 0) SetTimer(hold_timer_, time_no_rx_);
  } else if (sent_since_rx_) {
    // Received data renews the hold time only if something was sent since the last renewal. A peer
    // that keeps sending without any answer from the station therefore does not hold the line
    // open.
    sent_since_rx_ = false;
    SetTimer(hold_timer_, IsCallIncoming() ? time_hold_in_ : hold_out_);
  }
}

bool TNodProtocolPPP::IpSendNext() {
  // Stuffing can double the size of a frame, so nothing is taken from the stack until at least
  // 3000 bytes can be queued.
  if (TxRoom() <= 2999) return false;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  TNodNetU* net = Net();
  if (stack == nullptr || net == nullptr) return false;
  // The 4 bytes left free are the address, control and protocol header that SendFrame writes in
  // front of the datagram.
  const size_t room = std::min<size_t>(stack->Mtu(), kPppFrameSize - 4);
  const size_t n = stack->TakeFragment(net->InterfaceNumber(), {Packet(), room});
  if (n == 0) return false;
  SendFrame(kPppIp, n + 4);
  if (ip_tx_ < 2000000000u) ip_tx_ += uint32_t(n + 4);
  // After a send the echo is due in 60 seconds, while a received datagram puts it off to an hour:
  // the link is probed only when sends stay without answer.
  SetTimer(echo_timer_, 60);
  // Stops at 255 so that the byte does not wrap to 0 and hide a silent peer.
  if (unanswered_ < 255) ++unanswered_;
  sent_since_rx_ = true;
  return true;
}
