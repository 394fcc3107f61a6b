// The TAVEL module table and what hangs on it: type codes, node classes,
// categories and labels of the modules behind an interface module, the
// carrier boards, the version text, the firmware names each model accepts
// and the saved arrangement of a stack (the interface module's Config).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t kTavelTypeCodeCount = 29;  // 0..28
inline constexpr uint8_t kTavelPlaces = 10;
inline constexpr uint8_t kTavelPowerPlace = 10;

enum : uint8_t {
  kTavelCategoryNone = 0,
  kTavelCategoryInterface = 1,
  kTavelCategoryIO = 2,
  kTavelCategoryPower = 3,
  kTavelCategorySecondaryPower = 4,
};

struct TTavelModuleRow {
  int32_t ClassId;
  uint8_t Category;
  std::string_view Label;  // the class label (its dictionary text)
};

// The row of a type code; the empty row 0 for a code above 28.
const TTavelModuleRow& TavelModuleRow(uint8_t type_code);
int32_t TavelModuleClassId(uint8_t type_code);
uint8_t TavelModuleCategory(uint8_t type_code);
// The first row of the class, 0 when none.
uint8_t TavelTypeCodeOfClass(int32_t class_id);
uint8_t TavelCategoryOfClass(int32_t class_id);

// The order of the module-kind select: I/O kinds by family, then power.
inline constexpr std::array<uint8_t, 26> kTavelKindSelectOrder = {
    4, 10, 3, 27, 5, 11, 28, 6, 25, 9, 26, 13, 14, 15, 16, 17, 20, 21, 23, 24, 22, 2, 7, 8, 18, 19};

// Carrier boards (the interface module's MotherKind). Carriers 0..8 are
// known; any other number is unknown ("???") and has no places of its own.
inline constexpr uint8_t kTavelCarrierMax = 8;
bool TavelCarrierKnown(uint8_t carrier);
std::string_view TavelCarrierName(uint8_t carrier);
// How many I/O places the carrier gives (9 for 0, 2 and unknown carriers).
uint8_t TavelCarrierPlaces(uint8_t carrier);
// The order the carrier select offers them (2 is never offered).
inline constexpr std::array<uint8_t, 7> kTavelCarrierSelectOrder = {1, 3, 4, 6, 8, 5, 7};

// "v" d2 "." d3 "." d4 of the four hexadecimal digits, with " Alpha" for a
// leading A and " Beta" for a leading B.
std::string TavelVersionText(uint16_t version);

// 25..28 are the 9xx variants of 6, 9, 3 and 11: a variant and its base
// convert into each other keeping their points.
bool TavelModulesCompatible(uint8_t a, uint8_t b);
// 20 and 23, 21 and 24: M-Bus modules whose meters migrate.
bool TavelMBusPair(uint8_t a, uint8_t b);

// The 13 characters that open a firmware file of the model (its id text
// padded with spaces); empty for models that take no firmware file.
std::string TavelModuleIdText(uint8_t type_code);

// The saved arrangement: the type codes of places 1..10, two upper-case
// hexadecimal digits each. Reading takes pairs from the start; a missing or
// unreadable pair counts as 0.
using TTavelConfig = std::array<uint8_t, kTavelPlaces>;
std::string TavelConfigText(const TTavelConfig& codes);
TTavelConfig TavelConfigFromText(std::string_view text);
