/*
 * Gives the field grids their rows and common texts. Fill stores each field's number in the row
 * pointer itself, and FieldOf turns it back into a number for GetCellText and the derived grids.
 */
#include "services/records/vca_fields_grid.h"

#include "kernel/lib/number_text.h"

THMLGridVCAFields::THMLGridVCAFields(THTMLBuffer* page, TNod* owner, const TVCAFieldTable& table)
    : THTMLGrid(page, owner, nullptr, 0, true, 0, 0), table_(table) {}

void THMLGridVCAFields::Fill() {
  // User field numbers start above the fixed fields, so no row pointer is null.
  for (int n = kVCAFixedFields + 1; n <= table_.Count; ++n)
    AddRow(reinterpret_cast<void*>(static_cast<intptr_t>(n)));
}

int THMLGridVCAFields::FieldOf(void* row) const {
  const int n = static_cast<int>(reinterpret_cast<intptr_t>(row));
  // The pointer is only a number and must not be dereferenced.
  return n > kVCAFixedFields && n <= table_.Count ? n : 0;
}

std::string THMLGridVCAFields::NumberText(int n) {
  std::string text = IntToText(n);
  while (text.size() < 3) text.insert(text.begin(), '0');
  return text;
}

std::string THMLGridVCAFields::GetCellText(void* row, int32_t field_id) {
  const int n = FieldOf(row);
  if (n == 0) return {};
  const TVCAField& f = table_.Field(n);
  switch (field_id) {
    case kFieldId: return NumberText(n);
    case kFieldName: return f.Name;
    case kFieldCaption: return f.Caption;
    case kFieldFormat: return std::string(KindName(f.Kind));
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}
