// The IPv4 layer of the station's own stack, on the wire: the Internet
// checksum, the header record and its reader, the one-line trace text of a
// header, and the reassembly buffer of fragments.
//
// Everything here reads outside bytes and is bounded: a reader never looks
// past the bytes it was given and answers false for what it cannot take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Transport kinds of the own stack.
enum : uint8_t {
  kIpKindOther = 0,
  kIpKindUdp = 1,
  kIpKindTcp = 2,
  kIpKindIcmp = 3,
};

inline constexpr uint32_t kIpBroadcast = 0xFFFFFFFFu;
inline constexpr uint16_t kIpHeaderSize = 20;
inline constexpr uint32_t kIpMaxDatagram = 65535;

// The fields of one IPv4 header, read field by field.
struct TIPHeader {
  uint8_t Precedence = 0;  // the high three bits of the type-of-service byte
  uint8_t R = 0, D = 0, E = 0;
  uint16_t Ident = 0;
  uint8_t DF = 0, MF = 0;
  uint16_t Offset = 0;  // in bytes
  uint8_t TimeToLive = 0;
  uint8_t Kind = kIpKindOther;
  uint32_t Source = 0;
  uint32_t Dest = 0;
  bool Security = false;
  uint16_t SecS = 0, SecC = 0, SecH = 0;
  uint32_t SecTCC = 0;
  bool RecordRoute = false;
  uint8_t RecordRouteLength = 0;
  bool StreamId = false;
  uint16_t Stream = 0;
  uint16_t TotalLength = 0;
  uint16_t HeaderLength = 0;
  uint16_t DataLength = 0;
  uint8_t Interface = 0;
};

uint16_t ReadBE16(const uint8_t* p);
uint32_t ReadBE32(const uint8_t* p);
void WriteBE16(uint8_t* p, uint16_t v);
void WriteBE32(uint8_t* p, uint32_t v);

// RFC 1071 over the bytes, starting from the (unfolded) initial sum.
uint16_t InternetChecksum(std::span<const uint8_t> bytes, uint32_t initial);
// The unfolded sum of the 12-byte pseudo header of TCP and UDP.
uint32_t PseudoHeaderSum(uint32_t source, uint32_t dest, uint8_t kind, uint16_t length);

uint8_t IpProtoKind(uint8_t protocol);
uint8_t IpProtoNumber(uint8_t kind);

// The type-of-service byte (RFC 791): precedence in the high three bits,
// then delay (D, 0x10), throughput (E, 0x08) and reliability (R, 0x04).
uint8_t TosByte(const TIPHeader& h);

// Reads and checks a header: version 4, 5 <= IHL, checksum, total length
// within the bytes and not shorter than the header, options well formed.
bool ParseIpHeader(std::span<const uint8_t> bytes, TIPHeader& out);

// Writes the 20-byte header (no options) with its checksum.
void WriteIpHeader(const TIPHeader& h, uint8_t* out);

// "IPv4  P=0  Service=r/d/e  Id=00012 ..." (at most 255 characters).
std::string IpHeaderText(const TIPHeader& h);

// ---------------------------------------------------------------------------
// Reassembly

// The bytes of one datagram put together from its fragments: up to 32
// separate ranges of received bytes.
class TFragmentBuffer {
 public:
  static constexpr size_t kMaxRanges = 32;
  struct TRange {
    uint32_t Start = 0;
    uint32_t End = 0;  // exclusive
  };

  // Stores the bytes at the offset; false when nothing is given, the
  // datagram would pass 65535 bytes or a 33rd separate range is needed.
  bool Add(std::span<const uint8_t> bytes, uint32_t offset);
  // One range from 0.
  bool Complete() const { return count_ == 1 && ranges_[0].Start == 0; }
  size_t RangeCount() const { return count_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The length of the range from 0 (what has been put together so far).
  uint32_t Length() const { return Complete() ? ranges_[0].End : 0; }

 private:
  std::vector<uint8_t> bytes_;
  std::array<TRange, kMaxRanges> ranges_{};
  size_t count_ = 0;
};
