// The IEC 60870-5-104 wire format: APDU framing (start 0x68, length L,
// four control bytes), the I, S and U formats, the ASDU header with its
// configurable field sizes, and the CP56Time2a / CP24Time2a time tags.
//
// Everything here is pure byte work, so the session (iec104_driver.h) and
// the fuzz target share one bounded reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t kIec104Start = 0x68;
// L counts the four control bytes and the ASDU: 4..253.
inline constexpr uint8_t kIec104LengthMin = 4;
inline constexpr uint8_t kIec104LengthMax = 253;
inline constexpr size_t kIec104AsduMax = 249;

// U-frame functions.
enum : uint8_t {
  kIec104StartDtAct = 0x07,
  kIec104StartDtCon = 0x0B,
  kIec104StopDtAct = 0x13,
  kIec104StopDtCon = 0x23,
  kIec104TestFrAct = 0x43,
  kIec104TestFrCon = 0x83,
};

enum class TIec104Format : uint8_t { kI, kS, kU };

// What the stream reader finds at the start of the received bytes.
enum class TIec104Scan : uint8_t {
  kWait,     // not a whole APDU yet
  kFrame,    // one APDU of `length` bytes
  kInvalid,  // bytes that are no APDU: the link has lost its framing
};

struct TIec104Split {
  TIec104Scan Scan = TIec104Scan::kWait;
  size_t Length = 0;       // of the APDU, start byte included
  std::string Reason;      // for kInvalid
};

// Looks at the head of a byte stream. A frame must begin with 0x68 and
// carry a length of 4..253; an I-frame needs at least its ASDU type, VSQ
// and one cause byte.
TIec104Split Iec104SplitFrame(std::string_view bytes);

// One APDU as read; the views point into the caller's bytes.
struct TIec104Apdu {
  TIec104Format Format = TIec104Format::kU;
  uint16_t SendSeq = 0;     // the field as sent: number << 1
  uint16_t ReceiveSeq = 0;  // likewise
  uint8_t Function = 0;     // U-frames
  std::string_view Asdu;    // I-frames
};

// Reads a whole APDU (as split above); false for a frame shorter than 6
// bytes or a U-frame whose function is not one of the six.
bool Iec104ReadApdu(std::string_view frame, TIec104Apdu& out);

// The sizes of the ASDU header fields (connection parameters 40..42).
struct TIec104Sizes {
  uint8_t CommonAddress = 2;  // 1..2
  uint8_t Cause = 2;          // 1..2
  uint8_t Ioa = 3;            // 1..3
};

struct TIec104Asdu {
  uint8_t Type = 0;
  uint8_t Vsq = 0;
  uint8_t Cause = 0;       // low 6 bits: the cause; 0x40 P/N; 0x80 test
  uint8_t Originator = 0;  // 0 with a one-byte cause field
  uint16_t CommonAddress = 0;
  std::string_view Objects;  // what follows the header
};

// False when the ASDU is shorter than its header.
bool Iec104ReadAsdu(std::string_view asdu, const TIec104Sizes& sizes, TIec104Asdu& out);
// Reads the information object address at the start of the objects; false
// when too short.
bool Iec104ReadIoa(std::string_view objects, const TIec104Sizes& sizes, uint32_t& ioa);

// Frame builders.
std::string Iec104UFrame(uint8_t function);
std::string Iec104SFrame(uint16_t receive_seq);
std::string Iec104IFrame(uint16_t send_seq, uint16_t receive_seq, std::string_view asdu);
// type, VSQ, cause (cause byte, then originator), common address, payload.
std::string Iec104Asdu(const TIec104Sizes& sizes, uint8_t type, uint8_t vsq, uint8_t cause,
                       uint8_t originator, uint16_t common_address, std::string_view payload);
void Iec104AppendLe(std::string& out, uint32_t value, uint8_t bytes);

// CP56Time2a of a station time in seconds: milliseconds (seconds x 1000),
// minutes, hours with the SU bit, day with the day of week, month, year.
std::string Iec104Cp56(int32_t secs, bool summer);
// The date a received CP56Time2a carries (seconds since 2000; ms dropped);
// false when the bytes are too few or the date is outside the calendar.
bool Iec104ReadCp56(std::string_view bytes, int32_t& secs, uint16_t& ms);

// Hex of bytes, upper case, space separated: the trace form.
std::string Iec104Hex(std::string_view bytes);
