// THTMLGridSView: the views of the SView folder's subtree, depth first,
// with their caption and kind; for installers each row starts with the
// move-down and move-up buttons and ends with "Duplicate" and "Delete"
// (asked first), posted to the terminal resource.
#pragma once

#include "web/controls/grid.h"

class TNod;

class THTMLGridSView : public THTMLGrid {
 public:
  THTMLGridSView(THTMLBuffer* page, TNod* folder, bool installer);
  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNod* folder_;
  bool installer_;
};
