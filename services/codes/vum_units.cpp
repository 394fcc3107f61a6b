/*
 * Finds rows of the unit table by scanning for their key, as the table is in display order, and
 * tests their family bits.
 */
#include "services/codes/vum_units.h"

int VumFindUnit(int key) {
  for (int i = 0; i < kVumUnitCount; ++i) {
    if (kVumUnitTable[i].key == key) return i + 1;
  }
  return 0;
}

VumUnitRow VumUnitRecord(int key) {
  const int row = VumFindUnit(key);
  return row == 0 ? VumUnitRow{} : kVumUnitTable[row - 1];
}

bool VumInFamily(const VumUnitRow& row, int family) {
  if (family == 0) return true;
  if (family < 0 || family >= kVumFamilyCount) return false;
  // Families 0x20 has only bit 5 set: family 5 matches, 3 does not.
  return (row.families & (1u << family)) != 0;
}
