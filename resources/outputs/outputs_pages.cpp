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
// A tab caption is only the link's text. The section number given to WriteTab decides what opens,
// so it must match the one that HtmlPageSection of the same class tests.
constexpr TLangText kTabRegulation{102494};   // "Régulation"
constexpr TLangText kTabStatusFormat{259793}; // "Format de l'état"

// Captions of the sections and rows.
constexpr TLangText kTextStartup{107301};
constexpr TLangText kTextOutputDelay{107326};
constexpr TLangText kTextInputDelay{107372};
constexpr TLangText kTextAlarmsBeforeInhibition{107408};
constexpr TLangText kTextWitnessLimits{107474};
constexpr TLangText kTextMinimumMeasurement{107538};
constexpr TLangText kTextMaximum{107575};
constexpr TLangText kTextHysteresis{107592};
constexpr TLangText kTextRegulationParameters{107615};
constexpr TLangText kTextControllerType{107663};
constexpr TLangText kTextProportionalGain{107699};
constexpr TLangText kTextIntegral{107737};
constexpr TLangText kTextDerivative{107765};
constexpr TLangText kTextLoopTime{107785};
constexpr TLangText kTextValveStroke{107820};
constexpr TLangText kTextOutputParameters{107882};
constexpr TLangText kTextOutputMaximum{107922};
constexpr TLangText kTextOutputMinimum{107980};
constexpr TLangText kTextSafetyOutputPercent{108038};
constexpr TLangText kTextDrivenBy{108096};
constexpr TLangText kTextTrueLegend{108156};
constexpr TLangText kTextFalseLegend{108182};
constexpr TLangText kTextSafetyOutput{108209};
constexpr TLangText kTextConfiguration{108259};
constexpr TLangText kTextSixModes{108288};
constexpr TLangText kTextReturnDelay{108305};
constexpr TLangText kTextSafetyMode{108381};
constexpr TLangText kTextModeValue{108408};
constexpr TLangText kTextDischarge{108437};
constexpr TLangText kTextLoadShedding{108458};
constexpr TLangText kTextComfort1{108499};
constexpr TLangText kTextComfort2{108536};
constexpr TLangText kTextOtherEvents{108573};
constexpr TLangText kTextOnModeChange{108605};
constexpr TLangText kTextOnWitness{108644};
constexpr TLangText kTextIfModeNotZero{108692};
constexpr TLangText kTextOperationSetpoint{108741};
constexpr TLangText kTextStatusInput{108785};
constexpr TLangText kTextAvailableTags{108815};
constexpr TLangText kTextNewSetpoint{108851};
constexpr TLangText kTextOldSetpoint{108883};
constexpr TLangText kTextSetpoint{108915};
constexpr TLangText kTextByTheArea{108934};
constexpr TLangText kTextAutoManual{98824};
constexpr TLangText kTextAutomatic{104483};
constexpr TLangText kTextForcedClosed{92508};
constexpr TLangText kTextForcedOpen{92535};
constexpr TLangText kTextProportionalBand{104873};
constexpr TLangText kTextUnit{101266};
constexpr TLangText kTextLimitValues{208040};
// This is the same dictionary entry as kTabStatusFormat, so the tab and the heading of the section
// it opens read alike.
constexpr TLangText kTextStatusFormat{259793};
constexpr TLangText kTextUserTag{99975};

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
// The two own sections have no fixed meaning: each class gives them one in its tabs and tests the
// same number in its HtmlPageSection. A change to one of these numbers moves the regulation, the
// status format and the double output's first page together.
constexpr int32_t kSecOwn1 = 38;
constexpr int32_t kSecOwn2 = 39;
constexpr int32_t kFieldWidth = 10;
constexpr int32_t kTextWidth = 31;

