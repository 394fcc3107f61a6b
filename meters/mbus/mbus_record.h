// The data records of an M-Bus variable data response (EN 13757-3): DIF and
// DIFE, VIF and VIFE, the value bytes, and what the station makes of them.
//
// MBusDecodeRecords walks the records after the 12-byte header and hands
// each to the caller with its running number; it never reads past the data
// it was given and stops at the first record that does not fit.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

enum class EMBusValueKind : uint8_t { Bcd = 0, Binary = 1, DateTime = 2, Date = 3, Text = 4, Boolean = 5, Real = 6 };

// The class of point a record makes.
inline constexpr uint8_t kMBusPointDigital = 1;
inline constexpr uint8_t kMBusPointInteger = 2;
inline constexpr uint8_t kMBusPointReal = 5;
inline constexpr uint8_t kMBusPointText = 7;

// The function field's texts.
inline constexpr uint32_t kMBusModeInstantaneous = 245123;
inline constexpr uint32_t kMBusModeMaximum = 245237;
inline constexpr uint32_t kMBusModeMinimum = 245322;
inline constexpr uint32_t kMBusModeError = 245402;

struct MBusRecord {
  std::string description;  // at most 63 characters
  std::string unit;         // at most 63 characters
  double scale = 1;
  uint32_t mode = kMBusModeInstantaneous;
  uint32_t storage = 0;
  uint32_t tariff = 0;
  uint32_t device_unit = 0;
  EMBusValueKind value_kind = EMBusValueKind::Binary;
  uint8_t point_kind = kMBusPointReal;
  uint8_t dif = 0;
  uint16_t length = 0;
  bool negative = false;  // a BCD value of LVAR 0xD0-0xDF
  std::vector<uint8_t> value;  // as received, at most 63 bytes kept
};

enum class EMBusRecordsEnd : uint8_t {
  End,             // the data ran out between records
  MoreFollows,     // DIF 0x1F: the meter has another telegram
  Manufacturer,    // DIF 0x0F, or 0D FD 3B for letter-form meters: a block follows
  Truncated,       // a record ran past the data
  ReservedLength,  // LVAR 0xFB-0xFF, which the standard leaves undefined
};

struct TMBusRecordsResult {
  EMBusRecordsEnd end = EMBusRecordsEnd::End;
  size_t offset = 0;  // where decoding stopped (the block's first byte)
  int count = 0;      // records handed on
};

using TMBusStoreRecord = std::function<void(int number, const MBusRecord&)>;

// records: the bytes after the response header. Numbers run from
// first_number. letter_ident: the meter's identifiers have the letter form,
// where 0D FD 3B opens the manufacturer block.
TMBusRecordsResult MBusDecodeRecords(std::span<const uint8_t> records, bool letter_ident, int first_number,
                                     const TMBusStoreRecord& store);

// A record's value: number for BCD, binary and real (before scaling), text
// for text and dates, flag for boolean.
struct TMBusValue {
  double number = 0;
  std::string text;
  bool flag = false;
};
TMBusValue MBusDecodeValue(const MBusRecord& record);
// The value as it is stored: the number times the scale.
double MBusScaledValue(const MBusRecord& record);

// The trace of a numeric value: "10|27|00|00=10000(DIF=00000100)".
std::string MBusValueTraceLine(const MBusRecord& record);
