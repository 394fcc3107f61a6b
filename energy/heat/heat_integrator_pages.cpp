// The integrator's page: its state on "Status", the step period, the unit
// and the journal levels of its events on "Parameters", the totalisers to
// set on "Initialisation" (installers).
#include "energy/heat/heat_integrator.h"
#include "energy/heat/heat_resource_kit.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextTotalEnergySet = 180801;
constexpr uint32_t kTextTotalVolumeSet = 180901;

// Numbers the options 0, 1, 2 in the order of the captions, so that order has to match the values
// the property stores. An option is marked as chosen when its number equals current; a value
// outside the list marks none. A null node writes nothing, which keeps FullPath from being called
// on it.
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
  // Below installer level the page keeps just the base class's tabs.
  if (page.UserLevel() < kUserLevelInstaller) return;
  page.Html.WriteTabId(kHeatTextParametersTab, this, kHeatSecParameters, 0, {});
  page.Html.WriteTabId(kHeatTextInitialisation, this, kHeatSecInitialisation, 0, {});
}

void TNodRessHVAC_IET::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  switch (page.Section()) {
    case kRessSecStatus:
      html.BeginFormTable(kHeatLabelWidth, 0);
      html.WriteTextRowId(kHeatTextStatusColon, StatusValueText());
      html.WriteRuleRow();
      html.EndTable();
      return;
    case kHeatSecParameters:
      // The level is checked again here because a request can ask for the section by number
      // without its tab having been offered. The page then goes out without these rows.
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kHeatLabelWidth, 0);
      html.BeginLabelRow(Lang(kHeatTextPeriod), 0);
      // Period 0 is the ten-second step (360 an hour), anything else the minute step (60 an hour),
      // so the captions must stay in this order.
      Select(html, PropertyNode(kIETPeriod), edit, period_,
             {Lang(kHeatTextTenSeconds), Lang(kHeatTextMinute)});
      html.EndLabelRow();
      html.BeginLabelRow(Lang(kHeatTextUnit), 0);
      Select(html, PropertyNode(kIETUnit), edit, unit_, {"Wh", "kWh", "MWh"});
      html.EndLabelRow();
      html.WriteSectionRowId(kHeatTextEventOn);
      page.PropertyRow(kHeatTextCalculStart, PropertyNode(kIETEventInitCalcul), false, edit, false,
                       nullptr);
      page.PropertyRow(kTextTotalEnergySet, PropertyNode(kIETEventInitTEnergy), false, edit,
                       false, nullptr);
      page.PropertyRow(kTextTotalVolumeSet, PropertyNode(kIETEventInitTVolume), false, edit,
                       false, nullptr);
      html.EndTable();
      return;
    case kHeatSecInitialisation:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kHeatLabelWidth, 0);
      html.WriteSectionRowId(kHeatTextInitialisation);
      // The energy is typed in the unit chosen on the parameters page: with kWh selected, 12 sets
      // the raw total to 12000 Wh.
      html.WritePropInputRowId(kHeatTextTotalEnergy, kIETTotalEnergy, 15);
      html.WritePropInputRowId(kHeatTextTotalVolume, kIETTotalVolume, 15);
      html.EndTable();
      return;
    default:
      return;
  }
}