// A labelled row of one property, with its editor when the page edits.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width) {
  TNod* prop = owner.PropertyNode(n);
  // A point without property n gets no row. The test comes before BeginLabelRow, so no row is left
  // open.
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
    // The caption is looked up by value. If the current value is not among the choices, nothing
    // matches and the row is left out altogether.
    for (const auto& [value, caption] : choices)
      if (value == current) page.Html.WriteTextRow(label, caption);
    return;
  }
  std::string text;
  // Bars go only between entries, and the mark stands before the value. With the choices 1 "ON"
  // and 0 "OFF" and a current value of 1, the text becomes "#1=ON|0=OFF".
  for (const auto& [value, caption] : choices) {
    if (!text.empty()) text += '|';
    if (value == current) text += '#';
    // A caption (a state text, a zone's) must not end the entry early.
    text += IntToText(value) + "=" + StrReplaceChar(caption, '|', '/');
  }
  // WritePropChoiceRow gets only the number n, so PageNode must name the owner first. It still
  // names the owner when this function returns.
  page.Html.PageNode = &owner;
  page.Html.WritePropChoiceRow(label, n, text, 0);
}

}  // namespace

// ---- intrusion alarm ---------------------------------------------------------

void TNodRessAlarm::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Leaving the tab out only removes the link. The section number arrives with the request, so
  // HtmlPageSection tests the level again.
  if (page.Installer()) page.Html.WriteTab(kTabParameters, this, kSecParameters, 0, {});
}

// Runs the base class's section first, then adds this class's rows for sections 10 and 13. Any
// other section, or section 13 below the installer's level, ends with what the base class wrote.
void TNodRessAlarm::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if (page.Section() != kSecParameters || !page.Installer()) return;
  TNodAttribZone* zone = Zone();
  ChoiceRow(page, *this, kAlmPropAlarmMode, kTextStartup,
            {{0, kTextByTheArea.Str() + " " +
                     (zone != nullptr ? zone->GetCaption() : std::string("???"))},
             {1, "H24"}},
            alarm_mode_);
  ValueRow(page, *this, kAlmPropOutDelay, kTextOutputDelay, kFieldWidth);
  ValueRow(page, *this, kAlmPropInDelay, kTextInputDelay, kFieldWidth);
  ValueRow(page, *this, kAlmPropAlarmMax, kTextAlarmsBeforeInhibition, kFieldWidth);
  ValueRow(page, *this, kAlmPropNot, TLangText{102645} /* "Ã‰tat au repos" */, 0);
}

// ---- PID and valves --------------------------------------------------------------

void TNodRessPID::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTab(kTabRegulation, this, kSecOwn1, 0, {});
}

// Writes the regulation page from top to bottom: forcing, limits of the measurement, then the
// controller's coefficients. The controller kind decides which coefficients appear, and
// HtmlRegulationRows lets a derived class add rows at the end.
void TNodRessPID::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // The WritePropField calls below pass property numbers without a node, so PageNode has to be
  // this point before the first of them.
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if (page.Section() != kSecOwn1 || !page.Installer()) return;
  // Here 1 is automatic, while 0 and 2 force the output closed and open. The pilot wire uses -1
  // for automatic, so the two lists cannot be exchanged.
  ChoiceRow(page, *this, kPidPropManual, kTextAutoManual,
            {{0, kTextForcedClosed.Str()}, {1, kTextAutomatic.Str()}, {2, kTextForcedOpen.Str()}},
            manual_);
  page.Html.WriteSectionRow(kTextWitnessLimits);
  // The fields up to the one whose last argument is true share this row. A field added at the end
  // must take over that true.
  page.Html.BeginFieldsRow(kTextUnit, 0);
  page.Html.WritePropField({}, kPidPropUnit, page.Editable(), false);
  page.Html.WritePropField(GetLangText(29419)  /* "Nombre de décimales" */, kPidPropDecimal, page.Editable(), true);
  page.Html.BeginFieldsRow(kTextMinimumMeasurement, 0);
  page.Html.WritePropField({}, kPidPropWMin, page.Editable(), false);
  page.Html.WritePropField(kTextMaximum, kPidPropWMax, page.Editable(), false);
  page.Html.WritePropField(kTextHysteresis, kPidPropWHysteresis, page.Editable(), true);
  page.Html.WriteSectionRow(kTextRegulationParameters);
  std::vector<std::pair<int32_t, std::string>> kinds;
  // The loop index is both the stored kind and the argument of PidKindText, so the select offers
  // kinds 0 to 5 in that order.
  for (int k = 0; k <= 5; ++k) kinds.emplace_back(k, PidKindText(k));
  const int kind = pid_.Kind;
  ChoiceRow(page, *this, kPidPropKind, kTextControllerType, kinds, kind);
  // Kinds 0 to 2 caption the coefficient as a gain and kinds 3 to 5 as a proportional band. The
  // property behind the row is kPidPropCoefP in both cases.
  ValueRow(page, *this, kPidPropCoefP, kind <= 2 ? kTextProportionalGain : kTextProportionalBand,
           kFieldWidth);
  // Kinds 0 and 3 have no integral row, and only 2 and 5 have a derivative one. Kind 4, for
  // example, shows the proportional band and the integral, then goes on to the loop time.
  if (kind != 0 && kind != 3) ValueRow(page, *this, kPidPropCoefI, kTextIntegral, kFieldWidth);
  if (kind == 2 || kind == 5) ValueRow(page, *this, kPidPropCoefD, kTextDerivative, kFieldWidth);
  ValueRow(page, *this, kPidPropLoopTime, kTextLoopTime, kFieldWidth);
  // Called last, so that a derived class's rows follow the loop time inside the same section.
  HtmlRegulationRows(page);
}

