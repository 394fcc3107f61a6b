// The page sections of the output and control points: the status section
// (10) of each, and the installer's sections (level 3): the alarm's and
// pilot wire's parameters (13), the regulation (38), the setpoints'
// parameters (13) and status format (38), the double output's outputs (38,
// 39).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/outputs/alarm_point.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/setpoint.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_folder.h"
#include "tree/groups/zone.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Tab captions.
constexpr TLangText kTabParameters{99461};    // "Paramètres"
constexpr TLangText kTabRegulation{102494};   // "Régulation"
constexpr TLangText kTabStatusFormat{259793}; // "Format de l'état"

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecOwn1 = 38;
constexpr int32_t kSecOwn2 = 39;
constexpr int32_t kFieldWidth = 10;
constexpr int32_t kTextWidth = 31;

// A labelled row of one property, with its editor when the page edits.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  page.Html.BeginLabelRow(label, 0);
  page.Html.WriteNodValue(prop, page.Editable(), width);
  page.Html.EndLabelRow();
}

// A select of property n among "value=caption|..." choices (the current
// value marked) when the page edits, else the current caption.
void ChoiceRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label,
               const std::vector<std::pair<int32_t, std::string>>& choices, int32_t current) {
  if (!page.Editable()) {
    for (const auto& [value, caption] : choices)
      if (value == current) page.Html.WriteTextRow(label, caption);
    return;
  }
  std::string text;
  for (const auto& [value, caption] : choices) {
    if (!text.empty()) text += '|';
    if (value == current) text += '#';
    // A caption (a state text, a zone's) must not end the entry early.
    text += IntToText(value) + "=" + StrReplaceChar(caption, '|', '/');
  }
  page.Html.PageNode = &owner;
  page.Html.WritePropChoiceRow(label, n, text, 0);
}

}  // namespace

// ---- intrusion alarm ---------------------------------------------------------

void TNodRessAlarm::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTab(kTabParameters, this, kSecParameters, 0, {});
}

void TNodRessAlarm::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if (page.Section() != kSecParameters || !page.Installer()) return;
  TNodAttribZone* zone = Zone();
  ChoiceRow(page, *this, kAlmPropAlarmMode, "Startup",
            {{0, "by the area " + (zone != nullptr ? zone->GetCaption() : std::string("???"))},
             {1, "H24"}},
            alarm_mode_);
  ValueRow(page, *this, kAlmPropOutDelay, "Output delay (s)", kFieldWidth);
  ValueRow(page, *this, kAlmPropInDelay, "Input delay", kFieldWidth);
  ValueRow(page, *this, kAlmPropAlarmMax, "Nb of alarms before inhibition", kFieldWidth);
  ValueRow(page, *this, kAlmPropNot, TLangText{102645} /* "Ã‰tat au repos" */, 0);
}

// ---- PID and valves --------------------------------------------------------------

void TNodRessPID::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTab(kTabRegulation, this, kSecOwn1, 0, {});
}

void TNodRessPID::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if (page.Section() != kSecOwn1 || !page.Installer()) return;
  ChoiceRow(page, *this, kPidPropManual, "Automatique/Manual",
            {{0, "Forced closed"}, {1, "Automatic"}, {2, "Forced open"}}, manual_);
  page.Html.WriteSectionRow("Measurement limits for the Witness");
  page.Html.BeginFieldsRow("Unit", 0);
  page.Html.WritePropField({}, kPidPropUnit, page.Editable(), false);
  page.Html.WritePropField(GetLangText(29419)  /* "Nombre de décimales" */, kPidPropDecimal, page.Editable(), true);
  page.Html.BeginFieldsRow("Minimum measurement", 0);
  page.Html.WritePropField({}, kPidPropWMin, page.Editable(), false);
  page.Html.WritePropField("Maximum", kPidPropWMax, page.Editable(), false);
  page.Html.WritePropField("Hysteresis", kPidPropWHysteresis, page.Editable(), true);
  page.Html.WriteSectionRow("Regulation parameters");
  std::vector<std::pair<int32_t, std::string>> kinds;
  for (int k = 0; k <= 5; ++k) kinds.emplace_back(k, PidKindText(k));
  const int kind = pid_.Kind;
  ChoiceRow(page, *this, kPidPropKind, "Controller type", kinds, kind);
  ValueRow(page, *this, kPidPropCoefP, kind <= 2 ? "Proportional gain" : "Proportional band",
           kFieldWidth);
  if (kind != 0 && kind != 3) ValueRow(page, *this, kPidPropCoefI, "Integral (s)", kFieldWidth);
  if (kind == 2 || kind == 5) ValueRow(page, *this, kPidPropCoefD, "Derivative", kFieldWidth);
  ValueRow(page, *this, kPidPropLoopTime, "Temps de cycle (s)", kFieldWidth);
  HtmlRegulationRows(page);
}

