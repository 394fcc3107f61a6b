// THTMLGridRessStatus: the state of resources as a grid. The rows are the
// resources (and in some selections the resource folders) that the resource
// folder selects under a root (the folder, a node set, a sub-folder or one
// resource) and a 16-bit filter word (status_filter.h); the columns show
// icons that open the resource's pages, the alarm flag with a one-click
// acknowledgement, the sprite, and texts (kind, number, legend, status,
// site, zone, class, equipment, dates). Shown by the resource folder's
// status page (status_page.h) and by the status actors (status_actors.h).
//
// Rights. A resource is listed only when its groups overlap the viewing
// groups. Its alarm flag acknowledges only when its groups overlap the
// command groups and the viewer may command it, and the acknowledgement
// itself (query "ItemAck", or the actor's click) checks both again: on the
// page it needs a POST carrying the session's token, so a link followed
// from elsewhere acknowledges nothing.
//
// Rows are referenced for one request. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "tree/users/rights_set.h"
#include "web/controls/grid.h"

class TBuffer;
class THTMLBuffer;
class TNod;
class TNodFolderRessource;
class TNodRess;

// Query key of the page's acknowledgement.
inline constexpr std::string_view kGRSAckKey = "ItemAck";
// Element kinds of the actors' item links.
inline constexpr int kGRSItemAck = 3;
inline constexpr int kGRSItemEnter = 4;
inline constexpr int kGRSItemUp = 5;

class THTMLGridRessStatus : public THTMLGrid {
 public:
  THTMLGridRessStatus(THTMLBuffer* page, TNodFolderRessource* folder,
                      const TAttribSet& command_groups, const TAttribSet& view_groups,
                      bool page_mode, int32_t page_size, TGridActorContext* context);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  void WriteHeaderCell(int n) override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  void AddPrefColumn(int n) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  // Columns 10 to 18 of the grid, TAB after each field, CR LF lines.
  void ExportText(TBuffer& buffer) override;

  // The alarm flag of the row acknowledges: not yet acknowledged, groups
  // overlapping the command groups, and a viewer who may command it.
  bool MayAcknowledge(TNodRess* resource) const;
  // Applies the query's "ItemAck" (and removes it): a tokened POST whose
  // resource the viewer may acknowledge.
  static void ApplyPageAck(THTMLBuffer& page, const TAttribSet& command_groups);

  TNodFolderRessource* Folder = nullptr;
  TNod* Root = nullptr;
  bool Single = false;
  bool Children = false;
  int32_t ClassId = 0;
  bool StrictClass = false;
  bool SiteFlag = false;
  std::string Title;  // 255
  TNod* Zone = nullptr;
  int32_t Equipment = -1;
  TAttribSet ViewGroups;
  TAttribSet CommandGroups;
  uint16_t Filter = 0;
  bool PageMode = false;
  bool NoResourceColumns = false;

 private:
  void ReadPageKeys(THTMLBuffer& page);
  void WriteCell(TNod* node, int32_t field_id);
  void WriteTypeIcon(TNod* node);
  void WriteFlag(TNodRess* r);
  void WriteInfoPageIcon(TNodRess* r, int32_t arg, uint32_t picture, uint32_t title_id);
  void WriteScriptIcon(uint32_t picture, uint32_t title_id, const std::string& url);
  void WriteNumber(TNodRess* r);
  TNodRess* RowRess(TNod* node) const;
};

// The text of a column for a row (empty where it has none).
std::string GRSCellText(TNod* node, int32_t field_id);
