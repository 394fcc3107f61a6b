// Texts of measurement-unit codes in the current language: unit symbols and
// names, the names of kinds, functions, materials, quantities and families,
// and the tag text that describes a whole code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Longest texts these routines give.
inline constexpr size_t kVumTextMax = 255;
inline constexpr size_t kVumNameMax = 63;

// The unit's symbol in the current language; when the symbol is empty and
// with_name is set, the unit's name. Empty for an unknown key.
std::string VumUnitText(int key, bool with_name);
// The unit's full name; empty for an unknown key.
std::string VumUnitName(int key);
// Names of the field values; empty for a value without a name.
std::string VumKindName(int kind);
std::string VumFunctionName(int function);
std::string VumMaterialName(int material);
// Names of the quantities 0..41, unit names 0..55 and families 0..9.
std::string VumQuantityName(int quantity);
std::string VumUnitNameText(int unit_name);
std::string VumFamilyName(int family);
// The built-in icon of a family (0 for an unknown family).
uint32_t VumFamilyIcon(int family);

// "unit, material, kind, function"; labelled, each part is preceded by its
// label and ": ". The unit part is the symbol (or the name when there is no
// symbol) when by_symbol is set, else the name. A "none" code reads as 0.
// At most 255 characters.
std::string VumTagText(int32_t code, bool labelled, bool by_symbol);