void TNodRess_PID_SVAxxx::HtmlRegulationRows(TRessPage& page) {
  ValueRow(page, *this, kPidPropRangeDelay, "Duration of valve stroke (s)", kFieldWidth);
}

void TNodRessXXX_AV::HtmlPageSection(TRessPage& page) {
  if (page.Section() != kSecOwn1 || !page.Installer()) return TNodRessPID::HtmlPageSection(page);
  page.BeginColumns();
  TNodRessPID::HtmlPageSection(page);
  page.NextColumn();
  page.Html.PageNode = this;
  page.Html.WriteSectionRow("Output Parameters");
  ValueRow(page, *this, kAvPropMaximum, "Valeur maximum de la sortie (%)", kFieldWidth);
  ValueRow(page, *this, kAvPropMinimum, "Valeur minimum de la sortie (%)", kFieldWidth);
  ValueRow(page, *this, kAvPropDefAO, "Safety output value (%)", kFieldWidth);
  page.EndColumns();
}

void TNodRess_SVAxxx::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSecStatus || !page.Installer()) return;
  page.Html.PageNode = this;
  page.StatusRow(*this, false);
  // The resources that command the valve hold an alias to it.
  RestartSubscriberScan();
  TMethode method;
  while (NextSubscriberOfClass(TNodAlias::StaticClass(), method)) {
    auto* alias = dynamic_cast<TNod*>(static_cast<TObject*>(method.data));
    auto* owner = alias != nullptr ? NodCast<TNodRess>(alias->Parent()) : nullptr;
    if (owner == nullptr) continue;
    page.Html.BeginLabelRow("Asservi par une autre ressource", 0);
    WriteChoiceLink(page.Html, TNodFolderRessource::Instance(), owner, owner->GetCaption(),
                    owner->IconID(), 0);
    page.Html.EndLabelRow();
  }
}

void TNodRessKelBus_SV2DO::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTab("DO1", this, kSecOwn1, 0, {});
  page.Html.WriteTab("DO2", this, kSecOwn2, 0, {});
}

void TNodRessKelBus_SV2DO::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if ((page.Section() != kSecOwn1 && page.Section() != kSecOwn2) || !page.Installer()) return;
  const int i = page.Section() == kSecOwn1 ? 0 : 1;
  const int32_t base = i * kDoSecondOffset;
  page.ForcingRowDigital(PropertyNode(kDoPropDO1Manual + base), false_[i], true_[i]);
  ValueRow(page, *this, kDoPropDO1True + base, "True Legend", kTextWidth);
  ValueRow(page, *this, kDoPropDO1False + base, "False Legend", kTextWidth);
  ValueRow(page, *this, kDoPropDO1Def + base, "Safety output value", 0);
}

// ---- pilot wire --------------------------------------------------------------------

namespace {

// The mode choices: -1 "Automatic", the four modes, and with six modes the
// two Comfort minus ones.
std::vector<std::pair<int32_t, std::string>> ModeChoices(bool six) {
  std::vector<std::pair<int32_t, std::string>> choices{{-1, "Automatic"}};
  for (int m = 0; m < (six ? kFpModeCount : 4); ++m) choices.emplace_back(m, Lang(kTextOutModes[m]));
  return choices;
}

std::string ModeValueText(bool six) {
  std::string text;
  for (int m = 0; m < (six ? kFpModeCount : 4); ++m) {
    if (m > 0) text += ", ";
    text += IntToText(m) + ":" + Lang(kTextOutModes[m]);
  }
  return text;
}

}  // namespace

void TNodRessBasic_FP::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTab(kTabParameters, this, kSecParameters, 0, {});
}

