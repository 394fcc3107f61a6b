#include "services/records/vca_fields_report.h"

#include <cstdint>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_base.h"
#include "services/codes/vum_editor.h"
#include "services/records/records_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

enum : int32_t {
  kFieldId = 1,
  kFieldName = 2,
  kFieldCaption = 3,
  kFieldFormat = 4,
  kFieldValue = 5,
};

// The information picture beside each field.
constexpr uint32_t kPicInformation = 15622;
constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCenter = 2;
constexpr uint8_t kAlignRight = 3;

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }

// Rows carry the field number.
int FieldOf(void* row) { return static_cast<int>(reinterpret_cast<intptr_t>(row)); }

std::string ThreeDigits(int n) {
  std::string text = IntToText(n);
  while (text.size() < 3) text.insert(text.begin(), '0');
  return text;
}

}  // namespace

THMLGridVCAFieldsReport::THMLGridVCAFieldsReport(TNodRess* owner, TVCAValueCallback callback,
                                                 const TVCAFieldTable& table)
    : THTMLGrid(owner, nullptr, 0, true, 0, 0), callback_(std::move(callback)), table_(table) {
  AddColumn(-3, kAlignCenter, Lang(kTextVCAFieldId), false, false, kFieldId);
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-10, kAlignLeft, Lang(kTextVCAFieldName), false, false, kFieldName);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldCaption), false, false, kFieldCaption);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldUnit), false, false, 0);
  AddColumn(-6, kAlignLeft, Lang(kTextVCAFieldFormat), false, false, kFieldFormat);
  if (callback_) AddColumn(-10, kAlignRight, Lang(kTextVCAFieldValue), false, false, kFieldValue);
}

void THMLGridVCAFieldsReport::Fill() {
  for (int n = kVCAFixedFields + 1; n <= table_.Count; ++n)
    AddRow(reinterpret_cast<void*>(static_cast<intptr_t>(n)));
}

std::string THMLGridVCAFieldsReport::ValueText(int n) {
  if (!callback_) return {};
  TVODRecord rec;
  callback_(table_.Field(n), n, rec);
  return ValueAsText(rec);
}

std::string THMLGridVCAFieldsReport::GetCellText(void* row, int32_t field_id) {
  const int n = FieldOf(row);
  if (n <= kVCAFixedFields || n > table_.Count) return {};
  const TVCAField& f = table_.Field(n);
  switch (field_id) {
    case kFieldId: return ThreeDigits(n);
    case kFieldName: return f.Name;
    case kFieldCaption: return f.Caption;
    case kFieldFormat: return std::string(KindName(f.Kind));
    case kFieldValue: return ValueText(n);
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}

void THMLGridVCAFieldsReport::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int n = FieldOf(row);
  if (page == nullptr || n <= kVCAFixedFields || n > table_.Count) return;
  const TVCAField& f = table_.Field(n);
  WriteRowStart();
  page->WriteAlignedTextCell(ThreeDigits(n), kAlignCenter, false);
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(kPicInformation, Lang(kTextVCAFieldData) + ": " + f.Name);
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(f.Name, kAlignLeft, false);
  page->WriteAlignedTextCell(f.Caption, kAlignLeft, false);
  page->WriteMarkup("<td>");
  VumTagCell(*page, static_cast<int32_t>(f.Unit));
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(std::string(KindName(f.Kind)), kAlignLeft, false);
  if (callback_) page->WriteAlignedTextCell(ValueText(n), kAlignRight, false);
  page->WriteMarkup("</tr>");
}
