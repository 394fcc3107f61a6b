/*
 * Writes a read-only report of the user fields, with a value column only when a callback was
 * given. The constructor fixes the columns and WriteRow writes the cells in the same order. Values
 * don't come from the copied table: ValueText asks the callback for them each time a cell is
 * written or its text is requested.
 */
#include "services/records/vca_fields_report.h"

#include <cstdint>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_base.h"
#include "services/codes/vum_editor.h"
#include "services/records/cell_align.h"
#include "services/records/records_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Follows the common column ids 1 to 4 of the base grid. Reusing one of them would make
// GetCellText answer with a value for that column.
constexpr int32_t kFieldValue = 5;
// The information picture beside each field.
constexpr uint32_t kPicInformation = 15622;

}  // namespace

THMLGridVCAFieldsReport::THMLGridVCAFieldsReport(THTMLBuffer* page, TNodRess* owner,
                                                 TVCAValueCallback callback,
                                                 const TVCAFieldTable& table)
    : THMLGridVCAFields(page, owner, table), callback_(std::move(callback)) {
  AddColumn(-3, kAlignCenter, Lang(kTextVCAFieldId), false, false, kFieldId);
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-10, kAlignLeft, Lang(kTextVCAFieldName), false, false, kFieldName);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldCaption), false, false, kFieldCaption);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldUnit), false, false, 0);
  AddColumn(-6, kAlignLeft, Lang(kTextVCAFieldFormat), false, false, kFieldFormat);
  if (callback_) AddColumn(-10, kAlignRight, Lang(kTextVCAFieldValue), false, false, kFieldValue);
}

std::string THMLGridVCAFieldsReport::ValueText(int n) {
  if (!callback_) return {};
  // Each call starts with a fresh record, so nothing is carried over from the field before.
  TVODRecord rec;
  callback_(table_.Field(n), n, rec);
  return ValueAsText(rec);
}

std::string THMLGridVCAFieldsReport::GetCellText(void* row, int32_t field_id) {
  const int n = FieldOf(row);
  // The value column is answered here, with empty text for a row outside the user fields; other
  // ids go to the base grid.
  if (field_id == kFieldValue) return n != 0 ? ValueText(n) : std::string();
  return THMLGridVCAFields::GetCellText(row, field_id);
}

void THMLGridVCAFieldsReport::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int n = FieldOf(row);
  if (page == nullptr || n == 0) return;
  const TVCAField& f = table_.Field(n);
  WriteRowStart();
  page->WriteAlignedTextCell(NumberText(n), kAlignCenter, false);
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(kPicInformation, Lang(kTextVCAFieldData) + ": " + f.Name);
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(f.Name, kAlignLeft, false);
  page->WriteAlignedTextCell(f.Caption, kAlignLeft, false);
  page->WriteMarkup("<td>");
  VumTagCell(*page, static_cast<int32_t>(f.Unit));
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(std::string(KindName(f.Kind)), kAlignLeft, false);
  // Uses the same test as the constructor's last AddColumn, so heading and cell appear together.
  if (callback_) page->WriteAlignedTextCell(ValueText(n), kAlignRight, false);
  page->WriteMarkup("</tr>");
}
