#include "links/core/net_lan.h"

#include <algorithm>
#include <vector>

#include "kernel/host/host_loop.h"
#include "kernel/host/host_net_params.h"
#include "kernel/host/host_socket.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/link_runtime.h"
#include "links/core/listen_report.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodNetIPWindows, TNodNetIP)
BRIXY_NOD_CLASS_DEFINE(TNodNetTCPEthernet, TNodNetIPWindows)

namespace {

constexpr int kListenBacklog = 200;
constexpr int32_t kProgressSecs = 60;
// No block while nothing waits: the bytes of a read are handed on at once,
// and an idle connection keeps no receive memory.
constexpr uint32_t kReceiveMinimum = 0;
constexpr uint32_t kReceiveStep = 4096;
// What a stream whose reads come full gathers before handing it on.
constexpr uint32_t kReceiveGather = 1048576;
constexpr uint32_t kMulticastGroup = 0xEA050607;  // 234.5.6.7
constexpr int kMulticastTtl = 64;
// Output up to this size goes out without asking the socket its send size.
constexpr uint32_t kSendUnsized = 65536;
// Connections one readiness of a listening socket accepts at most, so that
// a flood of clients does not hold the loop.
constexpr int kAcceptsPerEvent = 64;
// How long a listener out of descriptors stops accepting: the clients wait
// in the host's backlog meanwhile, the connections already open are served.
constexpr uint16_t kAcceptPauseMs = 500;
// Built-in pictures of the LAN network class.
constexpr uint32_t kIconLanNetwork = 2275687;
constexpr uint32_t kPictureLanNetwork = 2275930;

struct TWinsockText {
  int Code;
  std::string_view Text;
};

// Texts in the station's single-byte character set.
constexpr TWinsockText kWinsockTexts[] = {
    {0, "Ok"},
    {10004, "Blocking Call Canceled"},
    {10009, "Bad File"},
    {10013, "Requested Broadcast Address"},
    {10014, "Param Size Fault"},
    {10022, "Invalide"},
    {10024, "No File Descriptors Available"},
    {10035, "Would Block"},
    {10036, "In Progress"},
    {10037, "Already"},
    {10038, "Not Socked"},
    {10039, "Destination Address Required"},
    {10040, "Message Size"},
    {10041, "Prototype"},
    {10042, "Option Not Supported"},
    {10043, "Protocol Not Supported"},
    {10044, "Socket Not Supported"},
    {10045, "Not Supported"},
    {10046, "Address Protocol Not Supported"},
    {10047, "Address Family Not Supported"},
    {10048, "Address In Use"},
    {10049, "Address Not Avail"},
    {10050, "Net Down"},
    {10051, "Net Unreach"},
    {10052, "Net Reset"},
    {10053, "Connexion Aborted"},
    {10054, "Connexion Reset"},
    {10055, "No Buffer Space"},
    {10056, "Already Connected"},
    {10057, "Not Connected"},
    {10058, "ShutDown"},
    {10059, "Too Many R\xE9" "ference"},
    {10060, "Time-Out"},
    {10061, "Connexion Refused"},
    {10062, "Loop"},
    {10063, "Name Too Long"},
    {10064, "Host Down"},
    {10065, "Host Unreach"},
    {10066, "Not Empty"},
    {10067, "Proclim"},
    {10068, "Users"},
    {10069, "DQuot"},
    {10070, "Stale"},
    {10071, "Remote"},
    {10091, "Not Ready"},
    {10092, "Not Supported"},
    {10093, "Not Initialised"},
    {10101, "Deconnexion"},
    {11001, "Host Not Found"},
    {11002, "Try Again"},
    {11003, "No Recovery"},
    {11004, "No Data"},
};

// A channel's receive block, which a stream's reads fill in place.
class TReceiveBlock final : public TBuffer {
 public:
  using TBuffer::TBuffer;
  // Takes in n bytes a read wrote into the free room past Count.
  void TakeRead(uint32_t n) {
    FCount += n;
    FPosition = 0;
  }
};

// One read's scratch block, shared by every channel (one thread).
std::vector<char>& ReadBlock() {
  static std::vector<char> block;
  return block;
}

std::string ResultText(TComResult code) {
  return std::string(ComStatusText(ComCode(code)).substr(0, 15));
}

}  // namespace

std::string WinsockErrorText(int code) {
  for (const TWinsockText& t : kWinsockTexts) {
    if (t.Code == code) return std::string(t.Text);
  }
  return "Socket (" + std::to_string(code) + ")";
}

// ---------------------------------------------------------------------------
// TNodNetIPWindows

