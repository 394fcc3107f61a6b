// The pages of zones: the zone folder's list (move, free and add zones;
// rows of 21 pixels fitted to the window height, paged; for editors the
// folder's drop row first, a zone dropped on another zone or on that row
// moving there), its state page (argument 4: every zone with its state,
// linking to the resource status grid of that zone) and a zone's page
// (navigation, removing and adding the in-service links).
//
// Changes only by a tokened POST of a viewer who may edit the folder or
// the zone (for a drop: the zone and where it goes).
#pragma once

#include <cstdint>

#include "web/controls/grid.h"

class TNod;
class TNodFolderAttribZone;
class THTMLBuffer;

// The zones below the zone folder in depth-first order that pass the
// representation filter (0 all, 1 alarm in service, 2 alarm held in
// service, 3 alarm out of service): the state icon with its label as hint
// in a 1-pixel column, and the caption.
class THTMLGridZone : public THTMLGrid {
 public:
  THTMLGridZone(THTMLBuffer* page, TNodFolderAttribZone* folder, TGridActorContext* context,
                int32_t rows_per_page, int32_t filter);

  void Fill() override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

  int32_t Filter = 0;

 private:
  TNodFolderAttribZone* folder_ = nullptr;
};

// A choice of zone for an alias (a resource's Zone): the current zone is
// the alias chain's final node. Label: the text of label_id or the folder
// caption; as a label row or as cells (as the member choice). Editable: a
// drop-down named by the alias's path, "---" (no zone, empty value) then
// every zone in depth-first order by path; else the zone's caption. Next
// cell: a link to the zone's menu page, or the zone icon without zone.
void HtmlZoneSelectRow(THTMLBuffer& page, TNodFolderAttribZone* folder, TNod* alias,
                       bool editable, uint32_t label_id, bool as_label_row, bool close_row);

void WriteZoneFolderPage(TNod& node, THTMLBuffer& page);
void WriteZonePage(TNod& node, THTMLBuffer& page);

// Enters the zone pages in the page registry.
void RegisterZonePages();
