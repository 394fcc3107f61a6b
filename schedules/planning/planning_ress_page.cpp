// The pages of the planning resources: the status and the editor (10), the
// settings (13) for installers; the yearly resource's years (11), day types
// (12) and day-type list (38).
#include <string>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_page_post.h"
#include "schedules/planning/planning_ress.h"
#include "schedules/planning/planning_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

// Compared with the code that HandleFormAction receives. Any other code falls through the base
// handler untouched and is left to a derived resource.
constexpr uint8_t kButtonAddPeriod = 25;
constexpr uint8_t kButtonRemovePeriod = 26;

}  // namespace

// The settings tab comes after the inherited tabs. Hiding it is a display matter, so
// HtmlPageSection tests for an installer again before drawing that section.
void TNodRessPlanning::HtmlPageTabs(TRessPage& page) {
  TNodRessScheduling::HtmlPageTabs(page);
  if (page.Installer())
    page.Html.WriteTabId(kPlnTextParameters, this, kPlrSecParameters, 0, {});
}

// The inherited content is written first, then the section's own rows. While there is no planning,
// the page stops at the inherited part, and sections not listed in the switch add nothing.
void TNodRessPlanning::HtmlPageSection(TRessPage& page) {
  TNodRessScheduling::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (planning_ == nullptr) return;
  THTMLBuffer& html = page.Html;
  switch (page.Section()) {
    case kPlrSecStatus:
      page.StatusRow(*this, true, kPlnTextStatusColon);
      // The anticipation times are read-only text here. The yearly kind is left out because
      // YearStatusSection shows the same two times as fields.
      if (planning_->Advance() && planning_->KindByte() != kPlanningKindYear)
        html.WriteTextRow("AdvTimeStart / AdvTimeStop",
                          IntToText(planning_->AdvTimeStart()) + " / " +
                              IntToText(planning_->AdvTimeStop()));
      html.WriteMarkup("<tr><td colspan=\"2\">");
      // The forcing controls need both this resource's flag and a planning that is not in reduced
      // display. The editor's table sits in one cell spanning both columns of the page's rows.
      planning_->HtmlEditor(html, 0, page.Editable(), forcing_shown_ && !planning_->ReducedDisplay(),
                            page.Editable());
      html.WriteMarkup("</td></tr>\r\n");
      return;
    case kPlrSecParameters:
      if (!page.Installer()) return;
      // Time ranges have a slot count and a caption for period 0, the off period. Other kinds
      // offer the legend choice instead, and HtmlSettings then follows for every kind.
      if (planning_->KindByte() == kPlanningKindPlages) {
        if (TNod* count = planning_->PropertyNode(kPlgPropPlgCount)) {
          html.BeginLabelRow(Text(kPlnTextSlotsPerPeriod), 0);
          html.WriteNodValue(count, page.Editable(), 4);
          html.EndLabelRow();
        }
        if (TNod* caption = planning_->PropertyNode(kPlgPropDefaultCaption)) {
          html.BeginLabelRow(Text(kPlnTextPeriod) + " 0 (" + Text(kPlnTextOff) + ")", 0);
          html.WriteNodValue(caption, page.Editable(), 31);
          html.EndLabelRow();
        }
      } else if (TNod* kind = planning_->PropertyNode(kPlnPropKind)) {
        html.BeginLabelRow(Text(kPlnTextLegendChoice), 0);
        html.WriteNodValue(kind, page.Editable(), 4);
        html.EndLabelRow();
      }
      planning_->HtmlSettings(html, page.Editable());
      return;
    default:
      return;
  }
}

void TNodRessPlanning::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessScheduling::HtmlEventSection(page, editable);
  // Each journal option by its caption, not its property name.
  static constexpr std::pair<int32_t, uint32_t> kOptions[] = {
      {kPlrPropOneShotWitness, 100214},  // "Sur activation du témoin"
      {kPlrPropOneShotMode, 100263},     // "Sur changement de période"
      {kPlrPropOneShotMA, 100312},       // "Sur passage Auto/Manuel"
      {kPlrPropOneShotUserChg, 100364},  // "Sur modification du planning"
  };
  for (const auto& [n, caption] : kOptions) {
    TNod* option = PropertyNode(n);
    // A resource without this property gets no row, and the loop goes on with the next option.
    if (option == nullptr) continue;
    page.Html.BeginLabelRow(GetLangText(caption), 0);
    page.Html.WriteNodValue(option, editable, 4);
    page.Html.EndLabelRow();
  }
}