void TNodNetIPWindows::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  TNodNetIP::ConfigureLink(on, status, error);
  if (on) {
    if (loop_ != nullptr) {
      status = kNetStart;
      return;
    }
    loop_ = LinkHostLoop();
    if (loop_ == nullptr) {
      error = kComErrorMemory;
      if (NetTraceOn()) Trace(kTraceError, "## Error When Open R\xE9seau TCP/IP", nullptr, 0);
      return;
    }
    status = kNetStart;
    LinkUp();
    if (NetTraceOn()) Trace(kTraceEvent, "=> Open  R\xE9seau TCP/IP", nullptr, 0);
    return;
  }
  if (loop_ != nullptr) {
    loop_ = nullptr;
    if (NetTraceOn()) {
      Trace(kTraceEvent, "=> Close R\xE9seau TCP/IP " + ResultText(kComDisabled), nullptr, 0);
    }
  }
}

TCv* TNodNetIPWindows::CreateCv(const TCnxRequest& record) { return MakeCv<TCvTCPWin>(record, this); }

// ---------------------------------------------------------------------------
// TCvTCPWin

TCvTCPWin::~TCvTCPWin() { CloseSocket(); }

THostLoop* TCvTCPWin::NetLoop() const {
  auto* net = dynamic_cast<TNodNetIPWindows*>(Net());
  return net != nullptr ? net->Loop() : nullptr;
}

void TCvTCPWin::CloseSocket() {
  if (fd_ < 0) return;
  // The watch goes first: readiness already collected for this socket in
  // the current pass is then skipped by the loop.
  if (THostLoop* loop = LinkHostLoop()) loop->UnwatchForClose(fd_);
  HostSocketClose(fd_);
  fd_ = -1;
  listening_ = false;
  connecting_ = false;
  watch_write_ = false;
  MsTimerStop(accept_pause_);
  if (admission_) {
    admission_->Release(this);
    admission_.reset();
  }
}

void TCvTCPWin::SessionLoggedIn() {
  if (!admission_) return;
  admission_->Release(this);
  admission_.reset();
}

void TCvTCPWin::Event(TTeleEvent kind) {
  TCvIP::Event(kind);
  switch (kind) {
    case kTeleClosing:
      CloseSocket();
      rx_.reset();
      return;
    case kTeleOpened:
      rx_ = std::make_unique<TReceiveBlock>(kReceiveMinimum, kReceiveStep);
      fd_ = -1;
      ClearAddresses();
      writable_ = false;
      progress_deadline_ = UptimeSecs() + kProgressSecs;
      return;
    case kTeleTick:
      if (Closed()) return;
      if (listening_ && accept_pause_ != kMsTimerStopped && MsTimerDone(accept_pause_)) {
        ResumeAccept();
      }
      Flush();
      // The peer has ended its side: this channel ends once its sessions
      // have worked through what it sent (a terminal session takes a slice
      // a tick) and the last bytes went out (or stalled for 60 s, see
      // IsIdle).
      if (peer_closed_ && OutputDrained() && !SessionsPending() && !Closed()) Abort(kComEnd);
      return;
    default:
      return;
  }
}

bool TCvTCPWin::IsIdle() {
  if (!output_) return true;
  const uint32_t unread = output_->Count();
  const int32_t now = UptimeSecs();
  if (unread < pending_) progress_deadline_ = now + kProgressSecs;
  pending_ = unread;
  if (FirstInstance() != nullptr) {
    // A peer that ended its side and stopped taking output for 60 s.
    if (peer_closed_ && unread != 0 && now > progress_deadline_) Abort(kComEnd);
    return false;
  }
  return unread == 0 || now > progress_deadline_;
}

bool TCvTCPWin::PeerReachable() const {
  return fd_ >= 0 && !Closed() && !aborting_ && !listening_ && !connecting_ && !peer_closed_ &&
         State() == kTeleRunning;
}

bool TCvTCPWin::OutputDelivered() const {
  // Acknowledged bytes reached the peer even when it has ended its side
  // since; bytes sent to a peer that has gone are never acknowledged.
  return fd_ >= 0 && !Closed() && !aborting_ && !listening_ && !connecting_ &&
         State() == kTeleRunning && OutputDrained() && HostSocketUnacknowledged(fd_) == 0;
}

int32_t TCvTCPWin::SendBufferSize() const {
  if (fd_ < 0) return 0;
  return send_size_ > 0 ? send_size_ : HostSocketSendBufferSize(fd_);
}

void TCvTCPWin::ReadBufferSizes() {
  // Read once per socket: every receive and flush is sized by them.
  receive_size_ = HostSocketReceiveBufferSize(fd_);
  send_size_ = HostSocketSendBufferSize(fd_);
}

void TCvTCPWin::SendProgress() {
  progress_deadline_ = UptimeSecs() + kProgressSecs;
  // New output goes out at once while the socket takes it; what it does not
  // take waits for write readiness.
  if (writable_ && !connecting_ && !aborting_) {
    Flush();
  } else {
    UpdateWatch();
  }
}

void TCvTCPWin::EndWhenSent() {
  if (Closed()) return;
  end_when_sent_ = true;
  if (OutputDrained()) Close(kComEnd);
}

