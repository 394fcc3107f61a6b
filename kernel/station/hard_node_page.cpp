/*
 * Builds the web page of a TNodHard: a table of its TCP/IP stack and network children, with small
 * forms that duplicate or delete a network. A POST that passes ChangeAllowed is applied first and
 * the table is written afterwards, so the answer already shows the change. MayEdit decides both
 * whether forms are drawn and whether a POST counts, and ApplyPost repeats the row conditions that
 * the table uses for its buttons. No state is kept here between requests.
 */
#include "kernel/station/hard_node_page.h"

#include <string>
#include <vector>

#include "kernel/station/hard_node.h"
#include "links/core/net_node.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr std::string_view kActionField = "NetAction";
constexpr std::string_view kItemField = "NetItem";
constexpr int kActionDuplicate = 1;
constexpr int kActionDelete = 2;
constexpr int kEditLevel = 3;

// Backslash and quote escaped for a single-quoted script string.
std::string JsQuoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    // A raw line break cannot stand inside a quoted script string, so it is dropped and the words
    // on either side join.
    if (c == '\n' || c == '\r') continue;
    out += c;
  }
  return out;
}

// Both limits apply: with a node edit level of 4 a user of level 3 fails the second test, and with
// a node level of 0 a user of level 2 fails the first.
bool MayEdit(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= kEditLevel && page.UserLevel >= node.EditLevel();
}

// A POST that may change the networks: valid body, the session's token and
// a user reaching the edit level.
bool ChangeAllowed(THTMLBuffer& page, const TNod& node) {
  return page.Method == kHttpPost && page.PostValid && page.Count() > 0 && MayEdit(page, node) &&
         page.CheckSessionToken();
}

// The stack is known by its property index directly under this node, not by its name. A null node
// gives false.
bool IsStack(const TNodHard& hard, const TNod* node) {
  return node != nullptr && node->Parent() == &hard && node->PropertyIndex() == kHardChildTcpIp;
}

// The rows in order: the TCP/IP stack, the node's networks.
std::vector<TNod*> Rows(TNodHard& hard) {
  // Two passes put the stack first wherever it stands among the children; the second skips it so
  // that it is not listed twice.
  std::vector<TNod*> rows;
  for (TNod* c = hard.FirstChild(); c != nullptr; c = c->NextSibling())
    if (IsStack(hard, c)) rows.push_back(c);
  for (TNod* c = hard.FirstChild(); c != nullptr; c = c->NextSibling())
    if (NodCast<TNodNet>(c) != nullptr && !IsStack(hard, c)) rows.push_back(c);
  return rows;
}

// Both fields are required, and the item is looked up by name among the node's children. An
// unknown name, a fixed class or the stack leaves the tree as it is, without a message on the
// page.
void ApplyPost(TNodHard& hard, THTMLBuffer& page) {
  std::string action, item;
  if (!page.IsPosted(kActionField, action) || !page.IsPosted(kItemField, item)) return;
  TNod* found = hard.ChildByName(item);
  auto* net = NodCast<TNodNet>(found);
  if (net == nullptr || NodClassIsFixed(net->Class()) || IsStack(hard, net)) return;
  if (action == std::to_string(kActionDuplicate)) {
    net->Duplicate(hard.UniqueTreeName("Net_", 0, false, TNodNet::StaticClass()));
  } else if (action == std::to_string(kActionDelete) && net->IsIdle()) {
    // The node is gone after this, so row pointers may be collected only once the POST has been
    // applied.
    TNod::Free(net);
  }
}

void WriteActionForm(THTMLBuffer& page, TNodHard& hard, TNod& row, int action,
                     std::string_view caption, std::string_view question) {
  std::string form = "<td><form method=\"post\" style=\"margin:0\" action=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(&hard, 0, {})) + "\"";
  // Two escapes in this order: the browser first undoes the attribute's, then the script reads the
  // string. A quote in a caption thus reaches the script as a backslash and a quote.
  if (!question.empty())
    form += " onsubmit=\"return confirm('" + HtmlAttrEscapeRaw(JsQuoted(question)) + "')\"";
  page.WriteMarkup(form + ">");
  // ChangeAllowed refuses the POST without this field.
  page.WriteSessionTokenInput();
  page.WriteMarkup("<input type=\"hidden\" name=\"" + std::string(kActionField) + "\" value=\"" +
                   std::to_string(action) + "\"><input type=\"hidden\" name=\"" +
                   std::string(kItemField) + "\" value=\"" +
                   HtmlAttrEscapeRaw(row.GetName().Str()) + "\"><input type=\"submit\" value=\"" +
                   HtmlAttrEscapeRaw(caption) + "\"></form></td>");
}

}  // namespace

void WriteHardNodePage(TNod& node, THTMLBuffer& page) {
  auto* hard = NodCast<TNodHard>(&node);
  if (hard == nullptr) return;
  if (ChangeAllowed(page, *hard)) ApplyPost(*hard, page);
  const bool edit = MayEdit(page, *hard);
  page.BeginPage(NodClassLabel(hard->Class()), 0, false, 3);
  page.WriteMarkup("<table style=\"width:100%\"><tr><th></th><th>Legend</th><th>Label</th>"
                   "<th>Kind</th><th>Status</th>");
  // Two empty headings for the duplicate and delete cells that each row gets under the same
  // condition.
  if (edit) page.WriteMarkup("<th></th><th></th>");
  page.WriteMarkup("</tr>");
  int n = 0;
  for (TNod* row : Rows(*hard)) {
    ++n;
    auto* net = NodCast<TNodNet>(row);
    page.WriteMarkup("<tr>");
    page.WriteTextCell(std::to_string(n), true);
    page.WriteTextCell(row->GetCaption(), true);
    page.WriteTextCell(row->GetName().Str(), true);
    page.WriteTextCell(NodClassLabel(row->Class()), true);
    page.WriteTextCell(net != nullptr ? net->StatusText() : std::string(), true);
    if (edit) {
      // A row without a button still writes an empty cell, which keeps the columns aligned.
      const bool may = !NodClassIsFixed(row->Class()) && !IsStack(*hard, row);
      if (may) WriteActionForm(page, *hard, *row, kActionDuplicate, "Duplicate", {});
      else page.WriteMarkup("<td></td>");
      // ApplyPost tests idleness again, since the network may have started between this page and
      // the click.
      if (may && row->IsIdle())
        WriteActionForm(page, *hard, *row, kActionDelete, "Delete",
                        "Delete: " + row->GetCaption());
      else page.WriteMarkup("<td></td>");
    }
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
  page.EndPage();
}

void RegisterHardNodePages() { RegisterNodePage(TNodHard::StaticClass(), &WriteHardNodePage); }
