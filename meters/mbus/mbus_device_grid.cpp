/*
 * Fills and writes a table of M-Bus meters straight from the entries that a connection session
 * holds. The constructor fixes the mode and its columns, Fill passes pointers to the entries to
 * the base grid as untyped rows, and WriteRow casts them back according to the same mode flag. The
 * session's tables must therefore stay in place until the rows are written. Radio rows are also
 * compared with the site's receiver address to mark the meter in use.
 */
#include "meters/mbus/mbus_device_grid.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCentre = 2;
// Above the 251 rows that a scan of addresses 0 to 250 gives.
constexpr int32_t kAllRows = 256;
constexpr int kPaletteFound = 9;
constexpr int kPaletteMissing = 6;

}  // namespace

THTMLGridMBusDevice::THTMLGridMBusDevice(THTMLBuffer* page, TNodRessIESiteMBus* site,
                                         const TSocketMBus* session, bool radio)
    : THTMLGrid(page, site, nullptr, kAllRows, true, 0, 0), site_(site), session_(session), radio_(radio) {
  // The row writers must produce as many cells as there are columns here: four in radio mode and
  // five in scan mode.
  if (radio_) {
    AddColumn(-2, kAlignCentre, {}, false, false, 0);
  } else {
    AddColumn(-5, kAlignCentre, Lang(kTextMBusActive), false, false, 0);
    AddColumn(-5, kAlignLeft, Lang(kTextMBusPrimaryAddress), false, false, 0);
  }
  AddColumn(-5, kAlignLeft, Lang(kTextMBusSecondaryAddress), false, false, 0);
  AddColumn(-5, kAlignLeft, Lang(kTextMBusManufacturer), false, false, 0);
  AddColumn(0, kAlignLeft, {}, false, false, 0);
}

std::string THTMLGridMBusDevice::RadioIdentityText(const TMBusRadioEntry& entry, bool letter_form) {
  if (letter_form && entry.manufacturer == kMBusLetterFormManufacturer) {
    // Version takes bits 0 to 7, medium bits 8 to 15 and the identifier the bits from 16 up.
    // Version 0x01, medium 0x07 and identifier 0x12345678 give 0x123456780701.
    const uint64_t value = uint64_t(entry.version) | uint64_t(entry.medium) << 8 | uint64_t(entry.ident) << 16;
    return MBusLetterIdentToText(value);
  }
  return IntToHexText(entry.ident, 8);
}

void THTMLGridMBusDevice::Fill() {
  if (session_ == nullptr || site_ == nullptr) return;
  if (!radio_) {
    // Addresses without an answer get a row too, shown in the other colour.
    for (int a = 0; a <= kMBusScanLast; ++a)
      AddRow(const_cast<TMBusScanEntry*>(&session_->ScanTable()[size_t(a)]));
    return;
  }
  // The list stays empty while the session's entries are in a different form from the one the site
  // uses.
  if (session_->RadioListLetterForm() != site_->LetterForm()) return;
  for (const TMBusRadioEntry& e : session_->RadioList()) {
    // An identifier of 0 ends the used part of the list.
    if (e.ident == 0) break;
    AddRow(const_cast<TMBusRadioEntry*>(&e));
  }
}

void THTMLGridMBusDevice::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos;
  (void)flag;
  if (row == nullptr) return;
  if (radio_) {
    WriteRadioRow(*static_cast<const TMBusRadioEntry*>(row));
  } else {
    WriteScanRow(*static_cast<const TMBusScanEntry*>(row));
  }
}

void THTMLGridMBusDevice::WriteScanRow(const TMBusScanEntry& entry) {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  WriteRowStart();
  page->WriteMarkup("<td align=\"center\" style=\"font-weight:bold;color:" +
                    PaletteColorText(entry.found ? kPaletteFound : kPaletteMissing) + "\">");
  page->WriteText(Lang(entry.found ? kTextMBusTrue : kTextMBusFalse));
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(IntToText(entry.address), kAlignLeft, false);
  page->WriteAlignedTextCell(IntToHexText(entry.ident, 8), kAlignLeft, false);
  page->WriteAlignedTextCell(MBusManufacturerName(entry.manufacturer), kAlignLeft, false);
  page->WriteAlignedTextCell(" ", kAlignLeft, false);
  page->WriteMarkup("</tr>");
}

void THTMLGridMBusDevice::WriteRadioRow(const TMBusRadioEntry& entry) {
  THTMLBuffer* page = Buffer();
  if (page == nullptr || site_ == nullptr) return;
  const bool letter = site_->LetterForm();
  const std::string identity = RadioIdentityText(entry, letter);
  // Written in the same form as the row's identity, because the two are compared as text.
  const std::string current = MBusIdentToText(site_->ReceiverAddr(), letter && site_->Manufacturer() == kMBusLetterFormManufacturer);
  const bool chosen = !identity.empty() && identity == current;
  page->WriteMarkup(chosen ? "<tr style=\"background-color:#C4D6F1\">" : "<tr>");
  page->WriteMarkup("<td align=\"center\">");
  if (!identity.empty() && !chosen) {
    // A post of the page's form (with its token), never a plain link:
    // choosing a meter deletes the site's points.
    const size_t index = size_t(&entry - session_->RadioList().data());
    // The posted value is the entry's position in RadioList(), found from its address.
    // WriteRadioRow must therefore receive the list's own element, not a copy.
    page->WriteMarkup("<button type=\"submit\" name=\"" + THTMLBuffer::ButtonKey(kMBusButtonChoose) +
                      "\" value=\"" + std::to_string(index) + "\">");
    page->WriteText(Lang(kTextMBusSelect));
    page->WriteMarkup("</button>");
  }
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(identity, kAlignLeft, false);
  page->WriteAlignedTextCell(MBusManufacturerName(entry.manufacturer), kAlignLeft, false);
  page->WriteAlignedTextCell(" ", kAlignLeft, false);
  page->WriteMarkup("</tr>");
}
