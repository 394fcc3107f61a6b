/*
 * Turns transport bytes into plain records and back, and renders a TCP record as a line of trace
 * text. A parser takes the payload together with its already decoded IP header, because the offset
 * and MF fields decide whether there is a transport header to read and whether a checksum can be
 * tested. The UDP and TCP parsers and builders mix the IP addresses into their checksums through
 * the pseudo header, so a record's Source and Dest must be set before building. No state is kept
 * between calls: results go into the caller's record or a returned vector.
 */
#include "links/tcpip/transport_wire.h"

#include <algorithm>

#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"

namespace {

constexpr uint16_t kUdpHeader = 8;
constexpr uint16_t kTcpHeader = 20;
// The plain header plus the four bytes of the MSS option, 20 + 4.
constexpr uint16_t kTcpSynHeader = 24;

}  // namespace

// ---------------------------------------------------------------------------
// UDP

bool ParseUdpHeader(std::span<const uint8_t> bytes, const TIPHeader& ip, TUDPRecord& out) {
  out = TUDPRecord{};
  out.Precedence = ip.Precedence;
  out.Source = ip.Source;
  out.Dest = ip.Dest;
  // Ports and HeaderLength stay 0 here, which is how a later reader tells continuation data from a
  // datagram with a header.
  if (ip.Offset != 0) {
    out.DataLength = uint16_t(std::min<size_t>(bytes.size(), 0xFFFF));
    return true;
  }
  if (bytes.size() < kUdpHeader) return false;
  const uint8_t* p = bytes.data();
  const uint16_t length = ReadBE16(p + 4);
  // A length field past the bytes received would hand on bytes that never
  // came; one below the header is no datagram.
  if (length < kUdpHeader || length > bytes.size()) return false;
  if (!ip.MF) {
    const uint16_t stored = ReadBE16(p + 6);
    if (stored != 0) {
      // The sum runs over the length field's count, not all the bytes received, so trailing bytes
      // past the datagram do not disturb it.
      const uint32_t initial = PseudoHeaderSum(ip.Source, ip.Dest, kIpKindUdp, length);
      uint16_t sum = InternetChecksum(bytes.first(length), initial);
      // The sum of a correct datagram is 0 (or its other form, 0xFFFF).
      if (sum != 0 && sum != 0xFFFF) return false;
    }
  }
  out.SourcePort = ReadBE16(p);
  out.DestPort = ReadBE16(p + 2);
  out.DataLength = uint16_t(length - kUdpHeader);
  out.HeaderLength = kUdpHeader;
  return true;
}

std::vector<uint8_t> BuildUdpDatagram(const TUDPRecord& r, std::span<const uint8_t> data) {
  const uint16_t length = uint16_t(kUdpHeader + data.size());
  std::vector<uint8_t> out(length);
  WriteBE16(out.data(), r.SourcePort);
  WriteBE16(out.data() + 2, r.DestPort);
  WriteBE16(out.data() + 4, length);
  std::copy(data.begin(), data.end(), out.begin() + kUdpHeader);
  // The checksum field is still 0 from the vector's initialisation, as the sum requires; the data
  // must already be in place.
  uint16_t sum = InternetChecksum(out, PseudoHeaderSum(r.Source, r.Dest, kIpKindUdp, length));
  // 0 on the wire means "no checksum": a computed 0 is sent as 0xFFFF.
  if (sum == 0) sum = 0xFFFF;
  WriteBE16(out.data() + 6, sum);
  return out;
}

// ---------------------------------------------------------------------------
// ICMP

bool ParseIcmp(std::span<const uint8_t> bytes, const TIPHeader& ip, TICMPRecord& out) {
  out = TICMPRecord{};
  if (ip.Offset != 0) return true;
  if (bytes.size() < 4) return false;
  // ICMP has no pseudo header, so the sum starts at 0. Summed with its stored checksum, an intact
  // message gives 0.
  if (!ip.MF && InternetChecksum(bytes, 0) != 0) return false;
  out.Type = bytes[0];
  out.Code = bytes[1];
  // Only echo reply (0) and echo request (8) have these fields read; other types keep the defaults
  // and still succeed.
  if ((out.Type == 0 || out.Type == 8) && bytes.size() >= 8) {
    out.Identifier = ReadBE16(bytes.data() + 4);
    out.Sequence = ReadBE16(bytes.data() + 6);
    const size_t n = std::min<size_t>(bytes.size() - 8, 255);
    out.Data.assign(reinterpret_cast<const char*>(bytes.data() + 8), n);
  }
  return true;
}

std::vector<uint8_t> IcmpEchoReply(std::span<const uint8_t> request) {
  std::vector<uint8_t> reply(request.begin(), request.end());
  // Too short to hold a checksum field, so the copy goes back unchanged.
  if (reply.size() < 4) return reply;
  reply[0] = 0;
  // The old checksum must be cleared first, since the new sum covers these two bytes as well.
  WriteBE16(reply.data() + 2, 0);
  WriteBE16(reply.data() + 2, InternetChecksum(reply, 0));
  return reply;
}

// ---------------------------------------------------------------------------
// TCP

