// The LAN on the host's sockets: TNodNetIPWindows, the IP network whose
// channels are non-blocking host sockets watched on the station's event
// loop; TCvTCPWin, the channel over one socket; TCvTCPWinAgent, a connection
// accepted by a listening channel; TNodNetTCPEthernet, the station's "LAN"
// node with its standard connections.
//
// Socket events. The loop's readiness becomes the six socket events, each
// handled on the station's thread between ticks:
//   read         readable data: one receive (sized by SO_RCVBUF); while
//                reads come full, more, up to 1 MB, into a block the
//                channel then keeps until a read comes short
//   write        room to send: the channel runs, output is flushed
//   out-of-band  urgent data: traced and dropped
//   accept       a listening socket is readable: one connection accepted
//   connect      a connecting socket became writable: its result
//   close        the peer ended its side, or the socket failed
// Write readiness is asked for only while a connect runs or output waits.
// A channel that closes while handling an event removes its watch at once;
// readiness already collected for its socket is skipped, and its memory
// goes after the event (link_runtime.h).
//
// The peer's half-close. When the peer ends its side, what it sent is read
// and delivered first; the channel then stops reading, lets its protocol
// instance tick once more and send, and ends (reason 3, "End") once its
// output has gone out, or 60 s after the output last moved.
//
// Datagram servers. A UDP channel in a server mode reads datagrams from
// any sender; what its protocol then sends goes back, as one datagram per
// flush, to the sender of the last datagram received (nothing before the
// first). An empty datagram is no end of anything there.
//
// Errors. A failed connect or a socket event with an error ends the channel
// with the result code of the host socket error table (host_socket.h):
// refused 12, time-out 13, and so on; the connection shows it as Error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/host_socket.h"
#include "kernel/lib/link_params.h"
#include "links/core/lan_admission.h"
#include "links/core/net_ip.h"
#include "tree/core/prop_table.h"

class THostLoop;
struct THostError;

// ---------------------------------------------------------------------------
// Socket events and texts

enum : int {
  kSockEventRead = 1,
  kSockEventWrite = 2,
  kSockEventOob = 4,
  kSockEventAccept = 8,
  kSockEventConnect = 16,
  kSockEventClose = 32,
};

// The text of a socket error number (host_socket.h), at most 63
// characters: "Connexion Refused", "Time-Out", ...; "Socket (N)" for a
// number without a text.
std::string WinsockErrorText(int code);

// ---------------------------------------------------------------------------
// TNodNetIPWindows

class TNodNetIPWindows : public TNodNetIP {
  BRIXY_NOD_CLASS(TNodNetIPWindows)

 public:
  // On: takes the station's event loop (error 11 when none is installed),
  // status 1. Off: lets it go.
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  TCv* CreateCv(const TCnxRequest& record) override;
  std::string StatusText() override { return "TCP/IP Windows"; }
  // The loop the network's sockets are watched on; nil while off.
  THostLoop* Loop() const { return loop_; }
  // The limits on its servers' connections before log-in (lan_admission.h);
  // shared with the accepted channels, which may outlive the node.
  const std::shared_ptr<TLanAdmission>& Admission() const { return admission_; }

 protected:
  TNodNetIPWindows() = default;

 private:
  THostLoop* loop_ = nullptr;
  std::shared_ptr<TLanAdmission> admission_ = std::make_shared<TLanAdmission>();
};

// ---------------------------------------------------------------------------
// TCvTCPWin

class TCvTCPWinAgent;

class TCvTCPWin : public TCvIP {
 public:
  TCvTCPWin() = default;
  ~TCvTCPWin() override;
  std::string_view ClassName() const override { return "TCvTCPWin"; }

