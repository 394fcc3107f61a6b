// The degree-day counter's page: its state on "Status", the type, method,
// threshold, cycle start, legend and journal levels on "Parameters" with
// the button that starts the calculation again, the totaliser to set on
// "Initialisation" (installers).
#include "energy/heat/degree_days.h"
#include "energy/heat/heat_resource_kit.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"

namespace {

// The code the start button submits. HtmlToolButtons sends it and HandleFormAction compares with
// it, so both must keep using this one constant.
constexpr uint8_t kCmdStartCalcul = 25;
constexpr uint32_t kTextType = 101146;
constexpr uint32_t kTextStateFormat = 259793;
constexpr uint32_t kTextLegendChoice = 257201;
constexpr uint32_t kTextCycleChange = 143601;
constexpr uint32_t kTextTotal = 143201;
// The position in each of these two arrays is the stored property value, because Select writes the
// index as the option's value. Reordering the texts would change what an existing setting means on
// the page.
constexpr uint32_t kTypeTexts[] = {142801, 142901};
constexpr uint32_t kStateTexts[] = {143401, 94132, 143201};
constexpr uint32_t kPicStart = 15990;

// Writes one choice list bound to the property node by its full path. Option values are the
// decimal indexes 0 to count - 1, and the one equal to current is marked as chosen. A null node
// writes nothing, which leaves an empty labelled row. count must not exceed the length of texts,
// as nothing here checks it.
void Select(THTMLBuffer& html, TNod* node, bool edit, int current, const uint32_t* texts,
            int count) {
  if (node == nullptr) return;
  html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
  for (int v = 0; v < count; ++v)
    html.WriteOption(std::to_string(v), Lang(texts[v]), {}, v == current);
  html.EndSelect();
}

}  // namespace

void TNodRessHVAC_DJU::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // The base class's tabs are already written at this point, so a user below installer level still
  // gets those.
  if (page.UserLevel() < kUserLevelInstaller) return;
  page.Html.WriteTabId(kHeatTextParametersTab, this, kHeatSecParameters, 0, {});
  page.Html.WriteTabId(kHeatTextInitialisation, this, kHeatSecInitialisation, 0, {});
}

void TNodRessHVAC_DJU::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Section() == kHeatSecParameters && page.UserLevel() >= kUserLevelInstaller)
    page.Html.AddTitleSubmitButton(kPicStart, Lang(kHeatTextCalculStart), kCmdStartCalcul);
}

// The base class gets the action first and may consume it. The section, the code and the right to
// post are then tested again here, because a posted form does not prove that the button was shown
// to this user. ResetCycle gets false since no method or type has changed.
bool TNodRessHVAC_DJU::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (argument == kHeatSecParameters && code == kCmdStartCalcul &&
      page.MayPostSetting(*this, kUserLevelInstaller))
    ResetCycle(false);
  return false;
}

void TNodRessHVAC_DJU::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // Set before the first row, because the input rows below name only a property index and not the
  // node it belongs to.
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
      // The level is tested here as well as in HtmlPageTabs: hiding a tab does not stop its
      // section from being requested.
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kHeatLabelWidth, 0);
      html.BeginLabelRow(Lang(kTextType), 0);
      Select(html, PropertyNode(kDJUType), edit, ChildSmall(kDJUType), kTypeTexts, 2);
      html.EndLabelRow();
      html.BeginLabelRow(Lang(kHeatTextMode), 0);
      // The three method texts must follow the order of kDJUIntegral, kDJUMean and
      // kDJUProfessional, 0 to 2.
      Select(html, PropertyNode(kDJUMode), edit, ChildSmall(kDJUMode), kHeatMethodTexts, 3);
      html.EndLabelRow();
      html.WritePropInputRowId(kHeatTextThreshold, kDJUReference, 10);
      html.WritePropInputRowId(kHeatTextCycleStart, kDJUTop, 6);
      html.WriteSectionRowId(kTextStateFormat);
      html.BeginLabelRow(Lang(kTextLegendChoice), 0);
      Select(html, PropertyNode(kDJUStateKind), edit, ChildSmall(kDJUStateKind), kStateTexts, 3);
      html.EndLabelRow();
      html.WriteSectionRowId(kHeatTextEventOn);
      page.PropertyRow(kHeatTextModeChange, PropertyNode(kDJUEventMode), false, edit, false,
                       nullptr);
      page.PropertyRow(kTextCycleChange, PropertyNode(kDJUEventTop), false, edit, false, nullptr);
      page.PropertyRow(kHeatTextCalculStart, PropertyNode(kDJUEventInitCalcul), false, edit, false,
                       nullptr);
      page.PropertyRow(kHeatTextTotaliserSet, PropertyNode(kDJUEventInitTotal), false, edit, false,
                       nullptr);
      html.EndTable();
      return;
    case kHeatSecInitialisation:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kHeatLabelWidth, 0);
      html.WriteSectionRowId(kHeatTextTotaliserSet);
      html.WritePropInputRowId(kTextTotal, kDJUTotal, 15);
      html.EndTable();
      return;
    default:
      return;
  }
}
