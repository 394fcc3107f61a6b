// The pages of the SMA sites and devices, and the device's parameter grid.
//
// The site's password editor is write-only: the page never holds it. Every
// command that starts an exchange or changes a value is an installer's
// (editable pages), posted with the page's token.
#include <string>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_device.h"
#include "drivers/sma/sma_ids.h"
#include "drivers/sma/sma_site.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/http/http_client.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "tree/values/pins.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The picture ids of the title bar's command buttons. The site's device list button and the
// device's point list button share kPicBuild, and kPicCancel takes the place of kPicWrite while a
// write is still queued.
constexpr uint32_t kPicBuild = 2258091;   // point import
constexpr uint32_t kPicRead = 15990;      // refresh
constexpr uint32_t kPicWrite = 2259591;   // point export
constexpr uint32_t kPicCancel = 13538;    // cancel

// Both the site and the device show their status section through this one table, so a change here
// alters both pages.
void StatusRow(TRessPage& page, TNodRess& ress) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(300, 0);
  page.StatusRow(ress, false);
  html.EndTable();
}

// The parameter number of a point named "PARnnn"; -1 for another name.
int ParamNumber(const TNod& point) {
  // Only the exact form passes: three letters and three digits. "PAR012" gives 12, while "PAR12"
  // and "PAR0012" give -1 because of their length. A point whose number is -1 gets no editor in
  // the grid, and no posted value is looked up for it.
  const std::string name = point.GetName().Str();
  if (name.size() != 6 || name.compare(0, 3, "PAR") != 0) return -1;
  int n = 0;
  for (size_t i = 3; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The name links the two halves of an edit: WriteValueCell gives it to the field and
// HandleFormAction looks for it in the posted form. Parameter 2 is "SMAV002" on both sides; if the
// halves differed, typed values would be dropped without a message.
std::string FieldName(int number) {
  return "SMAV" + IntToTextPadded(number, 3);
}

}  // namespace

// ---------------------------------------------------------------------------
// The parameter grid

// THTMLGridSMA_Param: one row per import/export point of the parameter
// folder, in child order.
class THTMLGridSMA_Param {
 public:
  THTMLGridSMA_Param(TNodRessSMA_Device& device, TNodRessFolder& folder, bool editable)
      : device_(device), folder_(folder), editable_(editable) {}

  void Render(THTMLBuffer& html) {
    // Columns and cells must agree. With editing, WriteRow writes nine cells: icon, label,
    // minimum, maximum, value read, status, value to write, unit and an empty closing cell. A
    // viewer's row lacks the status, the value to write and the closing cell, which leaves the six
    // of kView. A new cell needs its column here and in the same place.
    static const THTMLBuffer::TGridColumn kAll[] = {
        {1, 2, 0},
        {20, 1, kTextSmaLabel},
        {20, 1, kTextSmaMinValue},
        {20, 1, kTextSmaMaxValue},
        {20, 1, kTextSmaValueRead},
        {2, 2, kTextSmaStatus},
        {20, 1, kTextSmaValueToWrite},
        {20, 1, kTextSmaUnit},
        {1, 2, 0},
    };
    static const THTMLBuffer::TGridColumn kView[] = {
        {1, 2, 0},           {20, 1, kTextSmaLabel},    {20, 1, kTextSmaMinValue},
        {20, 1, kTextSmaMaxValue}, {20, 1, kTextSmaValueRead}, {20, 1, kTextSmaUnit},
    };
    if (editable_) {
      html.BeginGridTable(kAll, 9, false, 0, 0, 0);
    } else {
      html.BeginGridTable(kView, 6, false, 0, 0, 0);
    }
    // Children of another class are passed over, and WriteRow itself drops points without an SMA
    // address, so the folder may hold other nodes.
    for (TNod* c = folder_.FirstChild(); c != nullptr; c = c->NextSibling())
      if (auto* p = NodCast<TNodRessImportExport_>(c)) WriteRow(html, *p);
    html.EndTable();
  }

 private:
  void WriteRow(THTMLBuffer& html, TNodRessImportExport_& point) {
    TNodPropIEAddressSMA* address = SmaAddressOf(&point);
    // The return comes before BeginRow, so a point without an SMA address leaves no half-open row.
    if (address == nullptr) return;
    const std::string read = SmaImportText(point);
    html.BeginRow(0, 0);
    html.WriteMarkup("<td align=\"center\" style=\"background:#D0D0D0\">");
    html.WriteLibImage(point.IconID());
    html.WriteMarkup("</td>");
    html.WriteTextCell(point.GetCaption(), true);
    html.WriteTextCell(address->MinText(), true);
    html.WriteTextCell(address->MaxText(), true);
    html.WriteTextCell(read, true);
    const std::string& to_write = address->ValueToWrite();
    // An empty value to write means that nothing is waiting, so it never counts as modified.
    // Otherwise SmaSameValue compares it with the value read in the point's own terms rather than
    // as plain text.
    const bool modified = !to_write.empty() && !SmaSameValue(point, to_write, read);
    if (editable_) {
      uint32_t status = kTextSmaOk;
      // The order of the tests sets the priority. A point marked for writing on an enabled site
      // shows the write even while a read is under way, and a running read hides a waiting change.
      // With the site disabled, the write mark is ignored and the later tests decide.
      if (device_.SiteEnabled() && point.Synchro()) {
        status = kTextSmaWriteParams;
      } else if ((device_.State() == kSmaQueued || device_.State() == kSmaSent) &&
                 device_.RequestKind() == kSmaGetParameter) {
        status = kTextSmaReadParams;
      } else if (modified) {
        status = kTextSmaWaitingWrite;
      }
      html.WriteTextCell(Lang(status), true);
      WriteValueCell(html, point, *address, read, modified);
    }
    const auto* real = NodCast<TNodRessIEReal>(&point);
    html.WriteTextCell(real != nullptr ? real->Unit() : std::string(), true);
    if (editable_) html.WriteMarkup("<td></td>");
    html.WriteMarkup("</tr>");
  }

  void WriteValueCell(THTMLBuffer& html, TNodRessImportExport_& point,
                      TNodPropIEAddressSMA& address, const std::string& read, bool modified) {
    auto* pin = NodCast<TNodPropIOIn>(point.PropertyNode(kIEPropInLink));
    // A value is typed by hand only when no link feeds the point's input, the point works in both
    // directions and it is not already marked for writing. Changing the last condition would let a
    // value be edited while its write is pending.
    const bool can_edit = (pin == nullptr || !pin->IsLinked()) && point.Kind() == kIEKindBoth &&
                          !point.Synchro();
    const int number = ParamNumber(point);
    const char* mark = modified ? " style=\"background:#FFFF80\"" : "";
    // Without an editor the cell shows what the input pin delivers, or stays empty when there is
    // no pin or the pin gives no value. Its highlight compares that text with the value read, and
    // is held back while the device is busy.
    if (!can_edit || number < 0) {
      std::string text;
      if (pin != nullptr) {
        TVODRecord rec;
        if (pin->GetValue(rec)) text = ValueAsText(rec);
      }
      const bool differs = pin != nullptr && !device_.Busy() && !SmaSameValue(point, text, read);
      html.WriteMarkup(std::string("<td") + (differs ? " style=\"background:#FFFF80\"" : "") + ">");
      html.WriteText(text);
      html.WriteMarkup("</td>");
      return;
    }
    html.WriteMarkup(std::string("<td") + mark + ">");
    // During an exchange the value is plain text without a field, in step with HandleFormAction,
    // which takes no posted values while the device is busy.
    if (device_.Busy()) {
      html.WriteText(address.ValueToWrite());
    } else if (!address.Options().empty()) {
      html.BeginSelect(1, 0, false, {}, false, FieldName(number));
      std::string_view options = address.Options();
      // Walks the options between the bars. "DE|FR|IT" yields DE, then FR; on the last round no
      // bar is found, so substr takes the whole rest, IT. The exit must stay ahead of
      // remove_prefix: npos + 1 wraps to 0, nothing would be removed and the loop would not end.
      while (true) {
        const size_t bar = options.find('|');
        const std::string_view option = options.substr(0, bar);
        html.WriteOption(option, option, {}, option == address.ValueToWrite());
        if (bar == std::string_view::npos) break;
        options.remove_prefix(bar + 1);
      }
      html.EndSelect();
    } else {
      // The value lands inside a double-quoted attribute, hence the escaping; the field name is
      // built from a number and needs none.
      html.WriteMarkup("<input type=\"text\" size=\"20\" name=\"" + FieldName(number) +
                       "\" value=\"" + HtmlAttrEscapeRaw(address.ValueToWrite()) + "\">");
    }
    html.WriteMarkup("</td>");
  }

  TNodRessSMA_Device& device_;
  TNodRessFolder& folder_;
  bool editable_;
};

// ---------------------------------------------------------------------------
// Address

// Rows of the point's own form table: a table opened here, between its
// rows, would end that table in the browser (the rows above it then spread
// over the page's height).
void TNodPropIEAddressSMA::HtmlAddressSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextSmaOriginalLabel);
  html.WritePropInputRowId(kTextSmaLabel, kSmaAddrPropLibOri, 300);
}