void TCvTCPWin::GetAddresses(TIPEndpointPair& pair) const {
  ClearEndpointPair(pair);
  if (fd_ < 0) return;
  THostSockAddr local;
  if (!HostSocketLocalAddress(fd_, local)) return;
  pair.Local = {local.Address, local.Port};
  THostSockAddr peer;
  if (HostSocketPeerAddress(fd_, peer)) {
    pair.Remote = {peer.Address, peer.Port};
  } else if (connecting_) {
    // Until the connect completes the target stands for the peer, so a
    // fresh client passes the check of its own record.
    pair.Remote = target_;
  }
}

TComResult TCvTCPWin::OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp,
                                    uint16_t local_port, uint16_t remote_port) {
  udp_ = udp;
  ClearAddresses();
  TComResult result = kComOk;
  THostError error;
  if (fd_ < 0) result = OpenNewSocket(kind, remote_address, udp, local_port, remote_port, error);
  if (result == kComOk || result == kComWait) {
    RecordAddresses();
  } else if (TraceRecording()) {
    std::string text = "## Error OpenConnexion, " + ResultText(result);
    if (error.Failed()) text += " (" + error.Text() + ")";
    Trace(kTraceError, text, nullptr);
  }
  return result;
}

TComResult TCvTCPWin::OpenNewSocket(uint8_t kind, uint32_t remote_address, bool udp,
                                    uint16_t local_port, uint16_t remote_port, THostError& error) {
  THostLoop* loop = NetLoop();
  const int fd = loop != nullptr ? HostSocketOpen(udp, &error) : -1;
  if (fd < 0) return kComErrorMedia;
  fd_ = fd;
  HostSocketSetKeepAlive(fd, true);
  ReadBufferSizes();
  if (kind == kCnxModeCustomer) {
    return OpenClient(*loop, remote_address, local_port, remote_port, error);
  }
  if (kind == kCnxModeMultiServer || kind == kCnxModeMonoServer) {
    return OpenServer(*loop, remote_address, udp, local_port, error);
  }
  return kComErrorMedia;
}

TComResult TCvTCPWin::OpenClient(THostLoop& loop, uint32_t remote_address, uint16_t local_port,
                                 uint16_t remote_port, THostError& error) {
  if (local_port != 0) HostSocketBind(fd_, 0, local_port);
  auto ready = [this](int, uint32_t events) { OnReady(events); };
  if (!loop.Watch(fd_, kFdRead | kFdPriority | kFdWrite, ready, &error)) return kComErrorMedia;
  watch_write_ = true;
  if (ProtocolNumber() == kProtocolMulticast) {
    HostSocketSetMulticastLoop(fd_, false);
    HostSocketSetMulticastTtl(fd_, kMulticastTtl);
  }
  target_ = {remote_address, remote_port};
  switch (HostSocketConnect(fd_, remote_address, remote_port, &error)) {
    case THostConnect::kDone:
    case THostConnect::kInProgress:
      connecting_ = true;
      return kComOk;
    case THostConnect::kFailed:
      return ComResultOf(HostSocketErrorOf(error.Errno).ResultCode);
  }
  return kComErrorMedia;
}

// A listening stream socket, or a datagram socket that reads (and, on the
// multicast protocol, joins the group).
TComResult TCvTCPWin::OpenServer(THostLoop& loop, uint32_t local_address, bool udp,
                                 uint16_t local_port, THostError& error) {
  if (!udp) HostSocketSetReuseAddress(fd_, true);
  const std::string protocol = ProtocolName(ProtocolNumber());
  if (!HostSocketBind(fd_, local_address, local_port, &error)) {
    // A port in use or one that needs a right the program lacks: said
    // once in the station's log; the connection tries again on its own.
    const int code = HostSocketErrorOf(error.Errno).Code;
    const TComResult result = code == kSockErrAddressInUse ? kComBusy
                              : code == kSockErrAccess     ? kComRefused
                                                           : kComErrorMedia;
    ReportListenFailure(protocol, local_port, result, error.Text());
    return result;
  }
  RecordAddresses();
  auto ready = [this](int, uint32_t events) { OnReady(events); };
  if (udp) {
    if (!loop.Watch(fd_, kFdRead, ready, &error)) return kComErrorMedia;
    datagram_server_ = ProtocolNumber() != kProtocolMulticast;
    writable_ = true;
    return ProtocolNumber() == kProtocolMulticast ? JoinMulticastGroup(error) : kComOk;
  }
  if (!loop.Watch(fd_, kFdRead | kFdPriority, ready, &error)) return kComErrorMedia;
  if (!HostSocketListen(fd_, kListenBacklog, &error)) return kComErrorMedia;
  listening_ = true;
  if (auto* net = dynamic_cast<TNodNetIPWindows*>(Net())) net->Admission()->SetLimits(ReadLanLimits());
  ReportListening(protocol, local_port);
  return kComOk;
}

