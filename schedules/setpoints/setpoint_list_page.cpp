// The page of a planned-setpoint list: the setpoint in force and the
// forcing (10), the setpoints, defaults and anticipation for installers
// (13), the status template (38), the instruction download (41), and the
// tool buttons that open the agenda and the download.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/setpoints/agenda_service.h"
#include "schedules/setpoints/setpoint_list.h"
#include "schedules/setpoints/setpoint_period.h"
#include "schedules/setpoints/setpoint_pages.h"
#include "schedules/setpoints/setpoint_status_row.h"
#include "tree/users/user_levels.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

// Section 38 is both a tab and a value tested in HtmlPageSection. Argument 41 has no tab: the
// export tool button opens the list with it and HtmlPage answers with text in place of the page.
constexpr int32_t kSecStatusFormat = 38;
constexpr int32_t kSecInstructions = 41;
constexpr uint8_t kContentTextPlain = 2;
// Counts the caption alone: with the 13 characters of "Instructions_" before it, the download name
// has at most 89 before its "Txt" ending.
constexpr size_t kDownloadCaptionMax = 76;
// The colour pickers open below their field.
constexpr int kPickerPosition = 2;

// A choice text ("value=caption|..."): captions lose the separators.
std::string Choice(int value, std::string caption, bool selected) {
  // A '|' ends an entry, so one inside a caption would cut the choice in two. An '=' may stay,
  // since SetPointChoices itself puts " = " between caption and value.
  for (char& c : caption)
    if (c == '|') c = '/';
  // The leading '#' marks the entry shown as selected: 2, "Eco = 21" and true give "#2=Eco = 21|".
  return (selected ? "#" : "") + IntToText(value) + "=" + caption + "|";
}

}  // namespace

void TNodRessSetPointsPlannedList::HtmlPageTabs(TRessPage& page) {
  TNodRessScheduling::HtmlPageTabs(page);
  // HtmlPageSection tests Installer() again before drawing these two sections, so the hidden tabs
  // are not what protects them.
  if (!page.Installer()) return;
  page.Html.WriteTabId(kPlnTextParameters, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kSpTextStatusFormat, this, kSecStatusFormat, 0, {});
}

// Serves three selects. Without with_none there is no entry 0, so a selected of 0 marks nothing;
// the forcing select relies on this and puts its own entry 0 in front.
std::string TNodRessSetPointsPlannedList::SetPointChoices(int selected, bool with_none) const {
  std::string choice;
  if (with_none) choice += Choice(0, Text(kSpTextUndefined), selected == 0);
  // With two setpoints and selected 2 this gives "1=Consigne 1 = 17|#2=Consigne 2 = 21|". A
  // setpoint without a value is listed with 0.
  for (int n = 1; n <= count_val_; ++n)
    choice += Choice(n, SetPointCaptionText(n) + " = " + FloatToTextTrim(SetPointValueOr0(n)),
                     selected == n);
  return choice;
}

