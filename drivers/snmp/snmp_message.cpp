/*
 * Converts SNMP messages to bytes and back with free functions that share no state. Writing works
 * from the inside out: the value helpers yield whole elements, and SnmpBuildMessage wraps them
 * into bindings, PDU and outer sequence. Reading works from the outside in: SnmpParseMessage keeps
 * one position in the buffer, steps back into the content of each container it has opened, and
 * leaves the bindings to ReadBindings. The other functions work on raw bytes alone, to size a
 * message, mask a trace or format a date.
 */
#include "drivers/snmp/snmp_message.h"

#include "drivers/snmp/snmp_ber.h"
#include "kernel/lib/date_text.h"

namespace {

constexpr size_t kCommunityMax = 255;

// Reads the element at pos that must have the tag; its content, and pos
// past it. False when the tag differs or the element passes end.
bool Expect(std::string_view buf, size_t& pos, size_t end, uint8_t want,
            std::string_view& content) {
  uint8_t tag = 0;
  size_t length = 0;
  // Only a copy of pos advances, so a failed read leaves the caller's position where it was.
  size_t at = pos;
  // Cutting the buffer at end bounds the element by its parent, while positions stay offsets into
  // the whole buffer.
  if (!BerReadHeader(at, buf.substr(0, end), tag, length) || tag != want) return false;
  content = buf.substr(at, length);
  pos = at + length;
  return true;
}

bool ReadInt(std::string_view buf, size_t& pos, size_t end, int32_t& out) {
  std::string_view content;
  if (!Expect(buf, pos, end, kBerInteger, content) || content.empty() || content.size() > 4) {
    return false;
  }
  // Starting from -1 when the top bit is set extends the sign of a short integer: FF 7F gives
  // FFFFFF7F, which is -129, while 00 80 gives 128. The shift is done unsigned because v may be
  // negative.
  int32_t v = (uint8_t(content[0]) & 0x80) ? -1 : 0;
  for (char c : content) v = int32_t(uint32_t(v) << 8 | uint8_t(c));
  out = v;
  return true;
}

// Any one element: its tag and content.
bool ReadAny(std::string_view buf, size_t& pos, size_t end, uint8_t& tag,
             std::string_view& content) {
  size_t length = 0;
  size_t at = pos;
  if (!BerReadHeader(at, buf.substr(0, end), tag, length)) return false;
  content = buf.substr(at, length);
  pos = at + length;
  return true;
}

bool ReadBindings(std::string_view buf, size_t& pos, size_t end, TSnmpReadMessage& out) {
  std::string_view list;
  if (!Expect(buf, pos, end, kBerSequence, list)) return false;
  // Expect has moved pos past the list, so its content starts list.size() bytes back. Each binding
  // below is entered the same way.
  size_t at = pos - list.size();
  const size_t list_end = pos;
  while (at < list_end) {
    std::string_view binding;
    if (!Expect(buf, at, list_end, kBerSequence, binding)) return false;
    size_t in = at - binding.size();
    std::string_view oid;
    TSnmpReadBinding b;
    std::string_view value;
    // The last test demands that name and value fill the binding exactly; a third element or stray
    // bytes refuse the message.
    if (!Expect(buf, in, at, kBerOid, oid) || !ReadAny(buf, in, at, b.Tag, value) || in != at) {
      return false;
    }
    b.Name = BerOidToText(oid);
    // An empty text means an unreadable OID only if there were bytes to read; a zero-length OID is
    // let through.
    if (b.Name.empty() && !oid.empty()) return false;
    b.Raw.assign(value);
    b.Text = BerContentText(b.Tag, value);
    out.Bindings.push_back(std::move(b));
  }
  return true;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    const uint8_t b = uint8_t(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace

std::string SnmpNullValue() {
  // The explicit length keeps the second byte, a zero that would otherwise end the literal.
  return std::string("\x05\x00", 2);
}

std::string SnmpIntegerValue(uint8_t tag, int64_t value) {
  std::string out;
  const std::string content =
      SnmpTagUnsigned(tag) ? BerUnsignedContent(uint32_t(value)) : BerIntegerContent(value);
  BerAppendElement(out, tag, content);
  return out;
}

std::string SnmpTextValue(uint8_t tag, std::string_view text) {
  std::string out;
  BerAppendElement(out, tag, text);
  return out;
}

std::string SnmpOidValue(std::string_view oid) {
  std::string out;
  BerAppendElement(out, kBerOid, BerOidFromText(oid));
  return out;
}

std::string SnmpBuildMessage(const TSnmpWriteMessage& m) {
  // Each header carries the length of its content, so a container can be appended only once its
  // content is complete.
  std::string list;
  for (const TSnmpWriteBinding& b : m.Bindings) {
    std::string binding;
    BerAppendElement(binding, kBerOid, BerOidFromText(b.Name));
    binding += b.Value;
    BerAppendElement(list, kBerSequence, binding);
  }
  std::string pdu;
  BerAppendElement(pdu, kBerInteger, BerIntegerContent(m.RequestId));
  BerAppendElement(pdu, kBerInteger, BerIntegerContent(m.ErrorStatus));
  BerAppendElement(pdu, kBerInteger, BerIntegerContent(m.ErrorIndex));
  BerAppendElement(pdu, kBerSequence, list);
  std::string body;
  BerAppendElement(body, kBerInteger, BerIntegerContent(m.Version));
  BerAppendElement(body, kBerOctetString, m.Community);
  BerAppendElement(body, m.Pdu, pdu);
  std::string out;
  BerAppendElement(out, kBerSequence, body);
  return out;
}

size_t SnmpMessageSize(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  // Starts after the tag byte, which is not checked. For 30 82 01 0A the length is 266 and the
  // header 4 bytes, so the result is 270, even if fewer bytes have arrived.
  size_t pos = 1;
  size_t length = 0;
  if (!BerReadLength(pos, bytes, length)) return 0;
  return pos + length;
}

bool SnmpParseMessage(std::string_view bytes, TSnmpReadMessage& out) {
  out = TSnmpReadMessage{};
  if (bytes.size() < 2 || (uint8_t(bytes[0]) & kBerConstructed) == 0) return false;
  size_t pos = 0;
  std::string_view body;
  if (!Expect(bytes, pos, bytes.size(), kBerSequence, body) || pos != bytes.size()) return false;
  pos -= body.size();
  const size_t end = bytes.size();
  std::string_view community;
  if (!ReadInt(bytes, pos, end, out.Version) ||
      !Expect(bytes, pos, end, kBerOctetString, community)) {
    return false;
  }
  out.Community.assign(community.substr(0, kCommunityMax));
  std::string_view pdu;
  if (!ReadAny(bytes, pos, end, out.Pdu, pdu) || pos != end) return false;
  // A range test, so the tags 0xA5 and 0xA6 pass too and are read with the common layout.
  if (out.Pdu < kSnmpGetRequest || out.Pdu > kSnmpTrapV2) return false;
  pos -= pdu.size();
  if (out.Pdu == kSnmpTrapV1) {
    // Enterprise, agent address, generic trap, specific trap, time stamp.
    std::string_view skip;
    uint8_t tag = 0;
    int32_t ignored = 0;
    // Address and time stamp go through ReadAny because SNMP gives them tags of their own, not
    // INTEGER.
    if (!Expect(bytes, pos, end, kBerOid, skip) || !ReadAny(bytes, pos, end, tag, skip) ||
        !ReadInt(bytes, pos, end, ignored) || !ReadInt(bytes, pos, end, ignored) ||
        !ReadAny(bytes, pos, end, tag, skip)) {
      return false;
    }
  } else if (!ReadInt(bytes, pos, end, out.RequestId) ||
             !ReadInt(bytes, pos, end, out.ErrorStatus) ||
             !ReadInt(bytes, pos, end, out.ErrorIndex)) {
    return false;
  }
  return ReadBindings(bytes, pos, end, out) && pos == end;
}

std::string SnmpTraceHex(std::string_view bytes) {
  std::string masked(bytes);
  // Headers are read without asking their content to be whole, so that a
  // cut message is masked too.
  auto header = [&bytes](size_t& pos, uint8_t want, size_t& length) {
    if (pos >= bytes.size() || uint8_t(bytes[pos]) != want) return false;
    size_t at = pos + 1;
    if (!BerReadLength(at, bytes, length)) return false;
    pos = at;
    return true;
  };
  size_t pos = 0;
  size_t length = 0;
  if (header(pos, kBerSequence, length) && header(pos, kBerInteger, length)) {
    pos += length;
    if (header(pos, kBerOctetString, length)) {
      // The stated length may run past a cut message, hence the second bound.
      for (size_t i = pos; i < pos + length && i < masked.size(); ++i) masked[i] = '*';
    }
  }
  return Hex(masked);
}

std::string SnmpDateAndTimeText(std::string_view raw) {
  if (raw.size() < 7) return {};
  // Bytes are widened as unsigned: 07 E7 is 7 * 256 + 231 = 2023. Those after the seventh are
  // ignored.
  auto b = [&raw](size_t i) { return int(uint8_t(raw[i])); };
  // The date format YYYY-MM-DD hh:mm:ss.
  return FormatDateRec(MakeDateRec(b(0) * 256 + b(1), b(2), b(3), b(4), b(5), b(6), 0), 19);
}
