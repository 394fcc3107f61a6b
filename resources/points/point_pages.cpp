// The page sections of the basic points: the status section (10) with the
// forcing and, for analog points, the thresholds; for level 3 the input
// processing (38) and output processing (39) sections; the analog
// threshold fields of the witness section.
#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/point_ids.h"
#include "resources/points/text_point.h"
#include "tree/values/pins.h"
#include "web/pages/pin_rows.h"
#include "web/toolkit/html_buffer.h"

namespace {

// A tab carries one of these numbers and HtmlPageSection switches on it, so a new section needs
// its number in both places.
constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecInput = 38;
constexpr int32_t kSecOutput = 39;
constexpr int32_t kFieldWidth = 10;
// Equal to kPointStateTextMax, the longest legend a digital point keeps. The forced text of a text
// point may be longer, up to kPointTextMax.
constexpr int32_t kTextWidth = 31;

// Texts of the sections (the dictionary has no entry for them).
constexpr TLangText kTxtInputProcessing{96127};  // "Traitement de l'entrée"
constexpr TLangText kTxtOutputProcessing{96169};  // "Traitement de la sortie"
constexpr TLangText kTxtOperationValue{96213};  // "Valeur d'exploitation"
constexpr TLangText kTxtTrueLegend{96253};  // "Légende Vrai"
constexpr TLangText kTxtFalseLegend{96280};  // "Légende Faux"
constexpr TLangText kTxtDelayUp{96308};  // "Retard Faux>Vrai (s)"
constexpr TLangText kTxtDelayDown{96352};  // "Retard Vrai>Faux (s)"
constexpr TLangText kTxtMinTrue{96396};  // "Durée minimale Vrai (s)"
constexpr TLangText kTxtMaxTrue{96448};  // "Durée maximale Vrai (s)"
constexpr TLangText kTxtMaxThreshold{96500};  // "Seuil maximal"
constexpr TLangText kTxtMinThreshold{96534};  // "Seuil minimal"
constexpr TLangText kTxtThresholdHysteresis{96568};  // "Hystérésis des seuils"
// A plain string, because it reads the same in each language.
constexpr std::string_view kTxtConversion = "Conversion F(x)=Ax+B";
constexpr TLangText kTxtIntegers{96614};  // "Nombre d'entiers"
constexpr TLangText kTxtDecimals{96652};  // "Nombre de décimales"
constexpr TLangText kTxtLimits{96693};  // "Valeurs limites, minimum"
constexpr std::string_view kTxtMaximum = "Maximum";
constexpr TLangText kTxtHysteresis{96742};  // "Hystérésis"
constexpr TLangText kTxtBeginningValue{96766};  // "Valeur initiale"
// These two are numeric ids that GetLangText resolves when the row is written, unlike the
// TLangText constants above.
constexpr uint32_t kTxtValue = 9578;
constexpr uint32_t kTxtLink = 17608;

// A value row of one property with an editor when the page edits.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width) {
  // Looked up before the row is opened, so a point without this property gets no label with an
  // empty cell.
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  page.Html.BeginLabelRow(label, 0);
  page.Html.WriteNodValue(prop, page.Editable(), width);
  page.Html.EndLabelRow();
}

// The field is given by number without its owner, so PageNode must already be the point. Pass last
// as true for the final field of a BeginFieldsRow group, since no separate end call follows.
void Field(TRessPage& page, std::string_view label, int32_t n, bool last) {
  page.Html.WritePropField(label, n, page.Editable(), last);
}

// The edit row of a local variable's "InLink" pin.
void BeginningValue(TRessPage& page, TNodPropIO* in_link) {
  // The heading is written before the null test, so a point without the pin still shows the title,
  // with no row under it.
  page.Html.WriteSectionRow(kTxtBeginningValue);
  if (in_link == nullptr) return;
  page.Html.BeginLabelRow(GetLangText(kTxtLink), 0);
  HtmlPinEditRow(page.Html, in_link, false);
  page.Html.EndLabelRow();
}

}  // namespace

void TNodRessBasic::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Hiding the tabs is not enough, as the section number can be asked for without them;
  // HtmlPageSection therefore tests Installer() again for both.
  if (!page.Installer()) return;
  page.Html.WriteTab(kTxtInputProcessing, this, kSecInput, 0, {});
  page.Html.WriteTab(kTxtOutputProcessing, this, kSecOutput, 0, {});
}

// ---- digital -------------------------------------------------------------------

