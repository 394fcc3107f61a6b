/*
 * Packs the fields of a module's identity into a fixed byte record and converts that record to and
 * from hexadecimal text. The writer gives upper-case digits and the reader takes either case, so a
 * record that was written out reads back equal.
 */
#include "fieldbus/kelbus/kelbus_identity.h"

#include "fieldbus/kelbus/kelbus_catalogue.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

uint32_t TKelBusIdentity::VID() const {
  return Bytes[0] | (uint32_t{Bytes[1]} << 8) | (uint32_t{Bytes[2]} << 16) |
         (uint32_t{Bytes[3]} << 24);
}

void TKelBusIdentity::SetVID(uint32_t vid) {
  for (size_t i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(vid >> (8 * i));
}

TKelBusIdentity KelBusMakeIdentity(uint32_t vid, uint8_t version, uint8_t di, uint8_t dout,
                                   uint8_t ai, uint8_t ao, uint8_t ports, size_t catalogue_index) {
  TKelBusIdentity id;
  id.SetVID(vid);
  id.Bytes[TKelBusIdentity::kVersion] = version;
  id.Bytes[TKelBusIdentity::kDI] = di;
  id.Bytes[TKelBusIdentity::kDO] = dout;
  id.Bytes[TKelBusIdentity::kAI] = ai;
  id.Bytes[TKelBusIdentity::kAO] = ao;
  id.Bytes[TKelBusIdentity::kPorts] = ports;
  id.Bytes[TKelBusIdentity::kTypeCode] = KelBusTypeCode(catalogue_index);
  return id;
}

std::string KelBusIdentityHex(const TKelBusIdentity& identity) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * TKelBusIdentity::kSize);
  for (uint8_t b : identity.Bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool KelBusIdentityFromHex(std::string_view text, TKelBusIdentity& out) {
  // Both accepted lengths are even, so text[i + 1] in the loop stays inside the text.
  if (text.size() != 2 * TKelBusIdentity::kSize && text.size() != 8) return false;
  // Decoding goes into a cleared local record that is copied out at the end: a bad digit halfway
  // leaves out untouched, and the 8-digit form leaves bytes 4 to 27 at 0.
  TKelBusIdentity id;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    id.Bytes[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  out = id;
  return true;
}
