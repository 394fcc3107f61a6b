/*
 * Runs one TCP connection per socket and passes segments between sockets, the forwarding table and
 * the IP layer. DeliverTcp parses an incoming segment, lets forwarding take it first, then hands
 * it to SegmentArrives of the matching socket or answers with a reset. Arrival updates sequence
 * numbers, buffers and state and mostly leaves a note such as ack_pending_. The cyclic Tick does
 * the regular sending: SendPending cuts data into queue_, and Retransmit passes queued segments to
 * TcpSendSegment. Owner events can finish the socket, so code that goes on after one tests Active
 * again.
 */
#include "links/tcpip/tcp_socket.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "links/tcpip/tcpip_node.h"

namespace {

// In seconds. Retransmit waits twice rto_, so within these bounds the copies of a segment are 10
// to 120 s apart.
constexpr int32_t kRtoMin = 5;
constexpr int32_t kRtoMax = 60;
constexpr int32_t kStateSecs = 120;
constexpr int32_t kTimeWaitSecs = 240;
constexpr uint32_t kSocketRoomThreshold = 256;
constexpr uint16_t kWindowLow = 256;
constexpr uint16_t kForwardedWindow = 4500;

int32_t ClampRto(int32_t v) { return std::clamp(v, kRtoMin, kRtoMax); }

// The sequence space a segment takes: its data, and one each for SYN and FIN.
uint32_t SegmentLength(const TTCPSegment& s) { return s.DataLength + s.SYN + s.FIN; }

}  // namespace

// Leaves room for 20 bytes each of IP and TCP header: an MTU of 1500 gives 1460.
uint32_t TTCPSocket::MaxSegment() const {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  return (stack != nullptr ? stack->Mtu() : 1500) - 40;
}

TTCPSegment TTCPSocket::Base() const {
  TTCPSegment r;
  r.Source = Addresses.Local.Address;
  r.SourcePort = Addresses.Local.Port;
  r.Dest = Addresses.Remote.Address;
  r.DestPort = Addresses.Remote.Port;
  r.Precedence = Precedence;
  return r;
}

// The segment is due at once but leaves only through Retransmit. pure_ack marks one that is sent a
// single time and may be lost, which queued resets use too; without it, four transmissions that
// bring no acknowledgement fail the connection.
bool TTCPSocket::Queue(TTCPSegment record, std::vector<uint8_t> data, bool pure_ack) {
  auto seg = std::make_unique<TTCPSegmentTx>();
  record.DataLength = uint16_t(data.size());
  seg->Record = record;
  seg->Data = std::move(data);
  seg->Created = UptimeSecs();
  seg->NextSend = seg->Created;
  seg->MaxTransmissions = pure_ack ? 1 : 4;
  seg->Expendable = pure_ack;
  queue_.push_back(std::move(seg));
  return true;
}

void TTCPSocket::QueueAck() {
  if (State == kTcpTimeWait) return;
  // A bare acknowledgement is never retransmitted: the next one carries
  // the same news, and it must not hold a place among the three segments.
  UpdateWindow();
  TTCPSegment r = Base();
  r.Seq = snd_nxt_;
  r.Ack = rcv_nxt_;
  r.ACK = 1;
  r.Window = rcv_wnd_;
  ack_pending_ = false;
  Queue(r, {}, true);
}

// Bypasses queue_, because the socket may finish straight after and a finished one no longer
// ticks. No socket is passed on, so the datagram is not tied to this one. A listening socket has
// no remote end yet and answers the segment's source instead.
void TTCPSocket::DirectReset(const TTCPSegment& s, bool to_segment_source) {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr) return;
  TTCPSegment r = Base();
  if (to_segment_source) {
    r.Dest = s.Source;
    r.DestPort = s.SourcePort;
  }
  r.Seq = s.Ack;
  r.RST = 1;
  r.Window = 0;
  TcpSendSegment(*stack, Interface, r, nullptr, true, {});
}

void TTCPSocket::ResetAndFinish(const TTCPSegment& s) {
  DirectReset(s, false);
  Finish();
}

