// The vocabulary every key part shares: cleaning key codes, the status,
// kind and role codes with their texts, and how typed PINs compare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
  kKeyFree = 0,
  kKeyNew = 1,
  kKeyEnabled = 2,
  kKeyDisabled = 3,
  kKeyObsolete = 4,
};

enum : uint8_t {
  kKeyKindUndefined = 0,
  kKeyKindWiegand = 1,
  kKeyKindIso2 = 2,
  kKeyKindDallas = 3,
  kKeyKindAssaAbloy = 4,
};

// Roles (KeyApplic bits).
enum : uint8_t {
  kKeyRoleDuplicate = 1,
  kKeyRoleSuppress = 2,
  kKeyRoleOutput = 4,
  kKeyRolePassage = 8,
  kKeyRoleZone = 16,
};

// Upper-cases a..z, keeps only codes 33..126, stops at 31 kept characters.
std::string CleanKeyCode(std::string_view code);

std::string_view KeyStatusText(uint8_t status);
uint8_t KeyStatusFromText(std::string_view text);
// The undefined kind has no English text: both languages read "Indéfini".
std::string KeyKindName(uint8_t kind);
uint8_t KeyKindFromText(std::string_view text);
std::string KeyApplicText(uint8_t bits);
uint8_t KeyApplicFromText(std::string_view text);

// A PIN as it is compared: leading "0"s removed (all zeros give "0"). Both
// the typed PIN and the stored one go through it, so a PIN stored as "0042"
// matches "42" typed and "042" typed alike.
std::string PinForCompare(std::string_view pin);
// Equal ignoring ASCII case.
bool KeyTextEqual(std::string_view a, std::string_view b);
