// The integrator's page: its state on "Status", the step period, the unit
// and the journal levels of its events on "Parameters", the totalisers to
// set on "Initialisation" (installers).
#include "energy/heat/heat_integrator.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecInitialisation = 38;
constexpr uint32_t kTextParametersTab = 99461;
constexpr uint32_t kTextInitialisation = 102613;
constexpr uint32_t kTextPeriod = 251401;
constexpr uint32_t kTextUnit = 101266;
constexpr uint32_t kTextTenSeconds = 384613;
constexpr uint32_t kTextMinute = 1060;
constexpr uint32_t kTextEventOn = 180701;
constexpr uint32_t kTextCalculStart = 180301;
constexpr uint32_t kTextTotalEnergySet = 180801;
constexpr uint32_t kTextTotalVolumeSet = 180901;
constexpr uint32_t kTextTotalEnergy = 180401;
constexpr uint32_t kTextTotalVolume = 180501;
constexpr uint32_t kTextStatusColon = 137365;
constexpr int32_t kLabelWidth = 300;

void Select(THTMLBuffer& html, TNod* node, bool edit, int current,
            std::initializer_list<std::string> captions) {
  if (node == nullptr) return;
  html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
  int v = 0;
  for (const std::string& caption : captions) {
    html.WriteOption(std::to_string(v), caption, {}, v == current);
    ++v;
  }
  html.EndSelect();
}

}  // namespace

void TNodRessHVAC_IET::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() < kUserLevelInstaller) return;
  page.Html.WriteTabId(kTextParametersTab, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kTextInitialisation, this, kSecInitialisation, 0, {});
}

void TNodRessHVAC_IET::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  switch (page.Section()) {
    case kRessSecStatus:
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteTextRowId(kTextStatusColon, StatusValueText());
      html.WriteRuleRow();
      html.EndTable();
      return;
    case kSecParameters:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.BeginLabelRow(Lang(kTextPeriod), 0);
      Select(html, PropertyNode(kIETPeriod), edit, period_,
             {Lang(kTextTenSeconds), Lang(kTextMinute)});
      html.EndLabelRow();
      html.BeginLabelRow(Lang(kTextUnit), 0);
      Select(html, PropertyNode(kIETUnit), edit, unit_, {"Wh", "kWh", "MWh"});
      html.EndLabelRow();
      html.WriteSectionRowId(kTextEventOn);
      page.PropertyRow(kTextCalculStart, PropertyNode(kIETEventInitCalcul), false, edit, false,
                       nullptr);
      page.PropertyRow(kTextTotalEnergySet, PropertyNode(kIETEventInitTEnergy), false, edit,
                       false, nullptr);
      page.PropertyRow(kTextTotalVolumeSet, PropertyNode(kIETEventInitTVolume), false, edit,
                       false, nullptr);
      html.EndTable();
      return;
    case kSecInitialisation:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextInitialisation);
      html.WritePropInputRowId(kTextTotalEnergy, kIETTotalEnergy, 15);
      html.WritePropInputRowId(kTextTotalVolume, kIETTotalVolume, 15);
      html.EndTable();
      return;
    default:
      return;
  }
}
