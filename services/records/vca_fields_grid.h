// THMLGridVCAFields: what the grids of a record table's fields share: one
// row per user field (4..Count) of a copy of the field table, the row
// carrying the field's number, and the texts of the common columns.
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>

#include "services/records/field_table.h"
#include "web/controls/grid.h"

class TNod;

class THMLGridVCAFields : public THTMLGrid {
 public:
  // Field ids of the common columns.
  enum : int32_t {
    kFieldId = 1,
    kFieldName = 2,
    kFieldCaption = 3,
    kFieldFormat = 4,
  };

  THMLGridVCAFields(THTMLBuffer* page, TNod* owner, const TVCAFieldTable& table);

  void Fill() override;
  std::string GetCellText(void* row, int32_t field_id) override;

  // A field's number in three digits, as the "ID" column shows it.
  static std::string NumberText(int n);

 protected:
  // The field number of a row; 0 for a row outside the user fields.
  int FieldOf(void* row) const;

  TVCAFieldTable table_;
};
