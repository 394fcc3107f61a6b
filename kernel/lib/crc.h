// The station's CRCs over raw bytes, for code that checks part of a block
// without a TBuffer (the structure container, the journal file). The TBuffer
// operations (Crc16, Crc32, their Append and Check forms) use these.
//
// Both are reflected CRCs without final XOR, so a content followed by its CRC
// (least significant byte first) gives 0.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16 with the reflected polynomial 0xA001 (the Modbus table).
inline constexpr uint16_t kCrc16Start = 0xFFFF;
inline constexpr uint16_t kCrc16StartZero = 0;
uint16_t Crc16Update(uint16_t crc, const void* data, size_t n);

// CRC-32 with the standard reflected polynomial (0xEDB88320), started at
// 0xFFFFFFFF and never inverted: the complement of the common zip CRC-32,
// which zlib computes for us (crc.cpp).
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
uint32_t Crc32Update(uint32_t crc, const void* data, size_t n);
