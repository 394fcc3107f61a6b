// THTMLGridRessource: the list of resources of the resource folder's pages,
// of a sub-folder's status list and of the resource-list widget.
//
// The grid lists the resources below its node (depth first, no folders), or
// with ShowFolders only the node's direct children, sub-folders included.
// A resource is listed by its mode (0 all enabled ones, 1 witness on, 2
// witness on and not acknowledged, 3 not enabled), its groups (they must
// share a member with ViewGroups), its fault (ShowFaults), the request's
// zone ("ZONE") and the site filter.
//
// The state cell of a resource that the viewer may acknowledge posts
// "ItemAck" with the resource's path and the session's token to the grid
// node's page; the page that made the grid applies it (never a plain
// link). The export is TAB-separated text, one CR LF line per listed row;
// tabs and line ends inside a field become blanks so that every line keeps
// its columns.
//
// Rows are the resources' nodes, referenced for one page. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "tree/users/rights_set.h"
#include "web/controls/grid.h"

class TBuffer;
class THTMLBuffer;
class TNod;
class TNodRess;

// Modes.
enum : int32_t {
  kRessGridAll = 0,
  kRessGridWitness = 1,
  kRessGridNotAcknowledged = 2,
  kRessGridDisabled = 3,
};

// Field ids of the columns.
enum : int32_t {
  kRessFieldSite = 1,
  kRessFieldVumNet = 2,
  kRessFieldCaption = 3,
  kRessFieldIcon = 5,
  kRessFieldZone = 6,
};

// A resource's value cell: its sprite when it has one, else its value text.
void WriteRessValue(THTMLBuffer& page, TNodRess& resource);
// A one-row grid of the resource itself (the sprite tab's preview).
void HtmlRessGridRow(THTMLBuffer& page, TNodRess& resource);

// A resource's VumNet number counts as this when it has none (sorting).
inline constexpr int32_t kRessNoVumNetOrder = 10000;

class THTMLGridRessource : public THTMLGrid {
 public:
  THTMLGridRessource(THTMLBuffer* page, TNod* node, int32_t mode, const TAttribSet& view_groups,
                     const TAttribSet& command_groups, bool allow_ack, bool show_faults,
                     bool show_folders, bool choice_links, bool page_button, int32_t page_size,
                     TGridActorContext* context);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  // The header line and one line per listed row, TAB-separated, CR LF.
  void ExportText(TBuffer& buffer) override;

  // Whether the node is listed (filters of Fill, the walk aside).
  bool Lists(TNod* node) const;
  // Whether the row's state cell acknowledges.
  bool MayAcknowledge(TNodRess* resource) const;

  int32_t Mode = kRessGridAll;
  TAttribSet ViewGroups;
  TAttribSet CommandGroups;
  bool AllowAck = false;
  bool ShowFaults = false;
  bool ShowFolders = false;
  bool ChoiceLinks = false;
  bool PageButton = false;
  TNod* Zone = nullptr;
  std::string ZoneQuery;   // 127
  std::string GridName;    // 15
  std::string SiteFilter;  // absolute path of a site; empty: every site

 private:
  void WriteStateCell(TNod* node);
  void WriteIconCell(TNod* node);
  void WritePageButtonCell(TNodRess* resource);
  bool framed_cells_ = false;
};

// The resource's site: itself when it is a site, else its nearest site
// ancestor; nil when none (or no site class is registered).
TNod* RessSiteOf(TNod* node);
// The information field of an export line: "Fault", "Out of order",
// "Alarm" or empty.
std::string RessExportInfo(TNodRess& resource);
// A field of an export line: tabs, carriage returns and line feeds become
// blanks.
std::string ExportField(std::string_view text);
