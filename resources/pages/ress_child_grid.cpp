/*
 * Lists the child resources and resource folders of one owner node as grid rows, with a text
 * search and commands that depend on the user's level. The constructor lays out the columns, Fill
 * picks the children that pass Matches, and WriteRow draws one row per child. Rows travel through
 * the base grid as untyped pointers made from TNod pointers, so the methods that get one must cast
 * it back to exactly TNod. GetCellText gives a field's text for a row, with unknown fields left to
 * the base grid.
 */
#include "resources/pages/ress_child_grid.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint16_t kRowHeight = 21;

bool IsChildRow(TNod* node) {
  return NodCast<TNodRess>(node) != nullptr || NodCast<TNodRessFolder>(node) != nullptr;
}

// Only the text is converted here: the search must arrive in upper case already, as Fill passes
// it, or nothing with lower-case letters would match.
bool ContainsNoCase(std::string_view text, const std::string& upper_search) {
  return StrUpper(text).find(upper_search) != std::string::npos;
}

// Posts the resource page's command for the item with the session's token:
// duplicating changes the tree, so no plain link does it.
std::string PostItemScript(THTMLBuffer& page, const TNod* target, int32_t arg, const TNod* item) {
  // The item travels in the address as ITEM, the token in a hidden field of the form's body. Both
  // are escaped because they land inside single-quoted script strings.
  const std::string url = page.NodURL(target, arg, QueryPair("ITEM", item->WebPath()));
  return "var f=document.createElement('form');f.method='post';f.action='" + JSEscapeUrl(url) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

}  // namespace

// The AddColumn calls must keep the order of the cells WriteRow writes: eight columns at level 3,
// five below it. A null page counts as below level 3.
THMLGridRessChild::THMLGridRessChild(THTMLBuffer* page, TNod* owner, int layout)
    : THTMLGrid(page, owner, nullptr, 0, false, 0, 0), owner_(owner), layout_(layout) {
  const bool level3 = page != nullptr && page->UserLevel >= 3;
  if (level3) AddColumn(-2, 2, {}, false, false, 0);
  AddColumn(-1, 2, {}, false, false, 0);
  AddColumn(-20, 1, Lang(kTxtRessLegend), true, false, kRessChildFieldLegend);
  AddColumn(-20, 1, Lang(kTxtRessValue), false, false, kRessChildFieldValue);
  AddColumn(-20, 1, Lang(kTxtRessKind), false, false, kRessChildFieldKind);
  AddColumn(-1, 2, Lang(kTxtRessStatus), false, false, 0);
  if (level3) {
    AddColumn(-1, 2, {}, false, false, 0);
    AddColumn(-1, 2, {}, false, false, 0);
  }
  SearchCols = Lang(kTxtRessLegend) + ", " + Lang(kTxtRessValue) + ", " + Lang(kTxtRessKind);
  RowHeight = kRowHeight;
}

bool THMLGridRessChild::Matches(TNod* child, const std::string& search) {
  if (ContainsNoCase(child->GetCaption(), search)) return true;
  // A resource folder has no status value, so it can match by its caption or kind only.
  if (auto* r = NodCast<TNodRess>(child); r != nullptr && ContainsNoCase(r->StatusValueText(), search))
    return true;
  return ContainsNoCase(NodClassLabel(child->Class()), search);
}

void THMLGridRessChild::Fill() {
  if (owner_ == nullptr) return;
  const std::string search = StrUpper(SearchText());
  for (TNod* child = owner_->FirstChild(); child != nullptr; child = child->NextSibling()) {
    // A child waiting to be deleted is still linked among its siblings, so it has to be left out
    // by this test.
    if (!IsChildRow(child) || child->DeletePending()) continue;
    if (!search.empty() && !Matches(child, search)) continue;
    AddRow(child);
  }
}

