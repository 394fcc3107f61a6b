/*
 * Builds the device table of a site: Fill walks the node tree and gives each device point it finds
 * to the base grid as a row, and the overridden hooks then compare, read and draw those rows. A
 * row is an untyped pointer to a node of the tree, so the hooks cast it back and copy no data.
 * GetCellText and WriteRow produce the values separately, from the same helpers, so a change to a
 * column can need both, as well as the column list in the constructor.
 */
#include "meters/enocean/enocean_grid.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_learning.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_point.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCentre = 2;
constexpr int kListDateFormat = 2;
// GetCellText uses this format and WriteRow the other one, so a date read as cell text can differ
// in form from the date drawn.
constexpr int kSortDateFormat = 8;
// Where a row's picture opens the point: the main frame of the window that
// opened the list, on the point's view (its diagram over its configuration,
// as the resource tree opens it) for installers and on its identity for the
// others. The explorer frame holds the menu tree here: a point's page there
// would replace the tree by the bare resource folder.
constexpr int32_t kInstallerArg = 27;
constexpr int32_t kViewerArg = 1;
constexpr std::string_view kCellStyle = "font-family:courier new;font-size:14px;";

template <class T>
int CompareNumbers(T a, T b) {
  // Compares instead of subtracting: addresses are unsigned, so 1 - 2 would wrap to 4294967295 and
  // turn the order round.
  return a == b ? kCompareEqual : a > b ? kCompareGreater : kCompareSmaller;
}

// The cast is unchecked, as void* keeps no type. It holds because CollectDevices passes only
// TNodRessIEEOM pointers to AddRow; a row of another class must not enter this grid.
TNodRessIEEOM& Point(void* row) { return *static_cast<TNodRessIEEOM*>(row); }

std::string RxDateText(const TNodRessIEEOM& point, int format) {
  // Zero stands for "nothing received yet" and gives an empty cell rather than a date at the start
  // of the epoch.
  if (point.LastRxTime() == 0) return {};
  return FormatSecsOrEmpty(UTCToLocal(point.LastRxTime()), format);
}

// Walks the children of root in order and goes down into resource nodes that have children
// themselves. A device point ends its branch: it becomes a row and nothing below it is visited.
// The root is never a row.
void CollectDevices(TNod* root, TNodRessEnOceanGrid& grid) {
  for (TNod* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* point = NodCast<TNodRessIEEOM>(child)) {
      grid.AddRow(point);
    } else if (child->FirstChild() != nullptr && NodCast<TNodRess>(child) != nullptr) {
      CollectDevices(child, grid);
    }
  }
}

// nowrap: a class label such as "(A5-02-05) ..." reads as one line.
void OpenStyledCell(THTMLBuffer& page, bool centred, bool nowrap = false) {
  // The style attribute stays open until the optional nowrap part has joined it. The caller writes
  // the content and the closing tag.
  page.WriteMarkup(centred ? "<td align=\"center\" style=\"" : "<td style=\"");
  page.WriteMarkup(kCellStyle);
  if (nowrap) page.WriteMarkup("white-space:nowrap;");
  page.WriteMarkup("\">");
}

}  // namespace

std::string EnOceanClassCaption(int32_t class_id) {
  // The valve class has its own label and skips the general lookup. A label of 0 means there is no
  // text, and the id is then shown in digits.
  const uint32_t label = class_id == kClassIdEnOceanValve ? kTextEnoLabelSAB05 : EnOceanClassLabelText(class_id);
  return label != 0 ? Lang(label) : std::to_string(class_id);
}

TNodRessEnOceanGrid::TNodRessEnOceanGrid(THTMLBuffer* page, TNodRessIE_BXSNet* site, int32_t page_size)
    : THTMLGrid(page, site, nullptr, page_size, false, 0, 0), site_(site) {
  // WriteRow writes its cells by hand in this order, so a column moved or added here must be moved
  // or added there too. The six columns with true as fourth argument are the ones whose field ids
  // CompareRows can order.
  AddColumn(1, kAlignCentre, {}, false, false, 0);
  AddColumn(-15, kAlignLeft, Lang(kTextEnoLegend), true, false, kEnoGridFieldCaption);
  AddColumn(-15, kAlignLeft, Lang(kTextEnoValue), true, false, kEnoGridFieldStatus);
  AddColumn(-15, kAlignLeft, Lang(kTextEnoKind), true, false, kEnoGridFieldClass);
  AddColumn(-4, kAlignLeft, Lang(kTextEnoAddressRow), true, false, kEnoGridFieldAddress);
  AddColumn(-4, kAlignLeft, Lang(kTextEnoPropRxDate), true, false, kEnoGridFieldRxDate);
  AddColumn(-4, kAlignLeft, Lang(kTextEnoPropRxCount), true, false, kEnoGridFieldRxCount);
  AddColumn(-4, kAlignCentre, Lang(kTextEnoRSSI), false, false, kEnoGridFieldRssi);
  AddColumn(-1, kAlignCentre, {}, false, false, 0);
}

void TNodRessEnOceanGrid::Fill() {
  NeedRowList(0);
  // Without a site the grid stays empty.
  if (site_ != nullptr) CollectDevices(site_, *this);
}

