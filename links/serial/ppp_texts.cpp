/*
 * Turns one PPP frame into a single line of trace text, without keeping any state between calls.
 * PppFrameText picks the protocol from bytes 2 and 3 and hands the bytes from offset 4 to the
 * formatter for it. LCP, IPCP, PAP and CHAP packets first go through PppReadControl, which bounds
 * the body that the rest of the formatter reads; a packet it refuses is shown as hex. IP datagrams
 * go to the IP and TCP formatters, and the remaining protocols get a bare hex dump.
 */
#include "links/serial/ppp_texts.h"

#include <cstdio>
#include <string_view>

#include "kernel/lib/link_params.h"
#include "links/serial/ppp_wire.h"
#include "links/tcpip/ip_wire.h"
#include "links/tcpip/transport_wire.h"

namespace {

constexpr char kQ = '"';

// Pads with zeros to width but does not cut a longer number: 7 at width 3 gives "007", 14 at width
// 5 gives "00014". The ten digits of the largest uint32_t fit the buffer at the widths used here.
std::string Digits(uint32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*u", width, value);
  return text;
}

std::string UnknownCode(uint8_t code) { return "?\?(" + Digits(code, 3) + ")?\?"; }

// The code is the index into the table, so the order of the names matters. Names are padded to
// nine characters to keep the Id column aligned, as is the unknown form for a three-digit code.
std::string ControlCodeName(uint16_t protocol, uint8_t code) {
  static constexpr std::string_view kNames[] = {
      "",          "Option!  ", "OptionACK", "OptionNAK", "OptionREJ", "End!     ", "EndAck   ",
      "CodeREJ  ", "ProtREJ  ", "Echo!    ", "EchoACK  ", "DiscReq  ", "Ident    ", "TimeRem  "};
  const bool lcp = protocol == kPppLcp;
  // Must come before the table lookup, which would give the LCP spelling of code 6.
  if (code == 6 && !lcp) return "EndACK   ";
  if (code >= 1 && code <= (lcp ? 13 : 7)) return std::string(kNames[code]);
  return UnknownCode(code);
}

std::string LcpOptionText(uint8_t type, std::span<const uint8_t> value) {
  std::string text;
  switch (type) {
    case 1: text = "MRU"; break;
    case 2: text = "ACCM"; break;
    case 3: text = "ProtAuth"; break;
    case 4: text = "ProtQual"; break;
    case 5: text = "MagicNumber"; break;
    case 7: text = "ProtCompress"; break;
    case 8: text = "AddCompress"; break;
    case 9: text = "FCS"; break;
    case 10: text = "SDP"; break;
    case 13: text = "Callback"; break;
    case 15: text = "CompFrames"; break;
    case 17: text = "Multilink MRRU"; break;
    case 19: text = "Multilink Endpoint Discriminator"; break;
    case 23: text = "Link Discriminator for BACP"; break;
    default: text = "???" + std::to_string(type); break;
  }
  // An option of length 2 has no value and shows its bare name. An MRU with value bytes 2 and 64
  // becomes "MRU[0240]".
  if (!value.empty()) text += "[" + PppHexDump(value) + "]";
  return text;
}

std::string IpcpOptionText(uint8_t type, std::span<const uint8_t> value) {
  // The name brings the opening bracket and this adds the closing one. PppGet32 reads four bytes
  // without a check, so a shorter value is shown as hex instead; bytes after the fourth are
  // ignored.
  auto address = [&](std::string_view name) {
    std::string text(name);
    text += value.size() >= 4 ? IPToText(PppGet32(value.data())) : PppHexDump(value);
    return text + "]";
  };
  switch (type) {
    case 1:
    case 2: {
      std::string text = type == 1 ? "IPAddresses ?" : "IPCompression";
      if (!value.empty()) text += " [" + PppHexDump(value) + "]";
      return text;
    }
    case 3: return address("IPAddress  [");
    case 0x81: return address("IPPrimDNS  [");
    case 0x82: return address("IPPrimNBNS [");
    case 0x83: return address("IPSecDNS   [");
    case 0x84: return address("IPSecNBNS  [");
    default: return "???" + std::to_string(type) + PppHexDump(value);
  }
}

std::string ControlText(uint16_t protocol, std::span<const uint8_t> packet) {
  TPppControl c;
  const std::string head = protocol == kPppLcp ? "PPP/LCP  " : "PPP/IPCP ";
  if (!PppReadControl(packet, c)) return head + "[" + PppHexDump(packet) + "]";
  // The length shown is the one PppReadControl cut to the bytes present, so a 6-byte packet that
  // claims 256 shows Len:00006.
  std::string text = head + ControlCodeName(protocol, c.Code) + " Id:" + Digits(c.Ident, 3) +
                     " Len:" + Digits(c.Length, 5) + " ";
  // Codes 1 to 4 carry an option list; the body of other codes is dumped as it is.
  if (c.Code >= 1 && c.Code <= 4) {
    text += "Options: ";
    TPppOptionWalk walk(c.Body);
    uint8_t type = 0;
    std::span<const uint8_t> value;
    std::span<const uint8_t> whole;
    while (walk.Next(type, value, whole)) {
      text += protocol == kPppLcp ? LcpOptionText(type, value) : IpcpOptionText(type, value);
      text += ' ';
    }
    // Options read before the bad one stay in the text, and "(?)" marks where the walk gave up.
    if (walk.Malformed()) text += "(?)";
  } else {
    text += "[" + PppHexDump(c.Body) + "]";
  }
  return text;
}

// A length byte and its text, kept inside the body.
std::string_view CountedText(std::span<const uint8_t> body, size_t& pos) {
  // With nothing left, the result is empty and pos does not move. Otherwise pos ends just after
  // the text, ready for the next field. The view points into the packet, so it must not outlive
  // those bytes.
  if (pos >= body.size()) return {};
  size_t n = body[pos++];
  // A count larger than the remaining bytes is cut to them: a count of 200 with 3 bytes left gives
  // 3. The subtraction cannot wrap, since pos is at most the body size here.
  if (n > body.size() - pos) n = body.size() - pos;
  const std::string_view text(reinterpret_cast<const char*>(body.data() + pos), n);
  pos += n;
  return text;
}

std::string PapText(std::span<const uint8_t> packet) {
  TPppControl c;
  if (!PppReadControl(packet, c)) return "PPP/PAP  [" + PppHexDump(packet) + "]";
  static constexpr std::string_view kNames[] = {"", "Request  ", "ACK      ", "NAK      "};
  std::string text = "PPP/PAP  ";
  text += c.Code >= 1 && c.Code <= 3 ? std::string(kNames[c.Code]) : UnknownCode(c.Code);
  text += " Id:" + Digits(c.Ident, 3) + " Len:" + Digits(c.Length, 5) + " ";
  size_t pos = 0;
  switch (c.Code) {
    case 1: {
      const std::string_view who = CountedText(c.Body, pos);
      // The password is not even parsed, and the fixed four stars do not reveal its length. The
      // std::string around kQ is needed because adding a char to a literal would move the pointer
      // instead of appending.
      text += "Log:" + std::string(1, kQ) + std::string(who) + kQ + " PSW:" + kQ + "****" + kQ;
      return text;
    }
    case 2:
    case 3:
      text += "Info:" + std::string(1, kQ) + std::string(CountedText(c.Body, pos)) + kQ;
      return text;
    default: return text + "[" + PppHexDump(c.Body) + "]";
  }
}

std::string ChapText(std::span<const uint8_t> packet) {
  TPppControl c;
  if (!PppReadControl(packet, c)) return "PPP/CHAP [" + PppHexDump(packet) + "]";
  static constexpr std::string_view kNames[] = {"", "Challenge", "Reponse  ", "Success  ",
                                                "Failure  "};
  std::string text = "PPP/CHAP ";
  text += c.Code >= 1 && c.Code <= 4 ? std::string(kNames[c.Code]) : UnknownCode(c.Code);
  text += " Id:" + Digits(c.Ident, 3) + " Len:" + Digits(c.Length, 5) + " ";
  // Takes the body from pos to its end. pos must not exceed the body size or the length would
  // wrap; CountedText keeps to that, and 0 fits any body.
  const auto rest = [&](size_t pos) {
    return std::string(reinterpret_cast<const char*>(c.Body.data()) + pos, c.Body.size() - pos);
  };
  switch (c.Code) {
    case 1:
    case 2: {
      size_t pos = 0;
      // Must run before rest(pos): it moves pos past the counted value, leaving the name, which
      // has no count and fills the rest of the body.
      const std::string_view value = CountedText(c.Body, pos);
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(value.data()),
                                           value.size());
      text += c.Code == 1 ? "Challenge:" : "Reponse:";
      text += kQ;
      text += c.Code == 1 ? PppHexDump(bytes) : std::string("****");
      text += std::string(1, kQ) + " Who:" + kQ + rest(pos) + kQ;
      return text;
    }
    // These messages have no count byte, so the whole body is the text.
    case 3:
    case 4:
      text += c.Code == 3 ? "Success:" : "Echec:";
      return text + kQ + rest(0) + kQ;
    default: return text + "[" + PppHexDump(c.Body) + "]";
  }
}

}  // namespace

