/*
 * Edits a field table in memory: moves, adds, copies, removes and renames fields and spreads a
 * common unit over them. Fields count from 1 and the first three are fixed, so changes start at
 * field 4. Methods that take the index by reference update it, so that the caller's selection
 * follows the field. Adding or removing a field marks Table.Edited, while a new order or content
 * sets Changed.
 */
#include "services/records/field_editor.h"

#include <algorithm>
#include <utility>

#include "kernel/lib/vod_record.h"
#include "services/codes/vum_code.h"
#include "services/records/field_catalogue.h"

TVCAFieldsEdite::TVCAFieldsEdite(int32_t ptclass, int most, int least, uint32_t new_unit,
                                 uint8_t new_kind, std::string_view base_name)
    : PTClass(ptclass),
      BaseName(base_name),
      NewKind(new_kind),
      NewUnit(new_unit),
      Least(least),
      Most(most) {
  // An unknown class leaves the table empty, so the result is not needed here.
  FieldCatalogue(ptclass, Table);
}

bool TVCAFieldsEdite::MoveUp(int& index) {
  // Field 4 cannot move up either, as it would change places with a fixed field.
  if (index <= 4 || index > Table.Count) return false;
  std::swap(Table.Field(index), Table.Field(index - 1));
  --index;
  Changed = 1;
  return true;
}

bool TVCAFieldsEdite::MoveDown(int& index) {
  if (index <= 3 || index >= Table.Count) return false;
  std::swap(Table.Field(index), Table.Field(index + 1));
  ++index;
  Changed = 1;
  return true;
}

bool TVCAFieldsEdite::Remove(int& index) {
  // Least is compared with the whole count, so it includes the fixed fields.
  if (index <= 3 || index > Table.Count || Table.Count <= Least) return false;
  // Removing 5 of 7 moves 6 to 5 and 7 to 6, then resets slot 7 so that no old field stays behind
  // the count.
  for (int n = index; n < Table.Count; ++n) Table.Field(n) = std::move(Table.Field(n + 1));
  Table.Field(Table.Count) = TVCAField{};
  Table.Count--;
  Table.Edited = 1;
  // Removing the last field selects the one before it, which may be fixed field 3.
  if (index > Table.Count) index = Table.Count;
  return true;
}

bool TVCAFieldsEdite::Duplicate(int& index) {
  if (Table.Count >= Most || Table.Count >= kVCAFieldMax || index <= 3 || index > Table.Count)
    return false;
  const int at = index + 1;
  // Runs from the end so that no field is overwritten before it is moved. With index 5 of 6, 6
  // goes to 7 and 5 to 6; slot 5 keeps the original and 6 becomes the copy, which differs only in
  // its name.
  for (int n = Table.Count; n >= index; --n) Table.Field(n + 1) = Table.Field(n);
  Table.Count++;
  Table.Field(at).Name = VCAFieldUniqueName(Table, BaseName);
  index = at;
  Table.Edited = 1;
  return true;
}

bool TVCAFieldsEdite::Add(int& index) {
  // The upper bound is at least 1 because std::clamp needs low <= high, which an empty table would
  // break. The index is corrected even when the add is then refused.
  index = std::clamp(index, 1, std::max<int>(Table.Count, 1));
  if (Table.Count >= Most || Table.Count >= kVCAFieldMax) return false;
  // A selected fixed field puts the new one at 4, right after the fixed ones; otherwise it goes
  // behind the selection, so 6 gives 7.
  const int at = index < 4 ? 4 : index + 1;
  for (int n = Table.Count; n >= at; --n) Table.Field(n + 1) = Table.Field(n);
  TVCAField field;
  field.Name = VCAFieldUniqueName(Table, BaseName);
  field.Kind = NewKind;
  field.Unit = NewUnit;
  field.Options = kVCAOptUnitParts;
  Table.Count++;
  Table.Field(at) = std::move(field);
  Table.Edited = 1;
  index = at;
  return true;
}

