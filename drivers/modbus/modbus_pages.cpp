// The page sections of the Modbus site and address range: the site's status
// and communication parameters and its "add a range" button; the range's
// status, kind/format/address/timing parameters, memory map and the
// management buttons that reset or retype all its points.
#include <array>
#include <string>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_memory_grid.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "remote/core/ie_point.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = kIeSecStatus;
constexpr int32_t kSecParameters = kIeSecParameters;
// Sections and posted actions are numbered apart: 38 and 39 occur in both lists, and
// HandleFormAction does not mix them up because the section comes in argument and the action in
// code.
constexpr int32_t kSecMemory = 38;
constexpr int32_t kSecManage = 39;
constexpr int32_t kLabelWidth = 300;
constexpr int32_t kButtonWidth = 100;
constexpr int kPaletteMemory = 24;

// Posted actions.
constexpr uint8_t kCmdResetStatus = 37;
constexpr uint8_t kCmdExportOnly = 38;
constexpr uint8_t kCmdBoth = 39;
constexpr uint8_t kCmdImportOnly = 40;

// The connections a site may use: Modbus over a serial line, TCP, UDP and
// their slave forms.
constexpr std::array<int, 6> kSiteProtocols = {15, 16, 17, 18, 38, 42};
// Only this protocol brings up the wake-up row on the site's page, and that setting in turn opens
// kinds 10 and 11 in the range's list.
constexpr int kProtocolModbusSerial = 15;

// The kinds in the order of the Kind list; 10 and 11 only with WakeUp.
constexpr std::array<int, 14> kKindOrder = {0, 1, 2, 3, 12, 13, 4, 5, 6, 7, 8, 9, 10, 11};

bool FormatKind(int kind) { return (kind >= 4 && kind <= 7) || kind == 11; }
bool SignedKind(int kind) { return kind == 2 || kind == 3 || kind == 12 || kind == 13; }

// Every point of the range, 1.. up to the first missing one.
template <class F>
void ForEachRangePoint(TNodRessIEModBusAddRange& range, F f) {
  // Count is read again at each turn, and a missing point ends the walk instead of being skipped:
  // with points 1, 2 and 4 present, f sees only 1 and 2.
  for (int32_t n = 1; n <= range.Count(); ++n) {
    TNodRessImportExport_* point = range.Point(n);
    if (point == nullptr) break;
    f(*point);
  }
}

}  // namespace

// ---- site -------------------------------------------------------------------------

void TNodRessIESiteModBus::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextModbusParameters, this, kSecParameters, 0, {});
}

// The label and number go through WriteText, which escapes them, while the fixed span tags are
// written as they are. Unit 17 reads "(Address of the Slave Equipment: 17)" in English.
void TNodRessIESiteModBus::ExportHook(THTMLBuffer& page) {
  page.WriteMarkup("<span style=\"margin-left: 5em; font-style: italic;\">");
  page.WriteText("(" + Lang(kTextModbusSlaveAddress) + ": " + std::to_string(Unit()) + ")");
  page.WriteMarkup("</span>");
}

void TNodRessIESiteModBus::HtmlToolButtons(TRessPage& page) {
  // Adding resources is an installer's work, as everywhere on the page. The
  // button shows the range's own picture.
  IeAddRangeButton(page, kIconModbusRange, kTextModbusAddRange);
  TNodRessIESite::HtmlToolButtons(page);
}

// The base class sees the code first, and what it claims by returning true never reaches the range
// button. The result stays false after the add-range step, whether or not a range was added.
bool TNodRessIESiteModBus::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  IeAddRangeAction(page, *this, code, kClassIdModbusRange);
  return false;
}

void TNodRessIESiteModBus::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  if (!IeSectionPreamble(page, *this)) return;
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  html.WriteSectionRowId(kTextModbusCommunication);
  html.WritePropRowId(kTextModbusSlaveAddress, kModbusSitePropAddress);
  if (TNodAlias* alias = ConnexionAlias()) {
    TProtocolSet allowed = 0;
    // One bit per protocol number. The 1 is converted to TProtocolSet before the shift because the
    // numbers run up to 42, beyond the bits of a 32-bit int.
    for (int p : kSiteProtocols) allowed |= TProtocolSet(1) << p;
    HtmlConnexionSelect(html, kTextModbusConnexion, alias, allowed, TNodConnexion::StaticClass(),
                        0, false);
  }
  TNodConnexion* connection = Connexion();
  // A site without a connection, or a connection without the protocol property, yields null here
  // and gets no wake-up row.
  TNod* protocol = connection != nullptr ? connection->PropertyNode(kCnxPropProtocol) : nullptr;
  if (protocol != nullptr && protocol->AsLong() == kProtocolModbusSerial)
    html.WritePropRowId(kTextModbusWithWakeUp, kModbusSitePropWakeUp);
  html.EndTable();
}

// ---- range ------------------------------------------------------------------------