// The editor's posted fields, before the page is drawn again.
bool TNodRessPlanning::HandleToggleAction(TRessPage& page) {
  // True from the base ends the handling, so the editor's fields are not applied after it.
  if (TNodRessScheduling::HandleToggleAction(page)) return true;
  // PostSection is virtual, so the accepted sections depend on the kind: fields posted on section
  // 12 pass for the yearly resource, but stop here for one that keeps the base rule of 10 and 13.
  if (planning_ == nullptr || !PostSection(page.Section()) || !page.Html.HasPostedValues() ||
      !MayChange(page))
    return false;
  planning_->HandlePost(page.Html, page.Section());
  return false;
}

// The section tested is the argument passed with the button, not page.Section(). The result stays
// false even after a period was added or removed, so a derived handler carries on with its own
// codes: the yearly one relies on this to reach its day-type buttons.
bool TNodRessPlanning::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessScheduling::HandleFormAction(page, argument, code)) return true;
  if (planning_ == nullptr || !PostSection(argument) || page.UserLevel() < 2 || !MayChange(page))
    return false;
  if (code == kButtonAddPeriod) planning_->AddOrRemovePeriod({}, true);
  if (code == kButtonRemovePeriod) planning_->AddOrRemovePeriod({}, false);
  return false;
}

// The day types: their names and colours, and the add and remove buttons.
void PlanningDayTypeRows(TRessPage& page, TNodPlanningYear& year) {
  THTMLBuffer& html = page.Html;
  // The buttons ask for the same user level as the yearly HandleFormAction, so a user below level
  // 2 is not offered them but may still edit names and colours if the page is editable.
  if (page.Editable() && page.UserLevel() >= 2) {
    html.WriteMarkup("<tr><td colspan=\"2\"><input type=\"submit\" name=\"BP_27\" value=\"+\"" +
                     std::string(year.DayTypeCount() < kPlanningMaxDayTypes ? "" : " disabled") +
                     "> <input type=\"submit\" name=\"BP_28\" value=\"-\"" +
                     std::string(year.DayTypeCount() > kPlanningMinDayTypes ? "" : " disabled") +
                     "></td></tr>\r\n");
  }
  for (int t = 0; t < year.DayTypeCount(); ++t) {
    TNodPlanningDayType* type = year.DayTypeNode(t);
    // A missing type is skipped without renumbering: with type 1 absent, the rows read Day 0, Day
    // 2, so the label stays the index given to DayTypeNode.
    if (type == nullptr) continue;
    html.BeginLabelRow("Day " + std::to_string(t), 0);
    html.WriteNodValue(type, page.Editable(), 31);
    if (TNod* colour = type->PropertyNode(kDayTypePropColor)) {
      html.WriteMarkup(" ");
      html.WriteNodValue(colour, page.Editable(), 8);
    }
    html.EndLabelRow();
  }
}

// ---- the yearly resource ------------------------------------------------------------------

void TNodRessPlanningA::HtmlPageTabs(TRessPage& page) {
  // The base adds the settings tab for installers, then these three follow for every user.
  TNodRessPlanning::HtmlPageTabs(page);
  page.Html.WriteTab(TLangText{102518}, this, kPlrSecYears, 0, {});        // "Ann�es"
  page.Html.WriteTab(TLangText{102533}, this, kPlrSecDayTypes, 0, {});     // "Jours types"
  page.Html.WriteTab(TLangText{102560}, this, kPlrSecDayTypeList, 0, {});  // "Jours"
}

