// The page sections of the IEC 60870-5-102 meter site: its status with the
// meter's identification, its parameters (addresses, the write-only access
// code, the connection, the reading cycle) and the list of the values it
// publishes: a check box per value, "select all" and "unselect all".
#include <algorithm>
#include <string>

#include "drivers/iec/iec102_site.h"
#include "drivers/iec/iec_ids.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "resources/ress_page.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// A tab is written with one of these ids and HtmlPageSection switches on the same number, so the
// two have to change together. HtmlPageTabs of this class writes no tab for the status section.
constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecVariables = 14;
constexpr int32_t kLabelWidth = 300;
// Not 39 and 40: the import/export site's title-bar buttons (reset the
// statistics, delete the disabled points) post those on every section.
constexpr uint8_t kCmdSelectAll = 33;
constexpr uint8_t kCmdUnselectAll = 34;
// A value's check box was clicked: the boxes come with it.
constexpr uint8_t kCmdPublish = 35;
// The variables table: four columns of 210 pixels.
constexpr int kVariableColumns = 4;
constexpr int32_t kVariableWidth = 210;
// The bigger window of the site's page.
constexpr int32_t kBigWindowHeight = 600;
constexpr int32_t kBigWindowWidth = 950;

// The meter's mode has a text for 1 and 2 only; every other number, 0 included, shows as dashes.
std::string ModeText(uint8_t mode) {
  switch (mode) {
    case 1: return Lang(kTextIec102Mode1);
    case 2: return Lang(kTextIec102Mode2);
    default: return "---";
  }
}

}  // namespace

// The Installer() test stands again in HandleFormAction and HtmlPageSection, so a change to who
// may reach the parameters and variables has to be made in all three.
void TNodRessIESiteIEC102::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextIecParameters, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kTextIec102Variables, this, kSecVariables, 0, {});
}

// The base class gets the command first and ends the matter when it returns true. The commands
// here count only for an installer on the variables section, and the result stays false even after
// one of them has run.
bool TNodRessIESiteIEC102::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  if (!page.Installer() || argument != kSecVariables) return false;
  switch (code) {
    case kCmdPublish: ApplyPostedChoices(page.Html); break;
    case kCmdSelectAll: PublishAll(true); break;
    case kCmdUnselectAll: PublishAll(false); break;
    default: break;
  }
  return false;
}

// A value's check box posts under the field key (ProfilChoice, n): "1"
// ticked, "0" through its hidden twin. A click posts the whole list.
std::string Iec102ChoiceKey(int n) {
  // The table writes its boxes under this key and ApplyPostedChoices reads them under it. The
  // number n is the row in the value table and also the character position in the profile text.
  return FieldKey(uint16_t(kIec102SitePropProfilChoice), uint16_t(n));
}

namespace {

// Browsers send nothing for an unticked box, so each value has two boxes of the same name with
// opposite states, and exactly one of them is sent. A ticked value that is clicked loses its own
// tick, the script ticks the twin, and "0" is posted. A field that is absent altogether therefore
// means the list was not posted, not that the value was unticked.
void WriteValueCheckBox(THTMLBuffer& html, int n, std::string_view caption, bool ticked) {
  const std::string id = html.NewElementId();
  const std::string name = HtmlAttrEscapeRaw(Iec102ChoiceKey(n));
  // By the time the click handler runs the browser has already changed this box, so the script
  // only has to flip the twin. A form submitted by script carries no button, which is why a hidden
  // input with the button key of kCmdPublish is added first.
  html.WriteMarkup("<input type=\"checkbox\" id=\"" + id + "\" name=\"" + name +
                   "\" value=\"1\"" + (ticked ? " checked" : "") +
                   " onclick=\"var el=document.getElementById('" + id +
                   "_');if(el){el.checked=!el.checked;}var Ip=document.createElement('input');"
                   "Ip.type='hidden';Ip.name='" + THTMLBuffer::ButtonKey(kCmdPublish) +
                   "';this.form.appendChild(Ip);this.form.submit();\">");
  // The twin's id is the visible box's id plus an underscore; the script above finds it by that
  // name.
  html.WriteMarkup("<input type=\"checkbox\" id=\"" + id + "_\" name=\"" + name +
                   "\" value=\"0\"" + (ticked ? "" : " checked") + " style=\"display:none;\">");
  html.WriteMarkup("<label for=\"" + id + "\">");
  html.WriteLabel(caption, false, false);
  html.WriteMarkup("</label>");
}

// The values in table order, a row per group, at most four a row.
void WriteVariableTable(THTMLBuffer& html, const TNodRessIESiteIEC102& site) {
  html.WriteMarkup("<tr><td colspan=2><table style=\"border-collapse:collapse;\">");
  int column = 0;
  for (int n = 0; n < kIec102Values; ++n) {
    const TIec102ValueInfo& info = Iec102ValueInfo(n);
    // A change of group or a full row starts a new one. No group in the present table has more
    // than four values, so the group test alone breaks the rows; the column test starts to matter
    // when a group gets a fifth.
    const bool new_row = n == 0 || info.Group != Iec102ValueInfo(n - 1).Group ||
                         column == kVariableColumns;
    if (new_row) {
      if (n > 0) html.WriteMarkup("</tr>");
      html.WriteMarkup("<tr>");
      column = 0;
    }
    html.WriteMarkup("<td style=\"width:" + IntToText(kVariableWidth) + "px;\">");
    WriteValueCheckBox(html, n, Lang(info.Text), site.Published(n));
    html.WriteMarkup("</td>");
    ++column;
  }
  html.WriteMarkup("</tr></table></td></tr>");
}

}  // namespace

