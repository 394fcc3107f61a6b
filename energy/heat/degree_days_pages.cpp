// The degree-day counter's page: its state on "Status", the type, method,
// threshold, cycle start, legend and journal levels on "Parameters" with
// the button that starts the calculation again, the totaliser to set on
// "Initialisation" (installers).
#include "energy/heat/degree_days.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecInitialisation = 38;
constexpr uint8_t kCmdStartCalcul = 25;
constexpr uint32_t kTextParametersTab = 99461;
constexpr uint32_t kTextInitialisation = 102613;
constexpr uint32_t kTextStatusColon = 137365;
constexpr uint32_t kTextType = 101146;
constexpr uint32_t kTextMode = 92830;
constexpr uint32_t kTextThreshold = 14010;
constexpr uint32_t kTextCycleStart = 143501;
constexpr uint32_t kTextStateFormat = 259793;
constexpr uint32_t kTextLegendChoice = 257201;
constexpr uint32_t kTextEventOn = 180701;
constexpr uint32_t kTextModeChange = 143101;
constexpr uint32_t kTextCycleChange = 143601;
constexpr uint32_t kTextCalculStart = 180301;
constexpr uint32_t kTextTotaliserSet = 143301;
constexpr uint32_t kTextTotal = 143201;
constexpr uint32_t kTypeTexts[] = {142801, 142901};
constexpr uint32_t kMethodTexts[] = {107737, 415616, 143001};
constexpr uint32_t kStateTexts[] = {143401, 94132, 143201};
constexpr uint32_t kPicStart = 15990;
constexpr int32_t kLabelWidth = 300;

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
  if (page.UserLevel() < kUserLevelInstaller) return;
  page.Html.WriteTabId(kTextParametersTab, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kTextInitialisation, this, kSecInitialisation, 0, {});
}

void TNodRessHVAC_DJU::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Section() == kSecParameters && page.UserLevel() >= kUserLevelInstaller)
    page.Html.AddTitleSubmitButton(kPicStart, Lang(kTextCalculStart), kCmdStartCalcul);
}

bool TNodRessHVAC_DJU::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (argument == kSecParameters && code == kCmdStartCalcul &&
      page.MayPostSetting(*this, kUserLevelInstaller))
    ResetCycle(false);
  return false;
}

void TNodRessHVAC_DJU::HtmlPageSection(TRessPage& page) {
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
      html.BeginLabelRow(Lang(kTextType), 0);
      Select(html, PropertyNode(kDJUType), edit, ChildSmall(kDJUType), kTypeTexts, 2);
      html.EndLabelRow();
      html.BeginLabelRow(Lang(kTextMode), 0);
      Select(html, PropertyNode(kDJUMode), edit, ChildSmall(kDJUMode), kMethodTexts, 3);
      html.EndLabelRow();
      html.WritePropInputRowId(kTextThreshold, kDJUReference, 10);
      html.WritePropInputRowId(kTextCycleStart, kDJUTop, 6);
      html.WriteSectionRowId(kTextStateFormat);
      html.BeginLabelRow(Lang(kTextLegendChoice), 0);
      Select(html, PropertyNode(kDJUStateKind), edit, ChildSmall(kDJUStateKind), kStateTexts, 3);
      html.EndLabelRow();
      html.WriteSectionRowId(kTextEventOn);
      page.PropertyRow(kTextModeChange, PropertyNode(kDJUEventMode), false, edit, false, nullptr);
      page.PropertyRow(kTextCycleChange, PropertyNode(kDJUEventTop), false, edit, false, nullptr);
      page.PropertyRow(kTextCalculStart, PropertyNode(kDJUEventInitCalcul), false, edit, false,
                       nullptr);
      page.PropertyRow(kTextTotaliserSet, PropertyNode(kDJUEventInitTotal), false, edit, false,
                       nullptr);
      html.EndTable();
      return;
    case kSecInitialisation:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextTotaliserSet);
      html.WritePropInputRowId(kTextTotal, kDJUTotal, 15);
      html.EndTable();
      return;
    default:
      return;
  }
}
