// The own-stack channel: TCvTCPVumo runs one TCP connection, listening port
// or UDP endpoint of the link model on a socket of the station's own stack
// (tcpip_node.h) instead of the host's, translating the socket's events into
// the channel's operations. TNodNetIPVumo is the IP network whose channels
// these are (the modem network derives from it).
//
// Ending. A channel closed while output still waits keeps its socket until
// the output has gone into the socket, then closes it (the socket sends its
// FIN after the last byte). When the peer ends its side (CLOSE_WAIT) the
// channel goes on ticking its protocol instance until every session has
// worked through what it received (TNetSocket::WorkPending), and closes
// once its output has gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/core/net_ip.h"
#include "links/tcpip/stack_items.h"

class TCvTCPVumo : public TCvIP, public TSocketOwner {
 public:
  TCvTCPVumo() = default;
  ~TCvTCPVumo() override;
  std::string_view ClassName() const override { return "TCvTCPVumo"; }

  void Close(TComResult reason) override;
  void Event(TTeleEvent kind) override;
  bool FlushOutput() override;
  std::string StatusLine() const override;
  int32_t SendBufferSize() const override;
  void EndWhenSent() override;
  TComResult OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp, uint16_t local_port,
                           uint16_t remote_port) override;
  void Abort(TComResult reason) override;
  void SendProgress() override;
  void GetAddresses(TIPEndpointPair& pair) const override;

  void SocketEvent(TTCPIPSocket* socket, int event) override;
  TTCPIPSocket* Socket() const { return socket_; }

 protected:
  // The channel forgets its socket, which lives on in the stack until it
  // finishes.
  void Unbind();
  TTCPIPSocket* socket_ = nullptr;

 private:
  void Accepted();
  void DataArrived();
  void RoomToSend();
  void Drain();
  bool close_when_drained_ = false;
  bool peer_closed_ = false;
  bool aborting_ = false;
};

class TCvTCPVumoAgent : public TCvTCPVumo {
 public:
  TCvTCPVumoAgent() = default;
  std::string_view ClassName() const override { return "TCvTCPVumoAgent"; }
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  // Takes a connected socket handed over by its listening channel.
  void Adopt(TTCPIPSocket* socket);
};

class TNodNetIPVumo : public TNodNetIP {
  BRIXY_NOD_CLASS(TNodNetIPVumo)

 public:
  // On: status 1 while the stack exists, else error 11.
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  TCv* CreateCv(const TCnxRequest& record) override;
  // The stack's statistics line.
  std::string StatusText() override;
  // Modem networks (dial-up links) answer true; the name cache asks their
  // name server last and only while their dial is enabled.
  virtual bool IsModemNetwork() const { return false; }
  virtual bool DialEnabled() const { return true; }

 protected:
  TNodNetIPVumo() = default;
};