// Offers what is left of kTcpWindow, or 0 when there is no buffer. Below 256 bytes it sets
// window_low_, and the next Tick signals kSockDataReceived again so that the owner can empty the
// buffer.
void TTCPSocket::UpdateWindow() {
  const uint32_t held = rx_ != nullptr ? rx_->Count() : kTcpWindow;
  rcv_wnd_ = uint16_t(held < kTcpWindow ? kTcpWindow - held : 0);
  if (rcv_wnd_ < kWindowLow) window_low_ = true;
}

void TTCPSocket::Open() {
  if (State != kTcpClosed || !Active) return;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr || !stack->InterfaceUp(Interface)) return;
  if (!ActiveOpen) {
    SetState(kTcpListen);
    return;
  }
  if (Addresses.Local.Address == 0) Addresses.Local.Address = stack->InterfaceAddress(Interface);
  iss_ = InitialSeq();
  snd_una_ = iss_;
  // The SYN takes one sequence number, so with iss_ 5000 the first data byte is 5001.
  snd_nxt_ = iss_ + 1;
  fin_sent_ = false;
  fin_received_ = false;
  UpdateWindow();
  TTCPSegment r = Base();
  r.Seq = iss_;
  r.SYN = 1;
  r.Window = rcv_wnd_;
  Queue(r, {}, false);
  SetState(kTcpSynSent);
}

void TTCPSocket::StateChanged() {
  const int32_t now = UptimeSecs();
  switch (State) {
    case kTcpSynSent:
    case kTcpFinWait2:
    case kTcpClosing:
      Deadline = now + kStateSecs;
      return;
    case kTcpFinWait1:
    case kTcpLastAck:
      Deadline = now + kStateSecs;
      // The state change only asks for the FIN; SendPending sends it after the data still in tx_.
      fin_pending_ = true;
      return;
    case kTcpCloseWait:
      // The owner has this long to finish its answer and close.
      Deadline = now + kStateSecs;
      ack_pending_ = true;
      return;
    case kTcpTimeWait:
      Deadline = now + kTimeWaitSecs;
      return;
    case kTcpEstablished:
      Deadline = 0;
      return;
    default:
      return;
  }
}

// Before a connection exists there is nothing to wind down, so the socket finishes at once. Later
// only the state moves, and data in tx_ still goes out ahead of the FIN. A repeated call in a
// closing state does nothing.
void TTCPSocket::Close() {
  switch (State) {
    case kTcpClosed:
    case kTcpListen:
    case kTcpSynSent:
      Finish();
      return;
    case kTcpSynReceived:
    case kTcpEstablished:
      SetState(kTcpFinWait1);
      return;
    case kTcpCloseWait:
      SetState(kTcpLastAck);
      return;
    default:
      return;
  }
}

void TTCPSocket::Abort() {
  switch (State) {
    case kTcpSynReceived:
    case kTcpEstablished:
    case kTcpFinWait1:
    case kTcpFinWait2:
    case kTcpCloseWait: {
      if (rx_) rx_->Clear();
      if (tx_) tx_->Clear();
      queue_.clear();
      TTCPSegment r = Base();
      r.Seq = snd_nxt_;
      r.RST = 1;
      if (TNodTCPIP* stack = TNodTCPIP::Instance()) {
        TcpSendSegment(*stack, Interface, r, this, false, {});
      }
      Finish();
      return;
    }
    default:
      Finish();
      return;
  }
}

std::string TTCPSocket::StatusText() const {
  std::string t = TTCPIPSocket::StatusText();
  if (!Active) return t;
  t += " TM=" + std::to_string(rto_) + "  SegTx=" + std::to_string(queue_.size());
  return t;
}

// ---------------------------------------------------------------------------
// The tick

