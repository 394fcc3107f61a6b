/*
 * Draws the ballast table and the sector table of the DALI module on top of THTMLGrid. Each
 * constructor declares its columns, Fill adds tree nodes as untyped row pointers, and the other
 * overrides cast those pointers back to compare, label and write a row. WriteRow emits its cells
 * by hand, so their number and order must follow the declared columns. Buttons and address inputs
 * carry node ids in the posted form, where TakePost turns them back into nodes. The ballast grid's
 * Fill also records whether anything is winking, which the wink cells depend on.
 */
#include "fieldbus/tavel/tavel_dali_grids.h"

#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_dali_nodes.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_ids.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCentre = 2;
constexpr int kPaletteShared = 6;

// These ids tie a column to its case in GetCellText and CompareRows; columns declared with 0 have
// no case there.
enum : int32_t { kFieldLabel = 1, kFieldAddress = 2, kFieldSector = 3 };

// 0 equal, 1 a after b, 2 a before b.
int Order(int32_t a, int32_t b) {
  if (a == b) return 0;
  return a > b ? 1 : 2;
}

std::string SectorCaption(TNodDaliSectorBase* sector) {
  return sector != nullptr ? sector->GetCaption() : std::string("---");
}

// The button's name carries the code n and its value the node id, which TakePost reads back as
// code and id. A question that is not empty makes the browser ask before it submits.
void WriteButton(THTMLBuffer& page, int n, int32_t value, std::string_view caption,
                 std::string_view question) {
  page.WriteMarkup("<button type=\"submit\" name=\"" + THTMLBuffer::ButtonKey(n) + "\" value=\"" +
                   std::to_string(value) + "\"");
  if (!question.empty()) {
    // The question is escaped for the JavaScript string first and for the HTML attribute second,
    // because the browser undoes the attribute layer before it runs the script. The reverse order
    // would let a quote in a caption end the string.
    page.WriteMarkup(" onclick=\"return confirm('" + HtmlAttrEscapeRaw(JSQuoteEscape(question)) +
                     "')\"");
  }
  page.WriteMarkup(">");
  page.WriteText(caption);
  page.WriteMarkup("</button>");
}

}  // namespace

// Splits the id into two groups of four digits: 1234567 gives 123 and 4567, which TakePost joins
// again as 123 * 10000 + 4567. Ids must stay below 100000000, as higher digits are dropped.
std::string DaliNodeIdKey(int32_t node_id) {
  return FieldKey(uint16_t(node_id / 10000 % 10000), uint16_t(node_id % 10000));
}

// ---- Ballasts -------------------------------------------------------------------

THTMLGridDaliBallastList::THTMLGridDaliBallastList(THTMLBuffer* page, TNodRessTAVELDali* module,
                                                   TNodDaliSectorBase* filter, bool editable,
                                                   bool window)
    : THTMLGrid(page, module, nullptr, window || editable ? 32 : 9, false, kFieldLabel, 0),
      module_(module),
      filter_(filter),
      editable_(editable) {
  AddColumn(-20, kAlignLeft, Lang(kTextDaliColLabel), true, false, kFieldLabel);
  AddColumn(-10, kAlignLeft, Lang(kTextDaliColAddress), true, false, kFieldAddress);
  AddColumn(-10, kAlignLeft, Lang(kTextDaliColSector), true, false, kFieldSector);
  AddColumn(-10, kAlignCentre, Lang(kTextDaliColPhysMin), false, false, 0);
  AddColumn(0, kAlignLeft, Lang(kTextDaliColStatus), false, false, 0);
  // WriteRow adds the two matching cells under the same flag; changing one side alone would shift
  // the cells against their headings.
  if (editable_) {
    AddColumn(-2, kAlignCentre, Lang(kTextDaliColWink), false, false, 0);
    AddColumn(-1, kAlignCentre, {}, false, false, 0);
  }
}

void THTMLGridDaliBallastList::Fill() {
  if (module_ == nullptr) return;
  for (int32_t n = 1; TNodDaliBallastBase* b = module_->Ballast(n); ++n) {
    // Noted before the filter is applied, so a ballast winking in another sector also counts for
    // the rows shown here.
    if (b->Winking()) any_winking_ = true;
    if (filter_ != nullptr && b->Sector() != filter_) continue;
    // The marks only have to last through one post. HtmlPage takes the post before it fills the
    // grid, so clearing them here lets the next post change the address again.
    b->SetChangedMark(false);
    AddRow(b);
  }
}

