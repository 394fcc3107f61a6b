// The explorer's grid of children, its tool cells and its upload form.
#include "web/controls/node_grid.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/node.h"
#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Dictionary texts.
constexpr uint32_t kTextReplace = 11453;

// Built-in pictures.
constexpr uint32_t kPicTick = 21434;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicLinkAdd = 278738;
constexpr uint32_t kPicLinkDelete = 279322;
constexpr uint32_t kPicDelete = 13896;
constexpr uint32_t kPicUp = 11574;
constexpr uint32_t kPicDown = 11650;


std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

// The URL a tool of the row posts to: the explored node's page with the
// tool argument and the query as it stands (Explore, ITEM = the row).
std::string ToolURL(const THTMLBuffer& page, const TNod* explored, int32_t arg) {
  // The query text is copied as it stands at this moment, so the row's ITEM must already be set on
  // the page when this is called. WriteRow sets it before it writes any tool.
  std::string url = NodPathURL(page, explored, arg);
  if (!page.QueryText.empty()) url += "?" + page.QueryText;
  return url;
}

// The script that posts to url with the session's token.
std::string PostScript(const THTMLBuffer& page, std::string_view url) {
  // The script's own text uses single quotes only, because WriteToolImage puts it as it is into a
  // double-quoted onclick attribute. A double quote added here would end that attribute early.
  return "var f=document.createElement('form');f.method='post';f.action='" +
         JSEscape(url, false) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

// Writes one clickable picture. The click posts through a form built on the spot, so the tool
// needs no form of its own around it.
void WriteToolImage(THTMLBuffer& page, std::string_view url, uint32_t picture,
                    std::string_view title, std::string_view question) {
  // BeginImageTag leaves the tag open; the markup below adds title, style and onclick and closes
  // it.
  page.BeginImageTag(picture);
  std::string script = PostScript(page, url);
  // With an empty question the click posts at once. Otherwise the whole post sits inside the
  // confirm branch, so a refused question sends nothing.
  if (!question.empty())
    script = "if (confirm('" + JSQuoteEscape(question) + "')==true){" + script + "}";
  page.WriteMarkup("title=\"" + HtmlAttrEscapeRaw(title) +
                   "\" style=\"cursor:pointer;\" onclick=\"" + script + "\">");
}

}  // namespace

// Null counts as not movable, so a caller may ask before testing the child.
bool ExplorerChildMovable(const TNod* child) {
  return child != nullptr && !child->IsFixed() && !child->IsDeclared();
}

void WriteExplorerToolCell(THTMLBuffer& page, std::string_view url, uint32_t picture,
                           std::string_view title, std::string_view question) {
  // The cell is written whole, with its own opening and closing tag. Where a tool does not apply
  // the caller has to write an empty cell instead, or the rest of the row moves one column to the
  // left.
  page.WriteMarkup(
      "<td style=\"background-color:#D0D0D0; text-align: center; width: 1%;padding:0 5px;\">");
  WriteToolImage(page, url, picture, title, question);
  page.WriteMarkup("</td>");
}

// The sixteen columns stand in the order in which WriteRow writes its cells, and the last argument
// numbers them 1 to 16. A column added, removed or moved here needs the same change in WriteRow.
THTMLGridNod::THTMLGridNod(THTMLBuffer* page, TNod* node, bool import_error, int32_t page_size,
                           TGridActorContext* context)
    : THTMLGrid(page, node, context, page_size, true, 0, 0), ImportError(import_error) {
  AddColumn(-1, 2, {}, false, false, 1);
  AddColumn(-2, 2, {}, false, false, 2);
  AddColumn(-1, 2, {}, false, false, 3);
  AddColumn(-8, 1, Text(kTextLabel), false, false, 4);
  AddColumn(-33, 1, Text(kTextValue), false, false, 5);
  AddColumn(-33, 1, Text(kTextLegend), false, false, 6);
  AddColumn(-33, 1, Text(kTextKind), false, false, 7);
  AddColumn(-1, 1, "ID", false, false, 8);
  AddColumn(-2, 3, Text(kTextBytes), false, false, 9);
  // These three columns take the flag ticks of WriteRow, whose loop runs over readable, settable
  // and published in this same order.
  AddColumn(-2, 2, "Rd", false, false, 10);
  AddColumn(-2, 2, "Wr", false, false, 11);
  AddColumn(-2, 2, "P.", false, false, 12);
  AddColumn(-1, 2, {}, false, false, 13);
  AddColumn(-1, 2, Text(kTextLink), false, false, 14);
  AddColumn(-1, 2, {}, false, false, 15);
  AddColumn(-1, 2, "Child", false, false, 16);
}

