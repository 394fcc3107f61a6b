// The import/export point's additions to the resource page: its status,
// statistics, parameters and status format sections, and the parameters'
// posted check boxes.
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_point.h"
#include "remote/core/ie_site.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kStatusInputWidth = 70;
constexpr int32_t kInputWidth = 20;
// The Mode check boxes: form group 1, index 1 and 2 (Mode bits 1 and 2).
constexpr uint16_t kModeGroup = 1;

// 1234567 -> "1 234 567".
std::string Grouped(int32_t n) {
  // Widened to 64 bits before the sign is dropped, since the lowest int32_t has no positive
  // counterpart in 32 bits.
  std::string digits = std::to_string(n < 0 ? -int64_t(n) : int64_t(n));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: for 1234567 a blank goes in at i = 1 (6 left) and i = 4 (3
    // left). The test on i avoids a leading blank for lengths such as 3 or 6.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

uint32_t KindText(uint8_t kind) {
  return kind == kIEKindImport ? kTextIEImport : kind == kIEKindExport ? kTextIEExport : kTextIEKindBoth;
}

// A class of the site that declares NeedExport.
bool SiteNeedsExport(const TNodRessIESite* site) {
  // Tests whether the site has the property at all, not whether it is set. A point without a site
  // counts as not having it.
  return site != nullptr && site->PropertyNode(kIESitePropNeedExport) != nullptr;
}

}  // namespace

void TNodRessImportExport_::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  THTMLBuffer& html = page.Html;
  // Statistics are open to each viewer of the page, while the tabs after the installer check are
  // not.
  if ((page_flags_ & kIEPageNoStatistics) == 0)
    html.WriteTabId(kTextIEStatistics, this, kIESecStatistics, 0, {});
  if (!page.Installer()) return;
  html.WriteTabId(kTextIEParameters, this, kIESecParameters, 0, {});
  if ((page_flags_ & kIEPageNoStatusFormat) == 0)
    html.WriteTabId(kTextIEStatusFormat, this, kIESecStatusFormat, 0, {});
}

void TNodRessImportExport_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  TNod* saved = html.PageNode;
  html.PageNode = this;
  // The installer and page flag checks of HtmlPageTabs are repeated here, so a section asked for
  // without its tab adds nothing. The chain section gets no tab from HtmlPageTabs but is served
  // here by its number.
  switch (page.Section()) {
    case kIESecStatus: {
      page.StatusRow(*this, false);
      html.WriteTextRowId(kTextIEWitnessCaption, Lang(Witness() ? kTextIEWitnessOn : kTextIEWitnessOff));
      // What the point is and what it sends: the kind, and the input that
      // gives the value to export (editable while no link feeds it).
      html.WriteTextRowId(kTextIEKindColon, Lang(KindText(Kind())));
      TNod* in_link = PropertyNode(kIEPropInLink);
      if (Exports() && in_link != nullptr) {
        html.BeginLabelRow(GetLangText(kTextIEInputColon), 0);
        html.WriteNodValue(in_link, page.Editable() && page_access::MaySet(html, *in_link),
                           kInputWidth);
        html.EndLabelRow();
      }
      if (address_ != nullptr && (page_flags_ & kIEPageNoAddress) == 0) {
        // The address draws its own rows, so the page points at it meanwhile; the restore after
        // the switch brings back the caller's node.
        html.PageNode = address_;
        address_->HtmlAddressSection(page);
      }
      break;
    }
    case kIESecStatistics:
      if ((page_flags_ & kIEPageNoStatistics) == 0) StatisticsSection(page);
      break;
    case kIESecParameters:
      if (page.Installer()) ParametersSection(page);
      break;
    case kIESecChain:
      if (page.Installer()) ChainSection(page);
      break;
    case kIESecStatusFormat:
      if (page.Installer() && (page_flags_ & kIEPageNoStatusFormat) == 0) StatusFormatSection(page);
      break;
    default:
      break;
  }
  html.PageNode = saved;
}

void TNodRessImportExport_::StatisticsSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  if (Exports()) {
    html.WriteSectionRowId(kTextIEExportStatistics);
    html.WriteTextRowId(kTextIEExportCounts, Grouped(export_count_));
    html.WriteTextRowId(kTextIEErrorCount, Grouped(export_errors_));
  }
  if (Imports()) {
    html.WriteSectionRowId(kTextIEImportStatistics);
    html.WriteTextRowId(kTextIEImportCounts, Grouped(import_count_));
    html.WriteTextRowId(kTextIEErrorCount, Grouped(import_errors_));
  }
  html.EndTable();
}

