// The "Subscription" page of the import (installers, level 3): tab 0 the
// grid of the VOP import sites, any other tab the grid of all their points,
// each with a search box.
#pragma once

#include "web/controls/grid.h"

class TNodRessIESiteTeleVOPImport;

// Date, site, status, connection and exchange count of each VOP import
// site; a search text keeps the sites whose date, caption, status or
// connection contains it.
class THTMLGridVOPImportSite : public THTMLGrid {
 public:
  THTMLGridVOPImportSite(THTMLBuffer* page, TNod* node);
  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
};

// Every point of those sites: change time, site, caption (sortable),
// imported and exported values, address, W and R (the Kind) and the fault.
class THTMLGridVOPImportItem : public THTMLGrid {
 public:
  THTMLGridVOPImportItem(THTMLBuffer* page, TNod* node);
  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;
};
