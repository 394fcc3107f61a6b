// UDP sockets and the echo responder of the station's own stack.
#pragma once

#include <cstdint>
#include <span>

#include "links/tcpip/stack_items.h"
#include "links/tcpip/transport_wire.h"

class TNodTCPIP;

// A datagram endpoint: closed (0), listening (1) or with a known peer (4);
// the peer is the sender of the last datagram.
class TUDPSocket : public TTCPIPSocket {
 public:
  TUDPSocket(uint8_t iface, const TIPEndpointPair& addresses, bool active_open,
             TSocketOwner* owner)
      : TTCPIPSocket(iface, addresses, 1, active_open, owner) {}
  // Sends one datagram of what waits (at most the maximum segment); true
  // when one went.
  bool Tick() override;
  void Arrive(const TUDPRecord& record, std::span<const uint8_t> data);
};

// Sends a datagram routed by its destination (route_by_dest) or its
// source; a source address 0 becomes the interface's.
bool UdpSendDatagram(TNodTCPIP& stack, TUDPRecord record, TTCPIPSocket* socket,
                     std::span<const uint8_t> data, bool route_by_dest);

void DeliverUdp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data);
void DeliverIcmp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data);