// On the interface named by the logon text's first field, else on the
// channel's local address.
TComResult TCvTCPWin::JoinMulticastGroup(THostError& error) {
  const std::string field = StrBeforeNthChar(Params().LogonText, 1, '|');
  const uint32_t iface = field.empty() ? addresses_.Local.Address : TextToIP(field);
  return HostSocketJoinMulticast(fd_, kMulticastGroup, iface, &error) ? kComOk : kComErrorMedia;
}

void TCvTCPWin::Abort(TComResult reason) {
  // The last tick of the state change must not end the channel again.
  if (aborting_) return;
  aborting_ = true;
  peer_closed_ = false;
  TCvIP::Abort(reason);
  CloseSocket();
  aborting_ = false;
}

bool TCvTCPWin::AdoptSocket(int fd, const THostSockAddr& peer, int receive_size) {
  THostLoop* loop = NetLoop();
  if (loop == nullptr) {
    HostSocketClose(fd);
    return false;
  }
  fd_ = fd;
  writable_ = true;
  // An accepted socket starts with its listener's receive size; its send
  // size is read when an output first passes kSendUnsized (the host grows
  // it as the connection opens, and most answers go in one send anyway).
  // Connections come and go by the thousand: each system call saved counts.
  receive_size_ = receive_size > 0 ? receive_size : HostSocketReceiveBufferSize(fd);
  send_size_ = 0;
  if (!loop->Watch(fd, kFdRead | kFdPriority, [this](int, uint32_t events) { OnReady(events); })) {
    HostSocketClose(fd);
    fd_ = -1;
    return false;
  }
  // The peer is the one accept gave.
  ClearEndpointPair(addresses_);
  THostSockAddr local;
  if (HostSocketLocalAddress(fd_, local)) {
    addresses_.Local = {local.Address, local.Port};
    addresses_.Remote = {peer.Address, peer.Port};
  }
  return true;
}

void TCvTCPWin::OnReady(uint32_t events) {
  if (Closed() || fd_ < 0) return;
  if (connecting_) {
    if ((events & (kFdWrite | kFdError | kFdHangup)) == 0) return;
    const int err = HostSocketPendingError(fd_);
    HandleEvent(kSockEventConnect, HostSocketErrorOf(err).Code);
    if (!Closed() && err == 0) HandleEvent(kSockEventWrite, 0);
    return;
  }
  if (listening_) {
    for (int i = 0; i < kAcceptsPerEvent && listening_ && !Closed(); ++i) {
      HandleEvent(kSockEventAccept, 0);
      if (!accepted_more_) break;
    }
    return;
  }
  if ((events & kFdPriority) && !Closed()) HandleEvent(kSockEventOob, 0);
  if ((events & kFdError) && !Closed()) {
    HandleEvent(kSockEventClose, HostSocketErrorOf(HostSocketPendingError(fd_)).Code);
    return;
  }
  if ((events & (kFdRead | kFdHangup)) && !Closed() && !peer_closed_) {
    HandleEvent(kSockEventRead, 0);
  }
  if ((events & kFdWrite) && !Closed()) HandleEvent(kSockEventWrite, 0);
}

void TCvTCPWin::HandleEvent(int event, int error) {
  if (Closed()) return;
  switch (event) {
    case kSockEventRead:
      if (error != 0) {
        Abort(kComErrorMedia);
        return;
      }
      switch (ReceiveOnce(error)) {
        case TReceive::kEnded:
          HandleEvent(kSockEventClose, error);
          return;
        default:
          return;
      }
    case kSockEventWrite:
      if (error != 0) {
        Abort(kComErrorMedia);
        return;
      }
      {
        SetState(kTeleRunning);
        if (Closed()) return;
        writable_ = true;
        const bool held = file_wait_ || (output_ && output_->Count() != 0);
        file_wait_ = false;
        Flush();
        UpdateWatch();
        // What waited went: a streaming session hands the next part now
        // rather than leave the socket idle until its tick.
        if (held && !Closed() && output_ && output_->Count() < kCvIPOutputLimit) {
          if (TMessagerie* first = FirstInstance()) first->OutputRoom();
        }
      }
      return;
    case kSockEventOob:
      if (TraceRecording()) Trace(kTraceEvent, "FD_OOB", nullptr);
      if (error != 0) {
        Abort(kComErrorMedia);
        return;
      }
      // Urgent data is not used; it is dropped so that its readiness does
      // not fire again.
      HostSocketDropUrgent(fd_);
      return;
    case kSockEventAccept:
      if (error != 0) {
        Abort(kComErrorMedia);
        return;
      }
      Accept();
      return;
    case kSockEventConnect:
      if (TraceRecording()) {
        Trace(kTraceEvent, "FD_CONNECT (" + WinsockErrorText(error) + ")", nullptr);
      }
      connecting_ = false;
      if (error == 0) {
        SetState(kTeleRunning);
        if (Closed()) return;
        writable_ = true;
        RecordAddresses();
        UpdateWatch();
      } else {
        Abort(ComResultOf(HostSocketResultOfCode(error)));
      }
      return;
    case kSockEventClose: {
      // What the peer sent before it ended is read and delivered first.
      int ignored = 0;
      while (!Closed() && ReceiveOnce(ignored) == TReceive::kGot) {
      }
      if (Closed()) return;
      if (TraceRecording()) {
        Trace(kTraceEvent, "FD_CLOSE (" + WinsockErrorText(error) + ")", nullptr);
      }
      if (error == 0) {
        PeerEnded();
      } else if (error == kSockErrReset) {
        Abort(kComEnd);
      } else if (error == kSockErrAborted || error == kSockErrTimedOut) {
        Abort(kComTimeOut);
      } else {
        Abort(kComErrorMedia);
      }
      return;
    }
    default:
      if (TraceRecording()) {
        Trace(kTraceEvent, "FD_" + std::to_string(event) + " (" + WinsockErrorText(error) + ")",
              nullptr);
      }
      return;
  }
}