void TNodRessSetPointsPlannedList::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  TNodRessScheduling::HtmlPageSection(page);
  html.PageNode = this;
  const bool edit = page.Editable();
  if (section == kSecValue) {
    WriteSetPointStatusRow(html, StatusValueText());
    html.BeginLabelRow(Text(kSpTextSetPointWord), 0);
    // Entry 0 means automatic, so choosing it sets FV to 0 and releases the forcing. It must be
    // marked when fv_ is 0, because no setpoint entry matches then.
    const std::string forcing =
        Choice(0, Text(kPlnTextAutomatic), fv_ == 0) + SetPointChoices(fv_, false);
    if (edit) {
      html.WriteNodChoiceSelect(forcing, 250, PropertyNode(kSplPropFV));
    } else {
      html.WriteText(fv_ == 0 ? Text(kPlnTextAutomatic) : SetPointCaptionText(fv_));
    }
    html.EndLabelRow();
    html.BeginLabelRow(Text(kSpTextReturnAuto), 0);
    html.WriteNodCheckBox(edit, PropertyNode(kSplPropFVPerm));
    html.WriteText(" " + Text(kSpTextAtNextChange));
    html.EndLabelRow();
    return;
  }
  // Stands after the value section, so users below installer still see the status and the forcing;
  // the sections below give them nothing more.
  if (!page.Installer()) return;
  if (section == kSecStatusFormat) {
    html.WriteSectionRowId(kSpTextStatusFormat);
    html.BeginLabelRow(Text(kPlnTextStatusColon), 0);
    html.WriteNodValue(PropertyNode(kSplPropKind), edit, 100);
    html.EndLabelRow();
    html.WriteSectionRowId(kSpTextAvailableTags);
    // The tags belong in the Kind text edited above: "now ^1" reads "now Consigne 1 = 17" while
    // setpoint 1 is in force.
    html.WriteTextRow("^1", Text(kSpTextCurrentSetPoint));
    html.WriteTextRow("^2", Text(kSpTextPreviousSetPoint));
    html.WriteTextRow("^3", Text(kSpTextNextSetPoint));
    return;
  }
  if (section != kSecParameters) return;
  // Three columns: setpoints 1 to 8, 9 to 16, then (after a gap) the
  // defaults and the anticipation.
  html.WriteMarkup("<tr><td colspan=\"2\"><table style=\"width:1350px\"><tr>");
  html.WriteMarkup("<td style=\"vertical-align:top;width:400px\"><table>");
  html.WriteSectionRowId(kSpTextModeDefinitions);
  for (int n = 1; n <= count_val_; ++n) {
    // Setpoint 9 closes the first column and opens the second. With 8 setpoints or fewer the
    // second is never opened, and the markup after the loop closes the first instead, so the
    // tables balance for either count.
    if (n == 9)
      html.WriteMarkup("</table></td><td style=\"vertical-align:top;width:350px\"><table>");
    if (n == 1 || n == 9) SetPointHeaderRow(page);
    SetPointRow(page, n);
  }
  html.WriteMarkup("</table></td><td style=\"width:100px\"></td>");
  html.WriteMarkup("<td style=\"vertical-align:top;width:500px\"><table>");
  html.WriteSectionRowId(kSpTextDefaultValues);
  // The colour picker below is given a property index and no node, so the page node must be this
  // list again after the setpoint rows.
  html.PageNode = this;
  html.WriteColorPickerId(kSplPropColor, kSpTextResourceColor, true, true, kPickerPosition, false);
  html.BeginLabelRow(Text(kSpTextDefaultSetPoint), 0);
  if (edit) {
    html.WriteNodChoiceSelect(SetPointChoices(default_, true), 250, PropertyNode(kSplPropDefault));
  } else {
    html.WriteText(default_ == 0 ? Text(kSpTextUndefined) : SetPointCaptionText(default_));
  }
  html.EndLabelRow();
  html.WriteNodCheckBoxRow(Text(kSpTextShownInAgenda), edit, PropertyNode(kSplPropHasToBeShown));
  html.WriteSectionRowId(kSpTextAnticipation);
  html.WriteNodCheckBoxRow(Text(kSpTextEnableAnticipation), edit,
                           PropertyNode(kSplPropHasAnticipation));
  if (has_anticipation_) AnticipationRows(page);
  // Closes the third column, then the outer table and the row that holds it, all opened above; a
  // column added in between must close its own table and cell.
  html.WriteMarkup("</table></td></tr></table></td></tr>\r\n");
}

void TNodRessSetPointsPlannedList::AnticipationRows(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  html.BeginLabelRow(Text(kSpTextModeToAnticipate), 0);
  if (edit) {
    html.WriteNodChoiceSelect(SetPointChoices(anticipation_mode_, false), 250,
                              PropertyNode(kSplPropAnticipationMode));
  } else {
    html.WriteText(SetPointCaptionText(anticipation_mode_));
  }
  html.EndLabelRow();
  // Both pins follow the same rules, but the start minutes are also closed while AdvanceLocked()
  // holds; the stop minutes then stay open. A linked pin is shown without being editable, and a
  // missing pin gets no row.
  for (int32_t index : {kSplPropAdvTimeStart, kSplPropAdvTimeStop}) {
    auto* pin = NodCast<TNodPropIOIn>(PropertyNode(index));
    if (pin == nullptr) continue;
    const bool open = edit && page.UserLevel() >= kLevelOperator && !pin->IsLinked() &&
                      (index != kSplPropAdvTimeStart || !AdvanceLocked());
    html.BeginLabelRow(
        Text(index == kSplPropAdvTimeStart ? kSpTextAdvStartMinutes : kSpTextAdvStopMinutes), 0);
    html.WriteNodValue(pin, open, 6);
    html.EndLabelRow();
  }
}

