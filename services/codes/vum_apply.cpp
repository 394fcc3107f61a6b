/*
 * Applies one posted form value to a unit code: decode the code, change at most one field, pack it
 * again. Kind, function and material stand alone, while the unit selectors depend on the order of
 * calls through cascade. The family field opens it, and a selector that picks a new unit closes it
 * for those that follow.
 */
#include "services/codes/vum_apply.h"

#include "kernel/lib/number_text.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_units.h"

namespace {

bool IsBase(const VumUnitRow& row) { return row.multiplier == 0 || row.multiplier == 1; }

// The small fields read their text as a byte; a number outside 0..255 is
// refused (-1 for none), never wrapped, so 261 does not become 5.
int PostedByte(std::string_view posted) {
  const int32_t v = TextToIntLoose(posted);
  return v >= 0 && v <= 255 ? v : -1;
}

}  // namespace

int32_t VumApplyField(int32_t code, std::string_view posted, int field, uint8_t& cascade,
                      int32_t& family) {
  VumFields f = VumDecode(code);
  // Taken before any change, so the selectors compare the posted value with the unit the code came
  // in with.
  const VumUnitRow current = VumUnitRecord(f.unit);
  switch (field) {
    case kVumFieldKind: {
      const int v = PostedByte(posted);
      if (v >= 0 && v != f.kind && v < kVumKindCount) f.kind = static_cast<uint8_t>(v);
      break;
    }
    case kVumFieldFunction: {
      const int v = PostedByte(posted);
      if (v >= 0 && v != f.function && v < kVumFunctionCount) f.function = static_cast<uint8_t>(v);
      break;
    }
    case kVumFieldMaterial: {
      const int v = PostedByte(posted);
      if (v >= 0 && v != f.material && v < kVumMaterialCount) f.material = static_cast<uint8_t>(v);
      break;
    }
    case kVumFieldFamily: {
      // Opened before the value is checked, so a refused family still lets the lower selectors
      // act.
      cascade = 1;
      const int32_t v = TextToIntLoose(posted);
      if (v < 0 || v >= kVumFamilyCount) break;
      family = v;
      if (v != 0 && !VumInFamily(current, v)) {
        f.unit = 0;
        cascade = 0;
      }
      break;
    }
    case kVumFieldQuantity: {
      if (cascade != 1) break;
      const int32_t v = TextToIntLoose(posted);
      // An unchanged quantity leaves cascade open, so a new unit name or key further down still
      // counts.
      if (v == current.quantity) break;
      // Table order decides between several base rows. For a kWh code and family 0, quantity 22
      // picks key 43 and closes cascade, so the posted name 33 and key 105 are then skipped.
      // Without a matching row, unit and cascade stay as they were.
      for (const VumUnitRow& row : kVumUnitTable) {
        if (row.quantity == v && VumInFamily(row, family) && IsBase(row)) {
          f.unit = static_cast<uint16_t>(row.key);
          cascade = 0;
          break;
        }
      }
      break;
    }
    case kVumFieldUnitName: {
      if (cascade != 1) break;
      const int32_t v = TextToIntLoose(posted);
      if (v == current.unit) break;
      for (const VumUnitRow& row : kVumUnitTable) {
        // Stays within the current quantity, so a name belonging to another one finds no row.
        if (row.quantity == current.quantity && row.unit == v && IsBase(row)) {
          f.unit = static_cast<uint16_t>(row.key);
          cascade = 0;
          break;
        }
      }
      break;
    }
    case kVumFieldUnitKey: {
      if (cascade != 1) break;
      const int32_t v = TextToIntLoose(posted);
      // The lookup uses the full 32-bit value before narrowing: 65641 is refused, though its low
      // 16 bits are 105.
      if (v != f.unit && VumFindUnit(v) != 0) f.unit = static_cast<uint16_t>(v);
      break;
    }
    default:
      break;
  }
  return VumPack(f);
}