  void Event(TTeleEvent kind) override;
  bool FlushOutput() override { return Flush(); }
  TComResult SendFile(const std::string& path, uint64_t offset, uint32_t n, uint32_t& sent,
                      TMessagerie* instance) override;
  bool IsIdle() override;
  int32_t SendBufferSize() const override;
  // Connected, and the peer has not ended its side.
  bool PeerReachable() const override;
  // Connected, nothing waits in the channel and the peer's TCP has
  // acknowledged every byte the socket took: bytes the host took for a
  // peer that has gone are never counted as arrived.
  bool OutputDelivered() const override;
  TComResult OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp, uint16_t local_port,
                           uint16_t remote_port) override;
  void Abort(TComResult reason) override;
  void SendProgress() override;
  // A stream server's socket is bound and listening.
  bool Listening() const { return listening_; }
  void EndWhenSent() override;
  void GetAddresses(TIPEndpointPair& pair) const override;
  void SessionLoggedIn() override;

  // One socket event with its socket error number (0 for none).
  void HandleEvent(int event, int error);
  // Its sent data shows masked in trace lines (a protocol whose every
  // message carries a password, as SNMP's community).
  void SetSecretOutput(bool on) { secret_output_ = on; }
  int Socket() const { return fd_; }
  bool Writable() const { return writable_; }
  bool PeerClosed() const { return peer_closed_; }
  TBuffer* ReceiveBuffer() const { return rx_.get(); }
  // SO_RCVBUF as the socket gave it when opened (the size of one read).
  int ReceiveSize() const { return receive_size_; }

 protected:
  // Takes an accepted socket: watched for reading, writable at once; peer
  // as accept gave it, receive_size the listener's (0: asked).
  bool AdoptSocket(int fd, const THostSockAddr& peer, int receive_size);

 private:
  THostLoop* NetLoop() const;
  void OnReady(uint32_t events);
  // The steps of OpenConnexion: a new socket in fd_, then its opening as a
  // client, a server or a member of the multicast group.
  TComResult OpenNewSocket(uint8_t kind, uint32_t remote_address, bool udp, uint16_t local_port,
                           uint16_t remote_port, THostError& error);
  TComResult OpenClient(THostLoop& loop, uint32_t remote_address, uint16_t local_port,
                        uint16_t remote_port, THostError& error);
  TComResult OpenServer(THostLoop& loop, uint32_t local_address, bool udp, uint16_t local_port,
                        THostError& error);
  TComResult JoinMulticastGroup(THostError& error);
  enum class TReceive : uint8_t { kGot, kNothing, kEnded };
  // One read: bytes came (and were delivered), nothing waits, or the peer
  // ended its side (error_code 0) or the socket failed (its error number).
  TReceive ReceiveOnce(int& error_code);
  // Reads of a stream straight into its kept block while they come full
  // (already: the bytes of this round there before); an end met after
  // bytes is answered after they were delivered.
  TReceive ReceiveStream(int& error_code, uint32_t already);
  // The n bytes at start in the receive block: traced, then to the session.
  void Deliver(uint32_t start, uint32_t n);
  // Sends what waits while the host takes it; true when bytes went.
  bool Flush();
  bool FlushDatagram();
  void Accept();
  // Out of descriptors: the listening socket is not watched for a moment
  // (its readiness would fire on and on), then again.
  void PauseAccept();
  void ResumeAccept();
  // Counts an accepted channel against the network's limits; the oldest
  // connections before log-in beyond them end.
  void Admit(TCvTCPWinAgent* agent, uint32_t address);
  void PeerEnded();
  // Asks for write readiness only while output waits (or a connect runs).
  void UpdateWatch();
  void CloseSocket();
  void ReadBufferSizes();

  int fd_ = -1;
  std::unique_ptr<TBuffer> rx_;
  bool writable_ = false;
  bool listening_ = false;
  bool connecting_ = false;
  bool peer_closed_ = false;
  bool watch_write_ = false;
  bool accepted_more_ = false;
  bool aborting_ = false;
  bool end_when_sent_ = false;
  // A file send found the socket full: write readiness is asked for, and
  // tells the session (OutputRoom).
  bool file_wait_ = false;
  int receive_size_ = 0;  // SO_RCVBUF of the socket
  int send_size_ = 0;     // SO_SNDBUF of the socket
  uint32_t pending_ = 0;
  int32_t progress_deadline_ = 0;
  TIPEndpoint target_;  // where a client connects to
  bool datagram_server_ = false;
  bool secret_output_ = false;
  THostSockAddr reply_to_;  // a datagram server's last sender
  uint16_t accept_pause_ = 0xFFFF;  // ms timer; stopped while accepting
  // An accepted channel counted before log-in: the limits it counts in.
  std::shared_ptr<TLanAdmission> admission_;
};

class TCvTCPWinAgent : public TCvTCPWin {
 public:
  TCvTCPWinAgent() = default;
  std::string_view ClassName() const override { return "TCvTCPWinAgent"; }
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;

  // Made by an accepting channel: a copy of its record, itself as parent,
  // the accepted socket.
  static TCvTCPWinAgent* Accepted(TCvTCPWin* listener, int fd, const THostSockAddr& peer);
};

// ---------------------------------------------------------------------------
// TNodNetTCPEthernet: the station's LAN

// Property numbers of the LAN node.
enum : int32_t {
  kLanPropHoteIP = 8,
  kLanPropMaskIP = 9,
  kLanPropBridgeIP = 11,
};

class TNodNetTCPEthernet : public TNodNetIPWindows {
  BRIXY_NOD_CLASS(TNodNetTCPEthernet)

 public:
  // Class id 513, icon 2275687, label "Network Ethernet (LAN)".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // Reads the host's own address, mask and default gateway.
  void ReadHostAddress();
  // The HTTP server's port (see the free SetHttpPort below).
  bool SetHttpPort(uint16_t port);

 protected:
  TNodNetTCPEthernet() = default;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodNetTCPEthernet>& Props();
};

// The standard connections of the LAN, by protocol number.
inline constexpr TProtocolSet kLanDefaultPresent =
    (1ull << 1) | (1ull << 3) | (1ull << 8) | (1ull << 9) | (1ull << 10) | (1ull << 12);
inline constexpr TProtocolSet kLanDefaultEnabled =
    (1ull << 1) | (1ull << 3) | (1ull << 8) | (1ull << 10) | (1ull << 12);

// Makes the standard connections below the network ("FTP" 21, "TELNET" 23,
// "HTTP" 80, "VOP" 81 servers, "SMTP" 25 and "DNS" 53 clients) for the
// protocols of present that are missing, each enabled when its protocol is
// in enabled.
void CreateDefaultLanConnexions(TNodNet* network, TProtocolSet present, TProtocolSet enabled);

// Gives the first HTTP server connection below the network the port and
// restarts it; false for port 0 or when there is none.
bool SetHttpPort(TNodNet* network, uint16_t port);
