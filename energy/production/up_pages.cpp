// The unit of production's page: its state (availability, power, coupling,
// running times), its commands (the plan, the immediate commands through
// a small dialog, the fault acknowledgement), its parameters and its
// status format. Commands and settings come from a genuine post of a user
// who may command or change the unit, checked here.
#include <string>

#include "energy/production/up_sequence.h"
#include "energy/production/up_sequence_grid.h"
#include "energy/production/up_texts.h"
#include "energy/production/up_unit.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "services/codes/vum_names.h"
#include "services/records/record_table.h"
#include "tree/users/user_levels.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Section numbers select what HtmlPageSection draws and come back as the argument of a post, so
// the drawing and the handling must use the same ones.
constexpr int32_t kSecCommands = 11;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecStatusFormat = 39;
// The three dialogs are also listed in SectionIsOwnPage; a dialog left out there would fall
// through to the switch on ordinary sections and draw nothing.
constexpr int32_t kSecDialogStop = 1042;
constexpr int32_t kSecDialogStandby = 1043;
constexpr int32_t kSecDialogRun = 1044;
// Button codes: they are given to the buttons when the page is drawn and reach HandleFormAction as
// its code.
constexpr uint8_t kCmdOk = 1;
constexpr uint8_t kCmdAck = 2;
// 4 x 365.25 x 86400 = 126230400 seconds, the upper bound of a posted run duration.
constexpr int32_t kDurationMax = 126230400;  // four years of 365.25 days
constexpr int32_t kLabelWidth = 300;
constexpr int32_t kButtonWidth = 100;

constexpr uint32_t kTextParametersTab = 99461;
constexpr uint32_t kTextStatusFormatTab = 259793;
constexpr uint32_t kTextStatusColon = 137365;
constexpr uint32_t kTextUnit = 296001;
constexpr uint32_t kTextAvailable = 298801;
constexpr uint32_t kTextUnavailable = 297601;
constexpr uint32_t kTextAcknowledge = 146101;
constexpr uint32_t kTextNotAcknowledged = 146201;
constexpr uint32_t kTextImmediate = 297701;
constexpr uint32_t kTextProduction = 298901;
constexpr uint32_t kTextCurtailment = 299001;
constexpr uint32_t kTextPreheat = 297501;
constexpr uint32_t kTextQuestion = 299101;
constexpr uint32_t kTextPermanentStop = 299201;
constexpr uint32_t kTextPermanentStandby = 299301;
constexpr uint32_t kTextRunFor = 299401;
constexpr uint32_t kTextPermanentReturn = 277101;
constexpr uint32_t kTextStopUntilNext = 277201;
constexpr uint32_t kTextStandbyUntilNext = 277301;
constexpr uint32_t kTextRunUntilNext = 277401;
constexpr uint32_t kTextMinimum = 415578;
constexpr uint32_t kTextWorkingMode = 221954;
constexpr uint32_t kTextPowerUnit = 277501;
constexpr uint32_t kTextPowerCapacity = 277601;
constexpr uint32_t kTextPreheatDelay = 277701;
constexpr uint32_t kTextReturnDelay = 277801;
constexpr uint32_t kTextRunTimeMin = 277901;
constexpr uint32_t kTextEngine = 93269;

// Any code other than run and standby reads as stop.
std::string CommandText(uint8_t command) {
  return Lang(command == kUPRun       ? kUPTextRun
              : command == kUPStandby ? kUPTextStandby
                                      : kUPTextStop);
}

}  // namespace

void TNodRessUP::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Leaving out the tabs only tidies the page: the two sections can be asked for by number, so
  // HtmlPageSection tests the user level again.
  if (page.UserLevel() < 2) return;
  page.Html.WriteTabId(kTextParametersTab, this, kSecParameters, 0, {});
  page.Html.WriteTabId(kTextStatusFormatTab, this, kSecStatusFormat, 0, {});
}

