// enOcean gateway frames: ESP3 packets (CRC-8 framed) and ESP2 telegrams
// (14 bytes with a byte sum), the readers that cut them out of the byte
// stream one byte at a time, and the frames the station sends.
//
// ESP3 packet:  55 | n(2, MSB first) m | type | CRC8H | data(n) opt(m) | CRC8D
//   CRC8H covers n, m and type; CRC8D covers data and optional data.
//   Radio telegram (type 1) data: RORG, payload, sender ID(4), status.
//   Optional data: sub-telegram, destination ID(4), dBm, security level.
// ESP2 telegram: A5 5A | header | ORG | DB3..DB0 | sender ID(4) | status | sum
//
// The readers hold no timers and write no trace: the session hands them the
// arrival time of each byte and traces what they report. Both readers are
// bounded: a packet that would pass kMaxBytes is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Radio telegram types: ESP3 RORG codes and their ESP2 ORG counterparts.
inline constexpr uint8_t kEnOceanRps = 0xF6;
inline constexpr uint8_t kEnOcean1bs = 0xD5;
inline constexpr uint8_t kEnOcean4bs = 0xA5;
inline constexpr uint8_t kEnOceanVld = 0xD2;
inline constexpr uint8_t kEnOceanUte = 0xD4;
inline constexpr uint8_t kEnOceanEsp2Rps = 5;
inline constexpr uint8_t kEnOceanEsp21bs = 6;
inline constexpr uint8_t kEnOceanEsp24bs = 7;
// ESP2 answer of the gateway to the base-ID query.
inline constexpr uint8_t kEnOceanEsp2BaseIdAnswer = 0x98;

// ESP3 packet types the station reads or writes.
inline constexpr uint8_t kEnOceanPacketRadio = 1;
inline constexpr uint8_t kEnOceanPacketResponse = 2;
inline constexpr uint8_t kEnOceanPacketCommand = 5;
inline constexpr uint8_t kEnOceanCoReadIdBase = 0x08;

inline constexpr size_t kEnOceanVarDataMax = 15;

// One decoded telegram; every field 0 unless set.
struct TEnOceanTelegram {
  uint8_t addressByte = 0;  // ESP2: the byte after the sync bytes
  uint8_t type = 0;         // RORG, ORG, or an ESP3 response's return code
  uint32_t data = 0;        // DB3 in bits 24-31 .. DB0 in 0-7; RPS/1BS byte in 24-31
  uint32_t senderId = 0;    // first byte on the air in bits 24-31; a response's base ID
  uint8_t status = 0;       // flags in the upper nibble, repeater count in the lower
  uint8_t radioLevel = 0;   // dBm below 0; 255 when not measured (ESP2)
  std::string varData;      // VLD and UTE payload, at most 15 bytes in air order
  bool operator==(const TEnOceanTelegram&) const = default;

  uint8_t Db(int index) const { return static_cast<uint8_t>(data >> (8 * index)); }
};

// The ESP3 CRC-8: polynomial 0x07, start 0, no reflection, no final xor.
uint8_t EnOceanCrc8(std::span<const uint8_t> bytes);
// Low byte of the sum of the bytes, plus 1 when plusOne is set.
uint8_t EnOceanESP2Checksum(bool plusOne, std::span<const uint8_t> bytes);
// A repetition of the same telegram (through a repeater: only the repeater
// count differs). 4BS of either protocol counts as one type.
bool EnOceanSameTelegram(const TEnOceanTelegram& a, const TEnOceanTelegram& b);
// A 4BS teach-in query that carries its profile (DB0 bits 3-7 = 10000).
bool EnOceanIsTeachInQuery(const TEnOceanTelegram& telegram);
bool EnOceanIs4bs(uint8_t type);

// What a reader says of the byte it was fed.
enum class EEnOceanFeed : uint8_t {
  Done = 0,   // the byte completed a telegram, which is filled in
  More = 1,   // more bytes are needed
  Bad = 20,   // a whole packet failed its check, or its content is not ours
};

