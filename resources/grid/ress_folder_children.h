// THTMLGridRessFolderChildren: the child list of a resource folder's page:
// the resource children grid (THMLGridRessChild: its columns, search, order
// and rows' texts) over the folder, whose rows carry the folder's commands.
//
// For an installer (level 3, on a page that may edit) each movable row
// carries the folder's commands: up and down (arguments 32 and 33, the
// query "UpDown" giving the count), copy (34) and delete (35, after a
// question). Every one is a POST with the session's token to the folder's
// page naming the child as "ITEM"; the folder page checks the rights again
// where it applies them.
#pragma once

#include <cstdint>

#include "resources/pages/ress_child_grid.h"

class THTMLGridRessFolderChildren : public THMLGridRessChild {
 public:
  explicit THTMLGridRessFolderChildren(THTMLBuffer* page, TNod* folder);

  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  void WriteCommandCell(TNod* child, int32_t arg, uint32_t picture, uint32_t hint_id,
                        bool confirm);
  bool installer_ = false;
};
