// TNodProtocolPPP (class 516): PPP on the line of a modem network.
//
// Once a call is connected (or directly on a plain line) the network hands
// the line to PPP: frames in and out (RFC 1662), LCP (RFC 1661), then
// authentication (PAP, CHAP with MD5), IPCP with the primary name server
// option, and the IP datagrams between the line and the station's own
// stack, for which the network is one interface.
//
// Phases: 0 failed, 1 ended, 2 LCP, 3 authentication, 4 IPCP, 5 IP. A
// failure gives the network a result code and phase 0, then 1; the network
// starts the chain again.
//
// ppp_protocol.cpp holds the node, the framing, the dispatch, LCP and the
// phase machine; ppp_auth.cpp authentication, IPCP and the IP transport.
//
// Kept on purpose, differing from a plain reading of the protocol's first
// design:
// - a caller that reached the station (an incoming call) must authenticate:
//   the station demands CHAP when CHAPWantAuth is set, else PAP, and ends
//   the link when the caller refuses or fails;
// - a CHAP response is compared byte for byte and in constant time, and
//   the challenge is 16 random bytes;
// - PAP and CHAP secrets never reach the trace;
// - an LCP Configure-Ack of the station's request clears only the
//   station's pending request (the peer's is cleared by the station's Ack);
// - a Configure-Reject carries only the options refused;
// - a control packet whose options run past its end is dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "links/serial/ppp_wire.h"
#include "links/serial/sub_protocol.h"
#include "tree/core/prop_table.h"

class TNodTCPIP;

// Property numbers (1 "Phase" is the base's).
enum : int32_t {
  kPppPropHoteIP = 2,
  kPppPropDestIP = 3,
  kPppPropAddCompress = 4,
  kPppPropProtCompress = 5,
  kPppPropACCM = 6,
  kPppPropPAPCanAuth = 7,
  kPppPropPAPWantAuth = 8,
  kPppPropCHAPWantAuth = 9,
  kPppPropTimeHoldOut = 10,
  kPppPropTimeHoldIn = 11,
  kPppPropCumulRxByte = 12,
  kPppPropCumulTxByte = 13,
  kPppPropTimeNoRx = 14,
};

enum : uint8_t {
  kPppPhaseFailed = 0,
  kPppPhaseEnded = 1,
  kPppPhaseLcp = 2,
  kPppPhaseAuth = 3,
  kPppPhaseIpcp = 4,
  kPppPhaseIp = 5,
};

// Authentication protocols (demanded of the peer, or by the peer).
enum : uint8_t { kPppAuthNone = 0, kPppAuthPap = 1, kPppAuthChap = 2 };

// The pattern an LCP Echo-Reply must bring back.
inline constexpr uint16_t kPppEchoPattern = 0x5A3C;