void TNodRessUP::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  const int32_t section = page.Section();
  // The dialogs are handled before the switch because they replace the whole page instead of
  // adding to it.
  if (SectionIsOwnPage(section)) {
    // The command dialog, a pop-up page of its own.
    if (!edit) return;
    TNodUPSequence* plan = Plan();
    // Entry 0 is the command in force and entry 1 the next one planned. Without a filled entry 1
    // the "until next" choice has no end date, so it is shown but disabled.
    const bool has_next = plan != nullptr && plan->Plan().Entry(1).Filled();
    std::string next = "---";
    // Plan dates are in UTC and are turned into local time for display only.
    if (has_next)
      next = CommandText(plan->Plan().Entry(1).command) + " - " +
             FormatSecs(UTCToLocal(plan->Plan().Entry(1).date), 2);
    // Drops what the base class has already written, so that the pop-up holds the dialog alone.
    html.Clear();
    html.SetCompact();
    html.SetPopupCloseURL(html.NodURL(this, kSecCommands, {}));
    // The form is tied to the dialog's own section number, by which HandleFormAction later tells
    // stop, standby and run apart.
    html.BeginForm(Lang(kTextQuestion), IconId(), false, false, 0, section, this);
    html.BeginFormTable(20, 24);
    // Both radio buttons share the key (2, 2), so one value is posted: True for the permanent
    // command, false for the one lasting until the next planned entry. The permanent one is
    // checked at first because it can be chosen even with an empty plan.
    html.WriteMarkup("<tr><td align=\"right\"><input type=\"radio\" name=\"" + FieldKey(2, 2) +
                     "\" value=\"True\" checked></td><td>");
    // Only a run needs a duration, key (2, 3), and a state to return to, key (2, 4); stop and
    // standby last until something else is commanded.
    if (section == kSecDialogRun) {
      html.BeginTable(0, 0, 0, {});  // the page's text size
      html.WriteMarkup("<tr><td><b>");
      html.WriteText(Lang(kTextRunFor) + " (s)");
      html.WriteMarkup("</b></td><td><input type=\"text\" size=\"8\" name=\"" + FieldKey(2, 3) +
                       "\" value=\"" + IntToText(run_time_min_) + "\"></td><td>");
      html.WriteText("(" + Lang(kTextMinimum) + ": " + IntToText(run_time_min_) + " s)");
      html.WriteMarkup("</td><td><b>");
      html.WriteText(Lang(kTextPermanentReturn));
      html.WriteMarkup("</b></td><td>");
      // The values 0 and 1 are read back as a boolean, 1 meaning standby. The preselected option
      // agrees with the default used when the field is not posted.
      html.BeginSelect(1, 0, false, {}, false, FieldKey(2, 4));
      html.WriteOption("0", Lang(kUPTextStop), {}, false);
      html.WriteOption("1", Lang(kUPTextStandby), {}, true);
      html.EndSelect();
      html.WriteMarkup("</td></tr>");
      html.EndTable();
    } else {
      html.WriteMarkup("<b>");
      html.WriteText(Lang(section == kSecDialogStop ? kTextPermanentStop : kTextPermanentStandby));
      html.WriteMarkup("</b>");
    }
    html.WriteMarkup("</td></tr><tr><td align=\"right\"><input type=\"radio\" name=\"" +
                     FieldKey(2, 2) + "\" value=\"false\"");
    // A browser does not submit a disabled radio button, so the permanent choice stays the one
    // that is sent.
    if (!has_next)
      html.WriteMarkup(" disabled title=\"" + HtmlAttrEscapeRaw(Lang(kTextUnavailable)) + "\"");
    html.WriteMarkup(has_next ? "></td><td><b>" : "></td><td><i>");
    html.WriteText(Lang(section == kSecDialogStop      ? kTextStopUntilNext
                        : section == kSecDialogStandby ? kTextStandbyUntilNext
                                                       : kTextRunUntilNext) +
                   ": " + next);
    html.WriteMarkup(has_next ? "</b></td></tr>" : "</i></td></tr>");
    html.WriteMarkup("<tr><td></td><td>");
    html.BeginTable(0, 0, 0, {});
    html.WriteMarkup("<tr><td align=\"right\">");
    html.WriteSubmitButtonStr(kCmdOk, "OK", {}, kButtonWidth, 0);
    html.WriteMarkup("</td><td align=\"left\">");
    // Cancel runs a script and submits nothing, so the plan stays as it is.
    html.WriteScriptButton("WThisWinDoClose();", Lang(kTextCancel), {}, kButtonWidth);
    html.WriteMarkup("</td></tr>");
    html.EndTable();
    html.WriteMarkup("</td></tr>");
    html.EndTable();
    return;
  }
  switch (section) {
    case kRessSecStatus: {
      html.BeginFormTable(kLabelWidth, 24);
      html.WriteTextRowId(kTextStatusColon, StatusValueText());
      html.WriteRuleRow();
      html.BeginLabelRow(Lang(kTextUnit), 0);
      // The choice becomes plain text for a user who may not edit, and also when kUPUnavailable is
      // linked.
      if (!edit || Linked(kUPUnavailable)) {
        html.WriteText(Lang(availability_ ? kTextAvailable : kTextUnavailable));
      } else if (TNod* node = PropertyNode(kUPAvailability)) {
        // The field is named after the property's full path, not with a FieldKey, so
        // HandleFieldKey below has no part in storing it.
        html.BeginSelect(1, 0, false, {}, false, node->FullPath());
        html.WriteOption("0", Lang(kTextUnavailable), {}, !availability_);
        html.WriteOption("1", Lang(kTextAvailable), {}, availability_);
        html.EndSelect();
      }
      html.EndLabelRow();
      html.WriteTextRow(Lang(kUPTextRun), StatusText(6) + " / " + StatusText(7) + " (" +
                                            FloatToTextDec(2, perf_ratio_) + " %)");
      html.WriteTextRow("", StatusText(9));
      html.WriteTextRowId(kUPTextRunTime, FormatSecs(run_time_, 12));
      html.WriteTextRowId(kUPTextTotalRunTime, FormatSecs(total_run_time_, 12));
      html.WriteTextRowId(kUPTextAttempts, IntToText(RetryCount()) + "/" + IntToText(retry_max_));
      html.EndTable();
      return;
    }
    case kSecCommands: {
      html.BeginFormTable(kLabelWidth, 24);
      html.WriteTextRowId(kTextStatusColon, StatusValueText());
      // The step decides what is offered: -50 without a pending request gives the acknowledgement,
      // 0 to 100 gives the three command buttons, and any other step gives only a rule. Once
      // ack_request_ is set the button is gone, so the same fault is not acknowledged twice from
      // here.
      if (edit && step_ == -50 && !ack_request_) {
        if (Linked(kUPAck))
          html.WriteTextRowId(kUPTextFault, Lang(kTextNotAcknowledged));
        else
          html.WriteButtonRow(Lang(kUPTextFault), Lang(kTextAcknowledge), kButtonWidth, kCmdAck);
      } else if (edit && step_ >= 0 && step_ <= 100) {
        html.BeginLabelRow(Lang(kTextImmediate), 0);
        // Each button opens its dialog in a 550 by 150 window; the command itself is given only by
        // that dialog's OK.
        for (const auto& [section_code, text] :
             {std::pair{kSecDialogStop, kUPTextStop}, std::pair{kSecDialogStandby, kUPTextStandby},
              std::pair{kSecDialogRun, kUPTextRun}}) {
          html.WriteScriptButton(
              OpenSubWindowScript(JSEscapeUrl(html.NodURL(this, section_code, {})), "", 550, 150,
                                  true, false),
              Lang(text), {}, kButtonWidth);
        }
        html.EndLabelRow();
      } else {
        html.WriteRuleRow();
      }
      html.EndTable();
      // A unit without a plan still shows its status and buttons, just no grid.
      if (TNodUPSequence* plan = Plan()) {
        // Freed with the page's controls.
        auto* grid = new THTMLGridUPSequence(&html, this, edit ? 10 : 11, plan->Plan());
        grid->SmallText = true;
        grid->FullHeight = false;
        grid->Prepare();
        grid->Render();
      }
      return;
    }
    case kSecParameters: {
      // Below installer level the section stays empty, whichever way it was reached.
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kLabelWidth, 24);
      html.WriteSectionRowId(kTextUnit);
      html.BeginLabelRow(Lang(kTextWorkingMode), 0);
      if (TNod* node = PropertyNode(kUPMode)) {
        html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
        html.WriteOption("0", Lang(kTextProduction), {}, !mode_);
        html.WriteOption("1", Lang(kTextCurtailment), {}, mode_);
        html.EndSelect();
      }
      html.EndLabelRow();
      // The power unit is fixed once a reflection or a table identity
      // carries it to others.
      const int key = PowerUnitKey();
      const auto* vca = NodCast<TNodVCA>(VCAChild());
      if (PTChild() != nullptr || (vca != nullptr && vca->Identity() != 0)) {
        html.WriteTextRowId(kTextPowerUnit, VumUnitText(key, false));
      } else {
        html.BeginLabelRow(Lang(kTextPowerUnit), 0);
        // The unit is posted under the key (1, 1) instead of a property path because it is not one
        // property: HandleFieldKey passes it to SetPowerUnit, which changes the codes of several
        // power values.
        html.BeginSelect(1, 0, !edit, {}, false, FieldKey(1, 1));
        // The options cover the same range that HandleFieldKey accepts; a new unit has to lie
        // within these two bounds to be both offered and stored.
        for (int k = kUPPowerUnitFirst; k <= kUPPowerUnitLast; ++k)
          html.WriteOption(IntToText(k), VumUnitText(k, false), {}, k == key);
        html.EndSelect();
        html.EndLabelRow();
      }
      html.BeginLabelRow(Lang(kTextPowerCapacity), 0);
      html.WriteNodValue(PropertyNode(kUPPowerCapacity), edit, 15);
      html.WriteText(" " + VumUnitText(key, false));
      html.EndLabelRow();
      html.WriteSectionRowId(kTextPreheat);
      html.WritePropSecondsRowId(kTextPreheatDelay, kUPDelayPreheat);
      html.WriteSectionRowId(kTextEngine);
      html.BeginFieldsRowId(kTextReturnDelay, 0);
      html.WritePropSecondsField(0, kUPReturnRun, false);
      html.WritePropSecondsField(kUPTextStop, kUPReturnStop, true);
      html.WritePropInputRowId(kUPTextAttempts, kUPRetryMax, 4);
      html.WritePropSecondsRowId(kTextRunTimeMin, kUPRunTimeMin);
      html.EndTable();
      return;
    }
    case kSecStatusFormat:
      if (page.UserLevel() < kUserLevelInstaller) return;
      html.BeginFormTable(kLabelWidth, 24);
      html.WriteSectionRowId(kTextStatusFormatTab);
      html.WritePropInputRowId(kTextStatusFormatTab, kUPStatus, 100);
      // Lists the markers ^1 to ^9 with their present texts under the format field; the status
      // section takes its lines from the same StatusText numbers.
      for (int n = 1; n <= 9; ++n) html.WriteTextRow("^" + IntToText(n), StatusText(n));
      html.EndTable();
      return;
    default:
      return;
  }
}

