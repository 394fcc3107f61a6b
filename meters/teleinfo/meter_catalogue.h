// The meter variable catalogue: the eighteen meter types of the French
// distribution network that a meter site can stand for, their tariff
// options, and for each type the table of variables a site can read.
// Read-only data compiled into the program; the site pages, the points'
// address property and the tele-information decoder look it up by meter
// type and variable index.
//
// The variable tables are generated (tools/gen_meter_catalogue.py) from
// meter_catalogue.txt, with their row counts checked in the build.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum : uint8_t {
  kMeterKindText = 0,
  kMeterKindDate = 1,  // four fields: hour, minute, day, month
  kMeterKindReal = 2,
  kMeterKindInteger = 3,
  kMeterKindIntegerUnit = 4,  // an integer whose text may carry a unit suffix
};

// Bits of a variable's option mask above the sixteen tariff options.
inline constexpr uint32_t kMeterVarTimestamp = 1u << 16;
inline constexpr uint32_t kMeterVarThreePhase = 1u << 17;

// One variable. Tele-information: Offset ':'-fields of the group value are
// skipped and Octet fields make the value. Euridis: the value is Octet bytes
// from byte Offset of the meter's answer.
struct TMeterVariable {
  uint8_t offset;
  uint8_t octet;
  uint8_t kind;
  const char* unit;         // Windows-1252, at most 7 bytes
  uint32_t mask;            // bits 0..15 options offering it (0: all), 16, 17 above
  const char* label;        // the group label; empty for the Euridis types
  const char* description;  // the new point's title, Windows-1252
};

// Which site class offers a type.
enum : uint8_t { kMeterGroupTeleinfo = 0, kMeterGroupEuridis = 1, kMeterGroupPmePmi = 2 };

inline constexpr int kMeterTypeCount = 18;
inline constexpr int kMeterOptionCount = 18;  // 16 and 17 have no text and are never offered
inline constexpr int kMeterTypePmePmi = 12;

struct TMeterType {
  uint32_t name_id;  // dictionary
  uint8_t group;
  uint32_t options;  // bit n: option n offered
  uint8_t default_option;
  std::span<const TMeterVariable> variables;
};

// Type 0..17 (clamped).
const TMeterType& MeterType(int type);
// The dictionary id of option 0..15's name; 0 for 16, 17 and beyond.
uint32_t MeterOptionNameId(int option);
// The variable of a type, index clamped to the table; nil for an empty table.
const TMeterVariable* MeterVariable(int type, int index);
int MeterVariableCount(int type);
// Whether the type offers the variable under the option: every variable when
// its mask names no option, else when the option is one of its bits; type 16
// (single-phase) never offers a three-phase variable.
bool MeterVariableAllowed(int type, int option, int index);
// The option a type keeps when asked for one: the option itself when the type
// offers it or has no options, else the type's default.
int MeterValidOption(int type, int option);
// Historic-mode types all but 16 and 17, which speak the standard mode.
bool MeterStandardMode(int type);
// The order of the types in the type select.
std::span<const uint8_t> MeterTypeDisplayOrder();
