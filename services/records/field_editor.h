// TVCAFieldsEdite: the working copy of a field table that users (and
// dashboard owners) change before confirming. Indexes are field numbers
// (1..Count); the fixed fields 1..3 never move.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/records/field_table.h"

// The new-field unit with the parts of table's field 4 whose mask byte is
// set (byte 0 kind, 1 function, 2 unit key, 3 material); no change with
// three fields or fewer.
uint32_t VCACommonUnit(const TVCAFieldTable& table, uint32_t new_unit, uint32_t mask);

class TVCAFieldsEdite {
 public:
  // The table starts as the class's catalogue.
  TVCAFieldsEdite(int32_t ptclass, int most, int least, uint32_t new_unit, uint8_t new_kind,
                  std::string_view base_name);

  bool MoveUp(int& index);
  bool MoveDown(int& index);
  bool Remove(int& index);
  bool Duplicate(int& index);
  bool Add(int& index);
  bool AddNamed(int& index, std::string_view name, std::string_view caption, uint32_t unit,
                uint32_t options);
  bool RemoveNamed(std::string_view name);
  // The new-field unit takes from field 4's code the parts whose mask byte
  // is set (byte 0 kind, 1 function, 2 unit key, 3 material).
  void ApplyCommonUnit(uint32_t mask);
  // The common unit part the editor changed (part 1 kind, 2 function,
  // 3 material, 4 to 7 the unit key) in the new-field unit code, which
  // becomes code; every field from the fourth takes that part. True when
  // the new-field unit changed.
  bool SetCommonUnit(int part, uint32_t code);
  // The posted values of the editor's side panel on field index (4..Count):
  // what 1 name, 2 kind, 5 caption; true when the field changed.
  bool SetName(int index, std::string_view text);
  bool SetKind(int index, int32_t kind);
  bool SetCaption(int index, std::string_view text);

  TVCAFieldTable Table;
  uint8_t Changed = 0;
  int32_t PTClass = 0;
  std::string BaseName;
  uint8_t NewKind = kVCAKindByte;
  uint32_t NewUnit = 0;
  int Least = kVCAFixedFields;
  int Most = kVCAFieldMax;
};
