// The own stack's readers of outside bytes: the IPv4 header, fragment
// reassembly, and the UDP, ICMP and TCP headers of what follows it. Each
// input is read as one datagram, then as a run of fragments (2-byte length
// prefixes) put together into one buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "links/tcpip/ip_wire.h"
#include "links/tcpip/transport_wire.h"

namespace {

void ReadTransports(std::span<const uint8_t> data, const TIPHeader& ip) {
  TUDPRecord udp;
  if (ParseUdpHeader(data, ip, udp) && udp.HeaderLength + udp.DataLength > data.size()) {
    __builtin_trap();
  }
  TICMPRecord icmp;
  ParseIcmp(data, ip, icmp);
  if (!data.empty() && data[0] == 8) IcmpEchoReply(data);
  TTCPSegment tcp;
  if (ParseTcpHeader(data, ip, tcp)) {
    if (size_t(tcp.HeaderLength) + tcp.DataLength > data.size()) __builtin_trap();
    TcpSegmentText(tcp);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> all(bytes, size);
  TIPHeader header;
  if (ParseIpHeader(all, header)) {
    if (size_t(header.HeaderLength) + header.DataLength > size) __builtin_trap();
    IpHeaderText(header);
    ReadTransports(all.subspan(header.HeaderLength, header.DataLength), header);
  }
  TFragmentBuffer fragments;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint32_t offset = uint32_t(bytes[at]) << 8 | bytes[at + 1];
    at += 2;
    const size_t n = std::min<size_t>(size - at, bytes[at - 1] % 64 + 1);
    if (!fragments.Add(all.subspan(at, n), offset * 8)) break;
    at += n;
  }
  if (fragments.RangeCount() > TFragmentBuffer::kMaxRanges) __builtin_trap();
  if (fragments.Complete()) ReadTransports(fragments.Bytes(), TIPHeader{});
  return 0;
}
