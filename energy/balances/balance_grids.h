// The grids of a balance's pages: a table of values with a pager (the
// period's last table on "Status", 11 rows a page) and the archive of a
// period's tables (sortable by name, with a view cell and, for
// installers, a delete cell).
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TBilan;
class TBilanTable;
class TNodBilan;

// The script that opens a table's own page in the tables' window.
std::string BilanTableWindowScript(const THTMLBuffer& page, const TNod& table);

class THTMLGridBilan : public THTMLGrid {
 public:
  // The rows of the table, rows_per_page a page.
  THTMLGridBilan(THTMLBuffer* page, TNod* node, const TBilan& bilan, const TBilanTable& table,
                 int32_t rows_per_page);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  const TBilan& bilan_;
  const TBilanTable& table_;
  int32_t text_ = 0;
  int32_t back_ = -1;
  int32_t low_ = -1;
  int32_t high_ = -1;
};

class THTMLGridBilanFolder : public THTMLGrid {
 public:
  THTMLGridBilanFolder(THTMLBuffer* page, TNod* folder, int kind, int32_t rows_per_page);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNod* folder_;
  bool installer_ = false;
};
