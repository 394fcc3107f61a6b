// The flow meter's page sections, its icon record and its sprite.
#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/flow_meter.h"
#include "logic/blocks/fnct_flow.h"
#include "logic/blocks/fnct_ids.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_sprite.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// These numbers link the tab, the sub-window address, the section switch and the form handler;
// each must be the same in all of them.
enum : int32_t { kSecStatus = 10, kSecParameters = 13, kSecInitialization = 38 };
// The code the "Yes" button submits, which HandleFormAction expects back.
constexpr uint8_t kButtonYes = 1;
constexpr uint32_t kTextFlowParameters = 10179;
constexpr uint32_t kTextFlowMinThreshold = 14354;     // "Minimum threshold"
constexpr uint32_t kTextFlowMaximum = 415597;         // "Maximum"
constexpr uint32_t kTextFlowHysteresis = 43945;       // "Hysteresis"
constexpr uint32_t kTextFlowInitialization = 376177;  // "Initialization"
constexpr uint32_t kTextFlowCoefficient = 335540;     // "Coefficient"
constexpr uint32_t kTextFlowPeriod = 207860;          // "Calculation period"
constexpr uint32_t kTextFlowVolumeUnit = 207930;      // "Unité de volume"
constexpr uint32_t kTextFlowTimeUnit = 207990;        // "Unité de temps"
constexpr uint32_t kTextFlowIntegers = 29322;         // "Number of integers"
constexpr uint32_t kTextFlowDecimals = 29419;         // "Number of decimals"
constexpr uint32_t kTextFlowLimits = 208040;          // "Limit values, Minimum"
constexpr uint32_t kTextFlowInitialize = 208120;      // "Initialiser le calcul"
constexpr uint32_t kTextFlowConfirmation = 208200;    // "Confirmation"
constexpr uint32_t kTextFlowYes = 7472;
constexpr uint32_t kTextFlowNo = 7451;
constexpr uint32_t kPictureRessFlow = 3351875;

// A select of dictionary texts on property n (option values 0..).
void SelectField(TRessPage& page, TNod& owner, int32_t n, std::span<const uint32_t> texts) {
  TNod* prop = owner.PropertyNode(n);
  // Without a property node the field is left out, while the caller still closes its row.
  if (prop == nullptr) return;
  const int32_t current = prop->AsLong();
  if (!page.Editable()) {
    // A reader without edit rights gets plain text, and a value outside the list shows nothing.
    if (current >= 0 && size_t(current) < texts.size())
      page.Html.WriteText(GetLangText(texts[size_t(current)]));
    return;
  }
  // The select carries the property's full path, tying the choice to that node.
  page.Html.BeginSelect(1, 0, false, {}, false, prop->FullPath());
  // Option values are positions in the list, so the texts must stand in the order of the stored
  // numbers: time unit 2 selects the third text, the hour.
  for (size_t i = 0; i < texts.size(); ++i)
    page.Html.WriteOption(IntToText(int32_t(i)), GetLangText(texts[i]), {}, int32_t(i) == current);
  page.Html.EndSelect();
}

}  // namespace

void TNodRessFlow::IconRecord(TRessIconRecord& out) {
  // The base fills the whole record first; the two fields after it would be overwritten in the
  // other order.
  TNodRess::IconRecord(out);
  out.KindTextId = kTextFnctFamMeasure;
  out.Picture = kPictureRessFlow;
}

const TNodClass* TNodRessFlow::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteFlow);
}

void TNodRessFlow::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() == nullptr) return;
  // Brings the threshold state up to date with flow_ before it is copied for the sprite.
  UpdateThresholds();
  // A named local keeps the text alive until ShowAnalog has returned.
  const std::string unit = unit_ + "/" + kFlowTimeUnitSuffix[time_unit_ & 3];
  TRessAnalogShow show;
  // The same fallbacks as in ValueText: 0 integer digits and 2 decimals once the property nodes
  // are gone.
  show.IntegerDigits = integer_ != nullptr ? integer_->Value() : 0;
  show.Decimals = decimal_ != nullptr ? decimal_->Value() : 2;
  show.ThresholdState = thresholds_.State;
  show.Unit = unit;
  show.Low = thresholds_.Low;
  show.High = thresholds_.High;
  show.Hysteresis = thresholds_.Hysteresis;
  show.RangeMin = min_limit_;
  show.RangeMax = max_limit_;
  show.Value = flow_;
  SpriteChild()->ShowAnalog(page, show);
}

void TNodRessFlow::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer())
    page.Html.WriteTabId(kTextFlowParameters, this, kSecParameters, 0, {});
}

