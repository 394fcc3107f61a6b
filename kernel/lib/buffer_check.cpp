// TBuffer check values, framing and parity.
#include <algorithm>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/char_codes.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr uint8_t kStx = 2;
constexpr uint8_t kEtx = 3;
using char_codes::kTab;
constexpr uint8_t kLf = 10;
using char_codes::kCr;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBlank = 32;

uint8_t SumBytes(const uint8_t* p, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += p[i];
  return static_cast<uint8_t>(sum);
}

uint8_t XorBytes(const uint8_t* p, uint32_t n) {
  uint8_t x = 0;
  for (uint32_t i = 0; i < n; ++i) x ^= p[i];
  return x;
}

uint8_t Negate(uint8_t sum) { return static_cast<uint8_t>(0x100 - sum); }

char HexDigit(uint8_t v) { return "0123456789ABCDEF"[v & 15]; }

// 128 - (S & 63), 64 in place of 128: the character that brings the sum of a
// line to a multiple of 64.
uint8_t CheckCharOf(uint32_t sum) {
  const uint32_t c = 128 - (sum & 63);
  return static_cast<uint8_t>(c == 128 ? 64 : c);
}

bool OddBits(uint8_t b) { return __builtin_parity(b) != 0; }

}  // namespace

// --- CRCs ---

uint16_t TBuffer::Crc16(bool start_zero) const {
  if (FCount == 0) return 0;
  return Crc16Update(start_zero ? kCrc16StartZero : kCrc16Start, FData, FCount);
}

bool TBuffer::AppendCrc16(bool start_zero) {
  if (FCount == 0) return true;
  const uint16_t crc = Crc16(start_zero);
  const uint8_t bytes[2] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
  return AppendBytes(bytes, 2);
}

bool TBuffer::CheckCrc16(bool start_zero) {
  if (FCount < 2 || Crc16(start_zero) != 0) return false;
  return SetLength(FCount - 2, false);
}

uint32_t TBuffer::Crc32() const {
  if (FCount == 0) return 0;
  return Crc32Update(kCrc32Start, FData, FCount);
}

bool TBuffer::AppendCrc32() {
  if (FCount == 0) return true;
  const uint32_t crc = Crc32();
  const uint8_t bytes[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  return AppendBytes(bytes, 4);
}

bool TBuffer::CheckCrc32() {
  if (FCount < 4 || Crc32() != 0) return false;
  return SetLength(FCount - 4, false);
}

// --- sums ---

uint8_t TBuffer::Sum8() const { return SumBytes(FData, FCount); }

bool TBuffer::AppendSum8Hex() {
  if (FCount == 0) return true;
  const uint8_t sum = Sum8();
  const char text[2] = {HexDigit(sum >> 4), HexDigit(sum)};
  return AppendBytes(text, 2);
}

bool TBuffer::CheckSum8Hex() {
  FPosition = 0;
  if (FCount < 3) return false;
  // A character that is no hex digit never matches (it would otherwise read
  // as 0 and let a damaged frame through).
  const int high = HexDigitOrNegative(char(FData[FCount - 2]));
  const int low = HexDigitOrNegative(char(FData[FCount - 1]));
  if (high < 0 || low < 0) return false;
  return SumBytes(FData, FCount - 2) == (high << 4 | low);
}

bool TBuffer::CheckSum8() {
  FPosition = FCount;
  if (FCount == 0) return false;
  return SumBytes(FData, FCount - 1) == FData[FCount - 1];
}

uint8_t TBuffer::NegSum8() const { return Negate(Sum8()); }

bool TBuffer::AppendNegSum8() {
  if (FCount == 0) return true;
  return AppendByte(NegSum8());
}

bool TBuffer::CheckNegSum8() {
  FPosition = FCount;
  if (FCount == 0 || Negate(SumBytes(FData, FCount - 1)) != FData[FCount - 1]) return false;
  return SetLength(FCount - 1, false);
}

uint8_t TBuffer::Xor8() const { return XorBytes(FData, FCount); }

bool TBuffer::AppendXor8() {
  if (FCount == 0) return true;
  return AppendByte(Xor8());
}

bool TBuffer::CheckXor8() {
  FPosition = FCount;
  if (FCount == 0) return false;
  return XorBytes(FData, FCount - 1) == FData[FCount - 1];
}

// --- text lines ---

uint8_t TBuffer::TextCheckChar() const {
  if (FCount == 0) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < FCount; ++i) sum += FData[i];
  return CheckCharOf(sum);
}

bool TBuffer::AppendTextCheck(bool lf, uint8_t end) {
  if (FCount == 0) return true;
  uint32_t sum = kTab;
  for (uint32_t i = 0; i < FCount; ++i) sum += FData[i];
  const uint8_t tail[4] = {kTab, CheckCharOf(sum), end, kLf};
  return AppendBytes(tail, lf ? 4 : 3);
}

