// Euridis frames: the 12-byte request addressed to a meter or concentrator
// of the French distribution network and the answer it sends back.
//
//   request: 0x0C, 6 address bytes, 0x00 0x01 command, CRC-16 (low byte first)
//   answer:  L, 6 address bytes, 1 byte, status (2: data follow), 1 byte,
//            L - 12 data bytes, CRC-16 (the CRC over the whole frame is 0)
//
// The CRC is the reflected 0xA001 CRC-16, but the two ways of reaching a
// meter start it differently: 0xFFFF on the bus through a field-bus serial
// port, 0 through the meter-reading module. Each transport keeps its own
// start value below; one of the two may well be a slip in the description
// of the peers, and only a real meter of each kind can tell which.
//
// The address is 12 hexadecimal characters; the frame carries them from the
// end, two by two (characters 11-12 first). A shorter address is completed
// with '9', a character that is not a hexadecimal digit counts as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint16_t kEuridisBusCrcStart = 0xFFFF;
inline constexpr uint16_t kEuridisModuleCrcStart = 0x0000;

inline constexpr size_t kEuridisRequestSize = 12;
inline constexpr uint8_t kEuridisStatusData = 2;
inline constexpr size_t kEuridisDataMax = 255;
// The bus link's receive buffer: enough for any answer, never more.
inline constexpr size_t kEuridisReceiveMax = 512;

using TEuridisAddress = std::array<uint8_t, 6>;

TEuridisAddress EuridisAddressBytes(std::string_view address);
// The command byte of a bus meter type 0..5 (0x70 beyond).
uint8_t EuridisBusCommand(int bus_type);
// The command byte of a catalogue meter type read through the module.
uint8_t EuridisModuleCommand(int meter_type);
// The request with the CRC of its transport.
std::vector<uint8_t> EuridisRequest(const TEuridisAddress& address, uint8_t command, uint16_t crc_start);

// The bus link's reception: bytes are gathered until they hold a whole
// frame whose CRC checks, wherever it starts; the bytes are then dropped.
class TEuridisBusReceiver {
 public:
  // The frame after its length byte when one is complete, else nothing.
  std::optional<std::vector<uint8_t>> Push(std::span<const uint8_t> bytes);
  void Clear() { buffer_.clear(); }
  size_t Held() const { return buffer_.size(); }

 private:
  std::vector<uint8_t> buffer_;
};

enum class EEuridisAnswer { kData, kOtherAddress, kBadStatus, kBadCrc, kShort };

struct TEuridisReading {
  EEuridisAnswer result = EEuridisAnswer::kShort;
  std::vector<uint8_t> data;  // at most kEuridisDataMax bytes
};

// A bus answer (the frame after its length byte, CRC already checked).
TEuridisReading EuridisReadBusAnswer(std::span<const uint8_t> frame, const TEuridisAddress& sent);
// The answer bytes the meter-reading module hands over (the whole frame
// with its length byte and CRC).
TEuridisReading EuridisReadModuleAnswer(std::span<const uint8_t> answer, const TEuridisAddress& sent);
// The unsigned value of count bytes from offset, least significant first;
// nothing when they lie beyond the data.
std::optional<uint32_t> EuridisValue(std::span<const uint8_t> data, int offset, int count);
// Bytes as a trace line shows them: two hexadecimal digits each, '|' between.
std::string MeterTraceHex(std::span<const uint8_t> bytes);
