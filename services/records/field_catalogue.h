// The built-in field catalogue: a ready-made field table for each PT class
// (the class of equipment a resource stands for), and the classes' names.
#pragma once

#include <cstdint>
#include <string>

#include "services/records/field_table.h"

inline constexpr int32_t kPTClassMax = 21;

// Class 0: Count 0, true; 10..21: the default table and the class's fields,
// true; any other class: cleared, false.
bool FieldCatalogue(int32_t ptclass, TVCAFieldTable& table);
// The class's name; empty for 1..9 and outside 0..21.
std::string PTClassText(int32_t ptclass);
// The unit text of field n: VumUnitText of the unit key of its code, with
// the unit's name when it has no symbol and with_name is set.
std::string VCAFieldUnitText(const TVCAFieldTable& table, int n, bool with_name);
