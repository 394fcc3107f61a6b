// The DALI module's two grids.
//
// THTMLGridDaliBallastList: the ballasts of the module's folder (only those
// of one sector when a filter is given), read-only or editable (legend,
// address "C_" + the node id in 8 digits, sector select, wink and delete
// buttons). The address cell is shaded when another ballast has the same
// address. 32 rows per page in a window, 9 otherwise.
//
// THTMLGridDaliEditSector: the module's sectors, 16 rows per page: the
// on/off editor, SyncSector when there are more than 16 sectors, the title,
// the value text and a delete button.
//
// Buttons post the page's form (with its token); the module's page takes
// them (tavel_dali_pages.cpp). Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNodRessTAVELDali;
class TNodDaliSectorBase;
class TNodDaliBallastBase;

// Buttons of the module's pages.
enum : int {
  kDaliButtonStop = 25,  // edit page: stop the search; sectors page: add a sector
  kDaliButtonSearch = 26,
  kDaliButtonAddBallast = 27,
  kDaliButtonRebuild = 28,
  kDaliButtonWink = 29,
  kDaliButtonDelete = 30,
  kDaliButtonApply = 31,  // posts the grid's fields
};

class THTMLGridDaliBallastList : public THTMLGrid {
 public:
  THTMLGridDaliBallastList(THTMLBuffer* page, TNodRessTAVELDali* module,
                           TNodDaliSectorBase* filter, bool editable, bool window);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  bool AddressShared(const TNodDaliBallastBase& ballast) const;
  void WriteSectorCell(TNodDaliBallastBase& ballast);
  void WriteWinkCell(TNodDaliBallastBase& ballast);

  TNodRessTAVELDali* module_;
  TNodDaliSectorBase* filter_;
  bool editable_;
  bool any_winking_ = false;
};

class THTMLGridDaliEditSector : public THTMLGrid {
 public:
  THTMLGridDaliEditSector(THTMLBuffer* page, TNodRessTAVELDali* module, int32_t sectors);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override {
    return CompareRowText(a, b, field_id);
  }
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodRessTAVELDali* module_;
  bool with_sync_;
};

// The 8 digits of a node id, as the address field's name carries them.
std::string DaliNodeIdKey(int32_t node_id);