bool TTCPSocket::Tick() {
  if (!Active) return false;
  Open();
  if (!Active) return false;
  if (window_low_) {
    window_low_ = false;
    Signal(kSockDataReceived);
    if (!Active) return false;
  }
  if (State == kTcpClosed) return Active;
  if (rx_ == nullptr || tx_ == nullptr) {
    Fail();
    return false;
  }
  // Every state with a connection: acknowledged segments leave the queue
  // also after the peer's FIN (CLOSE_WAIT), while the station still sends.
  if (State >= kTcpEstablished) AckQueue();
  // AckQueue runs before this so that segments the peer has acknowledged are not repeated. What
  // SendPending queues afterwards leaves on a later tick.
  Retransmit();
  if (!Active) return false;
  SendPending();
  if (!Active) return false;
  if (Deadline > 0 && UptimeSecs() > Deadline) {
    switch (State) {
      case kTcpSynSent:
      case kTcpFinWait1:
      case kTcpFinWait2:
      case kTcpClosing:
        SetState(kTcpTimeWait);
        break;
      case kTcpCloseWait:
        // The owner never closed: the station ends its side itself.
        SetState(kTcpLastAck);
        break;
      case kTcpLastAck:
      case kTcpTimeWait:
        Finish();
        break;
      default:
        break;
    }
  }
  return Active;
}

void TTCPSocket::SendPending() {
  // At most three segments outstanding; bare acknowledgements do not count.
  const auto outstanding = std::count_if(queue_.begin(), queue_.end(), [](const auto& seg) {
    return SegmentLength(seg->Record) != 0;
  });
  if (State < kTcpEstablished || outstanding > 2) return;
  UpdateWindow();
  if (tx_->Count() < kSocketRoomThreshold) {
    Signal(kSockRoomToSend);
    if (!Active || tx_ == nullptr) return;
  }
  // What the peer's window still allows: snd_una_ 1000, window 500 and snd_nxt_ 1200 leave 300.
  // Narrowing to 32 signed bits keeps this right when snd_nxt_ has wrapped past zero, and a window
  // the peer has shrunk gives a negative value that becomes 0.
  const int64_t open = int64_t(snd_una_) + snd_wnd_ - snd_nxt_;
  uint32_t usable = uint32_t(std::max<int64_t>(int64_t(int32_t(uint32_t(open))), 0));
  usable = std::min(usable, MaxSeg);
  if (peer_mss_present_ && peer_mss_ != 0) usable = std::min<uint32_t>(usable, peer_mss_);
  // After its FIN the station sends no more data.
  if (fin_sent_) usable = 0;
  bool fin = false;
  // The FIN joins the last data only if that data leaves room: with 300 usable and 200 held it
  // goes along, with 300 held it waits for a later call that finds tx_ empty. An empty tx_ lets it
  // go even when the peer's window is closed.
  if (tx_->Count() < usable || (fin_pending_ && tx_->Count() == 0)) {
    usable = std::min(usable, tx_->Count());
    fin = fin_pending_;
  }
  if (!ack_pending_ && !fin && usable == 0) return;
  std::vector<uint8_t> data;
  if (usable != 0) {
    data.assign(tx_->Data(), tx_->Data() + usable);
    tx_->DeleteRange(0, usable, false);
  }
  TTCPSegment r = Base();
  r.Window = rcv_wnd_;
  r.Seq = snd_nxt_;
  r.Ack = rcv_nxt_;
  r.ACK = 1;
  r.PSH = (!data.empty() && tx_->Count() == 0) ? 1 : 0;
  const bool pure_ack = ack_pending_ && !fin && data.empty();
  ack_pending_ = false;
  if (fin) {
    fin_pending_ = false;
    // With snd_nxt_ 2000 and 100 bytes, the FIN has number 2100 and snd_nxt_ becomes 2101; an Ack
    // above fin_seq_ therefore confirms the FIN.
    fin_seq_ = snd_nxt_ + uint32_t(data.size());
    r.FIN = 1;
    fin_sent_ = true;
    snd_nxt_ += 1;
  }
  snd_nxt_ += uint32_t(data.size());
  Queue(r, std::move(data), pure_ack);
}

