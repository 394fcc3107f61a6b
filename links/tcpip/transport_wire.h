// The transports of the station's own stack, on the wire: UDP and ICMP echo
// (RFC 768, RFC 792) and TCP segments (RFC 793), each read into a plain
// record and written from one; sequence arithmetic; the trace text of a
// segment.
//
// Header-less continuation data (a datagram whose IP offset is not 0) is all
// data. A checksum is checked unless the IP record says more fragments
// follow (the bytes are then only a part of the message).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "links/tcpip/ip_wire.h"

struct TUDPRecord {
  uint8_t Precedence = 0;
  uint32_t Source = 0;
  uint16_t SourcePort = 0;
  uint32_t Dest = 0;
  uint16_t DestPort = 0;
  uint16_t DataLength = 0;
  uint16_t HeaderLength = 0;  // 8, or 0 for continuation data
};

// False for fewer than 8 bytes, a wrong checksum, or a length field shorter
// than the header or longer than the bytes received (the data handed on
// never reaches past what came).
bool ParseUdpHeader(std::span<const uint8_t> bytes, const TIPHeader& ip, TUDPRecord& out);
// The datagram (header and data) with its checksum.
std::vector<uint8_t> BuildUdpDatagram(const TUDPRecord& r, std::span<const uint8_t> data);

struct TICMPRecord {
  uint8_t Type = 0;
  uint8_t Code = 0;
  uint16_t Identifier = 0;
  uint16_t Sequence = 0;
  std::string Data;  // at most 255 bytes from byte 8
};

bool ParseIcmp(std::span<const uint8_t> bytes, const TIPHeader& ip, TICMPRecord& out);
// The echo reply to an echo request: the same message with type 0 and its
// checksum made again.
std::vector<uint8_t> IcmpEchoReply(std::span<const uint8_t> request);

// ---------------------------------------------------------------------------
// TCP

struct TTCPSegment {
  uint8_t Precedence = 0;
  uint32_t Source = 0;
  uint16_t SourcePort = 0;
  uint32_t Dest = 0;
  uint16_t DestPort = 0;
  uint32_t Seq = 0;
  uint32_t Ack = 0;
  uint16_t Urgent = 0;
  uint8_t URG = 0, ACK = 0, PSH = 0, RST = 0, SYN = 0, FIN = 0;
  uint16_t Window = 0;
  uint8_t HeaderLength = 0;
  uint8_t MssPresent = 0;
  uint16_t Mss = 0;
  uint16_t DataLength = 0;
};

// False for fewer than 20 bytes, a wrong checksum, or a data offset below
// 20 bytes or past the bytes received.
bool ParseTcpHeader(std::span<const uint8_t> bytes, const TIPHeader& ip, TTCPSegment& out);
// The segment (header, the MSS option on a SYN, data) with its checksum.
std::vector<uint8_t> BuildTcpSegment(const TTCPSegment& s, uint16_t mss,
                                     std::span<const uint8_t> data);

uint32_t SeqAdd(uint32_t a, uint32_t b);
uint32_t SeqSub(uint32_t a, uint32_t b);
// 0 equal, 1 a after b, 2 a before b (modulo 2^32).
int SeqCompare(uint32_t a, uint32_t b);
inline bool SeqLess(uint32_t a, uint32_t b) { return SeqCompare(a, b) == 2; }
inline bool SeqLessEq(uint32_t a, uint32_t b) { return SeqCompare(a, b) != 1; }

std::string TcpSegmentText(const TTCPSegment& s);