// ESP3 receiver. A byte that comes more than kByteGapMs after the one
// before, while a packet is incomplete, drops the partial packet and is read
// as the possible start of the next one.
class TEnOceanEsp3Reader {
 public:
  static constexpr size_t kMaxBytes = 255;
  static constexpr uint64_t kByteGapMs = 2000;

  EEnOceanFeed Feed(uint8_t byte, uint64_t nowMs, TEnOceanTelegram& out);
  // The packet's bytes held so far, without CRC8D; after Bad, those of the
  // packet that failed (for the error trace) until the next sync byte.
  std::span<const uint8_t> Held() const { return buffer_; }
  // Of the packet last completed.
  uint8_t PacketType() const { return buffer_.size() > 4 ? buffer_[4] : 0; }
  uint8_t LastCrc() const { return lastCrc_; }
  void Reset();

 private:
  EEnOceanFeed Complete(uint8_t crc, TEnOceanTelegram& out) const;

  std::vector<uint8_t> buffer_;
  uint8_t state_ = 1;
  uint16_t dataLength_ = 0;
  uint8_t optionalLength_ = 0;
  uint8_t lastCrc_ = 0;
  uint64_t lastByteMs_ = 0;
};

// ESP2 receiver on the caller's buffer. plusOne: expect the standard sum
// (offsets 2..12); clear, one less. stc: a 1BS (type 6) telegram keeps its
// data byte in the last data position, as RPS and 1BS of ESP3 do.
// The buffer is emptied on Done and on Bad.
EEnOceanFeed EnOceanFeedESP2Byte(bool plusOne, uint8_t byte, std::string& buffer, bool stc,
                                 TEnOceanTelegram& out);
inline constexpr size_t kEnOceanEsp2Size = 14;

// Hex transport: characters taken in pairs; a trailing odd one is lost.
std::vector<uint8_t> EnOceanHexToBytes(std::string_view text);
std::string EnOceanBytesToHex(std::span<const uint8_t> bytes);

// Frames sent.
std::vector<uint8_t> EnOceanEsp3Packet(uint8_t packetType, std::span<const uint8_t> data,
                                       std::span<const uint8_t> optional);
std::vector<uint8_t> EnOceanEsp3BaseIdQuery();
// serial: the telegram is followed by the address byte of the last one heard.
std::vector<uint8_t> EnOceanEsp2BaseIdQuery(bool serial, uint8_t addressByte);
// typeAndData: the type byte then DB3..DB0.
std::vector<uint8_t> EnOceanEsp3Answer(std::span<const uint8_t, 5> typeAndData, uint32_t senderId,
                                       uint32_t destinationId);
std::vector<uint8_t> EnOceanEsp2Answer(std::span<const uint8_t, 5> typeAndData, uint32_t senderId,
                                       bool serial, uint8_t addressByte);

// Trace texts.
std::string EnOceanESP2TraceText(const TEnOceanTelegram& telegram, uint8_t checksum);
std::string EnOceanEsp3RadioTraceText(const TEnOceanTelegram& telegram, uint8_t crc);
std::string EnOceanResponseTraceText(const TEnOceanTelegram& telegram);
std::string EnOceanSentTraceText(std::span<const uint8_t, 5> typeAndData, uint32_t senderId, uint8_t crc);
// Bytes as upper-case hex pairs separated by '|'.
std::string EnOceanHexBytes(std::span<const uint8_t> bytes);

// The same telegram heard again within 2 s of uptime (directly and through
// a repeater) is dropped; later it counts again.
class TEnOceanRepeatFilter {
 public:
  static constexpr uint32_t kWindowS = 2;
  // True when the telegram is new; it then becomes the last one accepted.
  bool Accept(const TEnOceanTelegram& telegram, uint32_t uptimeS);
  const TEnOceanTelegram& Last() const { return last_; }
  uint32_t LastSecond() const { return lastSecond_; }
  void Restart(uint32_t uptimeS) { lastSecond_ = uptimeS; }

 private:
  TEnOceanTelegram last_;
  uint32_t lastSecond_ = 0;
  bool any_ = false;
};
