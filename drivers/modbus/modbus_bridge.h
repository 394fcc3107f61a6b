// The connection-to-connection bridge: protocol 13 "CnxToCnx", a protocol
// instance TMessagerieCnxToCnx with one session TSocketCnxToCnx.
//
// The bridge's connection names its peer connection with its alias
// property 19. Bytes arriving on the bridge go to the peer's current
// session:
// - another bridge session: they are appended to its send buffer and leave
//   on its link at its next tick, unchanged, both ways;
// - a Modbus master session: they are handed over as one request, which
//   the master sends unchanged between its own polls (when it is idle); the
//   reply it reads comes back to the bridge session that asked (RTU replies
//   with their CRC, TCP replies without their header, ASCII replies as
//   bytes without LRC). A chunk that arrives before the master sent the
//   previous one replaces it; a request the device does not answer ends
//   with the master's reply time-out and the bridge gets nothing.
// Anything else, or no peer: the bytes are dropped.
//
// Idle time-out: the bridge connection's WaitDelay (property 8) when above
// 0 closes the session (13, "Time-Out") after that many seconds without a
// byte sent or received; 0 never closes it.
//
// The connection's "AllowedMasters" (property 49) restricts the TCP peers
// whose bytes are passed on (addresses separated by spaces, commas or
// semicolons, "*" for any); empty passes every peer's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "links/core/link_objects.h"

class TBuffer;
class TNodConnexion;

inline constexpr uint8_t kProtocolCnxToCnx = 13;
// Bytes a bridge session holds for its link at most; a chunk that would
// pass it is dropped (its link is not sending).
inline constexpr uint32_t kBridgePendingMax = 65536;

class TSocketCnxToCnx : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketCnxToCnx)

 public:
  ~TSocketCnxToCnx() override;

  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

  // The current session of the linked connection when it is a bridge or a
  // Modbus session; nil otherwise.
  TNetSocket* PeerSession() const;
  // Bytes to send on the bridge's own link at the next tick; false without
  // a send buffer (the session is not open).
  bool AppendToSend(std::span<const uint8_t> bytes);
  bool HasSendBuffer() const { return out_ != nullptr; }
  uint32_t Pending() const;
  // Seconds without traffic before the session closes; 0: never.
  int32_t IdleTimeout() const { return idle_secs_; }

  // The open bridge session with that id; nil when it is gone.
  static TSocketCnxToCnx* Live(int32_t id);

 protected:
  TSocketCnxToCnx();

 private:
  void ArmIdle();
  bool PeerAllowed() const;

  std::unique_ptr<TBuffer> out_;
  int32_t idle_secs_ = 0;
  int32_t idle_timer_ = 0;
  bool first_tick_ = false;
};

class TMessagerieCnxToCnx : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieCnxToCnx)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static void InitProps(TNodConnexion* connection);
  // The connection page's rows: the linked connection (a bridge or a serial
  // Modbus master), the idle time-out, the allowed peers.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

 protected:
  TMessagerieCnxToCnx() = default;
};

// The connection the bridge passes its bytes to (its alias property 19).
TNodConnexion* LinkedConnection(const TNodConnexion* connection);

// True when the connection's allow-list (property 49) admits the address:
// an empty or missing list admits every one, "*" too, else only the listed
// IPv4 addresses.
bool ModbusPeerAllowed(const TNodConnexion* connection, uint32_t address);
bool ModbusAllowListAdmits(std::string_view list, uint32_t address);
