/*
 * Writes BER lengths, integers and OIDs as bytes and reads elements back as short texts. No state
 * is kept between calls: a reader takes the buffer and a position, which it moves past what it has
 * read. BerReadValue builds on BerReadHeader, and that on BerReadLength; primitive content then
 * goes through BerContentText, which chooses the form by tag. On the writing side the content is
 * built first, because BerAppendElement needs its size for the length.
 */
#include "drivers/snmp/snmp_ber.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kTextMax = 255;
constexpr size_t kLengthBytesMax = 4;

// Without the cast, a signed char of 0xFE would be negative and fill the high bits when it is
// or-ed into a value.
uint8_t Byte(std::string_view buf, size_t i) {
  return static_cast<uint8_t>(buf[i]);
}

std::string BerContentTextWhole(uint8_t tag, std::string_view content);

}  // namespace

uint8_t SnmpTypeTag(int32_t code) {
  // The position is the type code, so the order must follow the kSnmpKind values: code 5 gives
  // kSnmpCounter.
  static constexpr uint8_t kTags[] = {kBerInteger, kBerBitString,  kBerOctetString,
                                      kBerNull,    kSnmpIpAddress, kSnmpCounter,
                                      kSnmpGauge,  kSnmpTimeTicks, kSnmpUInteger32};
  return code >= 0 && code < int32_t(std::size(kTags)) ? kTags[code] : 0;
}

uint8_t SnmpTagType(uint8_t tag) {
  switch (tag) {
    case kBerInteger:
      return kSnmpKindInteger;
    case kBerBitString:
      return kSnmpKindBitString;
    case kBerNull:
      return kSnmpKindNull;
    case kSnmpIpAddress:
    // An OID has no type code of its own; converting back with SnmpTypeTag gives the IpAddress
    // tag, not kBerOid.
    case kBerOid:
      return kSnmpKindIpAddress;
    case kSnmpCounter:
      return kSnmpKindCounter;
    case kSnmpGauge:
      return kSnmpKindGauge;
    case kSnmpTimeTicks:
      return kSnmpKindTimeTicks;
    case kSnmpUInteger32:
      return kSnmpKindUInteger32;
    default:
      return kSnmpKindOctetString;
  }
}

bool SnmpTagUnsigned(uint8_t tag) {
  return tag == kSnmpCounter || tag == kSnmpGauge || tag == kSnmpTimeTicks ||
         tag == kSnmpUInteger32;
}

// ---- Writing ----------------------------------------------------------------