void TNodRessIEModBusAddRange::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  THTMLBuffer& html = page.Html;
  // Parameters need the installer's level and management the expert flag, two separate tests; the
  // memory tab is added without either.
  if (page.Installer()) html.WriteTabId(kTextModbusParameters, this, kSecParameters, 0, {});
  html.WriteTabId(kTextModbusMemory, this, kSecMemory, 0, {});
  if (html.UserExpert) html.WriteTabId(kTextModbusToManage, this, kSecManage, 0, {});
}

bool TNodRessIEModBusAddRange::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The installer's level is asked for here, not the expert flag, so an expert below that level
  // can see the buttons but posting them changes no point.
  if (argument != kSecManage || !page.Installer()) return false;
  switch (code) {
    case kCmdResetStatus:
      ForEachRangePoint(*this, [](TNodRessImportExport_& p) { p.ResetStatus(); });
      return false;
    case kCmdExportOnly:
    case kCmdBoth:
    case kCmdImportOnly: {
      // The case labels let only three codes in, so the last branch can only be kCmdImportOnly: 38
      // gives export, 39 both, 40 import.
      const uint8_t kind = code == kCmdExportOnly ? kIEKindExport
                           : code == kCmdBoth     ? kIEKindBoth
                                                  : kIEKindImport;
      // SetKind applies the new kind to the point.
      ForEachRangePoint(*this, [kind](TNodRessImportExport_& p) { p.SetKind(kind); });
      return false;
    }
    default: return false;
  }
}

void TNodRessIEModBusAddRange::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus: return IeStatusSection(page, *this);
    case kSecParameters: {
      // Leaving out the tab does not stop a request for the section itself, so the level is tested
      // again before the table is opened.
      if (!page.Installer()) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextModbusFirstAddress);
      const auto* site = NodCast<TNodRessIESiteModBus>(Parent());
      // A parent that is not a Modbus site counts as one without wake-up; the list then holds 12
      // of the 14 kinds, leaving out 10 and 11.
      const bool wake_up = site != nullptr && site->WakeUp();
      html.BeginLabelRow(Lang(kTextModbusFamily), 0);
      if (page.Editable()) {
        html.BeginSelect(1, 0, false, {}, false, PropertyNode(kModbusRangePropKind)->FullPath());
        for (int kind : kKindOrder) {
          if ((kind == 10 || kind == 11) && !wake_up) continue;
          html.WriteOption(IntToText(kind), ModbusKindCaption(kind, true), {}, kind == kind_);
        }
        html.EndSelect();
      } else {
        html.WriteText(ModbusKindCaption(kind_, true));
      }
      // The format list shares the kind's row, which is why EndLabelRow waits until after this
      // block.
      if (FormatKind(kind_)) {
        html.WriteMarkup(" ");
        if (page.Editable()) {
          html.BeginSelect(1, 0, false, {}, false,
                           PropertyNode(kModbusRangePropFormat)->FullPath());
          for (int f = 0; f < 4; ++f)
            html.WriteOption(IntToText(f), ModbusFormatCaption(f), {}, f == format_);
          html.EndSelect();
        } else {
          html.WriteText(ModbusFormatCaption(format_));
        }
      }
      html.EndLabelRow();
      if (SignedKind(kind_)) html.WritePropRowId(kTextModbusSignedValue, kModbusRangePropSigned);
      html.WritePropInputRowId(kTextModbusAddressHex, kModbusRangePropAddress, 5);
      html.WritePropInputRowId(kTextModbusQuantity, kModbusRangePropCount, 4);
      // Cycle times matter only to a range that this side polls; once the flag is cleared, as for
      // a range that served a slave request, the three rows disappear.
      if (master_flag_) {
        html.WriteSectionRowId(kTextModbusTemporizing);
        html.WritePropSecondsRowId(kTextModbusReadCycle, kModbusRangePropImportDelay);
        html.WritePropSecondsRowId(kTextModbusWriteCycle, kModbusRangePropExportDelay);
        html.WritePropSecondsRowId(kTextModbusErrorTempo, kModbusRangePropHoldDelay);
      }
      html.EndTable();
      return;
    }
    case kSecMemory: {
      html.BeginTable(kPaletteMemory, 0, 0, {});
      THTMLGridMBMemoryDisplay grid(&html, this);
      grid.Prepare();
      grid.Render();
      return;
    }
    case kSecManage: {
      if (!html.UserExpert) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextModbusManagement);
      html.WriteButtonRow(Lang(kTextModbusForceSynchro), Lang(kTextModbusInitialization),
                          kButtonWidth, kCmdResetStatus);
      // The codes given to these buttons come back as code in HandleFormAction; a new button needs
      // a case there too, or that switch ignores it.
      html.WriteThreeButtonRow(Lang(kTextModbusForceKind), kButtonWidth, kCmdExportOnly,
                               Lang(kTextModbusExport), kCmdBoth, Lang(kTextModbusImportExport),
                               kCmdImportOnly, Lang(kTextModbusImport));
      html.EndTable();
      return;
    }
    default: return;
  }
}
