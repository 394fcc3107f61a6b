// TNodRessEnOceanGrid: the device list of an enOcean radio network site, a
// grid of every device point of the site's subtree (depth first) with its
// caption, status, class, address, last reception, count of telegrams and
// radio level, sortable by the first six of them. The site shows it in a
// window of its own (enocean_site_pages.cpp).
//
// Rows are the tree's points, referenced for one request. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class THTMLBuffer;
class TNodRessIEEOM;
class TNodRessIE_BXSNet;

// Field ids of the sortable columns.
enum : int32_t {
  kEnoGridFieldCaption = 1,
  kEnoGridFieldStatus = 2,
  kEnoGridFieldClass = 3,
  kEnoGridFieldAddress = 4,
  kEnoGridFieldRxDate = 5,
  kEnoGridFieldRxCount = 6,
  kEnoGridFieldRssi = 7,
};

// The label of a device class in the page's language (the id when none).
std::string EnOceanClassCaption(int32_t class_id);

class TNodRessEnOceanGrid : public THTMLGrid {
 public:
  // page_size 0: as many rows as the window holds.
  TNodRessEnOceanGrid(THTMLBuffer* page, TNodRessIE_BXSNet* site, int32_t page_size);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteHeaderCell(int n) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodRessIE_BXSNet* site_;
};
