// The pages of node sets: the page of one set (members, adding a dropped
// node, removing and moving a member, editing a member resource's title,
// emptying, text import and export, parameters, the object and resource
// searches and the running action) and the page of the set folder (the list
// of sets, new, duplicate, free, move).
//
// Every change is made only by a POST that carries the session's request
// token, by a viewer who may edit the set (the folder for the folder's
// commands): removing, adding or moving a member, a member's title,
// emptying, importing, starting or stopping a search, and on the folder
// creating, duplicating, freeing and moving sets. A node added by
// "NOD" must be one the viewer may see. An import sets only settable nodes
// whose edit level the viewer's level reaches. Export and import are for
// viewers of level 4.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNod;
class TNodFolderSet;
class THTMLBuffer;

// The members of a set: position, move arrows (editing), icon, kind and
// caption (both sortable; the filter bar runs on the kind), path, value and
// the delete cell (editing). Editing: the viewer may edit the page at level
// 3 or more. Rows come from the list node's members when it is a set.
class THTMLGridSet : public THTMLGrid {
 public:
  static constexpr int32_t kFieldId = 1;
  static constexpr int32_t kFieldKind = 2;
  static constexpr int32_t kFieldLegend = 3;
  static constexpr int32_t kFieldAddress = 4;
  static constexpr int32_t kFieldValue = 5;

  THTMLGridSet(THTMLBuffer* page, TNod* list_node, int32_t page_size);

  void Fill() override;
  std::string GetCellText(void* row, int32_t field_id) override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  void WriteRows(int flag) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

  bool Editing = false;
  TNod* ListNode = nullptr;
  int Digits = 1;
};

// The sets of the set folder, fitted to the window (rows of 30 pixels),
// with the search box over caption and name.
class THTMLGridFolderSet : public THTMLGrid {
 public:
  explicit THTMLGridFolderSet(THTMLBuffer* page, TNodFolderSet* folder);

  void Fill() override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodFolderSet* folder_ = nullptr;
  bool editor_ = false;
};

void WriteSetPage(TNod& node, THTMLBuffer& page);

void WriteSetFolderPage(TNod& node, THTMLBuffer& page);

// A labelled row holding a choice of the enabled filter of a Small node
// (named by its full path): "---" (-1), "Disabled" (0), "Enabled" (1), the
// node's value clamped to -1..1 selected.
void HtmlEnabledFilterRow(THTMLBuffer& page, uint32_t text_id, TNod* node);

// Enters the pages of sets, attributes and zones in the page registry.
void RegisterSetPages();