void TNodRessIESiteIEC102::HtmlToolButtons(TRessPage& page) {
  page.Html.AddTitleWindowButton(IconID(), kTextIec102BiggerWindow, kBigWindowHeight,
                                 kBigWindowWidth, "frSCH" + IntToText(NodId()), this,
                                 page.Section());
  TNodRessIESite::HtmlToolButtons(page);
}

// Works on a copy of the profile, so a value whose field was not posted keeps its choice. The copy
// is written back through SetProperty because that property has BuildPins as its change handler;
// assigning profil_ here would leave the pins as they were.
void TNodRessIESiteIEC102::ApplyPostedChoices(THTMLBuffer& html) {
  std::string profil = profil_;
  // Only ever lengthens the text: values it does not reach count as unpublished, and characters
  // beyond the table are kept.
  profil.resize(std::max<size_t>(profil.size(), kIec102Values), '0');
  bool any = false;
  for (int n = 0; n < kIec102Values; ++n) {
    std::string value;
    if (!html.IsPosted(Iec102ChoiceKey(n), value)) continue;
    profil[size_t(n)] = value == "0" ? '0' : '1';
    any = true;
  }
  // A post without any of these fields, or one that changes nothing, ends here and writes no
  // property.
  if (!any || profil == profil_) return;
  TVODRecord rec;
  MakeValueString(rec, profil);
  SetProperty(kIec102SitePropProfilChoice, rec);
}

void TNodRessIESiteIEC102::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // The property rows below pass a property number but no node, so the page's node has to be set
  // before any of them is written.
  html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus: {
      const TIec102Identity& id = identity_;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteTextRowId(kTextIecStatusColon, StatusValueText());
      html.WriteTextRowId(kTextIec102Mode, ModeText(id.Mode));
      html.WriteTextRowId(kTextIec102Manufacturer, IntToText(id.Manufacturer));
      html.WriteTextRowId(kTextIec102Model, id.Model);
      html.WriteTextRowId(kTextIec102Serial, IntToText(int32_t(id.Serial)));
      html.WriteTextRowId(kTextIec102Software, IntToText(id.Software));
      // A date of 0 means none is known and leaves the row empty instead of formatting zero as a
      // date.
      html.WriteTextRowId(kTextIec102ProtocolDate,
                          id.ProtocolDate != 0 ? FormatSecs(id.ProtocolDate, 3) : std::string());
      html.WriteTextRowId(kTextIecStatusColon, IntToText(bat_load_) + "%");
      html.EndTable();
      return;
    }
    case kSecParameters: {
      if (!page.Installer()) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WritePropInputRowId(kTextIec102LabelAdrLink, kIec102SitePropAdrLink, 6);
      html.WritePropInputRowId(kTextIec102LabelAddress, kIec102SitePropAddress, 6);
      // Through the secret editor: write-only, never shown.
      html.WritePropRowId(kTextIec102LabelCode, kIec102SitePropCode);
      // Without an alias there is nothing to select for, and the row is left out. The 1 is widened
      // to TProtocolSet before the shift, since protocol number 43 lies beyond the bits of a
      // 32-bit int.
      if (TNodAlias* alias = ConnexionAlias()) {
        HtmlConnexionSelect(html, kTextIec102Connexion, alias, TProtocolSet(1) << kProtocolIec102,
                            TNodConnexion::StaticClass(), 0, false);
      }
      html.WriteSectionRowId(kTextIec102Temporizing);
      html.WritePropInputRowId(kTextIec102LabelCycleRd, kIec102SitePropCycleRd, 8);
      html.EndTable();
      return;
    }
    case kSecVariables: {
      if (!page.Installer()) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextIec102VariableList);
      WriteVariableTable(html, *this);
      html.BeginLabelRow({}, 0);
      html.WriteMarkup("<table><tr><td>");
      // Unlike a click on a check box, both buttons ignore the boxes posted with them:
      // HandleFormAction answers with PublishAll, which replaces the whole profile.
      html.WriteSubmitButtonStr(kCmdSelectAll, Lang(kTextIec102SelectAll),
                                Lang(kTextIec102AskSelectAll) + " ?", 150, 1);
      html.WriteMarkup("</td><td>");
      html.WriteSubmitButtonStr(kCmdUnselectAll, Lang(kTextIec102UnselectAll),
                                Lang(kTextIec102AskUnselectAll) + " ?", 150, 1);
      html.WriteMarkup("</td></tr></table>");
      html.EndLabelRow();
      html.EndTable();
      return;
    }
    default:
      return;
  }
}
