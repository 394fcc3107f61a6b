// The hardware header: the 52-byte record that describes the board the
// station emulates. The flash store keeps it in its header sectors, every
// structure container records its hardware index, and the console shows it.
//
// Layout (little-endian):
//    0 u16 record length (52)     24 u32 serial number ("ID")
//    2 u16 0xFFFF                 28 u32 hardware kind ("HKIND")
//    4 u32 "RAM Start"            32 u32 hardware index ("HINDICE")
//    8 u32 "RAM Size"             36 u32 product kind ("SKIND")
//   12 u32 "FLASH Start"          40 u32 product options ("SOPTION")
//   16 u32 "FLASH S.Count"        44 6 bytes MAC address ("MAC.Add")
//   20 u32 "FLASH S.Size"         50 u16 end mark 0xA55A
//
// The station keeps one current header (StationHardwareHeader); the flash
// store's header agent replaces it with the header it writes.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kHardwareHeaderSize = 52;
inline constexpr uint16_t kHardwareHeaderEndMark = 0xA55A;
inline constexpr uint32_t kProductKindStation = 19;

struct THardwareHeader {
  uint16_t Length = kHardwareHeaderSize;
  uint16_t Reserved = 0xFFFF;
  uint32_t RamStart = 0;
  uint32_t RamSize = 0x10000000;
  uint32_t FlashStart = 0;
  uint32_t SectorCount = 512;
  uint32_t SectorSize = 0x20000;
  uint32_t Serial = 0;
  uint32_t HardKind = 0;
  uint32_t HardIndex = 0;
  uint32_t ProductKind = 0;
  uint32_t ProductOptions = 0;
  // The first three bytes are the station's own locally administered block.
  std::array<uint8_t, 6> Mac = {0x02, 0x42, 0x58, 0xFF, 0xFF, 0xFF};
  uint16_t EndMark = kHardwareHeaderEndMark;

  friend bool operator==(const THardwareHeader&, const THardwareHeader&) = default;
};

using THardwareHeaderBytes = std::array<uint8_t, kHardwareHeaderSize>;

// The header as the kernel builds it at start (product kind still 0).
THardwareHeader DefaultHardwareHeader();
THardwareHeaderBytes EncodeHardwareHeader(const THardwareHeader& header);
// Reads the 52 bytes as they are; nothing is checked.
THardwareHeader DecodeHardwareHeader(const uint8_t* bytes);

// The station's current header: the default with the station's product
// kind (19) until the flash store writes another one.
THardwareHeader& StationHardwareHeader();
