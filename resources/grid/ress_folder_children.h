// THTMLGridRessFolderChildren: the child list of a resource folder's page:
// its direct children that are resources or sub-folders, in child order,
// with a search box (caption, status text or kind).
//
// For an installer (level 3) each movable row carries the folder's
// commands: up and down (arguments 32 and 33, the query "UpDown" giving the
// count), copy (34) and delete (35, after a question). Every one is a POST
// with the session's token to the folder's page naming the child as
// "ITEM"; the folder page checks the rights again where it applies them.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class THTMLGridRessFolderChildren : public THTMLGrid {
 public:
  explicit THTMLGridRessFolderChildren(TNod* folder);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

  // Whether the child stays with the search text (case ignored).
  static bool MatchesSearch(TNod* child, std::string_view search);

 private:
  void WriteCommandCell(TNod* child, int32_t arg, uint32_t picture, uint32_t hint_id,
                        bool confirm);
  bool installer_ = false;
};