TCvTCPWin::TReceive TCvTCPWin::ReceiveOnce(int& error_code) {
  error_code = kSockErrNone;
  if (fd_ < 0 || Closed()) return TReceive::kNothing;
  const int size = receive_size_;
  if (size <= 0) return TReceive::kNothing;
  // A stream whose reads come full keeps its block and reads straight into
  // it (ReceiveStream); the first read, and every read of a datagram, goes
  // through the shared scratch block.
  if (!datagram_server_ && State() == kTeleRunning && rx_ &&
      rx_->Capacity() - rx_->Count() >= uint32_t(size)) {
    return ReceiveStream(error_code, 0);
  }
  std::vector<char>& block = ReadBlock();
  if (block.size() < static_cast<size_t>(size)) block.resize(static_cast<size_t>(size));
  THostError error;
  THostSockAddr from;
  const int64_t got =
      datagram_server_
          ? HostSocketReceiveFrom(fd_, block.data(), static_cast<size_t>(size), from, &error)
          : HostSocketReceive(fd_, block.data(), static_cast<size_t>(size), &error);
  if (got == 0) return datagram_server_ ? TReceive::kGot : TReceive::kEnded;
  if (got > 0 && datagram_server_) reply_to_ = from;
  if (got < 0) {
    if (HostSocketWouldBlock(error)) return TReceive::kNothing;
    error_code = HostSocketErrorOf(error.Errno).Code;
    return TReceive::kEnded;
  }
  // Bytes that come while the channel is not running are dropped.
  if (State() != kTeleRunning || !rx_) return TReceive::kGot;
  if (!rx_->AppendBytes(block.data(), static_cast<uint32_t>(got))) {
    Abort(kComErrorMemory);
    return TReceive::kGot;
  }
  // A full read: more is likely waiting, and the bytes keep coming; the
  // rest is read straight into the block.
  if (!datagram_server_ && got == size) return ReceiveStream(error_code, uint32_t(got));
  Deliver(rx_->Count() - uint32_t(got), uint32_t(got));
  // What the session took leaves no block behind.
  if (!Closed() && rx_ && rx_->Count() == 0) rx_->Reset();
  return TReceive::kGot;
}

TCvTCPWin::TReceive TCvTCPWin::ReceiveStream(int& error_code, uint32_t already) {
  const uint32_t size = uint32_t(receive_size_);
  const uint32_t start = rx_->Count() - already;
  uint32_t total = already;
  TReceive result = TReceive::kGot;
  // Reads while they come full, up to kReceiveGather, then one delivery:
  // a bulk transfer reaches its session (an upload's disk) in large pieces.
  while (total < kReceiveGather) {
    const uint32_t at = rx_->Count();
    if (rx_->Capacity() - at < size && !rx_->Reserve(int32_t(start + kReceiveGather + size))) {
      Abort(kComErrorMemory);
      return TReceive::kGot;
    }
    THostError error;
    const int64_t got = HostSocketReceive(fd_, rx_->Data() + at, size, &error);
    if (got > 0) {
      static_cast<TReceiveBlock&>(*rx_).TakeRead(uint32_t(got));
      total += uint32_t(got);
      if (uint32_t(got) < size) break;
      continue;
    }
    if (got == 0) {
      result = TReceive::kEnded;
    } else if (!HostSocketWouldBlock(error)) {
      error_code = HostSocketErrorOf(error.Errno).Code;
      result = TReceive::kEnded;
    }
    break;
  }
  if (total == 0) {
    if (rx_->Count() == 0) rx_->Reset();
    return result == TReceive::kEnded ? TReceive::kEnded : TReceive::kNothing;
  }
  Deliver(start, total);
  // The block stays while reads come full (a transfer under way); a short
  // read gives it back, so an idle connection keeps no receive memory.
  if (!Closed() && rx_ && rx_->Count() == 0) {
    if (total >= size) {
      rx_->Clear();
    } else {
      rx_->Reset();
    }
  }
  // An end met while reading on comes after the bytes before it.
  return Closed() ? TReceive::kGot : result;
}