void TNodRessImportExport_::KindSelect(TRessPage& page) {
  // Clamped so that an out-of-range kind still marks an entry, for example 5 is shown as 2.
  const int kind = std::clamp<int>(kind_, 0, 2);
  std::string choices;
  for (int k = 0; k <= 2; ++k) {
    if (k == kIEKindExport && (page_flags_ & kIEPageNoExportKind) != 0) continue;
    // The mark goes in front of the current entry: Kind 1 gives "0=...|#1=...|2=...|", with the
    // kinds' texts in place of the dots.
    if (k == kind) choices += '#';
    choices += std::to_string(k) + "=" + Lang(KindText(uint8_t(k))) + "|";
  }
  page.Html.WritePropChoiceRow(Lang(kTextIEKindCaption), kIEPropKind, choices, 200);
}

void TNodRessImportExport_::ParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  if (address_ != nullptr && (page_flags_ & kIEPageNoAddress) == 0) {
    html.PageNode = address_;
    address_->HtmlAddressSection(page);
    // Back to this point, because the kind choice below names its property by index.
    html.PageNode = this;
  }
  // This flag drops the whole block, the kind choice as well as the check boxes; kIEPointNoAddress
  // drops the kind choice alone.
  if ((page_flags_ & kIEPageNoModeBlock) != 0) return;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextIEOperationalMode);
  if ((point_flags_ & kIEPointNoAddress) == 0) KindSelect(page);
  // Both boxes concern the site's NeedExport, so they appear for an exporting point whose site
  // declares it. HandleFormAction uses the same condition before it reads them.
  if (Exports() && SiteNeedsExport(site_)) {
    html.WriteFieldCheckBoxRowId(kTextIEModeRequest, kModeGroup, 1,
                                 (mode_ & kIEModeRaiseNeedExport) != 0, page.Editable());
    html.WriteFieldCheckBoxRowId(kTextIEModeReceipt, kModeGroup, 2,
                                 (mode_ & kIEModeClearNeedExport) != 0, page.Editable());
  }
  html.EndTable();
}

void TNodRessImportExport_::StatusFormatSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextIEStatusFormat);
  if (TNod* prop = PropertyNode(kIEPropHyperStatus)) {
    html.BeginLabelRow(GetLangText(kTextIEStatusHyperText), 0);
    html.WriteNodValue(prop, page.Editable(), kStatusInputWidth);
    html.EndLabelRow();
  }
  html.WriteSectionRowId(kTextIEAvailableTags);
  SetStatusTags(page);
  html.EndTable();
}

// Lists the tags a template may use, under the conditions by which the digital point's
// StatusValueText fills them: ^3 and ^5 need an importing kind, ^4 an exporting one. ^1 stands for
// tags[0], so the numbers are one above the index.
void TNodRessImportExport_::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", GetLangText(kTextIESummaryValue));
  html.WriteTextRow("^2", GetLangText(Kind() == kIEKindBoth ? kTextIEValueAutoManualExport
                                                            : kTextIEValueAutoManual));
  if (Imports()) html.WriteTextRow("^3", GetLangText(kTextIEValueOutput));
  if (Exports()) html.WriteTextRow("^4", GetLangText(kTextIEValueExport));
  if (Imports()) html.WriteTextRow("^5", GetLangText(kTextIEValueImport));
}

bool TNodRessImportExport_::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // Only a genuine post of an installer who may change the point.
  if (argument != kIESecParameters || !IePostAllowed(page, *this)) return false;
  // Handled before the NeedExport test, so address changes are also taken from points that only
  // import or whose site lacks that property.
  if (address_ != nullptr) address_->HandleAddressPost(page);
  if (!Exports() || !SiteNeedsExport(site_)) return false;
  THTMLBuffer& html = page.Html;
  // Both bits start cleared because a browser does not post an unchecked box; absence is the only
  // sign that a box was switched off. If both were set and only box 2 arrives,
  // kIEModeRaiseNeedExport ends up cleared. The other Mode bits are kept.
  int32_t mode = mode_ & ~(kIEModeRaiseNeedExport | kIEModeClearNeedExport);
  // The page is reading its commands from the same body: its place is kept.
  const uint32_t at = html.Position();
  // Reads the body again from the start, since the boxes may stand before the command being
  // handled.
  html.Seek(0);
  std::string value;
  uint8_t field = 0;
  while (html.NextCommand(value, 255, field)) {
    if (field != kCmdFieldKey || html.FieldCodeA != kModeGroup) continue;
    if (!TextToBoolLoose(value)) continue;
    if (html.FieldCodeB == 1) mode |= kIEModeRaiseNeedExport;
    if (html.FieldCodeB == 2) mode |= kIEModeClearNeedExport;
  }
  // Without this the caller's own loop would go on from the end of the body and miss the commands
  // that follow.
  html.Seek(at);
  TVODRecord rec;
  MakeValueLong(rec, mode);
  SetProperty(kIEPropMode, rec);
  return false;
}
