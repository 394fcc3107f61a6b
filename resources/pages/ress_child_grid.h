// THMLGridRessChild: the grid of a resource's children (its child
// resources and resource folders, in child order) on the resource's
// configuration page, with a search over the caption, the status value
// text and the kind; sorted by the caption when asked. The resource
// folder's page lists its children with it too (its rows carry the
// folder's commands).
//
// Rows: the row cells of the page toolkit (for level 3 the move cell, which
// a fixed child leaves empty), the caption, the status value text, the
// kind, the state picture (the fault picture while in fault), and for
// level 3 the duplicate button and the delete cell; a fixed child never
// gets either. The duplicate button posts argument 34 with "ITEM" and the
// session's token to the resource's page, which hands it to the resource
// folder's commands.
//
// Main thread only, within one request.
#pragma once

#include <string>

#include "web/controls/grid.h"

class TNod;
class TNodRess;

class THMLGridRessChild : public THTMLGrid {
 public:
  // owner: the resource (or resource folder) whose children are listed;
  // layout: 8, or 9 for a resource with option bit 15 (no drop row).
  THMLGridRessChild(THTMLBuffer* page, TNod* owner, int layout);

  void Fill() override;
  void WriteHeaderCell(int n) override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  int CompareRows(void* a, void* b, int32_t field_id) override;

  int Layout() const { return layout_; }
  // A fixed child may be deleted (off: never).
  bool DeleteFixed = false;

 private:
  // The child passes the session's search text.
  bool Matches(TNod* child, const std::string& search);

  TNod* owner_ = nullptr;
  int layout_ = 8;
};

// Field ids of the grid's columns.
enum : int32_t {
  kRessChildFieldLegend = 3,
  kRessChildFieldValue = 4,
  kRessChildFieldKind = 5,
};
// The resource page's command that duplicates "ITEM".
inline constexpr int32_t kRessArgDuplicate = 34;
inline constexpr int32_t kRessArgMoveUp = 32;
inline constexpr int32_t kRessArgMoveDown = 33;
// The children tab's drop row: "VODClass" names a class to make here, a
// model ("M:" + name) or, with ":", a node to move here.
inline constexpr int32_t kRessArgCreateChild = 36;