bool ParseTcpHeader(std::span<const uint8_t> bytes, const TIPHeader& ip, TTCPSegment& out) {
  out = TTCPSegment{};
  out.Precedence = ip.Precedence;
  out.Source = ip.Source;
  out.Dest = ip.Dest;
  if (ip.Offset != 0) {
    out.DataLength = uint16_t(std::min<size_t>(bytes.size(), 0xFFFF));
    return true;
  }
  // The upper bound keeps the size within the 16-bit length that the pseudo header takes.
  if (bytes.size() < kTcpHeader || bytes.size() > 0xFFFF) return false;
  const uint8_t* p = bytes.data();
  // The high four bits count 32-bit words: 0x60 gives 6 * 4 = 24 bytes. The largest, 15 * 4 = 60,
  // fits the byte.
  const uint8_t header_length = uint8_t((p[12] >> 4) * 4);
  if (header_length < kTcpHeader || header_length > bytes.size()) return false;
  if (!ip.MF) {
    const uint32_t initial =
        PseudoHeaderSum(ip.Source, ip.Dest, kIpKindTcp, uint16_t(bytes.size()));
    if (InternetChecksum(bytes, initial) != 0) return false;
  }
  out.SourcePort = ReadBE16(p);
  out.DestPort = ReadBE16(p + 2);
  out.Seq = ReadBE32(p + 4);
  out.Ack = ReadBE32(p + 8);
  const uint8_t flags = p[13];
  out.URG = (flags & 0x20) ? 1 : 0;
  out.ACK = (flags & 0x10) ? 1 : 0;
  out.PSH = (flags & 0x08) ? 1 : 0;
  out.RST = (flags & 0x04) ? 1 : 0;
  out.SYN = (flags & 0x02) ? 1 : 0;
  out.FIN = (flags & 0x01) ? 1 : 0;
  out.Window = ReadBE16(p + 14);
  out.Urgent = ReadBE16(p + 18);
  out.HeaderLength = header_length;
  out.DataLength = uint16_t(bytes.size() - header_length);
  // Reads MSS options (kind 2, length 4) from the start of the options and stops at the first
  // other kind. The bound on i keeps the four-byte read inside the header; a repeated option
  // overwrites the earlier value.
  for (size_t i = kTcpHeader; i + 4 <= header_length && p[i] == 2 && p[i + 1] == 4; i += 4) {
    out.MssPresent = 1;
    out.Mss = ReadBE16(p + i + 2);
  }
  return true;
}

std::vector<uint8_t> BuildTcpSegment(const TTCPSegment& s, uint16_t mss,
                                     std::span<const uint8_t> data) {
  const uint16_t header = s.SYN ? kTcpSynHeader : kTcpHeader;
  std::vector<uint8_t> out(header + data.size());
  uint8_t* p = out.data();
  WriteBE16(p, s.SourcePort);
  WriteBE16(p + 2, s.DestPort);
  WriteBE32(p + 4, s.Seq);
  WriteBE32(p + 8, s.Ack);
  // The reverse of the parser's step: a 24-byte SYN header is 6 words, stored as 0x60.
  p[12] = uint8_t((header / 4) << 4);
  p[13] = uint8_t((s.URG ? 0x20 : 0) | (s.ACK ? 0x10 : 0) | (s.PSH ? 0x08 : 0) |
                  (s.RST ? 0x04 : 0) | (s.SYN ? 0x02 : 0) | (s.FIN ? 0x01 : 0));
  WriteBE16(p + 14, s.Window);
  WriteBE16(p + 18, s.Urgent);
  if (s.SYN) {
    p[20] = 2;
    p[21] = 4;
    WriteBE16(p + 22, mss);
  }
  std::copy(data.begin(), data.end(), out.begin() + header);
  const uint32_t initial = PseudoHeaderSum(s.Source, s.Dest, kIpKindTcp, uint16_t(out.size()));
  // Comes last because the sum covers header, option and data, with its own field still 0.
  WriteBE16(p + 16, InternetChecksum(out, initial));
  return out;
}

uint32_t SeqAdd(uint32_t a, uint32_t b) { return a + b; }

uint32_t SeqSub(uint32_t a, uint32_t b) { return a - b; }

// The signed difference keeps the order right across the wrap: for a = 5 and b = 0xFFFFFFFB, a - b
// is 10, so a is after b. This holds while the two are less than 2^31 apart.
int SeqCompare(uint32_t a, uint32_t b) {
  const int32_t d = int32_t(a - b);
  if (d == 0) return 0;
  return d < 0 ? 2 : 1;
}

std::string TcpSegmentText(const TTCPSegment& s) {
  std::string t;
  if (s.HeaderLength == 0) {
    t = "TCP  Fragments de donnees";
  } else {
    t = "TCP  Src=" + IPToText(s.Source) + ":" + IntToTextPadded(s.SourcePort, 5);
    t += "  Dest=" + IPToText(s.Dest) + ":" + IntToTextPadded(s.DestPort, 5);
    t += "  Wind=" + IntToTextPadded(s.Window, 5);
    // Pads to ten digits, the width of the largest 32-bit value, so 1234 becomes 0000001234 and
    // the columns line up.
    auto ten = [](uint32_t v) {
      std::string d = std::to_string(v);
      return std::string(d.size() < 10 ? 10 - d.size() : 0, '0') + d;
    };
    t += "  Seq=" + ten(s.Seq);
    // The dashes fill the width of the ACK column when the flag is clear.
    t += s.ACK ? "  ACK=" + ten(s.Ack) : std::string("  --------------");
    if (s.URG) t += "  URG=" + IntToTextPadded(s.Urgent, 5);
    if (s.PSH) t += "  PUSH";
    if (s.RST) t += "  RESET";
    if (s.SYN) t += "  SYN";
    if (s.FIN) t += "  FIN";
  }
  if (s.DataLength != 0) t += "  Data(" + std::to_string(s.DataLength) + ")";
  if (t.size() > 255) t.resize(255);
  return t;
}
