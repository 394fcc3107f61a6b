/*
 * Draws the check boxes of the process-wide options and turns a posted field name back into its
 * option node. Both directions walk kOptionRows and use the node's full path as the field name, so
 * a post can reach just the options in that table. The edit level tested while drawing only shapes
 * the boxes; ApplyField tests it again before it sets a value.
 */
#include "web/pages/system_options.h"

#include <cstdint>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/system/process_node.h"
#include "tree/system/system_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The options in the order the process node declares them, with the
// caption the preferences page shows them under (0: not shown there; the
// SIA option is shown under its own name).
struct TOptionRow {
  // Property index on the process node, not a position in the table.
  int32_t Index;
  uint32_t Caption;
};
constexpr TOptionRow kOptionRows[] = {
    {kProcOptVumoNet, 396201},   {kProcOptVNProtocol, 0},   {kProcOptVNTrsIILF, 396801},
    {kProcOptSIATransInUser, 0}, {kProcOptLockKeyBox, 0},   {kProcOptReverseLedDI, 397001},
};

// Looked up anew on each call; both callers skip a nil result.
TNod* OptionNode(int32_t index) {
  TNodProcess* process = ProcessNode();
  return process != nullptr ? process->PropertyNode(index) : nullptr;
}

}  // namespace

TNod* PostedSystemOption(const std::string& name) {
  for (const TOptionRow& row : kOptionRows) {
    TNod* option = OptionNode(row.Index);
    if (option != nullptr && option->FullPath() == name) return option;
  }
  return nullptr;
}

void WriteSystemOptionsTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  // The action must lead back to this tab, because EditedNode asks PostedSystemOption only when
  // the tab is kSystemTabOptions.
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&system, kSystemTabOptions, {})) + "\">");
  page.WriteSessionTokenInput();
  page.BeginFieldset(GetLangText(kTextSystemOptions), 0);
  const THTMLBuffer::TGridColumn columns[] = {
      {150, 1, kTextName}, {300, 1, kTextLabel}, {40, 2, kTextValue}};
  page.BeginGridTable(columns, 3, false, 0, 16, 0);
  bool any_editable = false;
  for (const TOptionRow& row : kOptionRows) {
    TNod* option = OptionNode(row.Index);
    if (option == nullptr) continue;
    // Options can have different edit levels, so one grid may mix open and locked boxes.
    const bool may = editable && page.UserLevel >= option->EditLevel();
    any_editable |= may;
    page.WriteMarkup("<tr>");
    page.WriteTextCell(option->DisplayName(), true);
    page.WriteTextCell(row.Caption != 0 ? std::string(GetLangText(row.Caption)) : std::string(),
                       true);
    page.WriteMarkup("<td>");
    page.WriteCheckBox(option->FullPath(), {}, may, option->AsBoolean());
    page.WriteMarkup("</td></tr>");
  }
  page.EndTable();
  // With each box locked there is nothing to send, so the button is left out.
  if (any_editable) page.WriteMarkup("<input type=\"submit\" value=\"OK\">");
  page.EndFieldset();
  page.WriteMarkup("</form>");
}
