/*
 * Builds frame bodies and turns them into line bytes. KelBusFrame and KelBusShortFrame replace out
 * with a raw body; KelBusWireFrame then measures it, computes the CRC and appends the escaped
 * result. The functions keep no state.
 */
#include "fieldbus/kelbus/kelbus_frame.h"

#include "kernel/lib/crc.h"

namespace {

bool NeedsEscape(uint8_t b) {
  return b == kKelBusStx || b == kKelBusEtx || b == kKelBusDle;
}

void AppendEscaped(std::string& out, uint8_t b) {
  if (NeedsEscape(b)) {
    out.push_back(static_cast<char>(kKelBusDle));
    // The results 0x82, 0x83 and 0x90 need no escape themselves, so an escaped byte takes exactly
    // two.
    b = static_cast<uint8_t>(b + kKelBusEscapeBit);
  }
  out.push_back(static_cast<char>(b));
}

uint16_t BodyCrc(std::string_view body) {
  return Crc16Update(kCrc16Start, body.data(), body.size());
}

}  // namespace

std::string KelBusVIDBytes(uint32_t vid) {
  std::string out(kKelBusVIDSize, '\0');
  for (size_t i = 0; i < kKelBusVIDSize; ++i) {
    out[i] = static_cast<char>(vid >> (8 * (kKelBusVIDSize - 1 - i)));
  }
  return out;
}

uint32_t KelBusVIDOf(std::span<const uint8_t, kKelBusVIDSize> bytes) {
  uint32_t vid = 0;
  for (uint8_t b : bytes) vid = (vid << 8) | b;
  return vid;
}

uint32_t KelBusVIDOf(std::string_view four_bytes) {
  uint32_t vid = 0;
  for (size_t i = 0; i < kKelBusVIDSize && i < four_bytes.size(); ++i) {
    // The cast stops a signed char from 0x80 up from being sign-extended over the bytes already
    // gathered. Fewer than four bytes give a shorter number: 01 02 yields 0x102.
    vid = (vid << 8) | static_cast<uint8_t>(four_bytes[i]);
  }
  return vid;
}

void KelBusFrame(uint8_t command, uint32_t vid, std::string_view data, std::string& out) {
  // The clearing comes first, so data must not be a view into out.
  out.clear();
  if (data.size() + kKelBusVIDSize > 255) return;
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(data.size() + kKelBusVIDSize));
  out += KelBusVIDBytes(vid);
  out += data;
}

void KelBusShortFrame(uint8_t command, std::string_view data, std::string& out) {
  out.clear();
  if (data.size() > 255) return;
  // The mask drops the answer bit, which KelBusFrame would keep: 0x41 becomes 0x21.
  out.push_back(static_cast<char>((command & kKelBusCommandMask) | kKelBusShortBit));
  out.push_back(static_cast<char>(data.size()));
  out += data;
}

size_t KelBusEscapedSize(std::string_view content) {
  size_t n = content.size();
  for (char c : content) n += NeedsEscape(static_cast<uint8_t>(c)) ? 1 : 0;
  return n;
}

size_t KelBusBodyEscapedSize(std::string_view body) {
  uint16_t crc = BodyCrc(body);
  // The CRC covers the raw body, but its own bytes may need escaping too. Body 01 04 00 00 01 02
  // takes 7 bytes and CRC bytes 70 5b take 2, so 9.
  return KelBusEscapedSize(body) + (NeedsEscape(crc & 0xFF) ? 2 : 1) +
         (NeedsEscape(crc >> 8) ? 2 : 1);
}

bool KelBusBodyFits(std::string_view body) {
  return KelBusBodyEscapedSize(body) <= kKelBusEscapedMax;
}

bool KelBusWireFrame(std::string_view body, std::string& out) {
  if (!KelBusBodyFits(body)) return false;
  uint16_t crc = BodyCrc(body);
  out.push_back(static_cast<char>(kKelBusStx));
  for (char c : body) AppendEscaped(out, static_cast<uint8_t>(c));
  AppendEscaped(out, static_cast<uint8_t>(crc & 0xFF));
  AppendEscaped(out, static_cast<uint8_t>(crc >> 8));
  out.push_back(static_cast<char>(kKelBusEtx));
  return true;
}