void TCvTCPWin::Deliver(uint32_t start, uint32_t n) {
  // Only the head of the bytes that a trace line keeps is masked, and only
  // while a line is recorded; the masking state follows the traffic all
  // the time, so that a recording that begins within a secret masks it.
  const std::string_view data(reinterpret_cast<const char*>(rx_->Data()) + start, n);
  if (TraceRecording()) {
    Trace(kTraceRx,
          TraceChunkText(data, false, Params().Password, SecretInputFrom(data),
                         TraceCarry(false)),
          nullptr);
  } else {
    TraceChunkPassed(data, Params().Password, TraceCarry(false));
  }
  if (!Closed()) Receive(*rx_);
}

TComResult TCvTCPWin::SendFile(const std::string& path, uint64_t offset, uint32_t n,
                               uint32_t& sent, TMessagerie* instance) {
  (void)instance;
  sent = 0;
  // A trace line shows what is sent: those bytes go the buffered way.
  if (fd_ < 0 || Closed() || datagram_server_ || Udp() || TraceRecording()) return kComNo;
  if (!writable_ || connecting_ || aborting_ || (output_ && output_->Count() != 0)) {
    return kComWait;
  }
  if (n == 0) return kComOk;
  THostError error;
  const int64_t got = HostSocketSendFile(fd_, path, offset, n, &error);
  if (got < 0) return kComNo;
  sent = uint32_t(got);
  if (got != 0) progress_deadline_ = UptimeSecs() + kProgressSecs;
  if (sent == n) return kComOk;
  file_wait_ = true;
  UpdateWatch();
  return kComWait;
}

bool TCvTCPWin::Flush() {
  if (!writable_ || !output_ || fd_ < 0 || Closed()) return false;
  if (datagram_server_) return FlushDatagram();
  if (send_size_ <= 0 && output_->Count() > kSendUnsized)
    send_size_ = HostSocketSendBufferSize(fd_);
  const uint32_t room = send_size_ > 0 ? uint32_t(send_size_) : kSendUnsized;
  uint32_t taken = 0;
  bool failed = false;
  while (taken < output_->Count()) {
    const uint32_t n = std::min<uint32_t>(output_->Count() - taken, room);
    THostError error;
    const int64_t sent = HostSocketSend(fd_, output_->Data() + taken, n, &error);
    if (sent <= 0) {
      failed = sent < 0;
      break;
    }
    const std::string_view data(reinterpret_cast<const char*>(output_->Data() + taken),
                                static_cast<size_t>(sent));
    if (TraceRecording()) {
      Trace(kTraceTx,
            TraceChunkText(data, true, Params().Password, secret_output_ ? 0 : kTraceNoSecretInput,
                           TraceCarry(true)),
            nullptr);
    } else {
      TraceChunkPassed(data, Params().Password, TraceCarry(true));
    }
    taken += static_cast<uint32_t>(sent);
  }
  if (taken == output_->Count()) {
    output_->Reset();
    if (end_when_sent_) {
      Close(kComEnd);
      return true;
    }
  } else if (taken != 0) {
    // What the host took leaves the buffer, so a later send appends behind
    // the bytes still unsent.
    output_->DeleteRange(0, taken, false);
  }
  if (taken != 0) progress_deadline_ = UptimeSecs() + kProgressSecs;
  if (failed) {
    Abort(kComErrorMedia);
    return taken != 0;
  }
  UpdateWatch();
  return taken != 0;
}

// What waits goes as one datagram to the last sender. A datagram the host
// refuses is dropped: one unreachable peer must not end the server.
bool TCvTCPWin::FlushDatagram() {
  if (output_->Count() == 0) return false;
  if (reply_to_.Port == 0) {
    output_->Reset();
    return false;
  }
  THostError error;
  const int64_t sent = HostSocketSendTo(fd_, output_->Data(), output_->Count(), reply_to_, &error);
  if (sent == 0 && HostSocketWouldBlock(error)) {
    UpdateWatch();
    return false;
  }
  if (sent > 0 && TraceRecording()) {
    const std::string_view data(reinterpret_cast<const char*>(output_->Data()),
                                static_cast<size_t>(sent));
    Trace(kTraceTx,
          TraceChunkText(data, true, Params().Password, secret_output_ ? 0 : kTraceNoSecretInput,
                           TraceCarry(true)),
          nullptr);
  }
  output_->Reset();
  UpdateWatch();
  return sent > 0;
}