void TNodRessBasic_FP::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) {
    page.StatusRow(*this, false);
    ChoiceRow(page, *this, kFpPropManual, "Automatique/Manual", ModeChoices(six_), manual_);
    page.Html.WriteRuleRow();
    return;
  }
  if (page.Section() != kSecParameters || !page.Installer()) return;
  page.Html.WriteSectionRow("Configuration");
  ValueRow(page, *this, kFpPropSix, "6 modes", 0);
  ValueRow(page, *this, kFpPropManualDelay, "Return time delay to automatic mode (s) ",
           kFieldWidth);
  ChoiceRow(page, *this, kFpPropDefValue, "Safety mode", ModeChoices(six_), def_value_);
  page.Html.WriteTextRow("Mode value", ModeValueText(six_));
  if (!six_) return;
  page.Html.WriteSectionRow("Discharge");
  page.Html.BeginLabelRow("Load shedding value", 0);
  page.Html.WriteNodValue(PropertyNode(kFpPropLoad), false, kFieldWidth);
  page.Html.EndLabelRow();
  // A threshold wired from elsewhere is only shown.
  for (const auto& [n, label] : {std::pair{kFpPropLoadLimit1, "Comfort-1 Threshold"},
                                 std::pair{kFpPropLoadLimit2, "Comfort-2 Threshold"}}) {
    TNod* pin = PropertyNode(n);
    if (pin == nullptr) continue;
    page.Html.BeginLabelRow(label, 0);
    page.Html.WriteNodValue(pin, page.Editable() && !NodIsPublic(pin), kFieldWidth);
    page.Html.EndLabelRow();
  }
}

void TNodRessBasic_FP::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRess::HtmlEventSection(page, editable);
  page.Html.PageNode = this;
  page.Html.WriteSectionRow("Other events");
  for (const auto& [n, label] : {std::pair{kFpPropEvModeChange, "Sur changement de mode"},
                                 std::pair{kFpPropEvWitnessUp, "Sur activation du t\xE9moin"},
                                 std::pair{kFpPropEvFPPowered, "Si \"Mode\" est diff\xE9rent de 0"}}) {
    page.Html.BeginLabelRow(label, 0);
    page.Html.WriteNodValue(PropertyNode(n), editable, 0);
    page.Html.EndLabelRow();
  }
}

// ---- setpoints ------------------------------------------------------------------------

void TNodRessSetPoint_::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTab(kTabParameters, this, kSecParameters, 0, {});
  page.Html.WriteTab(kTabStatusFormat, this, kSecOwn1, 0, {});
}

void TNodRessSetPoint_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus:
      HtmlStatusRows(page);
      page.Html.PageNode = this;
      page.StatusRow(*this, true);
      return;
    case kSecParameters:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow("Consigne d'exploitation");
      HtmlParameterRows(page);
      return;
    case kSecOwn1:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow("Status Format");
      ValueRow(page, *this, kSpPropKeyStrEtat, "Status input", 100);
      page.Html.WriteSectionRow("Available Tags");
      page.Html.WriteTextRow("^1", "User");
      page.Html.WriteTextRow("^2", "New Setpoint");
      page.Html.WriteTextRow("^3", "Old Setpoint");
      if (HasUnitTag()) page.Html.WriteTextRow("^4", "Unit");
      return;
    default:
      return;
  }
}

void TNodRessSetPointDigital::HtmlStatusRows(TRessPage& page) {
  ChoiceRow(page, *this, kSpPropSetPoint, "Setpoint", {{1, true_str_}, {0, false_str_}},
            set_point_ ? 1 : 0);
}

void TNodRessSetPointDigital::HtmlParameterRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropText41, "True Legend", kTextWidth);
  ValueRow(page, *this, kSpPropText42, "False Legend", kTextWidth);
  ChoiceRow(page, *this, kSpPropSetPointSet, "Setpoint", {{1, true_str_}, {0, false_str_}},
            set_point_set_ ? 1 : 0);
}

void TNodRessSetPointAnalog::HtmlStatusRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropSetPoint, "Setpoint", kFieldWidth);
}

void TNodRessSetPointAnalog::HtmlParameterRows(TRessPage& page) {
  page.UnitRow(PropertyNode(kSpPropSetPoint), PropertyNode(kSpPropText41), 0xF, GetCaption());
  page.Html.PageNode = this;
  ValueRow(page, *this, kSpPropText42, GetLangText(29419), 0);  // "Nombre de décimales"
  page.Html.BeginFieldsRow("Limit values, Minimum", 0);
  page.Html.WritePropField({}, kSpPropMinLimit, page.Editable(), false);
  page.Html.WritePropField("Maximum", kSpPropMaxLimit, page.Editable(), true);
  ValueRow(page, *this, kSpPropSetPointSet, "Setpoint", kFieldWidth);
}

void TNodRessSetPointString::HtmlStatusRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropSetPoint, "Setpoint", kTextWidth);
}

void TNodRessSetPointString::HtmlParameterRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropSetPointSet, "Setpoint", kTextWidth);
}