// ---------------------------------------------------------------------------
// Site

void TNodRessIESiteSMA::HtmlToolButtons(TRessPage& page) {
  if (page.Installer())
    page.Html.AddTitleSubmitButton(kPicBuild, Lang(kTextSmaBuildDevices), kSmaCmdDiscover);
  TNodRessIESite::HtmlToolButtons(page);
}

bool TNodRessIESiteSMA::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class sees the command first, and one it handles ends here. The installer test below
  // therefore covers only the site's own command.
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  if (!page.Installer()) return false;
  if (code == kSmaCmdDiscover) Discover();
  return false;
}

void TNodRessIESiteSMA::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (page.Installer())
    page.Html.WriteTabId(kTextSmaParameters, this, kSmaSecParameters, 0, {});
}

void TNodRessIESiteSMA::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSmaSecStatus) return StatusRow(page, *this);
  // Hiding the tab is not enough, since a section can be asked for without it. Anyone but an
  // installer gets only what the base class wrote.
  if (page.Section() != kSmaSecParameters || !page.Installer()) return;
  html.BeginWideFormTable();
  html.WritePropInputRowId(kTextSmaInterval, kSmaSitePropRefresh, 80);
  // The choice of connection is offered only when the site has its alias node, and the set holds a
  // single protocol bit, so the list is limited to that protocol.
  if (ConnexionAlias() != nullptr) {
    HtmlConnexionSelect(html, kTextSmaConnection, ConnexionAlias(),
                        TProtocolSet(1) << kProtocolHTTPCustomer, TNodConnexion::StaticClass(), 0,
                        false);
  }
  html.WriteNodValueRowId(kTextSmaPassword, 16, "off", 0, false, PropertyNode(kSmaSitePropPsw),
                          true, true);
  html.EndTable();
}