// Runs at the end of TNodRessPID::HtmlPageSection, after its tests of section and level, so
// neither is repeated here.
void TNodRess_PID_SVAxxx::HtmlRegulationRows(TRessPage& page) {
  ValueRow(page, *this, kPidPropRangeDelay, kTextValveStroke, kFieldWidth);
}

// Puts the PID's regulation rows in the left column and the output's limits in the right one.
void TNodRessXXX_AV::HtmlPageSection(TRessPage& page) {
  // The columns are opened only when the PID's own test of section and level will pass too. Other
  // sections go straight to the base class, without an empty second column.
  if (page.Section() != kSecOwn1 || !page.Installer()) return TNodRessPID::HtmlPageSection(page);
  page.BeginColumns();
  TNodRessPID::HtmlPageSection(page);
  page.NextColumn();
  page.Html.PageNode = this;
  page.Html.WriteSectionRow(kTextOutputParameters);
  ValueRow(page, *this, kAvPropMaximum, kTextOutputMaximum, kFieldWidth);
  ValueRow(page, *this, kAvPropMinimum, kTextOutputMinimum, kFieldWidth);
  ValueRow(page, *this, kAvPropDefAO, kTextSafetyOutputPercent, kFieldWidth);
  page.EndColumns();
}

void TNodRess_SVAxxx::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // For this valve the level is tested for the status section too: below the installer's level,
  // only the base class's part is written.
  if (page.Section() != kSecStatus || !page.Installer()) return;
  page.Html.PageNode = this;
  page.StatusRow(*this, false);
  // The resources that command the valve hold an alias to it.
  RestartSubscriberScan();
  TMethode method;
  while (NextSubscriberOfClass(TNodAlias::StaticClass(), method)) {
    // The subscriber's data is taken as a TObject first, and dynamic_cast then yields null if that
    // object is not a node.
    auto* alias = dynamic_cast<TNod*>(static_cast<TObject*>(method.data));
    auto* owner = alias != nullptr ? NodCast<TNodRess>(alias->Parent()) : nullptr;
    // Only an alias whose parent is a resource gives a row; other holders are passed over. Rows
    // are counted by alias, not by owner.
    if (owner == nullptr) continue;
    page.Html.BeginLabelRow(kTextDrivenBy, 0);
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

// Serves both outputs with the same rows. The section number selects the output, and the offset
// derived from it selects its properties.
void TNodRessKelBus_SV2DO::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) return page.StatusRow(*this, true);
  if ((page.Section() != kSecOwn1 && page.Section() != kSecOwn2) || !page.Installer()) return;
  // The second output's properties lie kDoSecondOffset above the first's. Section 38 gives i = 0
  // and base = 0; section 39 gives i = 1 and base = kDoSecondOffset, so each DO1 number plus base
  // reaches the second output. The same i picks its two legends.
  const int i = page.Section() == kSecOwn1 ? 0 : 1;
  const int32_t base = i * kDoSecondOffset;
  page.ForcingRowDigital(PropertyNode(kDoPropDO1Manual + base), false_[i], true_[i]);
  ValueRow(page, *this, kDoPropDO1True + base, kTextTrueLegend, kTextWidth);
  ValueRow(page, *this, kDoPropDO1False + base, kTextFalseLegend, kTextWidth);
  ValueRow(page, *this, kDoPropDO1Def + base, kTextSafetyOutput, 0);
}