bool TBuffer::CheckTextFrame() {
  // First pass: judge the line without touching it, so a refused line stays
  // as it came.
  uint32_t kept = 0;
  uint32_t sum = 0;
  bool all_blank = true;
  uint32_t i = 0;
  for (; i < FCount; ++i) {
    const uint8_t b = FData[i];
    if (b == kEtx || b == kCr) break;
    if (b >= kBlank || b == kTab) {
      ++kept;
      sum += b;
      if (b != kBlank) all_blank = false;
    }
  }
  // No terminator, too short, or blank: refused. A line whose check
  // character is missing is refused too, whatever its last byte.
  if (i == FCount || kept < 2 || all_blank || sum % 64 != 0) return false;
  // Second pass: compact the kept bytes in place, then drop the check
  // character, the terminator and what follows.
  uint32_t out = 0;
  for (uint32_t k = 0; k < i; ++k) {
    const uint8_t b = FData[k];
    if (b >= kBlank || b == kTab) FData[out++] = b;
  }
  return SetLength(kept - 1, false);
}

bool TBuffer::ExtractTextLine(std::unique_ptr<TBuffer>& line, bool& error, uint8_t& terminator,
                              bool exact) {
  line.reset();
  error = false;
  terminator = 0;
  // Bytes before `start` are judged and dropped; they go in one delete on
  // the way out, so a flood of short lines or LFs costs one move.
  uint32_t start = 0;
  uint32_t i = 0;
  while (i < FCount) {
    const uint8_t b = FData[i] & 0x7F;
    if (b >= kBlank || b == kTab || b == kStx) {
      ++i;
    } else if (b == kEtx || b == kCr) {
      terminator = b;
      if (i - start >= 2) {
        DeleteRange(0, start, exact);
        line = ExtractRange(0, i - start + 1, exact);
        return line != nullptr;
      }
      start = ++i;
    } else if (b == kLf) {
      start = ++i;
    } else if (b == kEsc) {
      // An escape sequence is cut out where it stands; the line around it
      // goes on.
      if (i + 1 >= FCount) break;
      if ((FData[i + 1] & 0x7F) != 'W') {
        error = true;
        DeleteRange(i, i + 2, exact);
        break;
      }
      if (i + 3 >= FCount) break;
      DeleteRange(i, i + 4, exact);
    } else {
      error = true;
      start = i + 1;
      break;
    }
  }
  if (start > 0) DeleteRange(0, start, exact);
  return false;
}

bool TBuffer::TakeStationField(std::string_view station, std::string& out) {
  out.clear();
  if (FCount == 0) return false;
  const bool broadcast = FData[0] == '*' || FData[0] == '"';
  if (!broadcast && station.empty()) return false;
  uint32_t tab = 0;
  if (!FindByte(kTab, 0, tab)) tab = FCount;
  const std::string_view field(reinterpret_cast<const char*>(FData), tab);
  if (!broadcast) {
    // An empty field would match every station: only "*" and a quote are
    // for everyone.
    if (field.empty() || field.size() > station.size()) return false;
    for (size_t k = 0; k < field.size(); ++k) {
      uint8_t a = static_cast<uint8_t>(field[k]);
      uint8_t b = static_cast<uint8_t>(station[k]);
      if (a >= 'a' && a <= 'z') a -= 32;
      if (b >= 'a' && b <= 'z') b -= 32;
      if (a != b) return false;
    }
  }
  out.assign(field.substr(0, kShortTextMax));
  DeleteRange(0, std::min(tab + 1, FCount), false);
  return true;
}

// --- framing ---

bool TBuffer::FrameStuff(uint8_t escape, uint8_t start, uint8_t offset, uint8_t end) {
  const uint32_t n = FCount;
  if (n == 0) return true;
  const uint64_t room = uint64_t{n} * 2 + 2;
  if (room > kHostMemMax) return false;
  const uint32_t position = FPosition;
  if (!SetLength(static_cast<uint32_t>(room), false)) {
    FPosition = position;
    return false;
  }
  // The content moves to the end of the space and is written from the front:
  // the output never catches up with the input.
  const uint32_t from = n + 2;
  std::memmove(FData + from, FData, n);
  uint32_t out = 0;
  FData[out++] = start;
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t b = FData[from + k];
    if (b == escape || b == start || b == end) {
      FData[out++] = escape;
      FData[out++] = static_cast<uint8_t>(b + offset);
    } else {
      FData[out++] = b;
    }
  }
  FData[out++] = end;
  return SetLength(out, false);
}

bool TBuffer::Unstuff(uint8_t escape, uint8_t offset) {
  if (FCount == 0) return true;
  // An escape byte must have its partner; check before changing anything.
  const uint8_t* p = FData;
  const uint8_t* const last = FData + FCount;
  while (p < last) {
    const void* hit = std::memchr(p, escape, static_cast<size_t>(last - p));
    if (hit == nullptr) break;
    p = static_cast<const uint8_t*>(hit) + 2;
  }
  if (p > last) return false;
  uint32_t out = 0;
  for (uint32_t k = 0; k < FCount; ++k) {
    uint8_t b = FData[k];
    if (b == escape) b = static_cast<uint8_t>(FData[++k] - offset);
    FData[out++] = b;
  }
  return SetLength(out, false);
}

// --- parity ---

void TBuffer::StripParity() {
  for (uint32_t k = 0; k < FCount; ++k) FData[k] &= 0x7F;
}

void TBuffer::SetEvenParity() {
  for (uint32_t k = 0; k < FCount; ++k) {
    if (OddBits(FData[k])) FData[k] ^= 0x80;
  }
}

void TBuffer::SetOddParity() {
  for (uint32_t k = 0; k < FCount; ++k) {
    if (!OddBits(FData[k])) FData[k] ^= 0x80;
  }
}