void TNodRessBasicDigital_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // Set once the base class has written its part, so that the rows below refer to this point.
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus:
      page.StatusRow(*this);
      // The false text goes before the true text; swapped, the choices would carry each other's
      // legend. The input section offers the same row.
      page.ForcingRowDigital(PropertyNode(kDigPropManual), FalseStr(), TrueStr());
      return;
    case kSecInput:
      if (!page.Installer()) return;
      // Filled by the concrete class: TNodRessDigital writes the row of its InLink pin there.
      HtmlInputSection(page);
      page.Html.WriteSectionRow(kTxtOperationValue);
      page.ForcingRowDigital(PropertyNode(kDigPropManual), FalseStr(), TrueStr());
      ValueRow(page, *this, kDigPropTrueStr, kTxtTrueLegend, kTextWidth);
      ValueRow(page, *this, kDigPropFalseStr, kTxtFalseLegend, kTextWidth);
      return;
    case kSecOutput:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow(kTxtOutputProcessing);
      // Up is the change from false to true, down the one from true to false. The minimum and
      // maximum below bound the time spent at true.
      ValueRow(page, *this, kDigPropOutUpDelay, kTxtDelayUp, kFieldWidth);
      ValueRow(page, *this, kDigPropOutDownDelay, kTxtDelayDown, kFieldWidth);
      ValueRow(page, *this, kDigPropOutMinDelay, kTxtMinTrue, kFieldWidth);
      ValueRow(page, *this, kDigPropOutMaxDelay, kTxtMaxTrue, kFieldWidth);
      HtmlOutputSection(page);
      return;
    default:
      return;
  }
}

void TNodRessDigital::HtmlInputSection(TRessPage& page) {
  BeginningValue(page, InLink());
}

// ---- analog --------------------------------------------------------------------

void TNodRessBasicAnalog_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus:
      page.StatusRow(*this);
      // Forcing an analog point takes two properties, the mode and the value to use, where the
      // digital row needs the mode alone.
      page.ForcingRowAnalog(PropertyNode(kAnaPropManual), PropertyNode(kAnaPropManualVal), Unit());
      ValueRow(page, *this, kAnaPropWMax, kTxtMaxThreshold, kFieldWidth);
      ValueRow(page, *this, kAnaPropWMin, kTxtMinThreshold, kFieldWidth);
      ValueRow(page, *this, kAnaPropWHysteresis, kTxtThresholdHysteresis, kFieldWidth);
      return;
    case kSecInput:
      if (!page.Installer()) return;
      HtmlInputSection(page);
      page.Html.WriteSectionRow(kTxtConversion);
      // InFA is the A and InFB the B of the heading: with 2 and 1, an input of 10 becomes 21.
      page.Html.WriteCoefficientsRow(kAnaPropInFA, kAnaPropInFB, kAnaPropFArgs, 0, 1);
      page.ForcingRowAnalog(PropertyNode(kAnaPropManual), PropertyNode(kAnaPropManualVal), Unit());
      page.Html.WriteSectionRow(kTxtOperationValue);
      page.UnitRow(PropertyNode(kAnaPropValue), PropertyNode(kAnaPropUnit), 0xF, GetCaption());
      // The row's own label names the first field, which is why that field gets an empty one. The
      // third field ends the group.
      page.Html.BeginFieldsRow(kTxtIntegers, 0);
      Field(page, {}, kAnaPropInteger, false);
      Field(page, kTxtDecimals, kAnaPropDecimal, false);
      Field(page, kTxtHysteresis, kAnaPropHysteresis, true);
      page.Html.BeginFieldsRow(kTxtLimits, 0);
      Field(page, {}, kAnaPropMinLimit, false);
      Field(page, kTxtMaximum, kAnaPropMaxLimit, true);
      return;
    case kSecOutput:
      if (!page.Installer()) return;
      page.Html.WriteSectionRow(kTxtConversion);
      // The output has its own A and B but shares FArgs with the input conversion, so a change
      // made in one section shows in the other.
      page.Html.WriteCoefficientsRow(kAnaPropOutFA, kAnaPropOutFB, kAnaPropFArgs, 0, 1);
      HtmlOutputSection(page);
      return;
    default:
      return;
  }
}

void TNodRessBasicAnalog_::HtmlWitnessSection(TRessPage& page, bool editable) {
  page.Html.PageNode = this;
  // The thresholds come before the base class's witness rows. Whether they can be edited is
  // decided by the caller's editable, not by page.Editable().
  page.Html.BeginFieldsRow(kTxtMinThreshold, 0);
  page.Html.WritePropField({}, kAnaPropWMin, editable, false);
  page.Html.WritePropField(kTxtMaximum, kAnaPropWMax, editable, false);
  page.Html.WritePropField(kTxtHysteresis, kAnaPropWHysteresis, editable, true);
  TNodRess::HtmlWitnessSection(page, editable);
}

void TNodRessAnalog::HtmlInputSection(TRessPage& page) {
  BeginningValue(page, InLink());
}

// ---- text ----------------------------------------------------------------------

void TNodRessBasicString_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // A text point adds rows to the status section alone, so there is no switch and no installer
  // test here.
  if (page.Section() != kSecStatus) return;
  page.Html.PageNode = this;
  page.StatusRow(*this);
  // No value node and no unit: the text to force is not a number and has its own row below.
  page.ForcingRowAnalog(PropertyNode(kStrPropManual), nullptr, {});
  // Edits the text that Cycle puts out while Manual is not 0.
  ValueRow(page, *this, kStrPropTrueStr, GetLangText(kTxtValue), kTextWidth);
}

void TNodRessString::HtmlInputSection(TRessPage& page) {
  BeginningValue(page, InLink());
}
