// The 28-byte identity record of a field-bus module, as its site keeps it
// (and stores it, as 56 hexadecimal digits, in its Format property):
//   0  4  VID, least significant byte first
//   4  1  version, high nibble major, low nibble minor
//   5  5  DI, DO, AI, AO and port counts
//   10 1  type code (the module catalogue)
//   11 1  module byte kept with the version
//   12 16 slot module codes of a brixBox carrier, slot 1 first; else 0
// Bytes 4 to 11 are the eight data bytes of an identification answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TKelBusIdentity {
  static constexpr size_t kSize = 28;
  static constexpr size_t kVersion = 4;
  static constexpr size_t kDI = 5;
  static constexpr size_t kDO = 6;
  static constexpr size_t kAI = 7;
  static constexpr size_t kAO = 8;
  static constexpr size_t kPorts = 9;
  static constexpr size_t kTypeCode = 10;
  static constexpr size_t kModuleByte = 11;
  static constexpr size_t kSlots = 12;
  static constexpr size_t kSlotCount = 16;

  std::array<uint8_t, kSize> Bytes{};

  uint32_t VID() const;
  void SetVID(uint32_t vid);
  uint8_t TypeCode() const { return Bytes[kTypeCode]; }

  bool operator==(const TKelBusIdentity&) const = default;
};

// A record with the type code of the catalogue index and byte 11 = 0.
TKelBusIdentity KelBusMakeIdentity(uint32_t vid, uint8_t version, uint8_t di, uint8_t dout,
                                   uint8_t ai, uint8_t ao, uint8_t ports, size_t catalogue_index);

// The record as its site stores it: 56 upper-case hexadecimal digits.
std::string KelBusIdentityHex(const TKelBusIdentity& identity);
// Reads a stored record: 56 hexadecimal digits give the whole record, 8 give
// the VID's four bytes with the rest cleared. Any other text is refused
// (false, out unchanged).
bool KelBusIdentityFromHex(std::string_view text, TKelBusIdentity& out);