class TNodProtocolPPP : public TNodSubProtocol {
  BRIXY_NOD_CLASS(TNodProtocolPPP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void OnStart() override;
  void Step() override;
  void OnStop() override;
  void Receive(TSerial& port) override;
  std::string StatusText() const override;

  // Received line bytes (what Receive reads from the port).
  void ReceiveBytes(std::span<const uint8_t> bytes);
  // One good frame (address, control, protocol, packet; no FCS).
  void Dispatch(std::span<const uint8_t> frame);

  // The credentials of a call the station places (the network writes them
  // before PPP starts); cleared by a failure.
  void SetCredentials(std::string_view user, std::string_view password);
  // Command 25 of the PPP section: "Statistics clear".
  void ParseParameter(std::string_view text, int32_t code);

  uint8_t Phase() const { return phase_; }
  // IPCP open in both directions.
  bool IpOpen() const { return ipcp_local_acked_ && ipcp_peer_acked_; }
  uint32_t LocalAddress() const { return local_address_; }
  uint32_t PeerAddress() const { return peer_address_; }
  uint32_t NameServer() const { return name_server_; }
  uint32_t Accm() const { return accm_; }
  bool AcfcGranted() const { return acfc_granted_; }
  bool PfcGranted() const { return pfc_granted_; }
  bool PeerMustAuthenticate() const { return peer_must_auth_; }
  bool StationMustAuthenticate() const { return station_must_auth_; }
  uint8_t PeerAuthProtocol() const { return peer_demands_; }
  uint32_t PppBytesReceived() const { return ppp_rx_; }
  uint32_t PppBytesSent() const { return ppp_tx_; }
  uint32_t IpBytesReceived() const { return ip_rx_; }
  uint32_t IpBytesSent() const { return ip_tx_; }
  uint32_t HoteIP() const { return hote_ip_; }
  uint32_t DestIP() const { return dest_ip_; }

 protected:
  TNodProtocolPPP() = default;

 private:
  friend struct TPppAccess;

  // ---- framing and LCP (ppp_protocol.cpp) ----------------------------------
  uint8_t* Packet() { return tx_ + 4; }
  void SendFrame(uint16_t protocol, size_t length);
  void SendControl(uint16_t protocol, size_t packet_length, uint8_t ident, uint8_t code);
  uint8_t NextIdent() { return ++ident_; }
  void Fail(TComResult code);
  bool Finish(TComResult code);
  void LcpReceive(std::span<const uint8_t> packet);
  void LcpAnswerRequest(const TPppControl& c, std::span<const uint8_t> packet);
  enum TLcpVerdict : uint8_t { kLcpAck, kLcpNak, kLcpReject, kLcpMalformed };
  TLcpVerdict LcpJudgeRequest(const TPppControl& c, bool& chap_nak);
  void LcpAck(const TPppControl& c);
  void LcpNak(const TPppControl& c, bool chap_nak);
  void LcpReject(const TPppControl& c);
  void LcpApplyRefusal(const TPppControl& c);
  void LcpSendRequest();
  void LcpSendEcho();
  void TraceFrame(uint8_t kind, std::span<const uint8_t> frame);
  void AddCount(uint32_t& counter, int32_t& property, int32_t index, size_t n);
  bool HasHayes() const;
  uint8_t GprsMode() const;
  void SetTimer(int32_t& timer, int32_t secs);
  static bool Due(int32_t timer);

  // ---- authentication, IPCP, IP (ppp_auth.cpp) -----------------------------
  void PrepareUpper();
  void StepAuth();
  void StepIpcp();
  void StepIp();
  void PapReceive(std::span<const uint8_t> packet);
  void ChapReceive(std::span<const uint8_t> packet);
  void IpcpReceive(std::span<const uint8_t> packet);
  void IpReceive(std::span<const uint8_t> packet);
  void PapSendRequest();
  void ChapSendChallenge();
  void IpcpSendRequest();
  bool IpSendNext();
  void IpUp();
  void HoldCheck();
  bool ChapCheckResponse(uint8_t ident, std::span<const uint8_t> value, std::string_view name);

  // Properties.
  uint32_t hote_ip_ = 0xC0A8020A;  // 192.168.2.10
  uint32_t dest_ip_ = 0xC0A8020B;  // 192.168.2.11
  bool ask_acfc_prop_ = true;
  bool ask_pfc_prop_ = true;
  std::string accm_text_ = "000A0000";
  bool pap_can_auth_prop_ = false;
  bool pap_want_auth_prop_ = false;
  bool chap_want_auth_prop_ = false;
  int16_t time_hold_out_ = 45;
  int16_t time_hold_in_ = 120;
  int32_t cumul_rx_ = 0;
  int32_t cumul_tx_ = 0;
  int16_t time_no_rx_ = 0;
  static const TPropTable<TNodProtocolPPP>& Props();

  // Framing.
  TPppUnframer rx_;
  uint8_t tx_[kPppFrameSize] = {};
  uint8_t ident_ = 0;

  // Timers (uptime seconds; 0 = due) and the phase.
  int32_t hold_timer_ = 0;
  int32_t retry_timer_ = 0;
  uint8_t retries_ = 0;
  uint8_t phase_ = kPppPhaseEnded;
  int16_t hold_out_ = 45;
  uint32_t ppp_rx_ = 0;
  uint32_t ppp_tx_ = 0;

  // LCP.
  bool lcp_ours_pending_ = false;
  bool lcp_peer_pending_ = false;
  bool acfc_granted_ = false;
  bool pfc_granted_ = false;
  bool ask_acfc_ = false;
  bool ask_pfc_ = false;
  bool echo_outstanding_ = false;
  uint32_t accm_ = 0;

  // Authentication.
  bool peer_must_auth_ = false;
  uint8_t demand_ = kPppAuthNone;
  bool station_must_auth_ = false;
  uint8_t peer_demands_ = kPppAuthNone;
  bool pap_can_auth_ = false;
  bool pap_want_auth_ = false;
  bool chap_want_auth_ = false;
  uint8_t chap_algorithm_ = 2;
  uint8_t challenge_[16] = {};
  uint8_t challenge_length_ = 0;
  int32_t challenge_ident_ = -1;
  std::string user_;
  std::string password_;

  // IPCP.
  bool ipcp_ours_pending_ = false;
  bool ipcp_peer_pending_ = false;
  uint32_t local_address_ = 0;
  uint32_t peer_address_ = 0;
  uint32_t name_server_ = 0;
  bool ask_name_server_ = false;
  bool ipcp_local_acked_ = false;
  bool ipcp_peer_acked_ = false;
  bool sent_since_rx_ = false;

  // IP.
  uint32_t ip_rx_ = 0;
  uint32_t ip_tx_ = 0;
  bool no_traffic_ = false;
  int32_t no_traffic_timer_ = 0;
  int32_t echo_timer_ = 0;
  uint8_t unanswered_ = 0;
};
