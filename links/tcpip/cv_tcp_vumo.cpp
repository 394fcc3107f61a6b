/*
 * Runs a link channel on a socket of the station's own TCP/IP stack. OpenConnexion asks the stack
 * for a socket, which then reports through SocketEvent: received data goes up to the protocol
 * instance, and room to send moves waiting output down into the socket. The tick retries both
 * directions and decides when an ending channel may close. A multi-server channel hands its
 * connected socket to an agent and listens on with a fresh one. Calls in either direction can
 * close the channel or drop socket_, so both are tested again after them.
 */
#include "links/tcpip/cv_tcp_vumo.h"

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ops.h"
#include "links/core/net_trace.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/tcpip_node.h"

BRIXY_NOD_CLASS_DEFINE(TNodNetIPVumo, TNodNetIP)

TCvTCPVumo::~TCvTCPVumo() { Unbind(); }

// Cuts the link on both sides without closing the socket. The destructor needs this because the
// socket can outlive the channel and must not keep a pointer to it.
void TCvTCPVumo::Unbind() {
  if (socket_ != nullptr) socket_->SetOwner(nullptr);
  socket_ = nullptr;
}

TComResult TCvTCPVumo::OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp,
                                     uint16_t local_port, uint16_t remote_port) {
  udp_ = udp;
  // A channel that already has a socket keeps it, and the call counts as a success.
  if (socket_ != nullptr) return kComOk;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr) return kComErrorMedia;
  auto* net = dynamic_cast<TNodNetIP*>(Net());
  const uint8_t iface = net != nullptr ? net->InterfaceNumber() : 0;
  TIPEndpointPair a{{stack->InterfaceAddress(iface), local_port}, {remote_address, remote_port}};
  TTCPIPSocket* socket = nullptr;
  // The local pointer is not stored: socket_ is set when the stack reports kSockAttached to this
  // owner.
  const TComResult result = stack->OpenSocket(iface, a, socket, this, kind != kCnxModeCustomer,
                                              udp ? kIpKindUdp : kIpKindTcp);
  if (result == kComOk || result == kComWait) {
    RecordAddresses();
  } else if (TraceRecording()) {
    Trace(kTraceError, "## Error OpenConnexion, " + std::string(ComStatusText(ComCode(result))),
          nullptr);
  }
  return result;
}

void TCvTCPVumo::Close(TComResult reason) {
  if (Closed()) return;
  // Only an orderly end waits for the output. With another reason the base class closes at once,
  // and a socket still bound is closed on kTeleClosing.
  if ((reason == kComOk || reason == kComEnd) && socket_ != nullptr) {
    if (!OutputDrained()) {
      // Closed again by the tick once the output went into the socket.
      close_when_drained_ = true;
      return;
    }
    // Kept in a local because Unbind clears socket_. Unbinding before the close keeps the socket's
    // last events from coming back into a channel that is closing.
    TTCPIPSocket* socket = socket_;
    Unbind();
    socket->Close();
  }
  TCvIP::Close(reason);
}

void TCvTCPVumo::EndWhenSent() {
  if (Closed()) return;
  // Set even when the output has already gone; if some still waits, the tick does the closing.
  close_when_drained_ = true;
  if (OutputDrained()) Close(kComEnd);
}