std::string TNodRessEnOceanGrid::GetCellText(void* row, int32_t field_id) {
  if (row == nullptr) return {};
  TNodRessIEEOM& point = Point(row);
  switch (field_id) {
    case kEnoGridFieldCaption: return point.GetCaption();
    // The cast makes name lookup start in TNodRess. WriteRow does the same, so both give the same
    // status text.
    case kEnoGridFieldStatus: return static_cast<TNodRess&>(point).StatusValueText();
    case kEnoGridFieldClass: return EnOceanClassCaption(point.DeviceClassId());
    case kEnoGridFieldAddress: return point.HasAddress() ? EnOceanAddressText(point.SenderId()) : std::string();
    case kEnoGridFieldRxDate: return RxDateText(point, kSortDateFormat);
    case kEnoGridFieldRxCount: return point.RxCount() >= 1 ? IntToTextGrouped(point.RxCount()) : std::string();
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}

int TNodRessEnOceanGrid::CompareRows(void* a, void* b, int32_t field_id) {
  TNodRessIEEOM& x = Point(a);
  TNodRessIEEOM& y = Point(b);
  switch (field_id) {
    case kEnoGridFieldAddress:
      // Points without an address count as 0: they tie with each other and rank below every other
      // address.
      return CompareNumbers(x.HasAddress() ? x.SenderId() : 0u, y.HasAddress() ? y.SenderId() : 0u);
    // Compared as a number, because as text 10 would come before 9.
    case kEnoGridFieldRxCount: return CompareNumbers(x.RxCount(), y.RxCount());
    case kEnoGridFieldCaption:
    case kEnoGridFieldStatus:
    case kEnoGridFieldClass:
    case kEnoGridFieldRxDate: return CompareRowText(a, b, field_id);  // a compare code
    // Other fields, the radio level among them, leave the rows tied.
    default: return kCompareEqual;
  }
}

void TNodRessEnOceanGrid::WriteHeaderCell(int n) {
  THTMLBuffer* page = Buffer();
  TNod* parent = site_ != nullptr ? site_->Parent() : nullptr;
  // Only header cell 1 is replaced, and only when the site's parent is a resource node to link to.
  // In every other case the base grid writes the header.
  if (n != 1 || page == nullptr || parent == nullptr || NodCast<TNodRess>(parent) == nullptr) {
    THTMLGrid::WriteHeaderCell(n);
    return;
  }
  // The grid has opened the column's cell: the link is its content.
  page->WriteNodLink(parent, 0, {}, {}, {}, kPicEnoBackToOrigin, kTextEnoBackToOrigin);
}

void TNodRessEnOceanGrid::WriteRow(void* row, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  // Checked before any markup is written, so a missing row leaves no half-written table row
  // behind.
  if (page == nullptr || row == nullptr) return;
  TNodRessIEEOM& point = Point(row);
  // Level 3 and above opens the point with kInstallerArg, lower levels with kViewerArg.
  const bool installer = page->UserLevel >= 3;
  WriteRowStart();
  HtmlNodRowCells(*page, uint16_t(pos), 0, &point, false, "WMain", installer ? kInstallerArg : kViewerArg, -1, 0, 0,
                  nullptr, point.GetCaption());
  page->WriteMarkup("<td>");
  page->WriteText(static_cast<TNodRess&>(point).StatusValueText());
  page->WriteMarkup("</td>");
  OpenStyledCell(*page, false, true);
  page->WriteText(EnOceanClassCaption(point.DeviceClassId()));
  page->WriteMarkup("</td>");
  OpenStyledCell(*page, false);
  // Only the text depends on the address. The cell itself is always written, or the later cells
  // would slip one column to the left.
  if (point.HasAddress()) page->WriteText(EnOceanAddressText(point.SenderId()));
  page->WriteMarkup("</td>");
  OpenStyledCell(*page, false);
  page->WriteText(RxDateText(point, kListDateFormat));
  page->WriteMarkup("</td>");
  OpenStyledCell(*page, true);
  if (point.RxCount() >= 1) page->WriteText(IntToTextGrouped(point.RxCount()));
  page->WriteMarkup("</td>");
  const std::string_view colour = EnOceanRadioLevelColour(point.RadioLevel());
  // No colour means no radio level, and the cell stays empty. A level of 77, for example, gives
  // the background D5D500 with the level's text on it.
  if (colour.empty()) {
    page->WriteMarkup("<td class=\"rssi\">");
  } else {
    page->WriteMarkup("<td class=\"rssi\" align=\"center\" style=\"");
    page->WriteMarkup(kCellStyle);
    page->WriteMarkup("background:#");
    page->WriteText(colour);
    page->WriteMarkup(";\">");
    page->WriteText(EnOceanRadioLevelText(point.RadioLevel()));
  }
  // Closes the radio cell for both branches above before the state picture gets its own.
  page->WriteMarkup("</td><td align=\"center\">");
  page->WriteLibImageHint(point.StatePictureId(), Lang(point.StateTextId()));
  page->WriteMarkup("</td></tr>");
}
