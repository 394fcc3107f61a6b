/*
 * Shows balance tables as web grids built on THTMLGrid. The constructors declare the columns, Fill
 * adds the row handles and WriteRow writes the cells of one row. Cells must be written in the
 * order the columns were added and under the same conditions, or they slip under the wrong
 * heading. The value grid only refers to its balance and table, so both must outlive it.
 */
#include "energy/balances/balance_grids.h"

#include "energy/balances/balance.h"
#include "energy/balances/balance_html.h"
#include "energy/balances/balance_period.h"
#include "energy/balances/balance_table_node.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCenter = 2;
// Marks the name column: the constructor gives it to AddColumn, and GetCellText and CompareRows
// test for it.
constexpr int32_t kFieldName = 1;
constexpr uint32_t kTextDate = 167201;
constexpr uint32_t kTextView = 198153;
constexpr uint32_t kTextName = 4824;
constexpr uint32_t kTextDelete = 36284;
constexpr uint32_t kTextSeeSummary = 304010;
constexpr uint32_t kPicSeeSummary = 2600973;

// Rows are kept as row numbers plus one (a null entry is no row).
void* RowOf(int r) { return reinterpret_cast<void*>(static_cast<intptr_t>(r + 1)); }
// Undoes RowOf: row 0 travels as 1, and a null handle comes back as -1, which WriteRow rejects.
int RowNumber(void* row) { return static_cast<int>(reinterpret_cast<intptr_t>(row)) - 1; }

}  // namespace

std::string BilanTableWindowScript(const THTMLBuffer& page, const TNod& table) {
  // The address is escaped because it sits inside a quoted script string. The fixed window name
  // makes a second table load into the window already open, and focus brings that window to the
  // front. The test on w covers a browser that refuses to open it.
  return "var w=window.open('" + JSEscapeUrl(page.NodURL(&table, 1, {})) +
         "','TGrid','width=950,height=600,resizable=yes,toolbar=no,scrollbars=yes,top=150,"
         "left=50');if(w)w.focus();";
}

// ---- the table --------------------------------------------------------------------

THTMLGridBilan::THTMLGridBilan(THTMLBuffer* page, TNod* node, const TBilan& bilan,
                               const TBilanTable& table, int32_t rows_per_page)
    : THTMLGrid(page, node, nullptr, rows_per_page, true, 0, 0), bilan_(bilan), table_(table) {
  // Colours are parsed once here rather than per cell. An unreadable text colour falls back to a
  // palette colour, an unreadable background to -1, which means none.
  text_ = ColorFromText(bilan.textColor, static_cast<int32_t>(PaletteColor(1)));
  back_ = ColorFromText(bilan.backColor, -1);
  low_ = ColorFromText(bilan.colorLevelMin, -1);
  high_ = ColorFromText(bilan.colorLevelMax, -1);
  if (bilan.rowName) AddColumn(-5, kAlignCenter, {}, false, false, 0);
  for (int c = 1; c <= kBilanColumns; ++c) {
    const TBilanInput* in = bilan.Column(c);
    // Only columns with an input get a heading; WriteRow skips the same ones.
    if (in != nullptr) AddColumn(-5, kAlignLeft, in->Title(c), false, false, 0);
  }
}

void THTMLGridBilan::Fill() {
  for (int r = table_.FirstShownRow(); r <= table_.LastRow(); ++r) AddRow(RowOf(r));
}

void THTMLGridBilan::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int r = RowNumber(row);
  if (page == nullptr || r < 0) return;
  WriteRowStart();
  if (bilan_.rowName) {
    page->WriteMarkup("<td style=\"" + ColorToCSS(text_, false) +
                      "font-weight:Bold; text-align: center;" + ColorToCSS(back_, true) +
                      "\"><nobr>");
    page->WriteText(FormatSecs(table_.RowTime(r), 1));
    page->WriteMarkup("</nobr></td>");
  }
  for (int c = 1; c <= kBilanColumns; ++c) {
    const TBilanInput* in = bilan_.Column(c);
    if (in == nullptr) continue;
    // The stored number picks the colour, and only then is it turned into text with decimals and
    // unit.
    const double v = table_.At(r, c);
    const int32_t bg = BilanCellColour(v, in->MinLevel(), in->MaxLevel(), back_, low_, high_);
    page->WriteMarkup("<td style=\"" + ColorToCSS(text_, false) + ColorToCSS(bg, true) +
                      "\"><nobr>");
    page->WriteText(in->ValueText(v));
    page->WriteMarkup("</nobr></td>");
  }
  page->WriteMarkup("</tr>");
}

// ---- the archive ------------------------------------------------------------------

THTMLGridBilanFolder::THTMLGridBilanFolder(THTMLBuffer* page, TNod* folder, int kind,
                                           int32_t rows_per_page)
    : THTMLGrid(page, folder, nullptr, rows_per_page, false, kFieldName, 0), folder_(folder) {
  LeadRowText = BilanFolderTextId(kind);
  // Decided once, so that the delete heading and the delete cells appear together. Without a page
  // the user counts as no installer.
  installer_ = page != nullptr && page->UserLevel >= kUserLevelInstaller;
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-15, kAlignLeft, GetLangText(kTextDate), false, false, 0);
  AddColumn(-3, kAlignCenter, GetLangText(kTextView), false, false, 0);
  AddColumn(0, kAlignLeft, GetLangText(kTextName), true, false, kFieldName);
  if (installer_) AddColumn(-3, kAlignCenter, GetLangText(kTextDelete), false, false, 0);
}

void THTMLGridBilanFolder::Fill() {
  if (folder_ == nullptr) return;
  for (TNod* child = folder_->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* table = NodCast<TNodBilan>(child)) {
      // The node's name is copied into its table first, because the name shown and sorted on comes
      // from the table. Without this a renamed node would still appear under its old name.
      table->Table().SetName(table->GetName().Str());
      AddRow(table);
    }
  }
}

std::string THTMLGridBilanFolder::GetCellText(void* row, int32_t field_id) {
  // The cast is unchecked. It holds because Fill adds only children that NodCast accepted as
  // TNodBilan; a row of another type must not be added.
  auto* table = static_cast<TNodBilan*>(row);
  // The same text that WriteRow prints, not the raw node name.
  if (table != nullptr && field_id == kFieldName) return table->Table().DisplayName();
  return THTMLGrid::GetCellText(row, field_id);
}

int THTMLGridBilanFolder::CompareRows(void* a, void* b, int32_t field_id) {
  if (field_id == kFieldName) return CompareRowText(a, b, field_id);
  return THTMLGrid::CompareRows(a, b, field_id);
}

void THTMLGridBilanFolder::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  auto* table = static_cast<TNodBilan*>(row);
  if (page == nullptr || table == nullptr) return;
  WriteRowStart();
  page->WriteImageCell(table->IconID(), table->LabelID(), kAlignCenter);
  // The cells follow the constructor's order: icon, period, view, name and, for installers,
  // delete.
  page->WriteTextCell(BilanPeriodText(table->Kind(), table->Table().Start()), true);
  page->WriteToolScriptCell(kPicSeeSummary, GetLangText(kTextSeeSummary),
                            BilanTableWindowScript(*page, *table), {});
  page->WriteTextCell(table->Table().DisplayName(), true);
  if (installer_) page->WriteDeleteCell(table);
  page->WriteMarkup("</tr>");
}
