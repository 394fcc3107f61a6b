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

// Connection property of the slave and bridge protocols: the peers whose
// requests are taken (empty: every one).
inline constexpr int32_t kModbusCnxPropAllowedMasters = 49;

// Texts (data/dictionary/drivers.tsv; the existing entries are shared).
inline constexpr uint32_t kTextModbusKind = 44090;    // "Kind"
inline constexpr uint32_t kTextModbusCount = 44261;   // "Count"
inline constexpr uint32_t kTextModbusStatus = 43707;  // "Status"
inline constexpr uint32_t kTextModbusFormat = 74101;  // "Format"
inline constexpr uint32_t kTextModbusMaxWait = 371713;  // "Max. waiting. beginning of answer (S)"
// The framing radios of a serial connection's page (field key 2).
inline constexpr uint16_t kModbusFormatField = 2;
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
// A word of bits by its Kind: import only, export only, both ways.
inline constexpr uint32_t kPictureModbusWordImport = 2258091;
inline constexpr uint32_t kPictureModbusWordExport = 2259591;
inline constexpr uint32_t kPictureModbusWordBoth = 2261159;

// Texts of the site and range pages.
inline constexpr uint32_t kTextModbusParameters = 374001;
inline constexpr uint32_t kTextModbusAddRange = 374129;
inline constexpr uint32_t kTextModbusSlaveAddress = 374257;
inline constexpr uint32_t kTextModbusConnexion = 374385;
inline constexpr uint32_t kTextModbusWithWakeUp = 374513;
inline constexpr uint32_t kTextModbusFirstAddress = 374641;
inline constexpr uint32_t kTextModbusFamily = 374769;
inline constexpr uint32_t kTextModbusSignedValue = 374897;
inline constexpr uint32_t kTextModbusAddressHex = 375025;
inline constexpr uint32_t kTextModbusQuantity = 375153;
inline constexpr uint32_t kTextModbusReadCycle = 375281;
inline constexpr uint32_t kTextModbusWriteCycle = 375409;
inline constexpr uint32_t kTextModbusErrorTempo = 375537;
inline constexpr uint32_t kTextModbusMemory = 375665;
inline constexpr uint32_t kTextModbusToManage = 375793;
inline constexpr uint32_t kTextModbusManagement = 375921;
inline constexpr uint32_t kTextModbusForceSynchro = 376049;
inline constexpr uint32_t kTextModbusInitialization = 376177;
inline constexpr uint32_t kTextModbusForceKind = 376305;
inline constexpr uint32_t kTextModbusExport = 376433;
inline constexpr uint32_t kTextModbusImportExport = 376561;
inline constexpr uint32_t kTextModbusImport = 376689;
inline constexpr uint32_t kTextModbusAckExport = 376817;
inline constexpr uint32_t kTextModbusErrExport = 376945;
inline constexpr uint32_t kTextModbusAckImport = 377073;
inline constexpr uint32_t kTextModbusErrImport = 377201;
inline constexpr uint32_t kTextModbusStatusColon = 137365;  // "Status:"
inline constexpr uint32_t kTextModbusCommunication = 112281;
inline constexpr uint32_t kTextModbusTemporizing = 115401;
inline constexpr uint32_t kTextModbusLegend = 6981;
inline constexpr uint32_t kTextModbusAddressColumn = 15659;  // "Address"
inline constexpr uint32_t kTextModbusStatusColumn = 8132;  // "Status"

// Texts of the slave's and the bridge's connection pages.
inline constexpr uint32_t kTextModbusAllowedMasters = 295001;       // property name
inline constexpr uint32_t kTextModbusLabelAllowedMasters = 295257;  // its row
inline constexpr uint32_t kTextBridgeConnection = 295513;           // "Connection"
inline constexpr uint32_t kTextBridgeIdleTime = 295769;  // "Connected time without exchange (s)"
