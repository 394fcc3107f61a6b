/*
 * Moves UDP datagrams between the station's sockets and its IP stack, and answers echo requests.
 * Outbound, Tick cuts a slice from the transmit buffer and UdpSendDatagram chooses the interface,
 * builds the datagram and queues it. Inbound, DeliverUdp offers the datagram to address
 * translation first, then looks for a socket and passes the payload to Arrive. Arrive records the
 * sender as the remote end, which is where the next Tick sends.
 */
#include "links/tcpip/udp_socket.h"

#include "links/tcpip/tcpip_node.h"

bool TUDPSocket::Tick() {
  if (!Active) return false;
  TBuffer* tx = TxBuffer();
  if (rx_ == nullptr || tx == nullptr) {
    Fail();
    return false;
  }
  Open();
  if (State != 4) return false;
  if (tx->Count() == 0) Signal(kSockRoomToSend);
  // Tested again because the signal may have changed the socket or its buffer.
  if (!Active || TxBuffer() == nullptr) return false;
  // One datagram per call: with MaxSeg 1000 and 2500 bytes waiting, three ticks send 1000, 1000
  // and 500.
  const uint32_t n = std::min<uint32_t>(tx->Count(), MaxSeg);
  if (n == 0) return false;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr) return false;
  TUDPRecord record;
  record.Source = Addresses.Local.Address;
  record.SourcePort = Addresses.Local.Port;
  record.Dest = Addresses.Remote.Address;
  record.DestPort = Addresses.Remote.Port;
  record.DataLength = uint16_t(n);
  const bool sent = UdpSendDatagram(*stack, record, this, {tx->Data(), n}, false);
  // The bytes go even when sending failed, so a datagram is never retried; only sent ones are
  // counted.
  tx->DeleteRange(0, n, false);
  if (sent) CountBytes(0, n);
  return sent;
}

void TUDPSocket::Arrive(const TUDPRecord& record, std::span<const uint8_t> data) {
  if (State == 1) {
    Signal(kSockPeerConnected);
    SetState(4);
  }
  if (record.Dest != kIpBroadcast) {
    Addresses.Remote = {record.Source, record.SourcePort};
  }
  Precedence = record.Precedence;
  // An empty datagram still opens the socket and updates the peer, but signals no data.
  if (data.empty()) return;
  if (rx_ == nullptr || !rx_->AppendBytes(data.data(), uint32_t(data.size()))) {
    Fail();
    return;
  }
  Signal(kSockDataReceived);
  CountBytes(uint32_t(data.size()), 0);
}

bool UdpSendDatagram(TNodTCPIP& stack, TUDPRecord record, TTCPIPSocket* socket,
                     std::span<const uint8_t> data, bool route_by_dest) {
  const uint8_t iface = stack.Route(route_by_dest ? record.Dest : record.Source);
  if (record.Source == 0) record.Source = stack.InterfaceAddress(iface);
  // The IP total length is 16 bits and also covers the 8-byte UDP header and the IP header.
  if (record.Source == 0 || data.size() > 0xFFFF - 8 - kIpHeaderSize) return false;
  std::vector<uint8_t> datagram = BuildUdpDatagram(record, data);
  return stack.QueueDatagram(iface, std::move(datagram), kIpKindUdp, 0, socket, record.Dest,
                             record.Source) != nullptr;
}

void DeliverUdp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data) {
  TUDPRecord record;
  if (!ParseUdpHeader(data, ip, record)) return;
  const std::span<const uint8_t> payload = data.subspan(record.HeaderLength, record.DataLength);
  if (record.Dest != stack.InterfaceAddress(ip.Interface) && record.Dest != kIpBroadcast) return;
  TNatRecord nat{record.Source, record.SourcePort, record.Dest, record.DestPort};
  bool forward = false;
  if (stack.NatTranslate(nat, forward, 2)) {
    // Translation claimed the datagram without forwarding it, so no socket sees it.
    if (!forward) return;
    TUDPRecord out;
    out.Source = nat.Source;
    out.SourcePort = nat.SourcePort;
    out.Dest = nat.Dest;
    out.DestPort = nat.DestPort;
    out.DataLength = record.DataLength;
    UdpSendDatagram(stack, out, nullptr, payload, true);
    return;
  }
  // Seen from the receiving side, the datagram's destination is the local end.
  TIPEndpointPair key{{record.Dest, record.DestPort}, {record.Source, record.SourcePort}};
  TTCPIPSocket* socket = stack.FindSocket(ip.Interface, key, kIpKindUdp, false);
  if (socket == nullptr) socket = stack.FindSocket(ip.Interface, key, kIpKindUdp, true);
  // A broadcast reaches a socket bound to the interface's own address.
  if (socket == nullptr && record.Dest == kIpBroadcast) {
    key.Local.Address = stack.InterfaceAddress(ip.Interface);
    socket = stack.FindSocket(ip.Interface, key, kIpKindUdp, true);
  }
  if (socket != nullptr) static_cast<TUDPSocket*>(socket)->Arrive(record, payload);
}

void DeliverIcmp(TNodTCPIP& stack, const TIPHeader& ip, std::span<const uint8_t> data) {
  TICMPRecord record;
  // Type 8 is an echo request, and its header takes 8 bytes.
  if (!ParseIcmp(data, ip, record) || record.Type != 8 || data.size() < 8) return;
  stack.QueueDatagram(ip.Interface, IcmpEchoReply(data), kIpKindIcmp, ip.Precedence, nullptr,
                      ip.Source, ip.Dest);
}
