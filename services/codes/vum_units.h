// The built-in table of 176 measurement units, grouped by physical quantity
// and unit name, with the text ids of the quantity and unit names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// One unit: the key stored in a code, the families (bits 1..9) in which the
// editor offers it, its quantity and unit name, the factor to the base unit
// of its unit name (0 for a unit without multiples), its symbol (Windows-1252,
// "|" between per-language forms, may be empty) and the text id of its name.
struct VumUnitRow {
  int16_t key = 0;
  uint16_t families = 0;
  uint8_t quantity = 0;
  uint8_t unit = 0;
  double multiplier = 0;
  std::string_view symbol;
  uint32_t name = 0;
};

inline constexpr int kVumUnitCount = 176;
inline constexpr int kVumQuantityCount = 42;
inline constexpr int kVumUnitNameCount = 56;
inline constexpr int kVumFamilyCount = 10;  // 0 is "show all"

// In display order, which is not the order of the keys.
extern const std::array<VumUnitRow, kVumUnitCount> kVumUnitTable;
// Text ids of the quantity names 0..41 and of the unit names 0..55.
extern const std::array<uint32_t, kVumQuantityCount> kVumQuantityNames;
extern const std::array<uint32_t, kVumUnitNameCount> kVumUnitNames;

// Row number 1..176 (table order) of the first row with this key, 0 when none.
int VumFindUnit(int key);
// The row of a key; an all-zero row when the key is unknown.
VumUnitRow VumUnitRecord(int key);
// True when the row is offered in the family (1..9); family 0 holds every row.
bool VumInFamily(const VumUnitRow& row, int family);
