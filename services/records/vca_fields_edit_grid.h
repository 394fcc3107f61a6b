// THMLGridVCAFieldsEdite: the grid of the record-table structure editor on
// its owner's page: one row per user field of the working copy, with the
// arrows that move a field, the link that selects it for the side panel,
// and the buttons that duplicate and delete it.
//
// The arrows and buttons post "UP", "DW", "DUPLIQUER" or "ANNULER" with the
// field's number and the session's token to the editor section.
//
// Main thread only, within one request.
#pragma once

#include <string>

#include "services/records/field_table.h"
#include "services/records/vca_fields_grid.h"

class TNodRess;

class THMLGridVCAFieldsEdite : public THMLGridVCAFields {
 public:
  THMLGridVCAFieldsEdite(THTMLBuffer* page, TNodRess* owner, const TVCAFieldTable& table, int least,
                         int most, int selected, bool series_wording, bool editable);

  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  std::string PostScript(std::string_view key, int n) const;

  TNodRess* owner_ = nullptr;
  int least_ = 0;
  int most_ = 0;
  int selected_ = 0;
  bool series_ = false;
  bool editable_ = false;
};

// The editor section of the owner's page and the key of its selection.
inline constexpr int32_t kVCAEditorSection = 16;
inline constexpr std::string_view kVCASelectedField = "vsVCAFieldID";