bool TVCAFieldsEdite::AddNamed(int& index, std::string_view name, std::string_view caption,
                               uint32_t unit, uint32_t options) {
  // The name is tested before Add, so a name already taken leaves the table as it was.
  if (VCAFieldTableHas(Table, name) || !Add(index)) return false;
  TVCAField& f = Table.Field(index);
  f.Name = std::string(name.substr(0, kVCANameMax));
  f.Caption = std::string(caption.substr(0, kVCACaptionMax));
  f.Unit = unit;
  f.Options = options;
  return true;
}

bool TVCAFieldsEdite::RemoveNamed(std::string_view name) {
  int index = VCAFieldFind(Table, name, 0);
  return index != 0 && Remove(index);
}

// Each byte of the mask stands for one part, from the lowest: kind, function, unit, material. Any
// bit set in a byte takes that part from field 4, the first editable one; 0xFF0000 takes only its
// unit and keeps the rest of new_unit.
uint32_t VCACommonUnit(const TVCAFieldTable& table, uint32_t new_unit, uint32_t mask) {
  if (table.Count <= 3) return new_unit;
  const VumFields from = VumDecode(int32_t(table.Field(4).Unit));
  VumFields to = VumDecode(int32_t(new_unit));
  if (to.none) to = VumFields{};
  if (mask & 0xFF) to.kind = from.kind;
  if (mask & 0xFF00) to.function = from.function;
  if (mask & 0xFF0000) to.unit = from.unit;
  if (mask & 0xFF000000) to.material = from.material;
  to.none = false;
  return uint32_t(VumPack(to));
}

void TVCAFieldsEdite::ApplyCommonUnit(uint32_t mask) {
  NewUnit = VCACommonUnit(Table, NewUnit, mask);
}

// Part is 1 for kind, 2 for function, 3 for material and 4 or more for the unit, not the order of
// the mask bytes above. Only that part is copied, so fields keep their other parts. True means
// that the common code is new, even if no field changed; passing the current code again does not
// realign fields that differ.
bool TVCAFieldsEdite::SetCommonUnit(int part, uint32_t code) {
  if (code == NewUnit) return false;
  NewUnit = code;
  const VumFields common = VumDecode(int32_t(code));
  for (int i = 4; i <= Table.Count; ++i) {
    TVCAField& f = Table.Field(i);
    VumFields to = VumDecode(int32_t(f.Unit));
    if (to.none) to = VumFields{};
    if (part == 1) to.kind = common.kind;
    if (part == 2) to.function = common.function;
    if (part == 3) to.material = common.material;
    if (part >= 4) to.unit = common.unit;
    to.none = false;
    const uint32_t unit = uint32_t(VumPack(to));
    if (unit != f.Unit) {
      f.Unit = unit;
      Changed = 1;
    }
  }
  return true;
}

bool TVCAFieldsEdite::SetName(int index, std::string_view text) {
  if (index < 4 || index > Table.Count) return false;
  // Cleaned and cut first, so the checks below see the name as it would be stored.
  const std::string name = CleanNodName(text).substr(0, 18);
  TVCAField& f = Table.Field(index);
  if (name.empty() || name == f.Name) return false;
  const int holder = VCAFieldFind(Table, name, 0);
  if (holder != 0 && holder != index) return false;  // held by another field
  f.Name = name;
  Changed = 1;
  return true;
}

bool TVCAFieldsEdite::SetKind(int index, int32_t kind) {
  if (index < 4 || index > Table.Count) return false;
  // Clamped before narrowing: 300 would wrap to 44 as a uint8_t, but becomes the last kind
  // instead.
  const uint8_t k = uint8_t(std::clamp(kind, 0, kVCAKindCount - 1));
  if (Table.Field(index).Kind == k) return false;
  Table.Field(index).Kind = k;
  Changed = 1;
  return true;
}

bool TVCAFieldsEdite::SetCaption(int index, std::string_view text) {
  if (index < 4 || index > Table.Count) return false;
  // Cut before comparing, so sending the same overlong text again does not count as a change.
  const std::string caption(text.substr(0, kVCACaptionMax));
  if (Table.Field(index).Caption == caption) return false;
  Table.Field(index).Caption = caption;
  Changed = 1;
  return true;
}