void TCvTCPVumo::Event(TTeleEvent kind) {
  TCvIP::Event(kind);
  switch (kind) {
    case kTeleClosing:
      if (socket_ != nullptr) {
        TTCPIPSocket* socket = socket_;
        Unbind();
        socket->Close();
      }
      return;
    case kTeleOpened:
      socket_ = nullptr;
      return;
    case kTeleTick: {
      if (Closed()) return;
      // What the protocol instance left unread is offered again: no new
      // data may come to prompt it (a peer that has ended its side).
      TBuffer* rx = socket_ != nullptr ? socket_->RxBuffer() : nullptr;
      const uint32_t left = rx != nullptr ? rx->Count() : 0;
      if (left != 0) DataArrived();
      // Handling the data may have closed the channel, and the same holds for Drain below.
      if (Closed()) return;
      Drain();
      if (Closed()) return;
      const uint32_t still = socket_ != nullptr && socket_->RxBuffer() != nullptr
                                 ? socket_->RxBuffer()->Count()
                                 : 0;
      // After the peer's end: once all it sent was taken and worked
      // through by the sessions (a terminal session takes its input a
      // slice a tick) and the answer has gone into the socket. A socket
      // left waiting ends itself after its CLOSE_WAIT time.
      const bool input_done = still == 0 && !SessionsPending();
      // A close asked for on this side waits for the output only, while the peer's end also waits
      // for the input to be worked through.
      if ((close_when_drained_ || (peer_closed_ && input_done)) && OutputDrained()) {
        Close(kComEnd);
      }
      return;
    }
    default:
      return;
  }
}

void TCvTCPVumo::Drain() {
  if (socket_ != nullptr && output_ && output_->Count() != 0) {
    SocketSendFromBuffer(socket_, *output_);
  }
}

void TCvTCPVumo::SendProgress() { Drain(); }

bool TCvTCPVumo::FlushOutput() {
  if (socket_ == nullptr) return false;
  Drain();
  // Sending can end the socket, whose last event then clears socket_ through SocketEvent, hence
  // the second test.
  return socket_ != nullptr && socket_->Tick();
}

int32_t TCvTCPVumo::SendBufferSize() const {
  return socket_ != nullptr ? int32_t(socket_->MaxSeg) : 0;
}

std::string TCvTCPVumo::StatusLine() const {
  std::string line = TCvIP::StatusLine();
  if (socket_ != nullptr) line += "\t" + socket_->StatusText();
  return line;
}

void TCvTCPVumo::Abort(TComResult reason) {
  // Makes a nested call return at once, should the base class or the socket's own abort lead back
  // here.
  if (aborting_) return;
  aborting_ = true;
  TCvIP::Abort(reason);
  if (socket_ != nullptr) {
    TTCPIPSocket* socket = socket_;
    Unbind();
    socket->Abort();
  }
  aborting_ = false;
}

void TCvTCPVumo::GetAddresses(TIPEndpointPair& pair) const {
  ClearEndpointPair(pair);
  if (socket_ != nullptr) pair = socket_->Addresses;
}

void TCvTCPVumo::SocketEvent(TTCPIPSocket* socket, int event) {
  if (TNodTCPIP::Instance() == nullptr || event > kSockDestroyed) return;
  switch (event) {
    case kSockAttached:
      socket_ = socket;
      return;
    case kSockStateChanged:
      if (TraceRecording()) {
        Trace(kTraceEvent, "Socket TCP/IP = " + StrTrimRight(TcpStateText(socket->State)),
              nullptr);
      }
      if (socket->State == kTcpEstablished) SetState(kTeleRunning);
      // Only noted here: closing now would lose input the sessions have not yet taken, so the tick
      // closes later.
      if (socket->Kind == kIpKindTcp && socket->State == kTcpCloseWait) peer_closed_ = true;
      return;
    case kSockPeerConnected:
      // Here and below, events of a socket that is no longer this channel's are ignored.
      if (socket == socket_) Accepted();
      return;
    case kSockDataReceived:
      if (socket == socket_) DataArrived();
      return;
    case kSockRoomToSend:
      if (socket == socket_) RoomToSend();
      return;
    default:
      if (socket != socket_) return;
      // The socket has ended by itself, so it is let go without a Close; the channel then stops
      // and ends its instances with kComEnd.
      Unbind();
      if (Closed()) return;
      ClearAddresses();
      SetState(kTeleStopped);
      CloseInstances(kComEnd);
      return;
  }
}

