// The page sections of the IEC 60870-5-102 meter site: its status with the
// meter's identification, its parameters (addresses, the write-only access
// code, the connection, the reading cycle) and the list of the values it
// publishes, with "select all" and "unselect all".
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

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecVariables = 14;
constexpr int kLevelInstaller = 3;
constexpr int32_t kLabelWidth = 300;
// Not 39 and 40: the import/export site's title-bar buttons (reset the
// statistics, delete the disabled points) post those on every section.
constexpr uint8_t kCmdSelectAll = 33;
constexpr uint8_t kCmdUnselectAll = 34;

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }
bool Installer(TRessPage& page) { return page.UserLevel() >= kLevelInstaller; }

std::string ModeText(uint8_t mode) {
  switch (mode) {
    case 1: return Lang(kTextIec102Mode1);
    case 2: return Lang(kTextIec102Mode2);
    default: return "---";
  }
}

}  // namespace

void TNodRessIESiteIEC102::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (!Installer(page)) return;
  page.Html.WriteTabId(kTextIecParameters, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kTextIec102Variables, this, kSecVariables, 0, {});
}

bool TNodRessIESiteIEC102::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  if (!Installer(page) || argument != kSecVariables) return false;
  if (code == kCmdSelectAll) PublishAll(true);
  if (code == kCmdUnselectAll) PublishAll(false);
  return false;
}

void TNodRessIESiteIEC102::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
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
      html.WriteTextRowId(kTextIec102ProtocolDate,
                          id.ProtocolDate != 0 ? FormatSecs(id.ProtocolDate, 3) : std::string());
      html.WriteTextRowId(kTextIecStatusColon, IntToText(bat_load_) + "%");
      html.EndTable();
      return;
    }
    case kSecParameters: {
      if (!Installer(page)) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WritePropInputRowId(kTextIec102LabelAdrLink, kIec102SitePropAdrLink, 6);
      html.WritePropInputRowId(kTextIec102LabelAddress, kIec102SitePropAddress, 6);
      // Through the secret editor: write-only, never shown.
      html.WritePropRowId(kTextIec102LabelCode, kIec102SitePropCode);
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
      if (!Installer(page)) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextIec102VariableList);
      for (int n = 0; n < kIec102Values; ++n) {
        const TIec102ValueInfo& info = Iec102ValueInfo(n);
        html.WriteTextRowId(info.Text, Published(n) ? "[x]" : "[ ]");
      }
      html.WriteButtonRow(Lang(kTextIec102SelectAll), Lang(kTextIec102SelectAll), 150,
                          kCmdSelectAll);
      html.WriteButtonRow(Lang(kTextIec102UnselectAll), Lang(kTextIec102UnselectAll), 150,
                          kCmdUnselectAll);
      html.EndTable();
      return;
    }
    default:
      return;
  }
}