// Without a node the grid simply gets no rows.
void THTMLGridNod::Fill() {
  TNod* node = Node();
  if (node == nullptr) return;
  // The row list is sized from the child count before the first row is added.
  NeedRowList(node->CountChildren());
  // NextChild moves this pointer on by itself; null makes it begin with the first child, and the
  // loop ends when there is no further one.
  TNod* child = nullptr;
  while (node->NextChild(child)) AddRow(child);
}

void THTMLGridNod::WriteRow(void* row, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* child = static_cast<TNod*>(row);
  TNod* explored = Node();
  if (page == nullptr || child == nullptr || explored == nullptr) return;
  const int32_t count = RowCount();
  // Positions are padded to the width of the row count, so that they line up: 9 rows need one
  // digit, 42 rows two, and 100 or more ask for three.
  const int digits = count <= 9 ? 1 : count <= 99 ? 2 : 3;
  const bool movable = ExplorerChildMovable(child);
  // This comes before any ToolURL call of the row, because the tool addresses copy the query. The
  // parameter stays on the page after the row, until WriteFooterRow deletes it.
  page->SetQueryParamNod("ITEM", child);
  WriteRowStart();

  page->WriteMarkup("<td>" + IntToTextPadded(pos, digits) + "</td>");
  // Move up and down: each arrow posts its tool.
  if (movable) {
    // Both arrows are written whatever the position is, on the first and the last row too.
    page->WriteMarkup("<td style=\"width:1%;padding:0 5px;\"><NoBR>");
    WriteToolImage(*page, ToolURL(*page, explored, kExploreMoveUp), kPicUp, {}, {});
    WriteToolImage(*page, ToolURL(*page, explored, kExploreMoveDown), kPicDown, {}, {});
    page->WriteMarkup("</NoBR></td>");
  } else {
    // A fixed or declared child gets an empty cell, which keeps the later cells under their
    // headings.
    HtmlTdEmptyStyled(*page, {});
  }
  page->WriteMarkup("<td style=\"background-color:#D0D0D0;\">");
  page->WriteDragNodLink({}, child->IconID(), child->FullPath(), {}, {}, 0, child,
                         child->LabelID());
  page->WriteMarkup("</td>");
  page->WriteMarkup("<td>");
  page->WriteText(child->GetName().View());
  page->WriteMarkup("</td>");
  page->WriteMarkup("<td>");
  page->WriteNodValue(child, true, 0);
  page->WriteMarkup("</td>");
  page->WriteMarkup("<td>");
  page->WriteText(child->GetCaption());
  page->WriteMarkup("</td>");
  page->WriteTextCell(GetLangText(child->LabelID()), false);
  page->WriteMarkup("<td>" + IntToTextPadded(child->NodId(), 10) + "</td>");
  const uint32_t size = child->ValueSize();
  // A size of 0 leaves the cell blank rather than showing a zero.
  page->WriteMarkup("<td>" + (size > 0 ? IntToTextGrouped(int32_t(size)) : std::string()) +
                    "</td>");
  const uint8_t flags = child->Flags();
  // One cell per flag, ticked or not, so the row has the same number of cells for any mix of
  // flags.
  for (uint8_t bit : {kNodReadable, kNodSettable, kNodPublished}) {
    page->WriteMarkup("<td>");
    if (flags & bit) page->WriteLibImage(kPicTick, {});
    page->WriteMarkup("</td>");
  }
  if (movable)
    WriteExplorerToolCell(*page, ToolURL(*page, explored, kExploreDuplicate), kPicDuplicate,
                          Text(kTextDuplicate), {});
  else
    page->WriteEmptyCell();
  // The link cell has three outcomes. A settable child that is no alias and has no link child gets
  // the add picture. A child whose first link child is named LinkAdd gets the delete picture. All
  // others, such as one whose first link child has another name, get an empty cell. Add and delete
  // post the same tool, kExploreLinkAdd, so the handler has to tell them apart by the child's
  // state.
  TNod* link = child->FirstChildOfClass(TNodLinkR::StaticClass());
  if (link == nullptr && !child->IsA(TNodAlias::StaticClass()) && child->IsSettable())
    WriteExplorerToolCell(*page, ToolURL(*page, explored, kExploreLinkAdd), kPicLinkAdd,
                          Text(kTextAdd), {});
  else if (link != nullptr && SameNodName(link->GetName().View(), kExploreLinkAddName))
    WriteExplorerToolCell(*page, ToolURL(*page, explored, kExploreLinkAdd), kPicLinkDelete,
                          Text(kTextDelete), {});
  else
    page->WriteEmptyCell();
  // Deleting asks for more than moving or duplicating does: the child must be idle as well.
  if (movable && child->IsIdle()) {
    // The title names the child by its caption, and the question is the same text with a question
    // mark added.
    const std::string title = Text(kTextDelete) + ": " + child->GetCaption();
    // Deleting a subtree is asked first.
    WriteExplorerToolCell(*page, ToolURL(*page, explored, kExploreDelete), kPicDelete, title,
                          title + " ?");
  } else {
    page->WriteEmptyCell();
  }
  const int32_t children = child->CountChildren();
  page->WriteMarkup("<td>" + (children > 0 ? IntToText(children) : std::string()) + "</td>");
  page->WriteMarkup("</tr>");
}

