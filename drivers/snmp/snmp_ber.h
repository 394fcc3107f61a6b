// The ASN.1 BER pieces of SNMP: lengths, integers, sub-identifiers, OIDs,
// one element read as a tag and a text, and the SNMP type codes.
//
// Bytes travel as std::string (one char per byte). Reading never passes the
// end of what it is given. Lengths are written in the short form up to 127
// and in the long form beyond; both forms are read (a length of more than
// four length bytes, or the indefinite form, is refused). Integers are
// written in the fewest two's-complement bytes; the unsigned SNMP types
// (Counter, Gauge, TimeTicks, UInteger32) are read and written as unsigned
// 32-bit values, so a counter of 2^31 or more stays positive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SNMP type codes (an address's "Kind").
enum : uint8_t {
  kSnmpKindInteger = 0,
  kSnmpKindBitString = 1,
  kSnmpKindOctetString = 2,
  kSnmpKindNull = 3,
  kSnmpKindIpAddress = 4,
  kSnmpKindCounter = 5,
  kSnmpKindGauge = 6,
  kSnmpKindTimeTicks = 7,
  kSnmpKindUInteger32 = 8,
  kSnmpKindTable = 9,
};

// BER and SNMP tags.
enum : uint8_t {
  kBerBoolean = 0x01,
  kBerInteger = 0x02,
  kBerBitString = 0x03,
  kBerOctetString = 0x04,
  kBerNull = 0x05,
  kBerOid = 0x06,
  kBerEnumerated = 0x0A,
  kBerSequence = 0x30,
  kBerConstructed = 0x20,
  kSnmpIpAddress = 0x40,
  kSnmpCounter = 0x41,
  kSnmpGauge = 0x42,
  kSnmpTimeTicks = 0x43,
  kSnmpOpaque = 0x44,
  kSnmpUInteger32 = 0x47,
  kSnmpNoSuchObject = 0x80,
  kSnmpNoSuchInstance = 0x81,
  kSnmpEndOfMibView = 0x82,
};

// The tag a type code writes; 0 for 9 ("Table") and codes past it.
uint8_t SnmpTypeTag(int32_t code);
// The type code of a received tag (2, OctetString, for a tag not listed).
uint8_t SnmpTagType(uint8_t tag);
// Counter, Gauge, TimeTicks, UInteger32.
bool SnmpTagUnsigned(uint8_t tag);

// ---- Writing ---------------------------------------------------------------

std::string BerEncodeSubId(uint32_t value);
void BerAppendLength(std::string& out, size_t length);
// Tag, length, content.
void BerAppendElement(std::string& out, uint8_t tag, std::string_view content);
// The fewest two's-complement bytes, most significant first.
std::string BerIntegerContent(int64_t value);
// The fewest bytes of a non-negative value, with a leading 0x00 when the
// first byte would otherwise have bit 7 set.
std::string BerUnsignedContent(uint32_t value);
// The content bytes of an OID text: dotted decimal fields, the first two
// combined as X.690 asks (40 X + Y) when the first is 0, 1 or 2; otherwise
// each field is one sub-identifier as it stands. A field is read loosely
// (an empty or non-numeric field is 0; a value past 2^32 - 1 stops there).
std::string BerOidFromText(std::string_view text);

// ---- Reading ---------------------------------------------------------------

// One base-128 sub-identifier at pos; false (pos unchanged) when it runs
// past the end or past 32 bits.
bool BerDecodeSubId(size_t& pos, std::string_view buf, uint32_t& value);
// A short- or long-form length at pos; false (pos unchanged) when it is
// malformed or runs past the end of buf.
bool BerReadLength(size_t& pos, std::string_view buf, size_t& length);
// The header of the element at pos: its tag and where its content lies;
// false when the header is malformed or the content runs past the end.
bool BerReadHeader(size_t& pos, std::string_view buf, uint8_t& tag, size_t& length);
// Dotted text of OID content bytes; empty when they are malformed.
std::string BerOidToText(std::string_view content);
// The text of a primitive element's content by its tag: signed decimal for
// BOOLEAN, INTEGER and ENUMERATED; unsigned decimal for the unsigned SNMP
// types; dotted bytes for IpAddress; dotted text for an OID; empty for
// NULL; the raw bytes for the others. At most 255 characters (cut).
std::string BerContentText(uint8_t tag, std::string_view content);
// One element at pos. Tag 5 and an empty text when nothing is left; the tag
// and an empty text when its content would pass the end (pos then at the
// end). A constructed element is entered, not consumed: pos stops at its
// first content byte. A primitive one is consumed and read by
// BerContentText.
void BerReadValue(size_t& pos, std::string_view buf, uint8_t& tag, std::string& text);