void TTCPSocket::Retransmit() {
  if (queue_.empty() || !TxIdle()) return;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr) return;
  const int32_t now = UptimeSecs();
  bool sent = false;
  for (size_t i = 0; i < queue_.size();) {
    TTCPSegmentTx& seg = *queue_[i];
    // At most one segment goes out per call. Those behind it are made due at once with a fresh
    // count, so after a loss the rest of the queue is sent again in order.
    if (sent) {
      seg.NextSend = now;
      seg.Transmissions = 0;
      ++i;
      continue;
    }
    if (now >= seg.NextSend) {
      if (seg.Transmissions < seg.MaxTransmissions) {
        ++seg.Transmissions;
        if (State == kTcpTimeWait) seg.MaxTransmissions = 1;
        // The wait doubles from the second transmission on: an rto_ of 5 becomes 10, 20 and 40
        // over the three repeats, with 60 as the limit.
        if (seg.Transmissions >= 2) rto_ = ClampRto(rto_ * 2);
        seg.NextSend = now + 2 * rto_;
        TTCPSegment r = seg.Record;
        // What went before is acknowledged again with the latest numbers.
        if (r.ACK) {
          UpdateWindow();
          r.Ack = rcv_nxt_;
          r.Window = rcv_wnd_;
        }
        if (!TcpSendSegment(*stack, Interface, r, this, false, seg.Data)) {
          Fail();
          return;
        }
        sent = true;
      } else if (seg.Expendable) {
        queue_.erase(queue_.begin() + long(i));
        continue;
      } else {
        Fail();
        return;
      }
    }
    ++i;
  }
}

void TTCPSocket::AckQueue() {
  const int32_t now = UptimeSecs();
  int32_t sample = -1;
  for (size_t i = 0; i < queue_.size();) {
    const TTCPSegmentTx& seg = *queue_[i];
    // A bare acknowledgement not yet sent could pass the test below and be dropped without going
    // out, so it is stepped over.
    if (seg.Transmissions == 0 && SegmentLength(seg.Record) == 0) {
      ++i;
      continue;
    }
    // A segment leaves only when covered whole: 100 bytes from 1000 need snd_una_ at 1100 or more.
    // Data is queued in sequence order, so the first segment not covered ends the walk.
    if (!SeqLessEq(seg.Record.Seq + SegmentLength(seg.Record), snd_una_)) break;
    // An acknowledgement for a repeated segment does not show which copy it answers, so only a
    // count of one gives a time.
    if (seg.Transmissions == 1) sample = std::max(sample, now - seg.Created);
    queue_.erase(queue_.begin() + long(i));
  }
  if (sample >= 0 && sample < rto_) rto_ = ClampRto(sample);
}

// ---------------------------------------------------------------------------
// Segment arrival

void TTCPSocket::SegmentArrives(const TTCPSegment& s, std::span<const uint8_t> data) {
  switch (State) {
    case kTcpClosed: return;
    case kTcpListen: ArriveListen(s); return;
    case kTcpSynSent: ArriveSynSent(s); return;
    default: ArriveOther(s, data); return;
  }
}

// The listening socket itself becomes the connection; no second one is made. The owner hears of
// the peer before the SYN is answered and can refuse it by finishing the socket, in which case no
// reply is sent.
void TTCPSocket::ArriveListen(const TTCPSegment& s) {
  ack_pending_ = false;
  fin_pending_ = false;
  if (s.RST) return;
  if (s.ACK) {
    queue_.clear();
    DirectReset(s, true);
    return;
  }
  if (!s.SYN) return;
  Precedence = std::max(Precedence, s.Precedence);
  Addresses.Remote = {s.Source, s.SourcePort};
  if (Addresses.Local.Address == 0) Addresses.Local.Address = s.Dest;
  Signal(kSockPeerConnected);
  if (!Active) return;
  irs_ = s.Seq;
  rcv_nxt_ = irs_ + 1;
  iss_ = InitialSeq();
  snd_una_ = iss_;
  snd_nxt_ = iss_ + 1;
  snd_wnd_ = s.Window;
  snd_wl1_ = s.Seq;
  fin_sent_ = false;
  fin_received_ = false;
  if (s.MssPresent) {
    peer_mss_present_ = true;
    peer_mss_ = s.Mss;
  }
  queue_.clear();
  UpdateWindow();
  TTCPSegment r = Base();
  r.Seq = iss_;
  r.Ack = rcv_nxt_;
  r.ACK = 1;
  r.SYN = 1;
  r.Window = rcv_wnd_;
  Queue(r, {}, false);
  SetState(kTcpSynReceived);
}

