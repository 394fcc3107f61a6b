// Modbus frames: the exchange record a site fills, the three framings (TCP
// with its 7-byte header, RTU with a CRC-16, ASCII hexadecimal text with an
// LRC), and the readers that find one frame in received bytes and take its
// PDU apart.
//
// Reading rules:
// - A TCP frame is reassembled by the length of its header: bytes of the
//   next frame stay in the buffer, a frame split over several segments is
//   read once it is whole; a header that can never be right (protocol not
//   0, length outside 2..254) drops everything received.
// - An RTU frame's length comes from its function code (the expected-length
//   table); its CRC is always checked.
// - An ASCII frame runs from ':' to CR; its LRC is always checked.
// - Nothing is ever read past what was received; what cannot be a frame is
//   dropped with a reason that names the fault ("#CRC# ", "#Length# ").
//
// Pure functions on bytes: no tree, no link.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TBuffer;

enum class TModbusFraming : uint8_t { kTcp, kRtu, kAscii };

// Value bytes a record carries (the byte count of a PDU is one byte).
inline constexpr size_t kModbusDataMax = 255;
// Request numbers a record keeps (one per point of a range).
inline constexpr size_t kModbusRequestNumbersMax = 1000;
// Unit and PDU of the largest TCP frame (the header's length field).
inline constexpr uint16_t kModbusTcpLengthMax = 254;
// An ASCII frame carries at most this many bytes before hexadecimal coding.
inline constexpr size_t kModbusAsciiBytesMax = 127;

// Exchange states.
enum : uint8_t {
  kModbusStateNone = 0,
  kModbusStateDone = 1,      // prepared, or answered normally
  kModbusStateExc1 = 2,      // exception code 1 .. 4 received or to send
  kModbusStateExc2 = 3,
  kModbusStateExc3 = 4,
  kModbusStateExc4 = 5,
  kModbusStateTimeOut = 6,
  kModbusStateOther = 7,     // another exception code, or nothing accepted
};

// The record of the exchange in progress of one site.
struct TModbusExchange {
  uint8_t State = kModbusStateNone;
  uint8_t Function = 0;  // bit 7: an exception
  uint16_t Address = 0;
  uint16_t ExportNumber = 0;
  uint16_t Quantity = 0;
  std::vector<uint8_t> Data;  // at most kModbusDataMax
  uint8_t Unit = 0;
  uint16_t Transaction = 0;
  uint16_t Protocol = 0;
  std::string RangePath;                // 127
  std::vector<uint16_t> RequestNumbers;  // at most kModbusRequestNumbersMax

  void Clear() { *this = TModbusExchange{}; }
};

// The frame of a record into out (emptied first): a master request or a
// slave reply (an exception reply for states 2..5). False, out empty, when
// nothing is to be sent: state 0, or a function without a layout.
bool BuildModbusFrame(const TModbusExchange& record, TModbusFraming framing, bool master,
                      TBuffer& out);

// Bytes as upper-case hexadecimal pairs separated by '|'.
std::string ModbusHexPairs(std::span<const uint8_t> bytes);

// One frame found at the start of received bytes.
struct TModbusFrame {
  std::vector<uint8_t> Bytes;  // unit and PDU
  uint16_t Transaction = 0;    // TCP only
  std::string TraceText;       // as received: hexadecimal pairs, or the ASCII text
};

enum class TModbusScan : uint8_t {
  kWait,     // not whole yet: the bytes stay
  kFrame,    // a frame: its bytes were taken out of the buffer
  kDropped,  // not a frame: bytes were dropped (reason given)
};

// Looks for one frame at the start of rx. The RTU expected length depends
// on the role (a master reads replies, a slave requests). Noise (the chunk
// a dialect drops whole) is the caller's business.
TModbusScan FindModbusFrame(TBuffer& rx, TModbusFraming framing, bool master, TModbusFrame& frame,
                            std::string& reason);

// The expected length of an RTU frame from its first bytes (at least 7 are
// looked at when there): 0 for a function that has no frame of that role.
size_t ModbusRtuExpectedLength(std::span<const uint8_t> bytes, bool master);

// What a master makes of a reply frame (unit and PDU).
enum class TModbusReply : uint8_t {
  kDone,      // Code and the record's fields are set
  kIgnored,   // left for a later, better reply (the request stays pending)
  kRejected,  // not the reply to the pending request
};

// Takes a reply apart for the pending request (function, quantity). Code: 0
// data read, 1 write acknowledged, 2..5 exception 1..4, 7 other exception.
// The record gets function, address, quantity and data.
TModbusReply ParseModbusReply(std::span<const uint8_t> frame, uint8_t pending_function,
                              uint16_t pending_quantity, TModbusExchange& record, uint8_t& code,
                              std::string& reason);

// Takes a request apart into the record (function, address, quantity,
// data); false for a function the slave does not serve or a short frame.
bool ParseModbusRequest(std::span<const uint8_t> frame, TModbusExchange& record,
                        std::string& reason);

// The quantity limits of a request: reads of bits 1..2000, of registers
// 1..125, of 32-bit values 1..63; writes of bits 1..1968 and of registers
// 1..123, with a byte count that matches the quantity.
bool ModbusRequestQuantityValid(const TModbusExchange& request);
