// TCP of the station's own stack: one control block per socket, a small
// retransmission queue (at most three segments outstanding, one sent per
// tick), a fixed receive window of 10,000 bytes, time-outs in whole seconds.
//
// The peer's FIN in ESTABLISHED leads to CLOSE_WAIT: the station's side
// stays open and sends what its owner still writes until the owner closes
// (LAST_ACK), so an answer to a peer that ended its side is never cut.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "links/tcpip/stack_items.h"
#include "links/tcpip/transport_wire.h"

class TNodTCPIP;

enum : uint8_t {
  kTcpClosed = 0,
  kTcpListen = 1,
  kTcpSynSent = 2,
  kTcpSynReceived = 3,
  kTcpEstablished = 4,
  kTcpFinWait1 = 5,
  kTcpFinWait2 = 6,
  kTcpCloseWait = 7,
  kTcpClosing = 8,
  kTcpLastAck = 9,
  kTcpTimeWait = 10,
};

inline constexpr uint32_t kTcpWindow = 10000;

struct TTCPSegmentTx {
  TTCPSegment Record;
  std::vector<uint8_t> Data;
  int32_t Created = 0;
  int32_t NextSend = 0;
  uint8_t MaxTransmissions = 4;
  uint8_t Transmissions = 0;
  bool Expendable = false;
};

class TTCPSocket : public TTCPIPSocket {
 public:
  TTCPSocket(uint8_t iface, const TIPEndpointPair& addresses, bool active_open,
             TSocketOwner* owner)
      : TTCPIPSocket(iface, addresses, 2, active_open, owner) {}

  bool Tick() override;
  void StateChanged() override;
  void Open() override;
  uint32_t MaxSegment() const override;
  void Close() override;
  void Abort() override;
  std::string StatusText() const override;

  void SegmentArrives(const TTCPSegment& s, std::span<const uint8_t> data);

  int32_t Rto() const { return rto_; }
  size_t QueueLength() const { return queue_.size(); }
  uint32_t SndUna() const { return snd_una_; }
  uint32_t SndNxt() const { return snd_nxt_; }
  uint32_t RcvNxt() const { return rcv_nxt_; }
  uint16_t ReceiveWindow() const { return rcv_wnd_; }
  uint16_t PeerMss() const { return peer_mss_; }
  uint32_t Iss() const { return iss_; }

 private:
  void SendPending();
  void Retransmit();
  void AckQueue();
  void UpdateWindow();
  TTCPSegment Base() const;
  bool Queue(TTCPSegment record, std::vector<uint8_t> data, bool pure_ack);
  void QueueAck();
  void DirectReset(const TTCPSegment& s, bool to_segment_source);
  void ResetAndFinish(const TTCPSegment& s);
  void ArriveListen(const TTCPSegment& s);
  void ArriveSynSent(const TTCPSegment& s);
  void ArriveOther(const TTCPSegment& s, std::span<const uint8_t> data);
  bool ArriveAccepted(const TTCPSegment& s);
  bool ArriveAck(const TTCPSegment& s);
  bool ArriveData(const TTCPSegment& s, std::span<const uint8_t> data, bool& all_taken);
  void ArriveFin(const TTCPSegment& s);
  void TakeWindow(const TTCPSegment& s);

  uint32_t snd_una_ = 0;
  uint32_t snd_nxt_ = 0;
  uint16_t snd_wnd_ = 0;
  uint32_t snd_wl1_ = 0;
  uint32_t snd_wl2_ = 0;
  uint32_t iss_ = 0;
  uint32_t fin_seq_ = 0;
  bool ack_pending_ = false;
  bool fin_pending_ = false;
  bool fin_sent_ = false;
  uint32_t rcv_nxt_ = 0;
  uint16_t rcv_wnd_ = kTcpWindow;
  uint16_t rcv_up_ = 0;
  uint32_t irs_ = 0;
  bool fin_received_ = false;
  bool peer_mss_present_ = false;
  uint16_t peer_mss_ = 0;
  std::vector<std::unique_ptr<TTCPSegmentTx>> queue_;
  int32_t rto_ = 15;
  bool window_low_ = false;
};

// Sends one segment: interface 0 is found by routing the destination
// (route_by_dest) or the source; a source address 0 becomes the
// interface's. A SYN carries the MSS option (the socket's maximum segment,
// else the stack's MTU).
bool TcpSendSegment(TNodTCPIP& stack, uint8_t iface, TTCPSegment record, TTCPIPSocket* socket,
                    bool route_by_dest, std::span<const uint8_t> data);

void DeliverTcp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data);