void TTCPSocket::ArriveSynSent(const TTCPSegment& s) {
  bool acceptable = false;
  if (s.ACK) {
    // Only the SYN is outstanding, so with iss_ 5000 just 5001 is a valid Ack. Any other does not
    // belong to this attempt and gets a reset, while the socket goes on waiting.
    if (SeqLessEq(s.Ack, iss_) || SeqLess(snd_nxt_, s.Ack)) {
      if (!s.RST) {
        TTCPSegment r = Base();
        r.Seq = s.Ack;
        r.RST = 1;
        Queue(r, {}, true);
      }
      return;
    }
    acceptable = SeqLessEq(snd_una_, s.Ack) && SeqLessEq(s.Ack, snd_nxt_);
  }
  if (s.RST) {
    if (acceptable) Finish();
    return;
  }
  if (!s.ACK) Precedence = std::max(Precedence, s.Precedence);
  if ((s.ACK && !acceptable) || !s.SYN) return;
  rcv_nxt_ = s.Seq + 1;
  irs_ = s.Seq;
  if (acceptable) {
    CountBytes(0, s.Ack - snd_una_);
    snd_una_ = s.Ack;
    if (s.MssPresent) {
      peer_mss_present_ = true;
      peer_mss_ = s.Mss;
    }
    // snd_una_ must be moved first, as AckQueue drops the SYN by it; left in the queue, the SYN
    // would be sent again.
    AckQueue();
    snd_wnd_ = s.Window;
    snd_wl1_ = s.Seq;
    snd_wl2_ = s.Ack;
    ack_pending_ = true;
    SetState(kTcpEstablished);
    return;
  }
  UpdateWindow();
  TTCPSegment r = Base();
  r.Seq = iss_;
  r.Ack = rcv_nxt_;
  r.ACK = 1;
  r.SYN = 1;
  r.Window = rcv_wnd_;
  Queue(r, {}, false);
  SetState(kTcpSynReceived);
}

void TTCPSocket::TakeWindow(const TTCPSegment& s) {
  // Only a segment at least as new as the last one used may set the window; a delayed one would
  // bring back an old value. With snd_wl1_ 1000 and snd_wl2_ 500, Seq 1000 with Ack 600 counts,
  // while Seq 900 does not.
  if (SeqLess(snd_wl1_, s.Seq) || (snd_wl1_ == s.Seq && SeqLessEq(snd_wl2_, s.Ack))) {
    snd_wnd_ = s.Window;
    snd_wl1_ = s.Seq;
    snd_wl2_ = s.Ack;
  }
}

// A segment in any state after SYN-SENT, in the order of RFC 793's
// SEGMENT ARRIVES: acceptability, reset, SYN, acknowledgement, urgent
// pointer, data, FIN. Each step returns false when the segment ends there.
void TTCPSocket::ArriveOther(const TTCPSegment& s, std::span<const uint8_t> data) {
  if (!ArriveAccepted(s)) return;
  if (!ArriveAck(s)) return;
  bool all_taken = true;
  if (!ArriveData(s, data, all_taken)) return;
  // rcv_nxt_ moves only for stored bytes, so the comparison also refuses the FIN when the append
  // failed.
  if (s.FIN && all_taken && rcv_nxt_ == s.Seq + s.DataLength) ArriveFin(s);
}

// Steps 1 to 5: the sequence check, a reset, a SYN, a missing ACK.
bool TTCPSocket::ArriveAccepted(const TTCPSegment& s) {
  bool acceptable;
  if (s.Window == 0) {
    acceptable = s.DataLength == 0 && s.Seq == rcv_nxt_;
    if (acceptable && !s.RST) return false;
  } else {
    // The next byte expected must lie in the segment or just after it. With rcv_nxt_ 1010, 30
    // bytes from 1000 pass, while a segment from 1020 is refused: nothing is kept out of order,
    // and the acknowledgement queued below tells the peer where to resume.
    acceptable = SeqLessEq(s.Seq, rcv_nxt_) && SeqLessEq(rcv_nxt_, s.Seq + s.DataLength);
  }
  if (!acceptable) {
    if (State == kTcpTimeWait && s.FIN) {
      ResetAndFinish(s);
    } else if (!s.RST) {
      QueueAck();
    }
    return false;
  }
  if (s.RST) {
    queue_.clear();
    if (State == kTcpSynReceived && !ActiveOpen && !Agent) {
      Addresses.Remote = {};
      SetState(kTcpListen);
    } else {
      Finish();
    }
    return false;
  }
  if (s.SYN) {
    ResetAndFinish(s);
    return false;
  }
  return s.ACK != 0;
}

