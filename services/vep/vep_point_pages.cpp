// The status page of a shared point: its state, the kind's value rows and
// the remote-control rows with the command's state and its button. The
// button ("Envoyer" / "Annuler") takes effect only on a tokened post of a
// user of level 2 or more who may command the point; the value to send
// posted with it is taken in the same post.
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_texts.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace {

constexpr uint8_t kButtonSend = 38;
constexpr uint8_t kButtonCancel = 39;
constexpr uint8_t kButtonPulse = 37;
constexpr int kLevelOperator = 2;
constexpr int32_t kPropValueCmd = 43;
// The on/off zone's regulation and output: in force, and to send.
constexpr int32_t kPropHyst = 56;
constexpr int32_t kPropHystCmd = 58;
constexpr int32_t kPropHystMode = 59;
constexpr int32_t kPropHystModeCmd = 61;
constexpr int32_t kPropCycle = 62;
constexpr int32_t kPropCycleCmd = 64;
constexpr int32_t kPropInvDO = 65;
constexpr int32_t kPropInvDOCmd = 66;
constexpr int kHystModes = 4;
// The daily planning: the day received, its date, the day to send.
constexpr int32_t kPropDay = 42;
constexpr int32_t kPropDayDate = 43;
constexpr int32_t kPropDayCmd = 44;
constexpr uint8_t kButtonCopy = 37;
// The two day plans drawn on the page: the received one, the one to send.
constexpr int kEditorReceived = 1;
constexpr int kEditorToSend = 2;

bool OperatorMayCommand(TRessPage& page) { return page.UserLevel() >= kLevelOperator && page.Editable(); }

// "Copier" and the day to send: for an operator while no command waits
// for the unit or travels to it.
bool PlanningMayCopy(TRessPage& page, const TSharedPoint& point) {
  const uint8_t state = point.CmdState();
  return OperatorMayCommand(page) && state != kPtsCmdWaiting && state != kPtsCmdSent;
}

bool Linked(TNod* node) {
  auto* pin = NodCast<TNodPropIOIn>(node);
  return pin != nullptr && pin->IsLinked();
}

// "21.5 °C": a temperature of a zone.
std::string Celsius(double value) { return FloatToTextDec(1, value) + " \xB0" "C"; }

// The zones' rows to send: the caption, the command and the value in force.
struct TZoneRow {
  uint32_t Caption;
  int32_t Command;
  int32_t InForce;
};
constexpr TZoneRow kZoneRows[] = {
    {kTextPtsDaySPToSend, 51, 41},
    {kTextPtsNightSPToSend, 52, 43},
    {kTextPtsEcoSPToSend, 54, 49},
    {kTextPtsShiftToSend, 53, 45},
};

}  // namespace