// The row spans the grid with a large Colspan, so it does not depend on the exact number of
// columns.
void THTMLGridNod::WriteFooterRow() {
  THTMLBuffer* page = Buffer();
  TNod* explored = Node();
  if (page == nullptr || explored == nullptr) return;
  // The rows' item is no part of the forms below.
  page->DeleteQueryParam("ITEM");
  HtmlTrOpen(*page, {});
  page->WriteMarkup("<TD Colspan=100>");
  TNod* parent = explored->Parent();
  // Export and upload need user level 4 and an explored node whose parent lies within the served
  // root. The served root itself therefore shows neither.
  if (page->UserLevel >= 4 && parent != nullptr && page->ServedRoot != nullptr &&
      parent->IsWithin(page->ServedRoot)) {
    // The table, row and cell opened here are closed by WriteExplorerUploadForm, in its branch for
    // childless false.
    page->WriteMarkup("<table style=\"margin:0 auto;\"><tr><td>");
    // The export button belongs to the page's form, so it has to be written before the upload form
    // closes that form.
    page->WriteSubmitButtonId(1, kTextExport, 150, 1);
    WriteExplorerUploadForm(*page, ImportError, false);
  }
  page->WriteMarkup("</td>");
  page->WriteMarkup("</tr>");
}

void WriteExplorerUploadForm(THTMLBuffer& page, bool import_error, bool childless) {
  std::string action = AddSessionPrefix(page, page.RequestPath);
  // The query goes into the action unchanged. That is why WriteFooterRow drops ITEM first:
  // otherwise the upload would carry the child of the last row.
  action += "?" + page.QueryText;
  // The two branches leave different tags open, and the matching branch at the end closes them.
  // Both must be changed together.
  if (childless) {
    page.BeginTable(0, 0, -1, {});
    page.WriteMarkup("<tr>");
    page.WriteMarkup("<TD Colspan=100>");
    page.WriteMarkup("<table><tr><td></Form></td><td>");
    page.WriteMarkup("<form method=\"post\" name=\"upform\" style=\"margin: 0 auto;\"");
  } else {
    page.WriteMarkup("</Form>");
    page.WriteMarkup("</td><td>");
    page.WriteMarkup(
        " <form method=\"post\" name=\"upform\" style=\"line-height: 30px; height:30px; "
        "margin:0 10px;\"");
  }
  // A file's content is only sent with the multipart encoding; with the default one the browser
  // would post just its name.
  page.WriteMarkup(" action=\"" + HtmlAttrEscapeRaw(action) +
                   "\" enctype=\"multipart/form-data\">");
  // The upload changes the tree: it carries the session's token.
  page.WriteSessionTokenInput();
  page.WriteMarkup("<div style=\"float:left\">");
  page.WriteText(GetLangText(kTextFile));
  page.WriteMarkup(" *.VZ4:<input type=\"file\" size=\"30\" name=\"Import\"></div>");
  page.WriteMarkup(childless ? "<div style=\"float:left\">" : "<div style=\"float:left;\">");
  page.BeginButtonBar();
  // Both buttons submit the same form; the numbers 1 and 2 tell adding from replacing.
  page.WriteSubmitButtonId(1, kTextAdd, 100, 1);
  page.WriteSubmitButtonId(2, kTextReplace, 100, 1);
  page.EndButtonBar();
  if (import_error) page.WriteText("Error");
  page.WriteMarkup("</div>");
  if (childless) {
    page.WriteMarkup("</Form></td></tr></table>");
    page.WriteMarkup("</td>");
    page.WriteMarkup("</tr>");
    page.EndTable();
  } else {
    // Closes the cell, row and table that WriteFooterRow opened.
    page.WriteMarkup("</form></td>");
    page.WriteMarkup("</tr></table>");
  }
}