void TNodRessSetPointsPlannedList::SetPointHeaderRow(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteMarkup("<tr><td>");
  if (page.UserLevel() >= kLevelOperator && page.Editable()) {
    // The two conditions turn the buttons off at the limits of the count. Their codes come back to
    // HandleFormAction, which checks the rights again.
    html.WriteImageButton(kButtonAddInput, kPicPlanningAdd, count_val_ < kSpMaxPins,
                          kSpTextAddInput);
    html.WriteImageButton(kButtonRemoveInput, kPicPlanningRemove, count_val_ > kSpMinPins,
                          kSpTextRemoveInput);
  }
  html.WriteMarkup("</td><td>");
  html.WriteLabel(Text(kSpTextValue), true, false);
  html.WriteMarkup("</td><td>");
  html.WriteLabel(Text(kSpTextLegend), true, false);
  html.WriteMarkup("</td><td colspan=\"2\">");
  html.WriteLabel(Text(kSpTextColor), true, false);
  html.WriteMarkup("</td></tr>");
}

void TNodRessSetPointsPlannedList::SetPointRow(TRessPage& page, int n) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  TNodPropIOInAnalog* pin = SetPointPin(n);
  // A number without a pin leaves no row; the rows after it are still drawn.
  if (pin == nullptr) return;
  html.WriteMarkup("<tr><td>");
  html.WriteLabel("In" + IntToText(n), false, false);
  html.WriteMarkup("</td><td>");
  html.WriteNodValue(pin, edit, 8);
  html.WriteMarkup("</td><td>");
  if (TNod* caption = pin->ChildByName("Caption")) {
    html.WriteNodValue(caption, edit, 20);
  } else {
    html.WriteText(Text(kSpTextSetPointWord) + " " + IntToText(n));
  }
  html.WriteMarkup("</td>");
  TNod* colour = pin->ChildByName("Color");
  // Without the picker, one cell spans two columns to keep the row in line with the header, whose
  // colour cell spans two as well.
  if (colour != nullptr && edit) {
    html.PageNode = this;
    // The picker gets the node id of the "Color" child, whereas the resource colour is addressed
    // by property index.
    html.WriteColorPickerCells(colour->NodId(), kPickerPosition);
  } else {
    html.WriteMarkup("<td colspan=\"2\">");
    if (colour != nullptr) html.WriteText(colour->AsText());
    html.WriteMarkup("</td>");
  }
  html.WriteMarkup("</tr>");
}

void TNodRessSetPointsPlannedList::HtmlPage(THTMLBuffer& page) {
  if (page.Arg != kSecInstructions) {
    TNodRessScheduling::HtmlPage(page);
    return;
  }
  // The timeline as it stands now, without applying it.
  page.Clear();
  page.SetDownloadName(kContentTextPlain,
                       "Instructions_" + GetCaption().substr(0, kDownloadCaptionMax), true, "Txt");
  // Renews the list's own timeline, not a copy, and has to come first because InstructionsText
  // reads it. The outputs and a forcing stay as they are.
  BuildInstructions();
  page.AppendStr(InstructionsText());
}

bool TNodRessSetPointsPlannedList::HandleFormAction(TRessPage& page, int32_t argument,
                                                    uint8_t code) {
  // The base class goes first, and what it handles never reaches the input buttons.
  if (TNodRessScheduling::HandleFormAction(page, argument, code)) return true;
  if ((code != kButtonAddInput && code != kButtonRemoveInput) ||
      !page.Installer() || !MayChange(page))
    return false;
  // Asks for one more or one less and leaves the limits to SetValueCount: removing at 2 asks for
  // 1, and the count stays 2.
  SetValueCount(count_val_ + (code == kButtonAddInput ? 1 : -1));
  // The plan may name a setpoint that has just come or gone, so timeline, outputs and anticipation
  // are worked out anew.
  Recompute();
  // False is returned after a change too; true comes only from the base class.
  return false;
}

void TNodRessSetPointsPlannedList::HtmlToolButtons(TRessPage& page) {
  TNodRessScheduling::HtmlToolButtons(page);
  THTMLBuffer& html = page.Html;
  // The id names the agenda window and limits the agenda to this list: 42 gives "Frame_42" and
  // "resourceId=42&resourceFilter=42".
  const std::string id = IntToText(NodId());
  // Without an agenda service the button is left out; the export button does not depend on it.
  if (TNodRIASagendaService* agenda = AgendaService())
    html.AddTitleButton(kPicOpenAgenda, Text(kSpTextOpenAgenda),
                        html.WindowOpenScript(agenda, 0, true, 0, 0, "Frame_" + id,
                                              "resourceId=" + id + "&resourceFilter=" + id));
  html.AddTitleButton(kPicExportInstructions, "Export " + Text(kSpTextTheInstructions),
                      html.WindowOpenScript(this, kSecInstructions, true, 1000, 700, "WMain", {}));
}