bool TNodRessPTS::HtmlKindRows(TRessPage& page, TSharedPoint& point) {
  THTMLBuffer& html = page.Html;
  const bool normal = PtsStatusClass(point.Status()) == 1;
  TNod* cmd = PropertyNode(kPropValueCmd);
  switch (KindNumber()) {
    case kPtsKindDigital: {
      if (!point.Commandable()) return false;
      if (point.IsPulse()) {
        // A pulse: its label and the button that arms it, framed while armed.
        const bool edit = normal && !Linked(cmd);
        html.BeginLabelRow(point.Prop(44), 0);
        if (edit && OperatorMayCommand(page)) {
          const std::string frame = point.PulseArmed() ? "..." : "";
          html.WriteSubmitButtonStr(kButtonPulse, frame + point.Prop(45) + frame, {}, 120, 1);
        } else {
          html.WriteText(point.Prop(45));
        }
        html.EndLabelRow();
        return edit;
      }
      html.BeginLabelRow(GetLangText(kTextPtsValueToSend), 0);
      const bool edit = normal && cmd != nullptr && !Linked(cmd);
      if (edit) {
        const bool on = point.Number(kPropValueCmd) != 0;
        const std::string choice = std::string(on ? "" : "#") + "0=" + point.Prop(44) + "|" +
                                   (on ? "#" : "") + "1=" + point.Prop(45);
        html.WriteNodChoiceSelect(choice, 120, cmd);
      } else {
        html.WriteText(point.Prop(point.Number(kPropValueCmd) != 0 ? 45 : 44));
      }
      html.EndLabelRow();
      return edit;
    }
    case kPtsKindAnalog: {
      if (!point.Commandable()) return false;
      html.WriteTextRowId(kTextPtsCurrentValue, point.Prop(41));
      const bool edit = normal && cmd != nullptr && !Linked(cmd);
      html.BeginLabelRow(GetLangText(kTextPtsValueToSend), 0);
      if (edit) {
        html.WriteNodValue(cmd, true, 10);
      } else {
        html.WriteText(point.Prop(kPropValueCmd));
      }
      html.EndLabelRow();
      return edit;
    }
    case kPtsKindPlanningQ: {
      // The day the unit runs, then the one to send, editable while no
      // command waits or travels.
      std::string caption = Lang(kTextPtsPlanningNow);
      if (point.Number(kPropDayDate) != 0) {
        caption += ": " + FormatSecs(int32_t(point.Number(kPropDayDate)), 0);
      }
      html.WriteSectionRow(caption);
      const bool may = PlanningMayCopy(page, point);
      PutDayInNode();
      TNodPlanningDay* day = DayNode();
      TDayProfile received{};
      DayProfileFromText(point.Prop(kPropDay), received);
      html.WriteMarkup("<tr><td colspan=\"2\">");
      if (day != nullptr) {
        day->HtmlDayPlan(html, kEditorReceived, received);
      } else {
        html.WriteText(point.Prop(kPropDay));
      }
      html.WriteMarkup("</td></tr>\r\n");
      if (may) {
        html.BeginLabelRow({}, 0);
        html.WriteSubmitButtonStr(kButtonCopy, GetLangText(kTextPtsCopy), {}, 100, 1);
        html.EndLabelRow();
      }
      html.WriteSectionRowId(kTextPtsPlanningToSend);
      html.WriteMarkup("<tr><td colspan=\"2\">");
      if (day != nullptr) day->HtmlEditor(html, kEditorToSend, may, false, may);
      html.WriteMarkup("</td></tr>\r\n");
      return true;
    }
    case kPtsKindZoneFP:
    case kPtsKindZoneTOR: {
      html.WriteTextRowId(kTextPtsAmbient, Celsius(point.Number(47)));
      html.WriteTextRowId(kTextPtsSetPoint, Celsius(point.Number(48)));
      const bool may = normal && OperatorMayCommand(page);
      for (const TZoneRow& row : kZoneRows) {
        TNod* node = PropertyNode(row.Command);
        html.BeginLabelRow(GetLangText(row.Caption), 0);
        if (may && node != nullptr && !Linked(node)) {
          html.WriteNodValue(node, true, 6);
          html.WriteText(row.Command == 53 ? "" : " \xB0" "C");
        } else {
          html.WriteText(row.Command == 53 ? FloatToTextDec(1, point.Number(row.Command))
                                           : Celsius(point.Number(row.Command)));
        }
        html.WriteText(" (" + (row.Command == 53 ? FloatToTextDec(1, point.Number(row.InForce))
                                                 : Celsius(point.Number(row.InForce))) +
                       ")");
        html.EndLabelRow();
      }
      return true;
    }
    default:
      return point.Commandable();
  }
}

void TNodRessPTS::HtmlSettingsRows(TRessPage& page, TSharedPoint& point) {
  THTMLBuffer& html = page.Html;
  // The unit's labels are edited here only while they are kept here.
  const bool local = page.Editable() && point.ParLocal();
  const auto row = [&](uint32_t caption, int32_t n, bool edit, int32_t width) {
    html.BeginLabelRow(GetLangText(caption), 0);
    html.WriteNodValue(PropertyNode(n), edit, width);
    html.EndLabelRow();
  };
  switch (KindNumber()) {
    case kPtsKindDigital:
      if (point.IsPulse()) {
        html.WriteSectionRowId(kTextPtsPulseSection);
        row(kTextPtsPulseLabel, 44, local, 30);
        row(kTextPtsPulseButton, 45, local, 30);
      } else {
        html.WriteSectionRowId(kTextPtsTwoStateSection);
        row(kTextPtsLabelFalse, 44, local, 30);
        row(kTextPtsLabelTrue, 45, local, 30);
      }
      break;
    case kPtsKindAnalog:
      row(kTextPtsUnit, 47, local, 10);
      row(kTextPtsMaxValue, 44, local, 10);
      row(kTextPtsMinValue, 45, local, 10);
      row(kTextPtsDecimals, 46, local, 4);
      break;
    case kPtsKindPlanningQ:
      row(kTextPtsModeList, 46, local, 40);
      break;
    case kPtsKindZoneFP:
      row(kTextPtsModeNames, 57, page.Editable(), 40);
      break;
    case kPtsKindZoneTOR:
      HtmlOnOffSettingsRows(page, point);
      break;
    default:
      break;
  }
}