// Serves a caller on this channel, or in multi-server mode on a new agent. serving names the
// channel that carries the connection from there on.
void TCvTCPVumo::Accepted() {
  TCvTCPVumo* serving = this;
  const uint8_t mode = Params().ConnectionMode;
  if (mode == kCnxModeMultiServer) {
    RecordAddresses();
    TNodTCPIP* stack = TNodTCPIP::Instance();
    auto* agent = new TCvTCPVumoAgent();
    agent->InitAgent(Params(), this);
    TTCPIPSocket* handed = socket_;
    // The connected socket must be let go before OpenSocket, since the fresh one reports
    // kSockAttached and takes its place in socket_.
    handed->SetOwner(nullptr);
    socket_ = nullptr;
    // Same local address and port with an empty remote side, so the fresh socket can take the next
    // caller.
    TIPEndpointPair a{handed->Addresses.Local, {}};
    TTCPIPSocket* fresh = nullptr;
    const TComResult result =
        stack->OpenSocket(handed->Interface, a, fresh, this, true, handed->Kind);
    if (result != kComOk) {
      agent->Close(kComErrorMemory);
      // Takes the connected socket back, so that Abort ends it together with this channel instead
      // of leaving it without an owner.
      socket_ = handed;
      handed->SetOwner(this);
      Abort(kComErrorMemory);
      return;
    }
    RecordAddresses();
    agent->Adopt(handed);
    serving = agent;
  }
  TComResult result = kComOk;
  // A mono-server channel opens no connection here and goes straight to running. In the other
  // modes a network without a connection node gives kComErrorParam.
  if (mode != kCnxModeMonoServer) {
    TNod* connection = FirstConnexion();
    TCnxRequest request;
    ClearCnxRequest(request);
    result = connection != nullptr ? serving->OpenSocket(connection, request) : kComErrorParam;
  }
  // Opening may already have closed the channel, which must not be set running again.
  if (serving->Closed()) return;
  if (result == kComOk || result == kComWait) {
    serving->SetState(kTeleRunning);
  } else {
    serving->Close(result);
  }
}

// Needs a bound socket: the tick calls it only after finding bytes in the socket's buffer,
// SocketEvent only for socket_ itself.
void TCvTCPVumo::DataArrived() {
  TBuffer* rx = socket_->RxBuffer();
  if (rx == nullptr) return;
  if (TraceRecording()) {
    const std::string_view view = rx->View();
    // The count is that of the whole buffer, while the text shown stops at 255 characters.
    Trace(kTraceRx,
          "(L:" + std::to_string(rx->Count()) + ")\t" +
              StrReplaceCtrlChars(view.substr(0, 255), '_'),
          nullptr);
  }
  Receive(*rx);
}

void TCvTCPVumo::RoomToSend() {
  // A missing output buffer is fatal here, whereas Drain takes it as nothing to send.
  if (!output_) {
    Abort(kComErrorMemory);
    return;
  }
  SocketSendFromBuffer(socket_, *output_);
}

// ---------------------------------------------------------------------------
// TCvTCPVumoAgent

TComResult TCvTCPVumoAgent::OpenSocket(TNod* connection, const TCnxRequest& record) {
  (void)record;
  return OpenAgentSocket(connection);
}

void TCvTCPVumoAgent::Adopt(TTCPIPSocket* socket) {
  // Set directly, as this socket was opened for the listening channel and its attach event went
  // there.
  socket_ = socket;
  socket->Agent = true;
  socket->SetOwner(this);
  RecordAddresses();
}

// ---------------------------------------------------------------------------
// TNodNetIPVumo

void TNodNetIPVumo::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  // The base class goes first because its status is overwritten below. Without a stack its status
  // stands and only the error is set.
  TNodNetIP::ConfigureLink(on, status, error);
  if (!on) {
    status = kNetStop;
  } else if (TNodTCPIP::Instance() != nullptr) {
    status = kNetStart;
  } else {
    error = kComErrorMemory;
  }
}

TCv* TNodNetIPVumo::CreateCv(const TCnxRequest& record) { return MakeCv<TCvTCPVumo>(record, this); }

std::string TNodNetIPVumo::StatusText() {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  return stack != nullptr ? stack->StatisticsText() : std::string();
}
