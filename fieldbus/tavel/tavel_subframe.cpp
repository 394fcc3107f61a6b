/*
 * Builds and checks module sub-frames, packs them into one field-bus frame and walks them back out
 * of a reply. Byte 0 of a sub-frame, its length, decides how much is copied when packing and how
 * far the walk jumps, so a check sum has to be added before the sub-frame is packed. Malformed
 * input is refused or ends the walk, and no state is kept between calls.
 */
#include "fieldbus/tavel/tavel_subframe.h"

#include "fieldbus/kelbus/kelbus_frame.h"
#include "kernel/lib/crc.h"

uint16_t TavelCheckSum(std::string_view bytes) {
  return Crc16Update(kCrc16StartZero, bytes.data(), bytes.size());
}

void TavelAppendCheckSum(std::string& sub) {
  if (sub.empty()) return;
  const size_t n = static_cast<uint8_t>(sub[0]);
  // The new length must still fit in byte 0, so N may be at most 253; otherwise the sub-frame is
  // left as it was.
  if (n == 0 || n > sub.size() || n + 2 > 255) return;
  sub.resize(n);
  const uint16_t crc = TavelCheckSum(sub);
  sub.push_back(static_cast<char>(crc & 0xFF));
  sub.push_back(static_cast<char>(crc >> 8));
  sub[0] = static_cast<char>(n + 2);
}

bool TavelCheckSumGood(std::string_view sub) {
  if (sub.size() < 5 || static_cast<uint8_t>(sub[0]) != sub.size()) return false;
  return TavelCheckSum(sub) == 0;
}

bool TTavelIdentification::UsesCheckSum() const {
  if ((Flags & kTavelFlagUsesCheckSum) == 0) return false;
  // The mask drops the top digit, which carries the Alpha or Beta mark: 0xA210 compares as 0x210.
  return !(TypeCode == 22 && (Version & 0x0FFF) <= 0x210);
}

bool TTavelIdentification::AcceptsUpdate() const {
  return BootMode() || (Version & 0x0FFF) >= 0x500 || TypeCode >= 25;
}

bool TavelReadIdentification(std::string_view sub, TTavelIdentification& out) {
  if (sub.size() != kTavelIdentificationLength) return false;
  const auto b = [&](size_t i) { return static_cast<uint8_t>(sub[i]); };
  if (b(0) != kTavelIdentificationLength || (b(1) & kTavelFlagIdentification) == 0) return false;
  out.Length = b(0);
  out.Flags = b(1);
  out.TypeCode = b(2);
  out.Version = static_cast<uint16_t>(b(3) | (b(4) << 8));
  // Widened before shifting, because a byte of 0x80 or more shifted by 24 would overflow a signed
  // int.
  out.VID = uint32_t{b(5)} | (uint32_t{b(6)} << 8) | (uint32_t{b(7)} << 16) |
            (uint32_t{b(8)} << 24);
  return true;
}

std::string TavelIdentifyRequest(uint32_t vid) {
  std::string sub = {6, kTavelCmdIdentify};
  for (int i = 0; i < 4; ++i) sub.push_back(static_cast<char>((vid >> (8 * i)) & 0xFF));
  return sub;
}

size_t TavelFrameBudget(std::string_view frame) {
  const size_t count = KelBusEscapedSize(frame);
  // The remainder is held at 0: a frame already at 247 has no room left,
  // where the plain subtraction would offer a module a huge budget.
  const size_t b = count >= kTavelFrameCountMax ? 0 : kTavelFrameCountMax - count;
  // With an escaped count of 46, b is 200 and the module is offered 200 - 66 = 134.
  return b - b / 3;
}

bool TavelAppendSubFrame(std::string& frame, uint8_t place, std::string_view sub) {
  if (sub.empty() || sub[0] == 0) return true;
  const size_t n = static_cast<uint8_t>(sub[0]);
  if (n > sub.size()) return false;
  if (frame.size() + n > kTavelFrameCountMax) return false;
  // Built on a copy, so a refusal by the escaped-size test leaves the caller's frame untouched.
  std::string next = frame;
  next.push_back(static_cast<char>(place));
  next.append(sub.substr(0, n));
  if (!KelBusBodyFits(next)) return false;
  frame.swap(next);
  return true;
}

// The visitor gets views into frame, so it must copy whatever it keeps beyond the frame's life.
void TavelWalkReply(std::string_view frame, size_t start, size_t end,
                    const std::function<void(uint8_t, std::string_view)>& visit) {
  if (end > frame.size()) end = frame.size();
  size_t position = start;
  while (position + 4 <= end) {
    const uint8_t place = static_cast<uint8_t>(frame[position]);
    const size_t n = static_cast<uint8_t>(frame[position + 1]);
    if (position + 1 + n > end) return;
    if (n >= 2) visit(place, frame.substr(position + 1, n));
    // One more than n for the place byte: an entry at 6 with n = 9 is followed by one at 16.
    position += n + 1;
  }
}
