// The page of a setpoint table: the choice (10), the setpoints and the
// legend kind for installers (13), and its small-screen command panel.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/setpoints/setpoint_pages.h"
#include "schedules/setpoints/setpoint_status_row.h"
#include "schedules/setpoints/setpoint_table.h"
#include "tree/users/user_levels.h"
#include "tree/values/pins.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSelectWidth = 250;

}  // namespace

void TNodRessSetPoint::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Hiding the tab doesn't close the section, so HtmlPageSection asks for the installer again.
  if (page.Installer())
    page.Html.WriteTabId(kPlnTextParameters, this, kSecParameters, 0, {});
}

void TNodRessSetPoint::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  TNodRess::HtmlPageSection(page);
  html.PageNode = this;
  const bool edit = page.Editable();
  if (section == kSecValue) {
    WriteSetPointStatusRow(html, StatusValueText());
    // Without edit rights the value section ends after the status row.
    if (!edit) return;
    html.BeginLabelRow(Text(kStpTextChoice), 0);
    // Bound to the ManualVal node, which Action declares on creation; the options carry setpoint
    // numbers, the same values ManualVal holds.
    html.WriteNodChoiceSelect(ChoiceOptions(), kSelectWidth, PropertyNode(kStpPropManualVal));
    html.EndLabelRow();
    return;
  }
  if (section != kSecParameters || !page.Installer()) return;
  html.BeginLabelRow(Text(kPlnTextLegendChoice), 0);
  // Same format as ChoiceOptions, with "#" before the current kind. The numbers are the stored
  // Kind values that SetPointText and ValueText switch on, so they must stay in step with those.
  const std::string kinds = std::string(kind_ == 0 ? "#" : "") + "0=" + Text(kStpTextKindBoth) +
                            "|" + (kind_ == 1 ? "#" : "") + "1=" + Text(kStpTextKindCaption) + "|" +
                            (kind_ == 2 ? "#" : "") + "2=" + Text(kStpTextKindValue) + "|";
  if (edit) {
    html.WriteNodChoiceSelect(kinds, kSelectWidth, PropertyNode(kStpPropKind));
  } else {
    // Anything but 1 or 2 reads as both, like the default case in SetPointText.
    html.WriteText(Text(kind_ == 1   ? kStpTextKindCaption
                        : kind_ == 2 ? kStpTextKindValue
                                     : kStpTextKindBoth));
  }
  html.EndLabelRow();
  // Opens a table inside one cell of the page's table; the last WriteMarkup closes both. The first
  // heading cell is written even when it holds no buttons, which keeps the three columns aligned.
  html.WriteMarkup("<tr><td colspan=\"2\"><table style=\"width:400px\"><tr><td>");
  if (page.UserLevel() >= kLevelOperator && edit) {
    html.WriteImageButton(kButtonAddInput, kPicPlanningAdd, count_index_ < kStpMaxPins,
                          kStpTextAddInput);
    html.WriteImageButton(kButtonRemoveInput, kPicPlanningRemove, count_index_ > kStpMinPins,
                          kStpTextRemoveInput);
  }
  html.WriteMarkup("</td><td>");
  html.WriteLabel(Text(kSpTextValue), true, false);
  html.WriteMarkup("</td><td>");
  html.WriteLabel(Text(kSpTextLegend), true, false);
  html.WriteMarkup("</td></tr>");
  // Goes through all eight numbers instead of stopping at the count, and skips missing pins, so
  // the rows left keep their own "In" number.
  for (int n = 1; n <= kStpMaxPins; ++n) {
    TNodPropIOInAnalog* pin = SetPointPin(n);
    if (pin == nullptr) continue;
    html.WriteMarkup("<tr><td>");
    html.WriteLabel("In" + IntToText(n), false, false);
    html.WriteMarkup("</td><td>");
    html.WriteNodValue(pin, edit, 8);
    html.WriteMarkup("</td><td>");
    if (TNod* caption = pin->FirstChildOfClass(TNodVarStr127::StaticClass())) {
      html.WriteNodValue(caption, edit, 20);
    } else {
      // The same text as kNoCaption, which is local to setpoint_table.cpp; change both together.
      html.WriteText("- -");
    }
    html.WriteMarkup("</td></tr>");
  }
  html.WriteMarkup("</table></td></tr>\r\n");
}

bool TNodRessSetPoint::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The rights are checked here again, since a form action may arrive without its button having
  // been drawn.
  if ((code != kButtonAddInput && code != kButtonRemoveInput) ||
      !page.Installer() || !MayChange(page))
    return false;
  // SetCount clamps the result, so adding at 8 or removing at 2 leaves the count alone. Removing
  // the last setpoint while it is chosen moves the choice down by one.
  SetCount(count_index_ + (code == kButtonAddInput ? 1 : -1));
  return false;
}

void TNodRessSetPoint::HtmlCommandPanel(THTMLBuffer& html) {
  html.BeginLabelRow(Text(kStpTextChoice) + ": ", 0);
  const bool edit = html.CanEdit;
  if (edit) {
    // The values of kind 2 as the plain value text.
    html.WriteNodChoiceSelect(ChoiceOptions(), kSelectWidth, PropertyNode(kStpPropManualVal));
  } else {
    // Comes from the outputs, so it shows the choice as of the last cycle, while the select above
    // reads the pins.
    html.WriteText(ValueText());
  }
  html.EndLabelRow();
}

void RegisterSetPointTableCommandPanel() {
  // The callback gets a plain TNodRess and casts it back; a resource of another class draws
  // nothing.
  RegisterRessCommandPanel(TNodRessSetPoint::StaticClass(), [](TNodRess& r, THTMLBuffer& page) {
    if (auto* table = NodCast<TNodRessSetPoint>(&r)) table->HtmlCommandPanel(page);
  });
}