std::string THTMLGridDaliBallastList::GetCellText(void* row, int32_t field_id) {
  auto* b = static_cast<TNodDaliBallastBase*>(row);
  if (b == nullptr) return {};
  switch (field_id) {
    case kFieldLabel:
      return b->GetCaption();
    case kFieldAddress:
      return std::to_string(b->Address());
    case kFieldSector:
      return SectorCaption(b->Sector());
    default:
      return {};
  }
}

int THTMLGridDaliBallastList::CompareRows(void* a, void* b, int32_t field_id) {
  // Addresses compare as numbers, since as text "10" would come before "9": Order(9, 10) gives 2,
  // a before b. A ballast without an address (255) counts as greater than every short address.
  if (field_id == kFieldAddress) {
    return Order(static_cast<TNodDaliBallastBase*>(a)->Address(),
                 static_cast<TNodDaliBallastBase*>(b)->Address());
  }
  return CompareRowText(a, b, field_id);
}

bool THTMLGridDaliBallastList::AddressShared(const TNodDaliBallastBase& ballast) const {
  // Several ballasts may be without an address at once, so 255 is not a clash.
  if (ballast.Address() == kDaliNoAddress) return false;
  // Searches the whole module and not just the rows shown, so a clash with a ballast hidden by the
  // filter is shaded too. Each row costs one pass over all ballasts.
  for (int32_t n = 1; TNodDaliBallastBase* other = module_->Ballast(n); ++n) {
    if (other != &ballast && other->Address() == ballast.Address()) return true;
  }
  return false;
}

void THTMLGridDaliBallastList::WriteSectorCell(TNodDaliBallastBase& ballast) {
  THTMLBuffer& page = *Buffer();
  page.WriteMarkup("<td>");
  TNod* alias = ballast.PropertyNode(6);
  // While a ballast winks its sector is plain text, so it can't be moved from this cell until the
  // wink is stopped.
  if (!editable_ || ballast.Winking() || alias == nullptr) {
    page.WriteText(SectorCaption(ballast.Sector()));
  } else {
    // The select is tied to the alias's path and its options hold sector paths, so a choice is
    // expressed as a path and not as a node id.
    page.BeginSelect(1, 0, false, {}, false, alias->FullPath());
    // An empty path takes the ballast out of every sector.
    page.WriteOption("", "---", {}, ballast.Sector() == nullptr);
    for (int32_t n = 1; TNodDaliSectorBase* s = module_->Sector(n); ++n) {
      page.WriteOption(s->FullPath(), s->GetCaption(), {}, ballast.Sector() == s);
    }
    page.EndSelect();
  }
  page.WriteMarkup("</td>");
}

void THTMLGridDaliBallastList::WriteWinkCell(TNodDaliBallastBase& ballast) {
  THTMLBuffer& page = *Buffer();
  page.WriteMarkup("<td style=\"text-align:center\">");
  TNodDaliSectorBase* sector = ballast.Sector();
  // While one ballast winks, only its own row gets a button, the one to stop it. The others keep
  // an empty cell, so a second wink can't be started from this page.
  if (any_winking_) {
    if (ballast.Winking()) WriteButton(page, kDaliButtonWink, ballast.NodId(), Lang(kTextDaliStopWink), {});
  } else if (ballast.Address() != kDaliNoAddress && ballast.AsBoolean() && ballast.IsConnected() &&
             sector != nullptr && sector->Running()) {
    // Starting needs an address, a true value, a connection and a running sector; the module
    // collects frames from running sectors only.
    WriteButton(page, kDaliButtonWink, ballast.NodId(), Lang(kTextDaliStartWink), {});
  }
  page.WriteMarkup("</td>");
}