// ---- pilot wire --------------------------------------------------------------------

namespace {

// The mode choices: -1 "Automatic", the four modes, and with six modes the
// two Comfort minus ones.
std::vector<std::pair<int32_t, std::string>> ModeChoices(bool six) {
  // Automatic is -1 because the numbers from 0 up are modes and also the indexes into
  // kTextOutModes.
  std::vector<std::pair<int32_t, std::string>> choices{{-1, kTextAutomatic.Str()}};
  for (int m = 0; m < (six ? kFpModeCount : 4); ++m) choices.emplace_back(m, Lang(kTextOutModes[m]));
  return choices;
}

std::string ModeValueText(bool six) {
  std::string text;
  // Lists only the real modes, without the -1 of ModeChoices, in the form "0:first, 1:second". The
  // bound must stay the same as in ModeChoices, so that the legend and the selects agree.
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
  // The status section has no level test: the mode row is written for whoever opens it, and
  // page.Editable() decides between a select and plain text.
  if (page.Section() == kSecStatus) {
    page.StatusRow(*this, false);
    ChoiceRow(page, *this, kFpPropManual, kTextAutoManual, ModeChoices(six_), manual_);
    page.Html.WriteRuleRow();
    return;
  }
  if (page.Section() != kSecParameters || !page.Installer()) return;
  page.Html.WriteSectionRow(kTextConfiguration);
  ValueRow(page, *this, kFpPropSix, kTextSixModes, 0);
  ValueRow(page, *this, kFpPropManualDelay, kTextReturnDelay,
           kFieldWidth);
  // The safety mode uses the same list as the manual mode, so -1 can be chosen here too.
  ChoiceRow(page, *this, kFpPropDefValue, kTextSafetyMode, ModeChoices(six_), def_value_);
  page.Html.WriteTextRow(kTextModeValue, ModeValueText(six_));
  // With four modes the page ends here. A row meant for both variants has to be written before
  // this line.
  if (!six_) return;
  page.Html.WriteSectionRow(kTextDischarge);
  page.Html.BeginLabelRow(kTextLoadShedding, 0);
  // The load is passed as not editable even on a page that edits, unlike the two thresholds below
  // it.
  page.Html.WriteNodValue(PropertyNode(kFpPropLoad), false, kFieldWidth);
  page.Html.EndLabelRow();
  // A threshold wired from elsewhere is only shown.
  for (const auto& [n, label] : {std::pair{kFpPropLoadLimit1, kTextComfort1},
                                 std::pair{kFpPropLoadLimit2, kTextComfort2}}) {
    TNod* pin = PropertyNode(n);
    // A missing threshold pin is skipped before its row is opened.
    if (pin == nullptr) continue;
    page.Html.BeginLabelRow(label, 0);
    page.Html.WriteNodValue(pin, page.Editable() && !NodIsPublic(pin), kFieldWidth);
    page.Html.EndLabelRow();
  }
}

void TNodRessBasic_FP::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRess::HtmlEventSection(page, editable);
  page.Html.PageNode = this;
  page.Html.WriteSectionRow(kTextOtherEvents);
  for (const auto& [n, label] : {std::pair{kFpPropEvModeChange, kTextOnModeChange},
                                 std::pair{kFpPropEvWitnessUp, kTextOnWitness},
                                 std::pair{kFpPropEvFPPowered, kTextIfModeNotZero}}) {
    page.Html.BeginLabelRow(label, 0);
    // The editor follows the caller's argument. ValueRow asks the page instead, so it cannot be
    // used for these rows.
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

// Handles the section numbers, the level tests and the headings for the three kinds of setpoint.
// The derived classes supply only the rows, through HtmlStatusRows and HtmlParameterRows.
void TNodRessSetPoint_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus:
      HtmlStatusRows(page);
      // The rows just written belong to the derived class and may have moved PageNode, so it is
      // set again before the status row.
      page.Html.PageNode = this;
      page.StatusRow(*this, true);
      return;
    case kSecParameters:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow(kTextOperationSetpoint);
      HtmlParameterRows(page);
      return;
    case kSecOwn1:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow(kTextStatusFormat);
      ValueRow(page, *this, kSpPropKeyStrEtat, kTextStatusInput, 100);
      page.Html.WriteSectionRow(kTextAvailableTags);
      page.Html.WriteTextRow("^1", kTextUserTag);
      page.Html.WriteTextRow("^2", kTextNewSetpoint);
      page.Html.WriteTextRow("^3", kTextOldSetpoint);
      // The unit tag is listed only for a setpoint that reports having one through HasUnitTag.
      if (HasUnitTag()) page.Html.WriteTextRow("^4", kTextUnit);
      return;
    default:
      return;
  }
}