void TCvTCPWin::UpdateWatch() {
  if (fd_ < 0 || listening_ || Closed()) return;
  const bool want_write = connecting_ || file_wait_ || (output_ && output_->Count() != 0);
  if (want_write == watch_write_) return;
  THostLoop* loop = NetLoop();
  if (loop == nullptr) return;
  uint32_t events = kFdPriority | (peer_closed_ ? 0u : kFdRead) | (want_write ? kFdWrite : 0u);
  if (loop->Modify(fd_, events)) watch_write_ = want_write;
}

void TCvTCPWin::PeerEnded() {
  peer_closed_ = true;
  HostSocketShutdownRead(fd_);
  // Reading stops (its readiness would fire on and on); write readiness
  // stays asked for while output waits.
  if (THostLoop* loop = NetLoop()) {
    const bool want_write = output_ && output_->Count() != 0;
    loop->Modify(fd_, kFdPriority | (want_write ? kFdWrite : 0u));
    watch_write_ = want_write;
  }
}

void TCvTCPWin::Accept() {
  accepted_more_ = false;
  if (TraceRecording()) Trace(kTraceEvent, "FD_ACCEPT", nullptr);
  SetState(kTeleRunning);
  if (Closed()) return;
  THostError error;
  THostSockAddr peer;
  const int client = HostSocketAccept(fd_, &peer, &error);
  if (client < 0) {
    const int code = HostSocketErrorOf(error.Errno).Code;
    if (code == kSockErrNoFiles || code == kSockErrNoBuffers) PauseAccept();
    return;
  }
  accepted_more_ = true;
  if (Params().ConnectionMode == kCnxModeMonoServer) {
    // One client only: the listening socket goes, the client's takes its place.
    const int receive_size = receive_size_;
    CloseSocket();
    accepted_more_ = false;
    if (!AdoptSocket(client, peer, receive_size)) Abort(kComErrorMedia);
    return;
  }
  TNod* connection = IsAgent() ? nullptr : FirstConnexion();
  if (connection == nullptr) {
    HostSocketClose(client);
    return;
  }
  TCvTCPWinAgent* agent = TCvTCPWinAgent::Accepted(this, client, peer);
  if (agent == nullptr || agent->Closed()) return;
  Admit(agent, peer.Address);
  if (!agent->Closed()) agent->OpenAgentSocket(connection);
  // A client's first bytes are mostly in by the time its connection is
  // accepted (an HTTP client sends its request right behind the handshake):
  // read them now rather than after one more wait for readiness. Nothing
  // there costs one receive that would block.
  if (!agent->Closed() && agent->State() == kTeleRunning) {
    static_cast<TCvTCPWin*>(agent)->OnReady(kFdRead);
  }
}

void TCvTCPWin::Admit(TCvTCPWinAgent* agent, uint32_t address) {
  auto* net = dynamic_cast<TNodNetIPWindows*>(Net());
  if (net == nullptr) return;
  agent->admission_ = net->Admission();
  // Keys are TCvTCPWin pointers, as CloseSocket releases them.
  const TCvTCPWin* key_of_agent = agent;
  for (const void* key : agent->admission_->Admit(key_of_agent, address)) {
    // The oldest connections before log-in give way (see lan_admission.h).
    auto* old = static_cast<TCvTCPWin*>(const_cast<void*>(key));
    if (NetTraceOn()) old->Trace(kTraceEvent, "=> Limit of connections before log-in", nullptr);
    old->Abort(kComBusy);
  }
}

void TCvTCPWin::PauseAccept() {
  if (accept_pause_ != kMsTimerStopped) return;
  if (NetTraceOn()) Trace(kTraceError, "## Accept paused: no descriptor left", nullptr);
  if (THostLoop* loop = NetLoop()) loop->Modify(fd_, kFdPriority);
  MsTimerStart(accept_pause_, kAcceptPauseMs);
}

void TCvTCPWin::ResumeAccept() {
  MsTimerStop(accept_pause_);
  if (THostLoop* loop = NetLoop()) loop->Modify(fd_, kFdRead | kFdPriority);
}

// ---------------------------------------------------------------------------
// TCvTCPWinAgent

TCvTCPWinAgent* TCvTCPWinAgent::Accepted(TCvTCPWin* listener, int fd,
                                         const THostSockAddr& peer) {
  auto* agent = new TCvTCPWinAgent();
  agent->InitAgent(listener->Params(), listener);
  if (!agent->AdoptSocket(fd, peer, listener->ReceiveSize())) {
    agent->Abort(kComErrorMedia);
    agent->Close(kComErrorMedia);
    return nullptr;
  }
  return agent;
}

TComResult TCvTCPWinAgent::OpenSocket(TNod* connection, const TCnxRequest& record) {
  (void)record;
  return OpenAgentSocket(connection);
}

// ---------------------------------------------------------------------------
// TNodNetTCPEthernet

void TNodNetTCPEthernet::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 513, kIconLanNetwork, kTextLanNetwork);
}