std::string THMLGridRessChild::GetCellText(void* row, int32_t field_id) {
  auto* node = static_cast<TNod*>(row);
  switch (field_id) {
    case kRessChildFieldLegend:
      return node->GetCaption();
    case kRessChildFieldValue:
      if (auto* r = NodCast<TNodRess>(node)) return r->StatusValueText();
      return {};
    case kRessChildFieldKind:
      return NodClassLabel(node->Class());
    default:
      return THTMLGrid::GetCellText(row, field_id);
  }
}

int THMLGridRessChild::CompareRows(void* a, void* b, int32_t field_id) {
  return CompareRowText(a, b, field_id);
}

void THMLGridRessChild::WriteHeaderCell(int n) {
  THTMLBuffer* page = Buffer();
  // The resource the listed children belong to: the owner, or the one
  // above a folder.
  TNod* resource = owner_;
  // From a folder this climbs to the nearest resource above; when there is none the result is null
  // and the base grid's header is used.
  if (resource != nullptr && NodCast<TNodRess>(resource) == nullptr)
    resource = resource->AncestorOfClass(TNodRess::StaticClass());
  if (n != 1 || page == nullptr || !FilterValue.empty() || resource == nullptr) {
    THTMLGrid::WriteHeaderCell(n);
    return;
  }
  // The grid has opened the column's cell: the link is its content (a cell
  // of its own here would push every caption one column right).
  page->WriteNodLink(resource, page->Arg, {}, {}, {}, kPicRessBackToOrigin, 0);
}

void THMLGridRessChild::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  auto* node = static_cast<TNod*>(row);
  if (page == nullptr || node == nullptr) return;
  auto* res = NodCast<TNodRess>(node);
  const bool level3 = page->UserLevel >= 3;
  WriteRowStart();
  // The empty cell stands where the movable rows have their move cell, which keeps the later cells
  // under their headers.
  if (level3 && node->IsFixed()) {
    page->WriteEmptyCell();
    // A fixed child (a range's point) is a whole resource page: the main
    // area, as its movable siblings.
    HtmlNodRowCells(*page, 0, 0, node, false, "WMain", 0, -1, 0, 0, nullptr, node->GetCaption());
  } else if (level3) {
    HtmlNodRowCells(*page, 0, 0, node, false, "WMain", 0, -1, kRessArgMoveDown, kRessArgMoveUp,
                    owner_, node->GetCaption());
  } else {
    HtmlNodRowCells(*page, 0, 0, node, false, "WMain", 0, -1, 0, 0, nullptr, node->GetCaption());
  }
  // Value and kind.
  page->WriteTextCell(res != nullptr ? res->StatusValueText() : std::string(), false);
  page->WriteTextCell(NodClassLabel(node->Class()), false);
  // Status.
  page->WriteMarkup("<td align=\"center\">");
  // The fault test comes first, so a resource in fault shows the fault picture whatever its state
  // picture is.
  if (res != nullptr && res->Fault()) {
    page->WriteLibImage(kPicRessFault);
  } else if (res != nullptr) {
    page->WriteLibImageHintId(res->StatePictureId(), res->StateTextId());
  } else {
    page->WriteLibImageHint(node->IconID(), NodClassLabel(node->Class()));
  }
  page->WriteMarkup("</td>");
  if (!level3) {
    page->WriteMarkup("</tr>");
    return;
  }
  // Both branches write exactly two cells to fill the last two columns. A fixed child has no
  // duplicate button, and its delete cell depends on DeleteFixed.
  if (node->IsFixed()) {
    page->WriteEmptyCell();
    if (DeleteFixed)
      page->WriteDeleteCell(node);
    else
      page->WriteEmptyCell();
  } else {
    page->WriteMarkup("<td align=\"center\">");
    // The command is posted to the owner's page, and the row's node is only named in ITEM.
    page->WriteClickImage(kPicRessDuplicate, PostItemScript(*page, owner_, kRessArgDuplicate, node),
                          Lang(kTxtRessDuplicate), {});
    page->WriteMarkup("</td>");
    page->WriteDeleteCell(node);
  }
  page->WriteMarkup("</tr>");
}