void TNodRessSetPointDigital::HtmlStatusRows(TRessPage& page) {
  // The point's own two texts serve as captions, so a change of legend shows up in this select.
  // The stored boolean becomes 1 or 0 to match one of the entries.
  ChoiceRow(page, *this, kSpPropSetPoint, kTextSetpoint, {{1, true_str_}, {0, false_str_}},
            set_point_ ? 1 : 0);
}

void TNodRessSetPointDigital::HtmlParameterRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropText41, kTextTrueLegend, kTextWidth);
  ValueRow(page, *this, kSpPropText42, kTextFalseLegend, kTextWidth);
  // This select edits kSpPropSetPointSet, a different property from the kSpPropSetPoint of the
  // status section, though both rows carry the same caption.
  ChoiceRow(page, *this, kSpPropSetPointSet, kTextSetpoint, {{1, true_str_}, {0, false_str_}},
            set_point_set_ ? 1 : 0);
}

void TNodRessSetPointAnalog::HtmlStatusRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropSetPoint, kTextSetpoint, kFieldWidth);
}

void TNodRessSetPointAnalog::HtmlParameterRows(TRessPage& page) {
  // The numbers kSpPropText41 and kSpPropText42 depend on the class: here they hold the unit and
  // the number of decimals, in the digital setpoint the true and false legends.
  page.UnitRow(PropertyNode(kSpPropSetPoint), PropertyNode(kSpPropText41), 0xF, GetCaption());
  // The two limit fields below are found by number through PageNode, so it is set back to this
  // point after UnitRow.
  page.Html.PageNode = this;
  ValueRow(page, *this, kSpPropText42, GetLangText(29419), 0);  // "Nombre de décimales"
  page.Html.BeginFieldsRow(kTextLimitValues, 0);
  page.Html.WritePropField({}, kSpPropMinLimit, page.Editable(), false);
  page.Html.WritePropField(kTextMaximum, kSpPropMaxLimit, page.Editable(), true);
  ValueRow(page, *this, kSpPropSetPointSet, kTextSetpoint, kFieldWidth);
}

void TNodRessSetPointString::HtmlStatusRows(TRessPage& page) {
  ValueRow(page, *this, kSpPropSetPoint, kTextSetpoint, kTextWidth);
}

void TNodRessSetPointString::HtmlParameterRows(TRessPage& page) {
  // As in the other setpoints, the parameters edit kSpPropSetPointSet and the status section edits
  // kSpPropSetPoint.
  ValueRow(page, *this, kSpPropSetPointSet, kTextSetpoint, kTextWidth);
}
