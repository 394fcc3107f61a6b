/*
 * Draws the memory table of a Modbus range, one row per point, and supplies the captions for
 * kinds, formats and statuses. The constructor sets up the columns, Fill hands over the range's
 * points as untyped row pointers, and WriteRow turns one such pointer back into a point and writes
 * its cells. The cells must follow the order of the columns, since nothing else ties them
 * together.
 */
#include "drivers/modbus/modbus_memory_grid.h"

#include <algorithm>
#include <cstdio>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignRight = 3;
constexpr int32_t kRowsPerPage = 10;
// Shown for a direction the point does not have, which keeps it apart from a value or a counter of
// 0.
constexpr std::string_view kNone = "---";

// The text of the point's export (or import) value property.
std::string SideValueText(TNodRessImportExport_& point, bool export_side) {
  // Digital and analog points are read through a numbered property, while the 16-bit word class
  // returns its value directly. Whatever is neither digital nor such a word is treated as analog;
  // a missing property gives an empty text.
  int32_t n = 0;
  if (point.IsA(TNodRessIEDigital::StaticClass()))
    n = export_side ? kIEDigPropExport : kIEDigPropImport;
  else if (point.IsA(TNodRessIEModBusMOT16B::StaticClass()))
    return IntToText(export_side ? NodCast<TNodRessIEModBusMOT16B>(&point)->ExportValue()
                                 : NodCast<TNodRessIEModBusMOT16B>(&point)->ImportValue());
  else
    n = export_side ? kIEAnaPropExport : kIEAnaPropImport;
  TNod* prop = point.PropertyNode(n);
  return prop != nullptr ? prop->AsText() : std::string();
}

}  // namespace

std::string ModbusKindCaption(int kind, bool with_codes) {
  // Clamped before use because the kind selects both a dictionary text and an entry of the kind
  // table.
  kind = std::clamp(kind, 0, kModbusKindCount - 1);
  std::string text(GetLangText(kTextModbusKindFirst + kTextModbusStep * uint32_t(kind)));
  if (!with_codes) return text;
  const TModbusKindInfo& info = ModbusKindInfo(kind);
  // These two kinds show their read function only; the others show read and write.
  if (kind == 10 || kind == 11) return text + " [R=" + IntToText(info.ReadFunction) + "]";
  return text + " [R/W=" + IntToText(info.ReadFunction) + "/" + IntToText(info.WriteFunction) +
         "]";
}

// Format 3 gives 358113 + 3 * 64 = 358305. Without the clamp, 4 would give 358369, the label of
// another class.
std::string ModbusFormatCaption(int format) {
  return Lang(kTextModbusFormatFirst + kTextModbusStep * uint32_t(std::clamp(format, 0, 3)));
}

// The status texts end where the kind names begin: an unclamped 8 would give 356705 + 512 =
// 357217, the first kind name.
std::string ModbusStatusCaption(int status) {
  return Lang(kTextModbusStatusFirst + kTextModbusStep * uint32_t(std::clamp(status, 0, 7)));
}

// Adding, removing or moving a column here needs the same change in WriteRow, which writes ten
// cells in this order.
THTMLGridMBMemoryDisplay::THTMLGridMBMemoryDisplay(THTMLBuffer* page,
                                                   TNodRessIEModBusAddRange* range)
    : THTMLGrid(page, range, nullptr, kRowsPerPage, true, 0, 0), range_(range) {
  AddColumn(-1, kAlignLeft, Lang(kTextModbusAddressColumn), false, false, 0);
  AddColumn(-10, kAlignLeft, Lang(kTextModbusLegend), false, false, 0);
  AddColumn(-10, kAlignLeft, Lang(kTextModbusExport), false, false, 0);
  AddColumn(-10, kAlignLeft, Lang(kTextModbusImport), false, false, 0);
  AddColumn(-20, kAlignLeft, Lang(kTextModbusStatusColumn), false, false, 0);
  AddColumn(-1, kAlignRight, Lang(kTextModbusAckExport), false, false, 0);
  AddColumn(-1, kAlignRight, Lang(kTextModbusErrExport), false, false, 0);
  AddColumn(-1, kAlignRight, Lang(kTextModbusAckImport), false, false, 0);
  AddColumn(-1, kAlignRight, Lang(kTextModbusErrImport), false, false, 0);
  AddColumn(0, kAlignLeft, {}, false, false, 0);
}

// Points are numbered from 1. The first missing point ends the list, even if the count is higher.
void THTMLGridMBMemoryDisplay::Fill() {
  if (range_ == nullptr) return;
  for (int32_t n = 1; n <= range_->Count(); ++n) {
    TNodRessImportExport_* point = range_->Point(n);
    if (point == nullptr) break;
    // The pointer is stored as a TObject, and WriteRow casts it back through the same type. Going
    // through another base could give a wrong address.
    AddRow(static_cast<void*>(static_cast<TObject*>(point)));
  }
}

// The number n counts from 1. With a start of 0x10 and 2 registers per point, point 3 is at 0x10 +
// 2 * 2 = 0x14, shown as "0014H".
std::string THTMLGridMBMemoryDisplay::AddressText(int32_t n) const {
  const int32_t address = range_ != nullptr ? range_->Start() + (n - 1) * range_->RegistersPerPoint() : 0;
  char text[8];
  // The mask limits the address to four digits, so the text needs 6 of the 8 bytes, terminator
  // included.
  std::snprintf(text, sizeof text, "%04XH", unsigned(address & 0xFFFF));
  return text;
}

void THTMLGridMBMemoryDisplay::WriteRow(void* row, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  auto* point = row != nullptr ? NodCast<TNodRessImportExport_>(
                                     static_cast<TNod*>(static_cast<TObject*>(row)))
                               : nullptr;
  // Leaves before the row is started, so that no half-written row ends up in the page.
  if (page == nullptr || point == nullptr) return;
  const bool exports = point->Exports();
  const bool imports = point->Imports();
  auto count = [](bool shown, int32_t n) {
    return shown ? IntToTextGrouped(n) : std::string(kNone);
  };
  WriteRowStart();
  // The point's own number decides the address; the row position, counted from 0, is used only
  // when the point has none.
  page->WriteAlignedTextCell(AddressText(point->PointIndex() > 0 ? point->PointIndex() : pos + 1),
                             kAlignLeft, false);
  page->WriteAlignedTextCell(point->GetCaption(), kAlignLeft, false);
  page->WriteAlignedTextCell(exports ? SideValueText(*point, true) : std::string(kNone),
                             kAlignLeft, false);
  page->WriteAlignedTextCell(imports ? SideValueText(*point, false) : std::string(kNone),
                             kAlignLeft, false);
  page->WriteAlignedTextCell(point->StatusValueText(), kAlignLeft, false);
  page->WriteAlignedTextCell(count(exports, point->ExportCount()), kAlignRight, false);
  page->WriteAlignedTextCell(count(exports, point->ExportErrors()), kAlignRight, false);
  page->WriteAlignedTextCell(count(imports, point->ImportCount()), kAlignRight, false);
  page->WriteAlignedTextCell(count(imports, point->ImportErrors()), kAlignRight, false);
  // Fills the tenth column, which has no caption.
  page->WriteAlignedTextCell(" ", kAlignLeft, false);
  page->WriteMarkup("</tr>");
}