void TNodRessPlanningA::HtmlPageSection(TRessPage& page) {
  auto* year = NodCast<TNodPlanningYear>(Planning());
  const int32_t s = page.Section();
  if (year != nullptr && s == kPlrSecStatus) {
    // Calls TNodRess directly, passing over TNodRessPlanning, which would otherwise draw its own
    // status row and the whole editor in this section.
    TNodRess::HtmlPageSection(page);
    page.Html.PageNode = this;
    YearStatusSection(page, *year);
    return;
  }
  // The settings section and any unknown one go to the base, as does every section when the
  // planning is not a yearly one.
  if (year == nullptr ||
      (s != kPlrSecYears && s != kPlrSecDayTypes && s != kPlrSecDayTypeList)) {
    TNodRessPlanning::HtmlPageSection(page);
    return;
  }
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  // Must return before the cell opened below, because PlanningDayTypeRows writes complete table
  // rows of its own.
  if (s == kPlrSecDayTypeList) {
    PlanningDayTypeRows(page, *year);
    return;
  }
  html.WriteMarkup("<tr><td colspan=\"2\">");
  if (s == kPlrSecYears) {
    // No forcing controls here, whatever the flags say: for a yearly planning they belong to the
    // status section.
    year->HtmlEditor(html, 0, page.Editable(), false, page.Editable());
  } else {
    year->HtmlDayTypeGrid(html, 0, page.Editable());
  }
  html.WriteMarkup("</td></tr>\r\n");
}

// The yearly status: the forcing, the week-end display and the
// anticipation times; the year itself has its own section.
void TNodRessPlanningA::YearStatusSection(TRessPage& page, TNodPlanningYear& year) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  page.StatusRow(*this, true, kPlnTextStatusColon);
  if (forcing_shown_ && !year.ReducedDisplay()) {
    html.WriteSectionRow(Text(kPlnTextManualForcing));
    html.BeginLabelRow(Text(kPlnTextCurrentPeriod), 0);
    TNod* manual = year.PropertyNode(kPlnPropManual);
    // Without a manual property the select gets an empty path as its current choice.
    year.HtmlForcingSelect(html, manual != nullptr ? manual->FullPath() : std::string(), edit, {});
    html.EndLabelRow();
    html.BeginLabelRow(Text(kPlnTextReturnAutoNext), 0);
    html.WriteNodValue(year.PropertyNode(kPlnPropReturnAuto), edit, 4);
    html.EndLabelRow();
  }
  html.WriteSectionRow(Text(kPlnTextRepresentation));
  for (const auto& [index, picture] : {std::pair{kPlnPropYearSaturday, kPicPlanningSaturdays},
                                       std::pair{kPlnPropYearSunday, kPicPlanningSundays}}) {
    TNod* day = year.PropertyNode(index);
    if (day == nullptr) continue;
    html.BeginLabelRow(std::string(year.PropertyName(index).View()), 0);
    html.WriteLibImageHint(picture, {});
    html.WriteMarkup(" ");
    html.WriteNodValue(day, edit, 4);
    html.EndLabelRow();
  }
  // Ends the section when the planning has no anticipation, so rows meant for every yearly
  // planning must go above this line.
  if (!year.Advance()) return;
  html.WriteSectionRow(Text(kPlnTextAnticipationSection));
  for (const auto& [index, label] : {std::pair{kPlnPropAdvTimeStart, "AdvTimeStart"},
                                     std::pair{kPlnPropAdvTimeStop, "AdvTimeStop"}}) {
    html.BeginLabelRow(label, 0);
    // The times stay visible to everyone who sees the section, but become editable only from user
    // level 2 on an editable page.
    html.WriteNodValue(year.PropertyNode(index), edit && page.UserLevel() >= 2, 6);
    html.EndLabelRow();
  }
}

bool TNodRessPlanningA::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base deals with the period buttons and returns false, so the tests below run for those
  // codes too and match nothing unless the code is a day-type one.
  if (TNodRessPlanning::HandleFormAction(page, argument, code)) return true;
  auto* year = NodCast<TNodPlanningYear>(Planning());
  if (year == nullptr || page.UserLevel() < 2 || !MayChange(page)) return false;
  if (code == kButtonAddDayType) year->AddOrRemoveDayType({}, true);
  if (code == kButtonRemoveDayType) year->AddOrRemoveDayType({}, false);
  return false;
}
