// Applying the unit editor's posted selector values to a code.
#pragma once

#include <cstdint>
#include <string_view>

// The editor's posted fields, by the first number of their form key.
enum : int {
  kVumFieldKind = 1,
  kVumFieldFunction = 2,
  kVumFieldMaterial = 3,
  kVumFieldFamily = 4,
  kVumFieldQuantity = 5,
  kVumFieldUnitName = 6,
  kVumFieldUnitKey = 7,
};

// Applies one posted value to code and gives the new code. The form posts
// family, quantity, unit name and unit key in that order: a change of family
// (when it drops the current unit), of quantity or of unit name picks a base
// unit and clears cascade, so that the stale values of the selectors below
// it in the same request are ignored. The family field sets cascade again;
// cascade belongs to the caller and lives for one request.
// family is the editor's family filter (0 = all; the session keeps it): the
// family field sets it, the quantity field filters by it.
// Values out of range, unknown keys and texts that are not numbers leave the
// code as it was; a "none" code stays none.
int32_t VumApplyField(int32_t code, std::string_view posted, int field, uint8_t& cascade,
                      int32_t& family);
