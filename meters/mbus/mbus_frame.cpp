#include "meters/mbus/mbus_frame.h"

#include <algorithm>

bool MBusIsDataResponse(uint8_t c) { return c == 0x08 || c == 0x18 || c == 0x28; }

uint8_t MBusChecksum(std::span<const uint8_t> bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

std::vector<uint8_t> MBusShortFrame(uint8_t c, uint8_t a) {
  return {kMBusShortStart, c, a, static_cast<uint8_t>(c + a), kMBusStop};
}

std::vector<uint8_t> MBusLongFrame(uint8_t c, uint8_t a, uint8_t ci, std::span<const uint8_t> data) {
  if (data.size() > 252) return {};
  std::vector<uint8_t> body{c, a, ci};
  body.insert(body.end(), data.begin(), data.end());
  const auto l = static_cast<uint8_t>(body.size());
  std::vector<uint8_t> frame{kMBusLongStart, l, l, kMBusLongStart};
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(MBusChecksum(body));
  frame.push_back(kMBusStop);
  return frame;
}

std::string MBusHexBytes(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += '|';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

std::string MBusErrorChunkLine(std::span<const uint8_t> chunk) { return "## Error " + MBusHexBytes(chunk); }

bool TMBusDeframer::Complete() const {
  if (acc_.empty()) return false;
  return acc_.back() == kMBusStop || (acc_.size() == 1 && acc_[0] == kMBusAck);
}

TMBusDeframed TMBusDeframer::Push(std::span<const uint8_t> chunk) {
  if (chunk.size() == 1 && chunk[0] == kMBusAck) acc_.clear();
  acc_.insert(acc_.end(), chunk.begin(), chunk.end());
  if (acc_.size() > kMaxBytes) {
    acc_.clear();
    return {.status = EMBusDeframe::Overflow};
  }
  if (!Complete()) return {};
  switch (acc_[0]) {
    case kMBusAck:
      // The acknowledgement is taken out; what came after it in the same
      // burst is no frame of this dialogue.
      acc_.clear();
      return {.status = EMBusDeframe::Ack, .c = kMBusAck};
    case kMBusShortStart: return TakeShort();
    case kMBusLongStart: return TakeLong();
    case kMBusListStart: return TakeList();
    default: return {};
  }
}

TMBusDeframed TMBusDeframer::TakeShort() {
  // Through its stop byte; what follows stays for the next frame.
  const auto stop = std::find(acc_.begin() + 1, acc_.end(), kMBusStop);
  acc_.erase(acc_.begin(), stop + 1);
  return {.status = EMBusDeframe::Dropped};
}

TMBusDeframed TMBusDeframer::TakeLong() {
  // 68 L L 68 C A CI ... CS 16: the body always begins at offset 4, even
  // when L itself reads 0x68.
  if (acc_.size() < 4 || acc_.size() != size_t{acc_[1]} + 6) return {};
  const std::span<const uint8_t> body(acc_.data() + 4, acc_.size() - 6);
  const uint8_t cs = acc_[acc_.size() - 2];
  // Without C, A and CI there is no frame to hand on, and a frame whose two
  // L bytes or second start byte disagree is no frame either.
  if (acc_[1] < 3 || acc_[2] != acc_[1] || acc_[3] != kMBusLongStart || MBusChecksum(body) != cs) {
    acc_.clear();
    return {.status = EMBusDeframe::ChecksumError};
  }
  TMBusDeframed out{.status = EMBusDeframe::Data, .c = body[0], .a = body[1], .ci = body[2]};
  out.data.assign(body.begin() + 3, body.end());
  acc_.clear();
  return out;
}

TMBusDeframed TMBusDeframer::TakeList() {
  if (acc_.size() < 3) return {};
  const size_t n = acc_[1] | (size_t{acc_[2]} << 8);
  if (acc_.size() != n + 8) return {};
  const auto second = std::find(acc_.begin() + 3, acc_.end() - 2, kMBusListStart);
  if (second == acc_.end() - 2) {
    acc_.clear();
    return {.status = EMBusDeframe::ChecksumError};
  }
  const std::span<const uint8_t> body(second + 1, acc_.end() - 2);
  if (MBusChecksum(body) != acc_[acc_.size() - 2]) {
    acc_.clear();
    return {.status = EMBusDeframe::ChecksumError};
  }
  // The receiver's own lead-in runs through the first 0x0F from body offset
  // 1; without one only the first byte goes.
  size_t skip = 1;
  if (body.size() > 1) {
    const auto mark = std::find(body.begin() + 1, body.end(), uint8_t{0x0F});
    if (mark != body.end()) skip = static_cast<size_t>(mark - body.begin()) + 1;
  }
  TMBusDeframed out{.status = EMBusDeframe::List};
  if (skip < body.size()) out.data.assign(body.begin() + static_cast<std::ptrdiff_t>(skip), body.end());
  acc_.clear();
  return out;
}