// The base class has the first say, and a post it has handled goes no further. After that come the
// right to command, the acknowledgement, and last the dialogs' OK.
bool TNodRessUP::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // Commands cost: a genuine post of a user who may command the unit.
  if (!page.MayPostCommand(*this)) return false;
  // An acknowledgement falls through to the next line, which returns false because its code is not
  // kCmdOk.
  if (argument == kSecCommands && code == kCmdAck) RequestAck();
  // The step is tested again, with the same bounds as the buttons, since the unit may have moved
  // to another step while the dialog was open.
  if (code != kCmdOk || step_ < 0 || step_ > 100) return false;
  TNodUPSequence* plan = Plan();
  if (plan == nullptr) return false;
  // Defaults for fields the post does not carry: a permanent command and, after a run, standby.
  // The stop and standby dialogs have no duration or return field, so they rely on this.
  std::string permanent = "True", duration, back = "1";
  page.Html.IsFieldKeyPosted(2, 2, permanent);
  page.Html.IsFieldKeyPosted(2, 3, duration);
  page.Html.IsFieldKeyPosted(2, 4, back);
  const bool is_permanent = TextToBoolLoose(permanent);
  if (argument == kSecDialogStop) plan->CommandStop(is_permanent);
  if (argument == kSecDialogStandby) plan->CommandStandby(is_permanent);
  if (argument == kSecDialogRun) {
    if (is_permanent) {
      // A duration out of range is adjusted, not refused: with a minimum of 900, a posted 60 runs
      // for 900 seconds. std::clamp requires run_time_min_ to be no greater than kDurationMax.
      const int32_t secs = std::clamp(TextToIntLoose(duration), run_time_min_, kDurationMax);
      plan->CommandRunFor(secs, TextToBoolLoose(back) ? kUPStandby : kUPStop);
    } else {
      plan->CommandRunUntilNext();
    }
  }
  // Only a dialog gets the answer below; an OK posted to another section returns false.
  if (!SectionIsOwnPage(argument)) return false;
  // The dialog's answer: the page under the pop-up shows the new plan.
  page.Html.Clear();
  page.Html.BeginPage({}, 0, false, 3);
  page.Html.AddOnLoadLine("VUMO.H.reload(parent);");
  return true;
}

// Shared by the drawing and the post handling, so that both agree on which sections are pop-ups.
bool TNodRessUP::SectionIsOwnPage(int32_t section) const {
  return section == kSecDialogStop || section == kSecDialogStandby || section == kSecDialogRun;
}

// The two numbers a and b are those given to FieldKey when the field was drawn. The result is
// false in every case, even after the unit has been changed.
bool TNodRessUP::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                std::string_view value) {
  // The dialog's fields are read with its OK button (HandleFormAction); the
  // power unit is an installer's choice on the parameters.
  if (argument != kSecParameters || a != 1 || b != 1) return false;
  if (!page.MayPostSetting(*this, kUserLevelInstaller)) return false;
  const int key = TextToIntClamp(value, 0, 65535);
  // A number outside the power units is dropped silently and the present unit stays.
  if (key >= kUPPowerUnitFirst && key <= kUPPowerUnitLast) {
    SetPowerUnit(key);
    RefreshPTC();
  }
  return false;
}
