// M-Bus link-layer frames (EN 13757-2) as the station sends and receives
// them, and the deframer that cuts them out of the received byte stream.
//
// Frames, multi-byte numbers low byte first:
//   single character  E5                                   received
//   short frame       10 C A CS 16                         sent; received ones are dropped
//   long frame        68 L L 68 C A CI data... CS 16       sent and received
//   list frame        D8 N(2) ... D8 body... CS 16         received (radio device list)
// L counts C through the last data byte; CS is the sum modulo 256 of the
// same bytes (C and A in a short frame). A list frame is N + 8 bytes long.
//
// The deframer holds no timers and writes no trace: the session owns its
// answer timer and its trace, and is told what each chunk completed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint8_t kMBusAck = 0xE5;
inline constexpr uint8_t kMBusShortStart = 0x10;
inline constexpr uint8_t kMBusLongStart = 0x68;
inline constexpr uint8_t kMBusListStart = 0xD8;
inline constexpr uint8_t kMBusStop = 0x16;

// C fields sent; the frame count bit (FCB) is 0x20.
inline constexpr uint8_t kMBusSndNke = 0x40;
inline constexpr uint8_t kMBusSndUd = 0x53;
inline constexpr uint8_t kMBusSndUdFcb = 0x73;
inline constexpr uint8_t kMBusReqUd2 = 0x5B;
inline constexpr uint8_t kMBusReqUd2Fcb = 0x7B;
// RSP_UD: 0x08, 0x18 and 0x28 (access and data-flow bits either way).
bool MBusIsDataResponse(uint8_t c);

// A fields: 0..250 primary, 253 the slave selected by secondary address;
// 251 marks in a site that no new primary address is pending.
inline constexpr uint8_t kMBusLastPrimaryAddress = 250;
inline constexpr uint8_t kMBusNoNewAddress = 251;
inline constexpr uint8_t kMBusSelectedAddress = 253;

// CI fields.
inline constexpr uint8_t kMBusCiApplicationReset = 0x50;
inline constexpr uint8_t kMBusCiDataSend = 0x51;
inline constexpr uint8_t kMBusCiSelectSlave = 0x52;
inline constexpr uint8_t kMBusCiVariableData = 0x72;
inline constexpr uint8_t kMBusCiFixedData = 0x76;

// Offsets in the 12-byte header of a 0x72 response; records follow it.
inline constexpr size_t kMBusHeaderIdent = 0;
inline constexpr size_t kMBusHeaderManufacturer = 4;
inline constexpr size_t kMBusHeaderVersion = 6;
inline constexpr size_t kMBusHeaderMedium = 7;
inline constexpr size_t kMBusHeaderAccess = 8;
inline constexpr size_t kMBusHeaderStatus = 9;
inline constexpr size_t kMBusHeaderConfig = 10;
inline constexpr size_t kMBusHeaderSize = 12;

uint8_t MBusChecksum(std::span<const uint8_t> bytes);
std::vector<uint8_t> MBusShortFrame(uint8_t c, uint8_t a);
// Data past 252 bytes does not fit L: the frame is empty then.
std::vector<uint8_t> MBusLongFrame(uint8_t c, uint8_t a, uint8_t ci, std::span<const uint8_t> data);
// Bytes as hex pairs separated by '|', as the trace writes frames.
std::string MBusHexBytes(std::span<const uint8_t> bytes);

enum class EMBusDeframe : uint8_t {
  Waiting,        // the accumulator waits for more bytes
  Ack,            // a single character E5
  Data,           // a long frame: c, a, ci and data are set
  List,           // a list frame: data holds the device list
  Dropped,        // a short frame, taken out and dropped
  ChecksumError,  // a whole frame whose checksum or shape failed: dropped
  Overflow,       // the accumulator passed the longest frame: emptied
};

struct TMBusDeframed {
  EMBusDeframe status = EMBusDeframe::Waiting;
  uint8_t c = 0;
  uint8_t a = 0;
  uint8_t ci = 0;
  std::vector<uint8_t> data{};
};

// The trace lines of a frame whose checksum failed, the chunk in hex.
inline constexpr std::string_view kMBusChecksumErrorLine = "## Error Checksum Error : Possible Collision";
std::string MBusErrorChunkLine(std::span<const uint8_t> chunk);

class TMBusDeframer {
 public:
  // The longest frame: a list frame of N = 0xFFFF.
  static constexpr size_t kMaxBytes = 0xFFFF + 8;

  // Appends one received chunk and takes out what it completes. A chunk that
  // is exactly E5 first empties the accumulator, so an acknowledgement
  // always wins over a partial frame left by a collision.
  TMBusDeframed Push(std::span<const uint8_t> chunk);
  // Whether the accumulator ends with a stop byte or is a lone E5.
  bool Complete() const;
  void Clear() { acc_.clear(); }
  size_t Size() const { return acc_.size(); }

 private:
  TMBusDeframed TakeLong();
  TMBusDeframed TakeList();
  TMBusDeframed TakeShort();

  std::vector<uint8_t> acc_;
};