void TNodNetTCPEthernet::Action(int action) {
  TNodNetIPWindows::Action(action);
  switch (action) {
    case kActCreate:
      SetPicture(kPictureLanNetwork);
      Props().Declare(*this);
      return;
    case kActStart:
      ReadHostAddress();
      return;
    default:
      return;
  }
}

void TNodNetTCPEthernet::ReadHostAddress() {
  // The address of the host's first interface that is up and not the
  // loop-back (the host name alone often names a loop-back address), with
  // its mask; the gateway of the default route.
  THostNetParams params;
  address_ = 0;
  mask_ = 0;
  if (HostNetworkParams(params)) {
    for (const THostInterface& iface : params.Interfaces) {
      if (!iface.Up || iface.Loopback || iface.Address == 0) continue;
      address_ = iface.Address;
      mask_ = iface.Mask;
      break;
    }
  }
  uint32_t gateway = 0;
  gateway_ = HostDefaultGateway(gateway) ? gateway : 0;
}

// The three addresses are the host's: written values are not taken (a
// write answers true and changes nothing).
const TPropTable<TNodNetTCPEthernet>& TNodNetTCPEthernet::Props() {
  using P = TProps<TNodNetTCPEthernet>;
  using T = TNodNetTCPEthernet;
  using namespace virtual_prop_classes;
  constexpr auto ignored = [](T&, int32_t, const TVODRecord&) { return true; };
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kLanPropHoteIP, kVString, kPropFlagsStored, kTextPropHoteIP},
                  [](T& n, TVODRecord& rec) {
                    n.ReadHostAddress();
                    MakeValueString(rec, IPToText(n.address_));
                    return true;
                  },
                  ignored),
      P::Computed({kLanPropMaskIP, kVString, kPropFlagsStored, kTextPropMaskIP},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, IPToText(n.mask_));
                    return true;
                  },
                  ignored),
      P::Computed({kLanPropBridgeIP, kVString, kPropFlagsStored, kTextPropBridgeIP},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, IPToText(n.gateway_));
                    return true;
                  },
                  ignored),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodNetTCPEthernet::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodNetIPWindows::GetProperty(index, rec);
}

bool TNodNetTCPEthernet::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodNetIPWindows::SetProperty(index, rec);
}

bool TNodNetTCPEthernet::SetHttpPort(uint16_t port) { return ::SetHttpPort(this, port); }

namespace {

struct TLanConnexion {
  std::string_view Name;
  uint8_t Protocol;
  uint8_t Kind;
  uint16_t HotePort;
  uint16_t DestPort;
};

constexpr TLanConnexion kLanConnexions[] = {
    {"FTP", kProtocolFTP, kCnxModeMultiServer, 21, 0},
    {"TELNET", kProtocolTelnet, kCnxModeMultiServer, 23, 0},
    {"HTTP", kProtocolHTTP, kCnxModeMultiServer, 80, 0},
    {"VOP", kProtocolVOP, kCnxModeMultiServer, 81, 0},
    {"SMTP", kProtocolSMTP, kCnxModeCustomer, 25, 25},
    {"DNS", kProtocolDNS, kCnxModeCustomer, 53, 53},
};

constexpr int32_t kLanTentaTempo = 4;

}  // namespace

void CreateDefaultLanConnexions(TNodNet* network, TProtocolSet present, TProtocolSet enabled) {
  if (network == nullptr) return;
  const bool start = network->State() == kNodRunning;
  for (const TLanConnexion& c : kLanConnexions) {
    if ((present & (1ull << c.Protocol)) == 0) continue;
    if (network->ChildByName(c.Name) != nullptr) continue;
    auto* cnx = NodCast<TNodConnexionTCP>(
        network->AddChild(TNodConnexionTCP::StaticClass(), c.Name, start));
    if (cnx == nullptr) continue;
    cnx->Setup(c.Kind == kCnxModeMultiServer, kLanTentaTempo, ":", network->FullPath(), "",
               c.Protocol, c.Kind);
    cnx->SetHotePort(c.HotePort);
    cnx->SetDestPort(c.DestPort);
    cnx->SetBoolean((enabled & (1ull << c.Protocol)) != 0);
  }
}

bool SetHttpPort(TNodNet* network, uint16_t port) {
  if (port == 0 || network == nullptr) return false;
  TNodConnexionTCP* http = nullptr;
  for (TNod* n = network->NextInTreeOfClass(network, TNodConnexionTCP::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(network, TNodConnexionTCP::StaticClass())) {
    auto* cnx = static_cast<TNodConnexionTCP*>(n);
    if (cnx->Record().ProtocolNumber == kProtocolHTTP &&
        cnx->Record().ConnectionMode == kCnxModeMultiServer) {
      http = cnx;
      break;
    }
  }
  if (http == nullptr) return false;
  http->SetBoolean(false);
  http->SetHotePort(port);
  http->SetAutoStart(true);
  http->SetBoolean(true);
  http->SetStatus(kNetStart);
  return true;
}