// Step 6: the acknowledgement.
bool TTCPSocket::ArriveAck(const TTCPSegment& s) {
  switch (State) {
    case kTcpSynReceived:
      if (!(SeqLessEq(snd_una_, s.Ack) && SeqLessEq(s.Ack, snd_nxt_))) {
        TTCPSegment r = Base();
        r.Seq = s.Ack;
        r.RST = 1;
        Queue(r, {}, true);
        return false;
      }
      snd_una_ = s.Ack;
      snd_wnd_ = s.Window;
      snd_wl1_ = s.Seq;
      snd_wl2_ = s.Ack;
      SetState(kTcpEstablished);
      if (!Active) return false;
      AckQueue();
      break;
    case kTcpEstablished:
    case kTcpFinWait1:
    case kTcpFinWait2:
    case kTcpCloseWait:
    case kTcpClosing:
    case kTcpLastAck:
      if (SeqLess(s.Ack, snd_una_)) return false;
      if (SeqLess(snd_nxt_, s.Ack)) {
        if (tx_ != nullptr && tx_->Count() == 0) QueueAck();
        return false;
      }
      if (SeqLess(snd_una_, s.Ack)) {
        CountBytes(0, s.Ack - snd_una_);
        snd_una_ = s.Ack;
        AckQueue();
      }
      // A window update may come with an acknowledgement already seen (the
      // peer's window opening again).
      TakeWindow(s);
      // The state alone does not show that the FIN went out, since it can still wait behind data;
      // without fin_sent_ the test would use a fin_seq_ not yet set for it.
      if (State == kTcpFinWait1 && fin_sent_ && SeqLess(fin_seq_, s.Ack)) {
        SetState(kTcpFinWait2);
        if (!Active) return false;
      }
      if (State == kTcpClosing) {
        if (fin_sent_ && SeqLess(fin_seq_, s.Ack)) {
          SetState(kTcpTimeWait);
        }
        return false;
      }
      // Closed after the peer's end: what was still to send goes first
      // (its acknowledgements move the queue on), then the FIN, whose
      // acknowledgement ends the connection.
      if (State == kTcpLastAck) {
        if (fin_sent_ && SeqLess(fin_seq_, s.Ack)) Finish();
        return false;
      }
      break;
    default:
      break;
  }
  return Active;
}

// Steps 7 and 8: the urgent pointer and the data, no more than the window
// said (the buffer stays bounded). all_taken is false when some of the
// segment's bytes found no room.
bool TTCPSocket::ArriveData(const TTCPSegment& s, std::span<const uint8_t> data, bool& all_taken) {
  const bool receiving =
      State == kTcpEstablished || State == kTcpFinWait1 || State == kTcpFinWait2;
  if (!receiving) return true;
  if (s.URG) rcv_up_ = std::max(rcv_up_, s.Urgent);
  // Bytes already taken are skipped: with rcv_nxt_ 1010 and Seq 1000, the first 10 of 30. Without
  // this a resent segment would be stored twice.
  const uint32_t skip = std::min<uint32_t>(rcv_nxt_ - s.Seq, uint32_t(data.size()));
  const std::span<const uint8_t> fresh = data.subspan(skip);
  if (!fresh.empty()) {
    const uint32_t held = rx_ != nullptr ? rx_->Count() : kTcpWindow;
    const uint32_t room = held < kTcpWindow ? kTcpWindow - held : 0;
    const uint32_t n = std::min<uint32_t>(room, uint32_t(fresh.size()));
    if (n != 0 && rx_->AppendBytes(fresh.data(), n)) {
      rcv_nxt_ += n;
      CountBytes(n, 0);
      Signal(kSockDataReceived);
      if (!Active) return false;
    }
    all_taken = n == fresh.size();
  }
  UpdateWindow();
  ack_pending_ = true;
  return true;
}