// The on/off zone's regulation and output: each value to send beside the
// one in force, then the remote-control rows that send them.
void TNodRessPTS::HtmlOnOffSettingsRows(TRessPage& page, TSharedPoint& point) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  const auto in_force = [&html](const std::string& text) { html.WriteText(" (" + text + ")"); };
  html.WriteSectionRowId(kTextPtsRegulation);
  html.BeginLabelRow(GetLangText(kTextPtsHystToSend), 0);
  html.WriteNodValue(PropertyNode(kPropHystCmd), edit, 4);
  in_force(IntToText(int32_t(point.Number(kPropHyst))) + " \xB0" "C");
  html.EndLabelRow();
  html.BeginLabelRow(GetLangText(kTextPtsHystModeToSend), 0);
  const std::string_view modes = GetLangText(kTextPtsHystModes);
  const int chosen = int(point.Number(kPropHystModeCmd));
  if (TNod* node = PropertyNode(kPropHystModeCmd); edit && node != nullptr) {
    std::string choice;
    for (int mode = 0; mode < kHystModes; ++mode) {
      choice += std::string(mode == chosen ? "#" : "") + IntToText(mode) + "=" +
                std::string(VepField(modes, mode + 1)) + "|";
    }
    html.WriteNodChoiceSelect(choice, 120, node);
  } else {
    html.WriteText(std::string(VepField(modes, chosen + 1)));
  }
  in_force(std::string(VepField(modes, int(point.Number(kPropHystMode)) + 1)));
  html.EndLabelRow();
  html.BeginLabelRow(GetLangText(kTextPtsCycleToSend), 0);
  html.WriteNodValue(PropertyNode(kPropCycleCmd), edit, 6);
  in_force(IntToText(int32_t(point.Number(kPropCycle))) + " s");
  html.EndLabelRow();
  html.WriteSectionRowId(kTextPtsOutputSection);
  html.BeginLabelRow(GetLangText(kTextPtsRestState), 0);
  html.WriteNodValue(PropertyNode(kPropInvDOCmd), edit, 0);
  in_force(Lang(point.Number(kPropInvDO) != 0 ? kTextPtsClosed : kTextPtsOpen));
  html.EndLabelRow();
  HtmlCommandRow(page, point, true);
}

void TNodRessPTS::HtmlCommandRow(TRessPage& page, TSharedPoint& point, bool shown) {
  if (!shown || PtsStatusClass(point.Status()) != 1) return;
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextPtsRemoteControl);
  const uint8_t state = point.CmdState();
  html.BeginLabelRow(GetLangText(kTextPtsCmdStatus), 0);
  html.WriteText(GetLangText(kTextPtsCmdNone + kTextPtsCmdStep * state));
  if (OperatorMayCommand(page)) {
    html.WriteText(" ");
    if (state == kPtsCmdWaiting) {
      html.WriteSubmitButtonStr(kButtonCancel, GetLangText(kTextCancel), {}, 100, 1);
    } else if (state != kPtsCmdSent) {
      html.WriteSubmitButtonStr(kButtonSend, GetLangText(kTextUtlSend), {}, 100, 1);
    }
  }
  html.EndLabelRow();
}

void TNodRessPTS::DefaultPageSize(int& width, int& height) {
  TNodRess::DefaultPageSize(width, height);
  // A planning's page holds a whole day of quarter-hours.
  if (KindNumber() == kPtsKindPlanningQ) width = 835;
}

void TNodRessPTS::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextVepParametersTab, this, kSecParameters, 0, {});
}

bool TNodRessPTS::SectionIsOwnPage(int32_t section) const { return section == kSecPopup; }