void TNodRessFlow::HtmlWitnessSection(TRessPage& page, bool editable) {
  // WritePropField receives only a property index, so PageNode has to say whose property it is.
  page.Html.PageNode = this;
  page.Html.BeginFieldsRow(GetLangText(kTextFlowMinThreshold), 0);
  page.Html.WritePropField({}, kPropWMin, editable, false);
  page.Html.WritePropField(GetLangText(kTextFlowMaximum), kPropWMax, editable, false);
  // The last field of a row passes true, where the others pass false; there is no separate call to
  // end a fields row.
  page.Html.WritePropField(GetLangText(kTextFlowHysteresis), kPropWHysteresis, editable, true);
  // The common witness fields come last, below the thresholds.
  TNodRess::HtmlWitnessSection(page, editable);
}

void TNodRessFlow::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  switch (page.Section()) {
    case kSecStatus:
      page.StatusRow(*this);
      // The button only opens the question in a sub-window; nothing restarts until that form is
      // submitted.
      if (MayCommand(page.UserLevel(), NodCast<TNodUser>(html.User))) {
        html.WriteSectionRow(GetLangText(kTextFlowInitialization));
        html.BeginLabelRow({}, 0);
        html.WriteScriptButton(
            OpenSubWindowScript(JSEscapeUrl(html.NodURL(this, kSecInitialization, {})), {}, 400,
                                100, false, false),
            GetLangText(kTextFlowInitialize), {}, 0);
        html.EndLabelRow();
      }
      return;
    case kSecParameters: {
      // Hiding the tab does not stop a request for this section number, so the level is tested
      // here too.
      if (!page.Installer()) return;
      html.BeginLabelRow(GetLangText(kTextFlowCoefficient), 0);
      html.WriteNodValue(PropertyNode(kPropCoef), edit, 10);
      html.EndLabelRow();
      html.BeginLabelRow(GetLangText(kTextFlowPeriod), 0);
      SelectField(page, *this, kPropPeriod, kTextFnctFlowPeriods);
      html.EndLabelRow();
      html.BeginFieldsRow(GetLangText(kTextFlowVolumeUnit), 0);
      html.WritePropField({}, kPropUnit, edit, false);
      html.WriteMarkup("&nbsp;");
      html.WriteText(GetLangText(kTextFlowTimeUnit));
      html.WriteMarkup("&nbsp;");
      // The order must match the stored values 0 to 3, which also index the seconds and suffix
      // tables used by Output and ValueText.
      static constexpr uint32_t kUnits[] = {kTextFnctSecond, kTextFnctMinute, kTextFnctHour,
                                            kTextFnctDay};
      SelectField(page, *this, kPropTimeUnit, kUnits);
      html.WritePropField(GetLangText(kTextFlowIntegers), kPropInteger, edit, false);
      html.WritePropField(GetLangText(kTextFlowDecimals), kPropDecimal, edit, true);
      html.BeginFieldsRow(GetLangText(kTextFlowLimits), 0);
      html.WritePropField({}, kPropMinLimit, edit, false);
      html.WritePropField(GetLangText(kTextFlowMaximum), kPropMaxLimit, edit, true);
      return;
    }
    case kSecInitialization:
      // The sub-window's compact question, a page of its own.
      if (!MayCommand(page.UserLevel(), NodCast<TNodUser>(html.User))) return;
      // Drops what the base section has already written, so that the question stands alone in its
      // window.
      html.Clear();
      html.SetCompact();
      html.BeginForm(GetLangText(kTextFlowConfirmation), IconID(), false, false, 0,
                     kSecInitialization, this);
      html.BeginFullHeightFormTable(300, 0);
      html.BeginLabelRow(std::string(GetLangText(kTextFlowInitialize)) + " ?", 0);
      html.WriteSubmitButtonStr(kButtonYes, GetLangText(kTextFlowYes), {}, 0, 1);
      // "No" closes the window by script and submits nothing.
      html.WriteScriptButton("WThisWinDoClose();", GetLangText(kTextFlowNo), {}, 0);
      html.EndLabelRow();
      html.EndFullHeightTable();
      html.EndPage();
      return;
    default:
      return;
  }
}

bool TNodRessFlow::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base gets the first chance; an action it handled must not be treated twice.
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The restart needs the right section, the "Yes" code, a user allowed to command and a genuine
  // post. If one is absent, the action is reported as unhandled.
  if (argument != kSecInitialization || code != kButtonYes ||
      !MayCommand(page.UserLevel(), NodCast<TNodUser>(page.Html.User)) ||
      !page_access::IsGenuinePost(page.Html))
    return false;
  // This only raises the flag, so Flow keeps its old value until Cycle carries out the restart.
  Restart();
  page.Html.Clear();
  page.Html.BeginPage({}, 0, false, 3);
  // The answer is an otherwise empty page whose load script reloads the parent.
  page.Html.AddOnLoad("VUMO.H.reload(parent);");
  return true;
}
