// Class ids, property numbers and dictionary texts of the Modbus sites,
// ranges and points.
#pragma once

#include <cstdint>

inline constexpr int32_t kClassIdModbusSite = 616;
inline constexpr int32_t kClassIdModbusRange = 617;
inline constexpr int32_t kClassIdModbusDigital = 618;
inline constexpr int32_t kClassIdModbusAnalog = 619;
inline constexpr int32_t kClassIdModbusWord = 647;
inline constexpr int32_t kClassIdModbusWordBits = 648;

// Site properties.
enum : int32_t {
  kModbusSitePropAddress = 46,
  kModbusSitePropWakeUp = 47,
  kModbusSitePropWakeUpDelay = 48,
};

// Range properties.
enum : int32_t {
  kModbusRangePropKind = 35,
  kModbusRangePropFormat = 36,
  kModbusRangePropAddress = 37,
  kModbusRangePropCount = 38,
  kModbusRangePropImportDelay = 39,
  kModbusRangePropExportDelay = 40,
  kModbusRangePropHoldDelay = 41,
  kModbusRangePropStatus = 42,
  kModbusRangePropSigned = 43,
};

// Texts (data/dictionary/drivers.tsv; the existing entries are shared).
inline constexpr uint32_t kTextModbusKind = 44090;    // "Kind"
inline constexpr uint32_t kTextModbusCount = 44261;   // "Count"
inline constexpr uint32_t kTextModbusStatus = 43707;  // "Status"
inline constexpr uint32_t kTextModbusFormat = 74101;  // "Format"
inline constexpr uint32_t kTextModbusAddress = 355001;  // "Address"
inline constexpr uint32_t kTextModbusWakeUp = 356001;
inline constexpr uint32_t kTextModbusWakeUpDelay = 356065;
inline constexpr uint32_t kTextModbusImportDelay = 356129;
inline constexpr uint32_t kTextModbusExportDelay = 356193;
inline constexpr uint32_t kTextModbusHoldDelay = 356257;
inline constexpr uint32_t kTextModbusSigned = 356321;
inline constexpr uint32_t kTextModbusSiteLabel = 356385;
inline constexpr uint32_t kTextModbusRangeLabel = 356449;
inline constexpr uint32_t kTextModbusDigitalLabel = 356513;
inline constexpr uint32_t kTextModbusWordLabel = 356577;
inline constexpr uint32_t kTextModbusAnalogLabel = 356641;
inline constexpr uint32_t kTextModbusWordBitsLabel = 358369;
// Status captions 0..7, then kind names 0..13, then format names 0..3, each
// 64 apart.
inline constexpr uint32_t kTextModbusStatusFirst = 356705;
inline constexpr uint32_t kTextModbusKindFirst = 357217;
inline constexpr uint32_t kTextModbusFormatFirst = 358113;
inline constexpr uint32_t kTextModbusStep = 64;

inline constexpr uint32_t kIconModbusSite = 353173;
inline constexpr uint32_t kIconModbusRange = 353173;
inline constexpr uint32_t kIconModbusPoint = 2207167;