void THTMLGridDaliBallastList::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos;
  (void)flag;
  auto* b = static_cast<TNodDaliBallastBase*>(row);
  THTMLBuffer* page = Buffer();
  if (b == nullptr || page == nullptr) return;
  WriteRowStart();
  page->WriteMarkup("<td>");
  if (editable_) {
    page->WriteNodValue(b->PropertyNode(3), true, 40);
  } else {
    page->WriteText(b->GetCaption());
  }
  page->WriteMarkup("</td>");
  page->WriteMarkup(AddressShared(*b)
                        ? "<td style=\"background-color:" + PaletteColorText(kPaletteShared) + "\">"
                        : std::string("<td>"));
  const std::string address = std::to_string(b->Address());
  if (editable_) {
    // The input is named after the node id and not the row position, so sorting or paging doesn't
    // change which ballast a posted address belongs to.
    page->WriteMarkup("<input type=\"text\" size=\"6\" name=\"" + DaliNodeIdKey(b->NodId()) +
                      "\" value=\"" + HtmlAttrEscapeRaw(address) + "\">");
  } else {
    page->WriteText(address);
  }
  page->WriteMarkup("</td>");
  WriteSectorCell(*b);
  page->WriteAlignedTextCell(std::to_string(b->PhysicalMinimum()) + " %", kAlignCentre, false);
  page->WriteAlignedTextCell(b->StatusText(), kAlignLeft, true);
  if (editable_) {
    WriteWinkCell(*b);
    page->WriteMarkup("<td style=\"text-align:center\">");
    // No delete button during a wink; TakePost applies the same rule when the post arrives. The
    // caption may hold quotes, which WriteButton escapes.
    if (!b->Winking()) WriteButton(*page, kDaliButtonDelete, b->NodId(), "X", b->GetCaption() + " ?");
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
}

// ---- Sectors ------------------------------------------------------------------------

THTMLGridDaliEditSector::THTMLGridDaliEditSector(THTMLBuffer* page, TNodRessTAVELDali* module,
                                                 int32_t sectors)
    : THTMLGrid(page, module, nullptr, 16, false, kFieldLabel, 0),
      module_(module),
      with_sync_(sectors > 16) {
  AddColumn(-2, kAlignCentre, Lang(kTextDaliColValid), false, false, 0);
  // The caller's sector count settles this once for headings and rows alike: 16 sectors give no
  // such column, 17 do.
  if (with_sync_) AddColumn(-2, kAlignCentre, Lang(kTextDaliColSync), false, false, 0);
  AddColumn(-20, kAlignLeft, Lang(kTextDaliColLabel), true, false, kFieldLabel);
  AddColumn(0, kAlignLeft, Lang(kTextDaliColStatus), false, false, 0);
  AddColumn(-1, kAlignCentre, {}, false, false, 0);
}

void THTMLGridDaliEditSector::Fill() {
  if (module_ == nullptr) return;
  // Sectors are numbered from 1 and the walk ends at the first null.
  for (int32_t n = 1; TNodDaliSectorBase* s = module_->Sector(n); ++n) AddRow(s);
}

std::string THTMLGridDaliEditSector::GetCellText(void* row, int32_t field_id) {
  auto* s = static_cast<TNodDaliSectorBase*>(row);
  return s != nullptr && field_id == kFieldLabel ? s->GetCaption() : std::string();
}

void THTMLGridDaliEditSector::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos;
  (void)flag;
  auto* s = static_cast<TNodDaliSectorBase*>(row);
  THTMLBuffer* page = Buffer();
  if (s == nullptr || page == nullptr) return;
  WriteRowStart();
  page->WriteMarkup("<td style=\"text-align:center\">");
  // The sector node is itself the value edited here, while the title and the synchronisation below
  // are property nodes of it.
  page->WriteNodValue(s, true, 0);
  page->WriteMarkup("</td>");
  if (with_sync_) {
    page->WriteMarkup("<td style=\"text-align:center\">");
    page->WriteNodValue(s->PropertyNode(39), true, 0);
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("<td>");
  page->WriteNodValue(s->PropertyNode(kRessPropTitle), true, 40);
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(s->ValueText(), kAlignLeft, true);
  page->WriteMarkup("<td style=\"text-align:center\">");
  // The value is the sector's node id. Ballasts use the same button code, so TakePost tells the
  // two apart by the class of the node it finds.
  WriteButton(*page, kDaliButtonDelete, s->NodId(), "X", s->GetCaption() + " ?");
  page->WriteMarkup("</td></tr>");
}