void TNodRessPTS::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  if (page.Section() == kSecPopup) {
    // The pop-up stands alone: what a post left in the buffer goes first.
    html.Clear();
    html.SetCompact();
    html.PageNode = this;
    html.BeginForm(GetCaption(), IconId(), false, true, ActionBit(kActionRefresh), kSecPopup,
                   this);
    html.BeginFormTable(200, 0);
    HtmlCommandSection(page);
    html.EndTable();
    return;
  }
  TNodRess::HtmlPageSection(page);
  html.PageNode = this;
  if (page.Section() == kSecGeneral) {
    html.WriteSectionRowId(kTextPtsLocal);
    html.BeginLabelRow(GetLangText(kTextPtsParLocal), 0);
    html.WriteNodValue(PropertyNode(kPtsPropParLocal), page.Editable(), 0);
    html.EndLabelRow();
    return;
  }
  if (page.Section() == kSecParameters) {
    if (TSharedPoint* point = Point(); point != nullptr && page.Installer()) {
      HtmlSettingsRows(page, *point);
    }
    return;
  }
  if (page.Section() != kSecStatus) return;
  TSharedPoint* point = Point();
  html.WriteTextRowId(kTextStatusColon, ValueText());
  if (point == nullptr) return;
  const bool shown = HtmlKindRows(page, *point);
  HtmlCommandRow(page, *point, shown);
}

// A planning's own window: its two days and the command.
void TNodRessPTS_PlanningQ::HtmlCommandSection(TRessPage& page) {
  if (TSharedPoint* point = Point()) HtmlCommandRow(page, *point, HtmlKindRows(page, *point));
}

// The day plan edited on the page comes in the post's fields, before the
// page is drawn again; taken as the buttons are, from an operator's tokened
// post while no command waits or travels.
bool TNodRessPTS::HandleToggleAction(TRessPage& page) {
  if (TNodRess::HandleToggleAction(page)) return true;
  const int32_t section = page.Section();
  TNodPlanningDay* day = DayNode();
  TSharedPoint* point = Point();
  if (day == nullptr || point == nullptr || (section != kSecStatus && section != kSecPopup) ||
      !page.Html.HasPostedValues() || !PlanningMayCopy(page, *point) || !page.Tokened()) {
    return false;
  }
  PutDayInNode();
  day->HandleEditorPost(page.Html, section, kEditorToSend);
  TakeDayFromNode();
  return false;
}

bool TNodRessPTS::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (code == kButtonCopy && (argument == kSecStatus || argument == kSecPopup) &&
      KindNumber() == kPtsKindPlanningQ) {
    // The received day becomes the day to send.
    TSharedPoint* point = Point();
    if (point == nullptr || !PlanningMayCopy(page, *point) || !page.Tokened()) {
      return TNodRess::HandleFormAction(page, argument, code);
    }
    point->SetProp(kPropDayCmd, point->Prop(kPropDay));
    PutDayInNode();
    page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument,
                            {});
    return true;
  }
  if (code == kButtonPulse && argument == kSecStatus && KindNumber() == kPtsKindDigital) {
    TSharedPoint* point = Point();
    if (point == nullptr || !point->IsPulse() || !OperatorMayCommand(page) || !page.Tokened()) {
      return TNodRess::HandleFormAction(page, argument, code);
    }
    point->ArmPulse();
    page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument,
                            {});
    return true;
  }
  const bool ours = (code == kButtonSend || code == kButtonCancel) &&
                    (argument == kSecStatus || argument == kSecParameters || argument == kSecPopup);
  TSharedPoint* point = Point();
  if (!ours || point == nullptr || !OperatorMayCommand(page) || !page.Tokened()) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  if (code == kButtonSend) {
    // The values chosen beside the button go with it: an operator below
    // the installers' level sets no other field of the page.
    // Each page takes the values it shows: the status pages the pins to
    // send, the settings tab (the installers') the settings to send; the
    // day plan comes through its editor.
    const bool settings = argument == kSecParameters;
    const TPtsKind* kind = settings && !page.Installer() ? nullptr : PtsKind(KindNumber());
    if (kind != nullptr) {
      for (const TPtsProp& prop : kind->Props) {
        const bool pin = PtsPinPosition(KindNumber(), prop.N) != 0;
        const bool day = KindNumber() == kPtsKindPlanningQ && prop.N == kPropDayCmd;
        const bool shown = (settings ? !pin : pin) && !day;
        TNod* cmd = prop.Command && shown ? PropertyNode(prop.N) : nullptr;
        std::string value;
        if (cmd == nullptr || Linked(cmd) || !page.Html.IsPosted(cmd->FullPath(), value, 63)) {
          continue;
        }
        TVODRecord rec;
        MakeValueString(rec, value);
        SetProperty(prop.N, rec);
      }
    }
    point->RequestSend();
  } else {
    point->RequestCancel();
  }
  NotifyChildChange(kPtsPropCmdPh);
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
