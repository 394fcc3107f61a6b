// SNMP messages (RFC 1157 and community-based SNMPv2): one message per UDP
// datagram, built whole and read whole.
//
// A message is SEQUENCE { version, community, PDU }; the PDU is either the
// SNMPv1 Trap-PDU (0xA4: enterprise, agent address, generic and specific
// trap, time stamp, bindings) or { request-id, error-status, error-index,
// bindings }, the bindings being a SEQUENCE of SEQUENCE { OID, value }.
// Reading checks that every element lies inside its parent and that the
// message fills the datagram exactly; anything else is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PDU tags.
enum : uint8_t {
  kSnmpGetRequest = 0xA0,
  kSnmpGetNextRequest = 0xA1,
  kSnmpGetResponse = 0xA2,
  kSnmpSetRequest = 0xA3,
  kSnmpTrapV1 = 0xA4,
  kSnmpTrapV2 = 0xA7,
};

// Error status values the agent answers.
enum : int32_t {
  kSnmpNoError = 0,
  kSnmpNoSuchName = 2,
};

// A binding as read: its name, its value's tag, the value as text
// (BerContentText) and its raw content bytes.
struct TSnmpReadBinding {
  std::string Name;
  uint8_t Tag = 0;
  std::string Text;
  std::string Raw;
};

struct TSnmpReadMessage {
  int32_t Version = 0;
  std::string Community;  // at most 255 bytes
  uint8_t Pdu = 0;
  int32_t RequestId = 0;
  int32_t ErrorStatus = 0;
  int32_t ErrorIndex = 0;
  std::vector<TSnmpReadBinding> Bindings;
};

// A binding to write: its OID text and its whole value element (tag,
// length, content).
struct TSnmpWriteBinding {
  std::string Name;
  std::string Value;
};

struct TSnmpWriteMessage {
  int32_t Version = 0;
  std::string Community;
  uint8_t Pdu = kSnmpGetRequest;
  int32_t RequestId = 1;
  int32_t ErrorStatus = 0;
  int32_t ErrorIndex = 0;
  std::vector<TSnmpWriteBinding> Bindings;
};

// The value elements the station writes.
std::string SnmpNullValue();
std::string SnmpIntegerValue(uint8_t tag, int64_t value);
std::string SnmpTextValue(uint8_t tag, std::string_view text);
std::string SnmpOidValue(std::string_view oid);

std::string SnmpBuildMessage(const TSnmpWriteMessage& message);
// False when the bytes are not exactly one well-formed SNMP message.
bool SnmpParseMessage(std::string_view bytes, TSnmpReadMessage& out);
// The number of bytes of the message whose header starts the buffer (outer
// header and content); 0 while the header itself is not whole or is
// malformed.
size_t SnmpMessageSize(std::string_view bytes);
// The bytes in upper-case hexadecimal pairs, with the community's bytes
// shown as 2A ("*"): a community is a password and stays out of traces.
std::string SnmpTraceHex(std::string_view bytes);
// The value bytes of a DateAndTime (year on two bytes, month, day, hour,
// minute, second) as "2023-12-12 21:30:00"; empty when fewer than 7 bytes.
std::string SnmpDateAndTimeText(std::string_view raw);
