// THMLGridVCAFieldsReport: the field report of a record table on its
// owner's page: one row per user field (4..Count) with its number, name,
// caption, unit tag, kind and, when the table has a value callback, the
// field's current value.
//
// Main thread only, within one request.
#pragma once

#include <string>

#include "services/records/field_table.h"
#include "services/records/record_table.h"
#include "services/records/vca_fields_grid.h"

class TNodRess;

class THMLGridVCAFieldsReport : public THMLGridVCAFields {
 public:
  // The table is copied: the report shows the fields as they were when the
  // page was asked for.
  THMLGridVCAFieldsReport(THTMLBuffer* page, TNodRess* owner, TVCAValueCallback callback,
                          const TVCAFieldTable& table);

  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;

 private:
  std::string ValueText(int n);

  TVCAValueCallback callback_;
};