// Step 9: the FIN, taken only once every byte before it was.
void TTCPSocket::ArriveFin(const TTCPSegment& s) {
  if (!fin_received_) rcv_nxt_ += 1;
  fin_received_ = true;
  ack_pending_ = true;
  switch (State) {
    case kTcpSynReceived:
    case kTcpEstablished:
      SetState(kTcpCloseWait);
      return;
    case kTcpFinWait1:
      // When the station's own FIN is not yet acknowledged, both ends have closed at about the
      // same time, and CLOSING waits for that acknowledgement.
      SetState(fin_sent_ && SeqLess(fin_seq_, s.Ack) ? kTcpTimeWait : kTcpClosing);
      return;
    case kTcpFinWait2:
      SetState(kTcpTimeWait);
      return;
    case kTcpTimeWait:
      Deadline = UptimeSecs() + kTimeWaitSecs;
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Sending and delivery

bool TcpSendSegment(TNodTCPIP& stack, uint8_t iface, TTCPSegment record, TTCPIPSocket* socket,
                    bool route_by_dest, std::span<const uint8_t> data) {
  // A forwarded segment comes with interface 0 and source 0: the route by destination gives the
  // interface, and the interface then gives the source address, so the order of these lines
  // matters.
  if (iface == 0) iface = stack.Route(route_by_dest ? record.Dest : record.Source);
  if (record.Source == 0) record.Source = stack.InterfaceAddress(iface);
  if (record.Source == 0) return false;
  const uint16_t mss = uint16_t(socket != nullptr ? socket->MaxSeg : stack.Mtu());
  std::vector<uint8_t> bytes = BuildTcpSegment(record, mss, data);
  return stack.QueueDatagram(iface, std::move(bytes), kIpKindTcp, 0, socket, record.Dest,
                             record.Source) != nullptr;
}

void DeliverTcp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data) {
  TTCPSegment s;
  if (!ParseTcpHeader(data, ip, s)) return;
  if (s.Dest != stack.InterfaceAddress(ip.Interface)) return;
  const std::span<const uint8_t> payload = data.subspan(s.HeaderLength);
  TNatRecord nat{s.Source, s.SourcePort, s.Dest, s.DestPort};
  bool forward = false;
  // Forwarding comes before the socket lookup, so a rule that applies to a port hides a local
  // socket on it. A segment taken but not forwarded is dropped without a reset.
  if (stack.NatTranslate(nat, forward, 1)) {
    if (!forward) return;
    TTCPSegment out = s;
    out.Source = nat.Source;
    out.SourcePort = nat.SourcePort;
    out.Dest = nat.Dest;
    out.DestPort = nat.DestPort;
    out.Window = std::min(out.Window, kForwardedWindow);
    TcpSendSegment(stack, 0, out, nullptr, true, payload);
    return;
  }
  TIPEndpointPair key{{s.Dest, s.DestPort}, {s.Source, s.SourcePort}};
  TTCPIPSocket* socket = stack.FindSocket(ip.Interface, key, kIpKindTcp, false);
  if (socket == nullptr) socket = stack.FindSocket(ip.Interface, key, kIpKindTcp, true);
  if (socket != nullptr) {
    static_cast<TTCPSocket*>(socket)->SegmentArrives(s, payload);
    return;
  }
  // A reset is not answered with a reset, or two ends could go on answering each other.
  if (s.RST) return;
  TTCPSegment r;
  r.Source = s.Dest;
  r.SourcePort = s.DestPort;
  r.Dest = s.Source;
  r.DestPort = s.SourcePort;
  r.RST = 1;
  if (s.ACK) {
    r.Seq = s.Ack;
  } else {
    // With no Ack to take a sequence number from, the reset acknowledges the whole segment
    // instead: a bare SYN with Seq 1000 gets Ack 1001.
    r.Ack = s.Seq + SegmentLength(s);
    r.ACK = 1;
  }
  TcpSendSegment(stack, ip.Interface, r, nullptr, true, {});
}
