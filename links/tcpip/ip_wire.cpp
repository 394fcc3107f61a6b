/*
 * Reads and writes IPv4 headers and gathers the data of fragmented datagrams. ParseIpHeader checks
 * a header before it fills the record, then walks the options; WriteIpHeader goes the other way
 * for headers without options. Both rest on the big-endian helpers and on InternetChecksum, and
 * both translate between the protocol byte on the wire and the stack's own kind numbers.
 * TFragmentBuffer works apart from the headers: it is given data and a byte offset, and keeps the
 * bytes and the ranges received so far.
 */
#include "links/tcpip/ip_wire.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"

uint16_t ReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint16_t InternetChecksum(std::span<const uint8_t> bytes, uint32_t initial) {
  // The sum is kept in 64 bits and folded only at the end, so carries are not lost on long input.
  uint64_t sum = initial;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += ReadBE16(bytes.data() + i);
  // An odd last byte counts as the high half of a word whose low half is zero: a lone 0x12 adds
  // 0x1200.
  if (i < bytes.size()) sum += uint32_t(bytes[i]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint16_t(~sum);
}

uint32_t PseudoHeaderSum(uint32_t source, uint32_t dest, uint8_t kind, uint16_t length) {
  // The protocol number of the wire goes into the sum, not the kind: TCP adds 6, though kIpKindTcp
  // is 2.
  return (source >> 16) + (source & 0xFFFF) + (dest >> 16) + (dest & 0xFFFF) +
         IpProtoNumber(kind) + length;
}

uint8_t IpProtoKind(uint8_t protocol) {
  switch (protocol) {
    case 1: return kIpKindIcmp;
    case 6: return kIpKindTcp;
    case 17: return kIpKindUdp;
    default: return kIpKindOther;
  }
}

uint8_t IpProtoNumber(uint8_t kind) {
  switch (kind) {
    case kIpKindIcmp: return 1;
    case kIpKindTcp: return 6;
    case kIpKindUdp: return 17;
    default: return 0;
  }
}

uint8_t TosByte(const TIPHeader& h) {
  return uint8_t(((h.Precedence & 7) << 5) | (h.D ? 0x10 : 0) | (h.E ? 0x08 : 0) |
                 (h.R ? 0x04 : 0));
}

namespace {

// Walks the options; false for an option that is cut short or whose length
// could not advance the walk.
bool ParseOptions(const uint8_t* p, uint16_t header_length, TIPHeader& out) {
  uint16_t i = kIpHeaderSize;
  while (i < header_length) {
    // The low five bits are the option number; the copy flag and the class above them are ignored,
    // so 0x83 is read as option 3.
    const uint8_t number = p[i] & 0x1F;
    if (number == 0) return true;
    if (number == 1) {
      ++i;
      continue;
    }
    // These numbers end the walk but not the datagram: the header is still accepted, with the
    // options read so far.
    if (number == 5 || number == 6 || number > 9) return true;
    if (i + 1 >= header_length) return false;
    const uint8_t length = p[i + 1];
    // The length counts the number and length bytes too, so less than 2 could leave the walk
    // standing still.
    if (length < 2 || i + length > header_length) return false;
    const uint8_t* o = p + i;
    if (number == 2 && length == 11) {
      out.Security = true;
      out.SecS = ReadBE16(o + 2);
      out.SecC = ReadBE16(o + 4);
      out.SecH = ReadBE16(o + 6);
      out.SecTCC = (uint32_t(o[8]) << 16) | (uint32_t(o[9]) << 8) | o[10];
    } else if (number == 7) {
      if (length < 3) return false;
      out.RecordRoute = true;
      // Three bytes are the number, the length and the pointer; the rest is room for addresses.
      out.RecordRouteLength = uint8_t(length - 3);
    } else if (number == 8 && length == 4) {
      out.StreamId = true;
      out.Stream = ReadBE16(o + 2);
    }
    i = uint16_t(i + length);
  }
  return true;
}

}  // namespace

bool ParseIpHeader(std::span<const uint8_t> bytes, TIPHeader& out) {
  out = TIPHeader{};
  if (bytes.size() < kIpHeaderSize) return false;
  const uint8_t* p = bytes.data();
  if ((p[0] >> 4) != 4) return false;
  const uint16_t header_length = uint16_t((p[0] & 0x0F) * 4);
  if (header_length < kIpHeaderSize || header_length > bytes.size()) return false;
  // The header length is a 4-bit count of 32-bit words, so 15 * 4 = 60 bytes is the longest
  // header.
  uint8_t copy[60];
  std::memcpy(copy, p, header_length);
  const uint16_t stored = ReadBE16(copy + 10);
  // The sum is computed with its own field at zero, as the sender did. This is done on the copy
  // because the caller's bytes are read-only.
  WriteBE16(copy + 10, 0);
  if (InternetChecksum({copy, header_length}, 0) != stored) return false;
  const uint16_t total = ReadBE16(p + 2);
  // Bytes beyond the total length are allowed; DataLength is taken from the header and leaves them
  // out.
  if (total > bytes.size() || total < header_length) return false;
  out.TotalLength = total;
  out.HeaderLength = header_length;
  out.DataLength = uint16_t(total - header_length);
  out.Precedence = uint8_t(p[1] >> 5);
  out.D = (p[1] & 0x10) ? 1 : 0;
  out.E = (p[1] & 0x08) ? 1 : 0;
  out.R = (p[1] & 0x04) ? 1 : 0;
  out.Ident = ReadBE16(p + 4);
  const uint16_t flags = ReadBE16(p + 6);
  out.DF = (flags & 0x4000) ? 1 : 0;
  out.MF = (flags & 0x2000) ? 1 : 0;
  // The wire counts offsets in units of 8 bytes: 185 there becomes 1480 here. The largest, 8191 *
  // 8 = 65528, still fits 16 bits.
  out.Offset = uint16_t((flags & 0x1FFF) * 8);
  out.TimeToLive = p[8];
  out.Kind = IpProtoKind(p[9]);
  out.Source = ReadBE32(p + 12);
  out.Dest = ReadBE32(p + 16);
  // A bad option gives false after the fixed fields have been filled, so the record counts only
  // when the result is true.
  return ParseOptions(p, header_length, out);
}

void WriteIpHeader(const TIPHeader& h, uint8_t* out) {
  out[0] = 0x45;
  out[1] = TosByte(h);
  WriteBE16(out + 2, h.TotalLength);
  WriteBE16(out + 4, h.Ident);
  WriteBE16(out + 6, uint16_t((h.Offset / 8) | (h.MF ? 0x2000 : 0) | (h.DF ? 0x4000 : 0)));
  out[8] = h.TimeToLive;
  out[9] = IpProtoNumber(h.Kind);
  WriteBE16(out + 10, 0);
  WriteBE32(out + 12, h.Source);
  WriteBE32(out + 16, h.Dest);
  // This comes last, since the sum covers the fields written above with the checksum field at
  // zero.
  WriteBE16(out + 10, InternetChecksum({out, kIpHeaderSize}, 0));
}

std::string IpHeaderText(const TIPHeader& h) {
  std::string t = "IPv4  P=" + std::to_string(h.Precedence);
  t += "  Service=";
  // In the service and fragment flags a capital letter means the bit is set.
  t += h.R ? 'R' : 'r';
  t += '/';
  t += h.D ? 'D' : 'd';
  t += '/';
  t += h.E ? 'E' : 'e';
  t += ' ';
  t += " Id=" + IntToTextPadded(h.Ident, 5);
  t += " LenTotal=" + IntToTextPadded(h.TotalLength, 5);
  t += "  Frag=";
  t += h.DF ? 'A' : 'a';
  t += '/';
  t += h.MF ? 'D' : 'd';
  t += '/' + IntToTextPadded(h.Offset, 5);
  t += " Data=" + IntToTextPadded(h.DataLength, 5);
  t += " LTime=" + IntToTextPadded(h.TimeToLive, 3);
  t += "  Src=" + IPToText(h.Source);
  t += "  Dest=" + IPToText(h.Dest);
  if (t.size() > 255) t.resize(255);
  return t;
}

// ---------------------------------------------------------------------------
// TFragmentBuffer

bool TFragmentBuffer::Add(std::span<const uint8_t> bytes, uint32_t offset) {
  if (bytes.empty()) return false;
  // Added in 64 bits so that a large offset cannot wrap round and pass the limit below.
  const uint64_t end = uint64_t(offset) + bytes.size();
  // The data of a datagram fits in 65535 bytes less its header: a fragment
  // beyond that could only make us hold memory for nothing.
  if (end > kIpMaxDatagram - kIpHeaderSize) return false;
  if (bytes_.size() < end) bytes_.resize(size_t(end));
  // Where fragments overlap, the bytes that came last stay.
  std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  // Ranges stay sorted and separate: the new one goes in, touching ones join.
  std::array<TRange, kMaxRanges + 1> merged{};
  size_t n = 0;
  TRange fresh{offset, uint32_t(end)};
  bool placed = false;
  auto push = [&](TRange r) {
    // Relies on ranges arriving in order of Start. Touching counts as joined because End is
    // exclusive: with 0-8 and 16-24 held, adding 8-16 gives the single range 0-24.
    if (n > 0 && r.Start <= merged[n - 1].End) {
      merged[n - 1].End = std::max(merged[n - 1].End, r.End);
      return;
    }
    merged[n++] = r;
  };
  for (size_t i = 0; i < count_; ++i) {
    if (!placed && fresh.Start <= ranges_[i].Start) {
      push(fresh);
      placed = true;
    }
    push(ranges_[i]);
  }
  if (!placed) push(fresh);
  // Checked after joining, so a full list still takes a fragment that touches a held range. On
  // refusal the old list of ranges stays in force.
  if (n > kMaxRanges) return false;
  std::copy(merged.begin(), merged.begin() + long(n), ranges_.begin());
  count_ = n;
  return true;
}