std::string BerEncodeSubId(uint32_t value) {
  // Five groups of 7 bits hold 32 bits. They are collected lowest first and written highest first,
  // with bit 7 set on every byte but the last: 200 gives 0x81 0x48.
  char groups[5];
  int n = 0;
  do {
    groups[n++] = char(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  std::string out;
  for (int i = n - 1; i >= 0; --i) out.push_back(i > 0 ? char(groups[i] | 0x80) : groups[i]);
  return out;
}

void BerAppendLength(std::string& out, size_t length) {
  if (length < 0x80) {
    out.push_back(char(length));
    return;
  }
  // 300 is 0x012C, so it becomes 0x82 0x01 0x2C: the count of length bytes, then the bytes.
  std::string bytes;
  for (size_t v = length; v != 0; v >>= 8) bytes.insert(bytes.begin(), char(v & 0xFF));
  out.push_back(char(0x80 | bytes.size()));
  out += bytes;
}

void BerAppendElement(std::string& out, uint8_t tag, std::string_view content) {
  out.push_back(char(tag));
  BerAppendLength(out, content.size());
  out.append(content);
}

std::string BerIntegerContent(int64_t value) {
  std::string out;
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
  // A leading byte goes while it only repeats the sign of the next one.
  size_t first = 0;
  // Stops with one byte left, so 0 still gives 0x00. 128 keeps its 0x00 before 0x80, or it would
  // read back as -128.
  while (first + 1 < out.size()) {
    const uint8_t a = uint8_t(out[first]);
    const uint8_t b = uint8_t(out[first + 1]);
    if ((a == 0x00 && (b & 0x80) == 0) || (a == 0xFF && (b & 0x80) != 0)) {
      ++first;
    } else {
      break;
    }
  }
  return out.substr(first);
}

std::string BerUnsignedContent(uint32_t value) {
  return BerIntegerContent(int64_t(value));
}

std::string BerOidFromText(std::string_view text) {
  std::vector<uint32_t> arcs;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view field =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    uint64_t v = 0;
    for (char c : field) {
      if (c < '0' || c > '9') {
        v = 0;
        break;
      }
      // Clamped at each digit, so the 64-bit product cannot overflow however long the field is.
      v = std::min<uint64_t>(v * 10 + uint64_t(c - '0'), 0xFFFFFFFFull);
    }
    arcs.push_back(uint32_t(v));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  std::string out;
  size_t i = 0;
  // A second field of 40 or more is joined only after a 2, since 1.40 would give 80 and read back
  // as 2.0. 2.100 gives 180, written 0x81 0x34.
  if (arcs.size() >= 2 && arcs[0] <= 2 && (arcs[0] == 2 || arcs[1] < 40) &&
      uint64_t(arcs[0]) * 40 + arcs[1] <= 0xFFFFFFFFull) {
    out += BerEncodeSubId(arcs[0] * 40 + arcs[1]);
    i = 2;
  }
  for (; i < arcs.size(); ++i) out += BerEncodeSubId(arcs[i]);
  return out;
}

// ---- Reading ----------------------------------------------------------------

bool BerDecodeSubId(size_t& pos, std::string_view buf, uint32_t& value) {
  uint64_t v = 0;
  for (size_t i = pos; i < buf.size(); ++i) {
    const uint8_t b = Byte(buf, i);
    v = (v << 7) | (b & 0x7F);
    // Tested after each byte, so v cannot outgrow 64 bits on a long run of continuation bytes.
    if (v > 0xFFFFFFFFull) return false;
    if ((b & 0x80) == 0) {
      value = uint32_t(v);
      pos = i + 1;
      return true;
    }
  }
  return false;
}

bool BerReadLength(size_t& pos, std::string_view buf, size_t& length) {
  if (pos >= buf.size()) return false;
  const uint8_t first = Byte(buf, pos);
  if (first < 0x80) {
    length = first;
    ++pos;
    return true;
  }
  const size_t count = first & 0x7F;
  // 0x80 is the indefinite form, which SNMP does not use.
  if (count == 0 || count > kLengthBytesMax || pos + 1 + count > buf.size()) return false;
  size_t v = 0;
  for (size_t i = 0; i < count; ++i) v = (v << 8) | Byte(buf, pos + 1 + i);
  length = v;
  pos += 1 + count;
  return true;
}

bool BerReadHeader(size_t& pos, std::string_view buf, uint8_t& tag, size_t& length) {
  size_t at = pos;
  if (at >= buf.size()) return false;
  tag = Byte(buf, at++);
  size_t len = 0;
  // Compared by subtraction, so no sum can wrap. On this failure pos is kept, but tag is already
  // written.
  if (!BerReadLength(at, buf, len) || len > buf.size() - at) return false;
  length = len;
  pos = at;
  return true;
}

std::string BerOidToText(std::string_view content) {
  std::string out;
  size_t pos = 0;
  bool first = true;
  while (pos < content.size()) {
    uint32_t v = 0;
    if (!BerDecodeSubId(pos, content, v)) return {};
    if (first) {
      // 43 gives 1 and 3; 180 gives 2 and 100, as values from 80 up all belong to 2.
      const uint32_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
      out = std::to_string(x) + "." + std::to_string(v - 40 * x);
      first = false;
    } else {
      out += "." + std::to_string(v);
    }
  }
  return out;
}

std::string BerContentText(uint8_t tag, std::string_view content) {
  std::string text = BerContentTextWhole(tag, content);
  // A short text: cut silently.
  if (text.size() > kTextMax) text.resize(kTextMax);
  return text;
}

void BerReadValue(size_t& pos, std::string_view buf, uint8_t& tag, std::string& text) {
  tag = kBerNull;
  text.clear();
  if (pos >= buf.size()) return;
  const uint8_t read_tag = Byte(buf, pos);
  size_t length = 0;
  if (!BerReadHeader(pos, buf, tag, length)) {
    tag = read_tag;
    // Moves to the end so that a caller reading on in a loop finishes instead of meeting the same
    // element again.
    pos = buf.size();
    return;
  }
  const std::string_view content = buf.substr(pos, length);
  // BerReadHeader has already moved pos to the content, so the next call reads the first inner
  // element.
  if (tag & kBerConstructed) {
    text.assign(content.substr(0, kTextMax));
    return;
  }
  pos += length;
  text = BerContentText(tag, content);
}

namespace {

std::string BerContentTextWhole(uint8_t tag, std::string_view content) {
  switch (tag) {
    case kBerBoolean:
    case kBerInteger:
    case kBerEnumerated: {
      if (content.empty()) return "0";
      // Past 8 bytes only the low ones count; SNMP integers have 4.
      int64_t v = (Byte(content, 0) & 0x80) ? -1 : 0;
      for (size_t i = 0; i < content.size(); ++i) {
        // Starting from the sign, a single 0xFE becomes -2. The shift is made on an unsigned value
        // to avoid shifting a negative one.
        v = int64_t(uint64_t(v) << 8) | Byte(content, i);
      }
      return std::to_string(v);
    }
    case kSnmpCounter:
    case kSnmpGauge:
    case kSnmpTimeTicks:
    case kSnmpUInteger32: {
      // No sign here: the same 0xFE is 254.
      uint64_t v = 0;
      for (size_t i = 0; i < content.size(); ++i) v = (v << 8) | Byte(content, i);
      return std::to_string(v);
    }
    case kSnmpIpAddress: {
      std::string out;
      for (size_t i = 0; i < content.size(); ++i) {
        if (i > 0) out += '.';
        out += std::to_string(Byte(content, i));
      }
      return out;
    }
    case kBerOid:
      return BerOidToText(content);
    case kBerNull:
      return {};
    default:
      return std::string(content.substr(0, kTextMax));
  }
}

}  // namespace
