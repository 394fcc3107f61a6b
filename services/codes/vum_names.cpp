/*
 * Turns the numbers inside a unit code into texts of the current language. Kinds, functions,
 * materials, quantities, unit names and families go through NameOf, which indexes a table of text
 * ids, while units are first looked up by key in the unit table. VumTagText decodes a whole code
 * and joins the results. A number without an entry gives an empty text, not an error.
 */
#include "services/codes/vum_names.h"

#include <array>

#include "kernel/lib/dictionary.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_text_ids.h"
#include "services/codes/vum_units.h"
#include "kernel/lib/text_ops.h"

namespace {

// The position in each of these tables is the field value, so entries must not be reordered. A
// list that is too short still compiles and leaves the remaining ids 0.
constexpr std::array<uint32_t, kVumKindCount> kKindNames = {351859, 351906, 351943,
                                                            351998, 352028, 352059};
constexpr std::array<uint32_t, kVumFunctionCount> kFunctionNames = {
    352089, 352119, 352157, 352199, 352239, 352267, 352316, 352378};
constexpr std::array<uint32_t, kVumMaterialCount> kMaterialNames = {
    352458, 352490, 352513, 352531, 352567, 352598, 352656,
    352677, 352705, 352723, 352741, 352793, 352817};
constexpr std::array<uint32_t, kVumFamilyCount> kFamilyNames = {
    333139, 333201, 333241, 333282, 333333, 333396, 333436, 333500, 333543, 333577};
constexpr std::array<uint32_t, kVumFamilyCount> kFamilyIcons = {
    3527074, 3527412, 3527799, 3528145, 3528387, 3528717, 3529133, 3529583, 3530014, 3530422};

// The limit N comes from the table itself. Kind 7 fits its three bits but has no entry among the
// six names, so it gives an empty text.
template <size_t N>
std::string NameOf(const std::array<uint32_t, N>& table, int value, size_t max) {
  if (value < 0 || static_cast<size_t>(value) >= N) return {};
  return Cut(GetLangText(table[static_cast<size_t>(value)]), max);
}

// The separator is written even when the part is empty, so each part keeps its place in the text.
void AppendPart(std::string& text, bool first, bool labelled, uint32_t label,
                const std::string& part) {
  if (!first) text += ", ";
  if (labelled) {
    text += GetLangText(label);
    text += ": ";
  }
  text += part;
}

}  // namespace

std::string VumUnitText(int key, bool with_name) {
  // VumFindUnit counts rows from 1 and gives 0 for an unknown key, hence the row - 1 below.
  const int row = VumFindUnit(key);
  if (row == 0) return {};
  const VumUnitRow& unit = kVumUnitTable[static_cast<size_t>(row - 1)];
  if (unit.symbol.empty()) return with_name ? Cut(GetLangText(unit.name), kVumTextMax) : std::string();
  return Cut(PickLangField(unit.symbol), kVumTextMax);
}

std::string VumUnitName(int key) {
  const int row = VumFindUnit(key);
  if (row == 0) return {};
  return Cut(GetLangText(kVumUnitTable[static_cast<size_t>(row - 1)].name), kVumTextMax);
}

std::string VumKindName(int kind) { return NameOf(kKindNames, kind, kVumNameMax); }
std::string VumFunctionName(int function) { return NameOf(kFunctionNames, function, kVumNameMax); }
std::string VumMaterialName(int material) { return NameOf(kMaterialNames, material, kVumNameMax); }
std::string VumQuantityName(int quantity) { return NameOf(kVumQuantityNames, quantity, kVumTextMax); }
std::string VumUnitNameText(int unit_name) { return NameOf(kVumUnitNames, unit_name, kVumTextMax); }
std::string VumFamilyName(int family) { return NameOf(kFamilyNames, family, kVumTextMax); }

uint32_t VumFamilyIcon(int family) {
  if (family < 0 || family >= kVumFamilyCount) return 0;
  return kFamilyIcons[static_cast<size_t>(family)];
}

std::string VumTagText(int32_t code, bool labelled, bool by_symbol) {
  VumFields fields = VumDecode(code);
  if (fields.none) fields = VumFields{};
  std::string text;
  AppendPart(text, true, labelled, kTextVumUnit,
             by_symbol ? VumUnitText(fields.unit, true) : VumUnitName(fields.unit));
  AppendPart(text, false, labelled, kTextVumMaterial, VumMaterialName(fields.material));
  AppendPart(text, false, labelled, kTextVumKind, VumKindName(fields.kind));
  AppendPart(text, false, labelled, kTextVumFunction, VumFunctionName(fields.function));
  // The parts are limited one by one, but together they can reach 255 + 3 * 63 characters plus
  // separators.
  if (text.size() > kVumTextMax) text.resize(kVumTextMax);
  return text;
}
