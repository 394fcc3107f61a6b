/*
 * Builds request frames and takes answers apart, without touching ports or nodes. An address text
 * becomes bytes, which go into the request and later serve to recognise the answer. On the bus,
 * the receiver finds a frame in the byte stream and strips its length and CRC before the address
 * and status are checked; a module answer comes whole and has its CRC checked here. EuridisValue
 * then reads single numbers out of the data.
 */
#include "meters/teleinfo/euridis_frame.h"

#include "kernel/lib/crc.h"

namespace {

// A character that is not a hex digit counts as 0 and raises no error.
uint8_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return uint8_t(c - '0');
  if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
  return 0;
}

bool CrcChecks(std::span<const uint8_t> bytes, uint16_t start) {
  // Running the CRC on over the message's own two check bytes, low byte first, ends at 0 when
  // nothing was damaged.
  return bytes.size() >= 2 && Crc16Update(start, bytes.data(), bytes.size()) == 0;
}

// After the address: one byte, the status, one byte, then the data.
TEuridisReading ReadBody(std::span<const uint8_t> after_address) {
  TEuridisReading r;
  // Exactly three bytes are enough: the result is then kData with empty data, and the later read
  // of a value fails on its range check.
  if (after_address.size() < 3) return r;
  if (after_address[1] != kEuridisStatusData) {
    r.result = EEuridisAnswer::kBadStatus;
    return r;
  }
  const auto data = after_address.subspan(3);
  r.data.assign(data.begin(), data.begin() + std::min(data.size(), kEuridisDataMax));
  r.result = EEuridisAnswer::kData;
  return r;
}

}  // namespace

// Packs two digits per byte, last pair first: "123456789012" becomes 12 90 78 56 34 12 in hex.
// Short texts are filled up with 9 on the right, so "1234" gives 99 99 99 99 34 12, and an empty
// one gives all 99.
TEuridisAddress EuridisAddressBytes(std::string_view address) {
  std::string text(address.substr(0, 12));
  text.resize(12, '9');
  TEuridisAddress out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const size_t at = 10 - 2 * i;
    out[i] = uint8_t(HexDigit(text[at]) << 4 | HexDigit(text[at + 1]));
  }
  return out;
}

uint8_t EuridisBusCommand(int bus_type) {
  static constexpr uint8_t kCommands[] = {0x11, 0x70, 0x12, 0x30, 0x12, 0x70};
  return bus_type >= 0 && bus_type < 6 ? kCommands[bus_type] : 0x70;
}

// Gives the same commands as EuridisBusCommand with the type moved up by 6: 8 here and 2 there
// both yield 0x12.
uint8_t EuridisModuleCommand(int meter_type) {
  switch (meter_type) {
    case 6: return 0x11;
    case 8:
    case 10: return 0x12;
    case 9: return 0x30;
    default: return 0x70;
  }
}

std::vector<uint8_t> EuridisRequest(const TEuridisAddress& address, uint8_t command, uint16_t crc_start) {
  // Byte by byte: gcc's optimised build misreads a vector's inserts here.
  std::vector<uint8_t> frame;
  frame.reserve(kEuridisRequestSize);
  // The length byte covers the whole frame, itself and the CRC included, and goes into the CRC as
  // well.
  frame.push_back(uint8_t(kEuridisRequestSize));
  for (uint8_t b : address) frame.push_back(b);
  frame.push_back(0x00);
  frame.push_back(0x01);
  frame.push_back(command);
  const uint16_t crc = Crc16Update(crc_start, frame.data(), frame.size());
  frame.push_back(uint8_t(crc & 0xFF));
  frame.push_back(uint8_t(crc >> 8));
  return frame;
}

std::optional<std::vector<uint8_t>> TEuridisBusReceiver::Push(std::span<const uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // A line that never forms a frame keeps only what one frame may need.
  if (buffer_.size() > kEuridisReceiveMax) buffer_.erase(buffer_.begin(), buffer_.end() - kEuridisReceiveMax);
  // Every start is tried, not only the first byte: a noise byte read as a
  // long length would otherwise hide the answer behind it until its request
  // timed out.
  for (size_t start = 0; start < buffer_.size(); ++start) {
    const size_t length = buffer_[start];
    // Three is the least a frame can have, its length and two CRC bytes. A start whose length
    // reaches past the buffer may still be completed by later bytes, so it is passed over, not
    // removed.
    if (length < 3 || start + length > buffer_.size()) continue;
    if (!CrcChecks(std::span(buffer_).subspan(start, length), kEuridisBusCrcStart)) continue;
    // Length and CRC are left out: a length of 12 returns the 9 bytes at positions 1 to 9.
    std::vector<uint8_t> frame(buffer_.begin() + std::ptrdiff_t(start) + 1,
                               buffer_.begin() + std::ptrdiff_t(start + length) - 2);
    // Bytes behind the frame are dropped too, so one call yields at most one frame.
    buffer_.clear();
    return frame;
  }
  return std::nullopt;
}

TEuridisReading EuridisReadBusAnswer(std::span<const uint8_t> frame, const TEuridisAddress& sent) {
  TEuridisReading r;
  if (frame.size() < sent.size()) return r;
  if (!std::equal(sent.begin(), sent.end(), frame.begin())) {
    r.result = EEuridisAnswer::kOtherAddress;
    return r;
  }
  return ReadBody(frame.subspan(sent.size()));
}

TEuridisReading EuridisReadModuleAnswer(std::span<const uint8_t> answer, const TEuridisAddress& sent) {
  TEuridisReading r;
  if (!CrcChecks(answer, kEuridisModuleCrcStart)) {
    r.result = EEuridisAnswer::kBadCrc;
    return r;
  }
  // CrcChecks has made sure of at least two bytes, so the subtraction cannot wrap. The first byte
  // of the body is skipped, and the address starts at the second.
  const auto body = answer.first(answer.size() - 2);
  if (body.size() < 1 + sent.size()) return r;
  if (!std::equal(sent.begin(), sent.end(), body.begin() + 1)) {
    r.result = EEuridisAnswer::kOtherAddress;
    return r;
  }
  return ReadBody(body.subspan(1 + sent.size()));
}

std::optional<uint32_t> EuridisValue(std::span<const uint8_t> data, int offset, int count) {
  // The negative offset is ruled out before the conversion to size_t, which would turn it into a
  // huge number.
  if (offset < 0 || count < 1 || count > 4 || size_t(offset) + size_t(count) > data.size()) return std::nullopt;
  uint32_t value = 0;
  // The lowest byte comes first in the data: 10 27 in hex with a count of 2 gives 0x2710, which is
  // 10000.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | data[size_t(offset + i)];
  return value;
}

// Two digits per byte with a bar between them: the bytes 10 and 255 give "0A|FF", and no bytes
// give an empty text.
std::string MeterTraceHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out.push_back('|');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}