// ---------------------------------------------------------------------------
// Device

void TNodRessSMA_Device::HtmlToolButtons(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  if (page.Editable()) {
    html.AddTitleSubmitButton(kPicBuild, Lang(kTextSmaBuildPoints), kSmaCmdBuild);
    // Reading and writing are offered only in the section that draws the grid, because the write
    // command also collects the grid's fields from the same form.
    if (page.Section() == kSmaSecDevice) {
      html.AddTitleSubmitButton(kPicRead, Lang(kTextSmaReadParams), kSmaCmdDiscover);
      // Only a write still waiting in the queue can be cancelled. Once its state is kSmaSent the
      // button is the write button again. Both faces post kSmaCmdWrite, so WriteParameters has to
      // tell the two cases apart.
      const bool queued_write = request_kind_ == kSmaSetParameter && state_ == kSmaQueued;
      html.AddTitleSubmitButton(queued_write ? kPicCancel : kPicWrite,
                                Lang(queued_write ? kTextSmaCancelWrite : kTextSmaWriteParams),
                                kSmaCmdWrite);
    }
  }
  TNodRess::HtmlToolButtons(page);
}

bool TNodRessSMA_Device::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The page turns its editors off while it runs the commands: the level
  // decides.
  if (!page.Installer()) return false;
  switch (code) {
    case kSmaCmdBuild:
      Rebuild();
      break;
    case kSmaCmdDiscover:
      ReadParameters();
      break;
    case kSmaCmdWrite:
    case kSmaCmdValue:
      // The grid's fields come with either button.
      if (TNodRessFolder* params = ParamFolder(); params != nullptr && !busy_) {
        // Each point is matched with its field by number. A point whose field was not posted keeps
        // its value, so read-only and linked points are left alone. SetValueToWrite applies the
        // limits: 150 posted for a parameter limited to 0 and 100 is kept as 100.
        for (TNod* c = params->FirstChild(); c != nullptr; c = c->NextSibling()) {
          const int n = ParamNumber(*c);
          std::string value;
          if (n >= 0 && page.Html.IsPosted(FieldName(n), value)) SetValueToWrite(n, value);
        }
      }
      // The write comes after the loop so that it covers the values just posted. It stands outside
      // the busy test, because cancelling a queued write arrives by this same command.
      if (code == kSmaCmdWrite) WriteParameters();
      break;
    default:
      break;
  }
  return false;
}

void TNodRessSMA_Device::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer())
    page.Html.WriteTabId(kTextSmaParameters, this, kSmaSecParameters, 0, {});
}

void TNodRessSMA_Device::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  switch (page.Section()) {
    case kSmaSecStatus:
      StatusRow(page, *this);
      return;
    case kSmaSecDevice: {
      html.BeginWideFormTable();
      html.WriteSectionRowId(kTextSmaDeviceParams);
      html.EndTable();
      if (TNodRessFolder* params = ParamFolder()) {
        THTMLGridSMA_Param grid(*this, *params, page.Editable());
        grid.Render(html);
      }
      // The reload is asked for only during an exchange, so that the page follows its progress. At
      // that time the grid shows text instead of fields, and no typing is lost.
      if (busy_) html.RefreshSecs = kSmaBusyReloadSecs;
      return;
    }
    case kSmaSecParameters:
      // As on the site's page, the section checks the level itself and does not rely on the hidden
      // tab.
      if (!page.Installer()) return;
      html.BeginWideFormTable();
      html.WritePropInputRowId(kTextSmaMinRefresh, kSmaDevPropRefresh, 80);
      html.WritePropInputRowId(kTextSmaNumber, kSmaDevPropDevKey, 31);
      html.EndTable();
      return;
    default:
      return;
  }
}