std::string PppHexDump(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // A longer input is cut without a mark in the text, so a dump of exactly 120 digits may be
  // incomplete.
  const size_t n = bytes.size() < 60 ? bytes.size() : 60;
  for (size_t i = 0; i < n; ++i) {
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 15]);
  }
  return text;
}

std::string PppIpText(std::span<const uint8_t> datagram) {
  TIPHeader ip;
  if (!ParseIpHeader(datagram, ip)) return "PPP/IP Error ####";
  if (ip.Kind == kIpKindTcp) {
    TTCPSegment s;
    // subspan needs the header and data lengths to fit in the datagram. If the TCP header cannot
    // be parsed, the text falls back to the IP header alone.
    if (ParseTcpHeader(datagram.subspan(ip.HeaderLength, ip.DataLength), ip, s)) {
      return "PPP/" + TcpSegmentText(s);
    }
  }
  return "PPP/" + IpHeaderText(ip);
}

std::string PppFrameText(std::span<const uint8_t> frame) {
  // Reading the protocol needs four bytes. A frame of exactly four passes and leaves an empty
  // packet.
  if (frame.size() < 4) return "PPP/???  [" + PppHexDump(frame) + "]";
  const uint16_t protocol = PppGet16(&frame[2]);
  const std::span<const uint8_t> packet = frame.subspan(4);
  switch (protocol) {
    case kPppIp: return PppIpText(packet);
    case kPppLcp:
    case kPppIpcp: return ControlText(protocol, packet);
    case kPppPap: return PapText(packet);
    case kPppChap: return ChapText(packet);
    case kPppCcp: return "PPP/CCP  [" + PppHexDump(packet) + "]";
    case kPppLqr: return "PPP/LQR  [" + PppHexDump(packet) + "]";
    default: return "PPP/???  [" + PppHexDump(packet) + "]";
  }
}
