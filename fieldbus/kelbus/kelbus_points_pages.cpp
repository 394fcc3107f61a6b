// The points' own rows in their resource pages: the input section (38) and
// the output section (39) that the point bases open for installers.
//  - DI: "Input Parameters": integration time, minimum pulse, counting
//    front, rest state.
//  - DO and AO: the command link (the InLink pin); their output parameters
//    (rest state and safety value of a DO, safety value of an AO).
//  - AI: noise filter, offset and, unless the module converts itself,
//    the conversion type.
//  - The display-mode output: its display mode.
#include <string>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_identity.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_page.h"
#include "tree/values/conversions.h"
#include "tree/values/pins.h"
#include "web/pages/pin_rows.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kChoiceWidth = 220;
constexpr int32_t kNumberWidth = 10;

// Integration times offered, in ms, by index: modules before version 2.0,
// then later ones.
constexpr int32_t kIntegrationOld[8] = {1, 2, 5, 10, 25, 100, 200, 250};
constexpr int32_t kIntegrationNew[8] = {1, 50, 100, 200, 500, 1000, 2000, 5000};

// "#" marks the current choice.
void AddChoice(std::string& choices, int value, int current, std::string_view text) {
  if (!choices.empty()) choices += "|";
  if (value == current) choices += "#";
  choices += std::to_string(value) + "=" + std::string(text);
}

int32_t PropInt(TNod& owner, int32_t n) {
  TNod* prop = owner.PropertyNode(n);
  return prop != nullptr ? prop->AsLong() : 0;
}

void RestStateRow(THTMLBuffer& html, TNod& owner, int32_t n, uint32_t zero, uint32_t one) {
  std::string choices;
  const int current = PropInt(owner, n) != 0 ? 1 : 0;
  AddChoice(choices, 0, current, Lang(zero));
  AddChoice(choices, 1, current, Lang(one));
  html.WritePropChoiceRow(Lang(kTextKelBusRestState), n, choices, kChoiceWidth);
}

void CheckBoxRow(TRessPage& page, TNod& owner, uint32_t label, int32_t n) {
  page.Html.WriteNodCheckBoxRow(Lang(label), page.Editable(), owner.PropertyNode(n));
}

// The editor of the point's command pin.
void CommandLinkRows(TRessPage& page, TNodPropIO* in_link) {
  page.Html.WriteSectionRowId(kTextKelBusCommandLink);
  if (in_link == nullptr) return;
  page.Html.BeginLabelRow(Lang(kTextKelBusCommandLink), 0);
  HtmlPinEditRow(page.Html, in_link, false);
  page.Html.EndLabelRow();
}

}  // namespace

void TNodRessKelBus_DI::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  const TNodRessKelBusSite* site = SiteOf(this);
  const uint8_t version = site != nullptr ? site->Identity().Bytes[TKelBusIdentity::kVersion] : 0;
  const int32_t* times = version < 0x20 ? kIntegrationOld : kIntegrationNew;
  std::string choices;
  for (int i = 0; i < 8; ++i) AddChoice(choices, i, integration_, std::to_string(times[i]) + " ms");
  html.WritePropChoiceRow(Lang(kTextKelBusIntegration), kKelBusDIPropIntegration, choices,
                          kChoiceWidth);
  html.WritePropSecondsRowId(kTextKelBusMinPulse, kKelBusDIPropMinPulse);
  CheckBoxRow(page, *this, kTextKelBusFall, kKelBusDIPropFall);
  RestStateRow(html, *this, kKelBusDIPropNot, kTextKelBusClose, kTextKelBusOpen);
}

void TNodRessKelBus_DO::HtmlInputSection(TRessPage& page) {
  page.Html.PageNode = this;
  CommandLinkRows(page, InLink());
}

void TNodRessKelBus_DO::HtmlOutputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusOutputParameters);
  RestStateRow(html, *this, kKelBusDOPropNotDO, kTextKelBusOpen, kTextKelBusClose);
  CheckBoxRow(page, *this, kTextKelBusSafetyValue, kKelBusDOPropDefDO);
}

void TNodRessKelBus_AI::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  CheckBoxRow(page, *this, kTextKelBusNoiseFilter, kKelBusAIPropFilter);
  html.WritePropInputRowId(kTextKelBusOffset, kKelBusAIPropOffset, kNumberWidth);
  const TNodRessKelBusSite* site = SiteOf(this);
  const std::string_view module =
      site != nullptr ? KelBusKind(site->TypeIndex()).Name : std::string_view();
  // These modules give the measure itself.
  if (module == "IAV" || module == "Zorizu") return;
  std::string choices;
  ConvertChoiceText(convert_, choices);
  if (!choices.empty() && choices.back() == '|') choices.pop_back();
  html.WritePropChoiceRow(Lang(kTextKelBusConversionType), kKelBusAIPropConvert, choices,
                          kChoiceWidth);
}

void TNodRessKelBus_AO::HtmlInputSection(TRessPage& page) {
  page.Html.PageNode = this;
  CommandLinkRows(page, InLink());
}

void TNodRessKelBus_AO::HtmlOutputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteCaptionRow(Lang(kTextKelBusOutputLimited));
  html.WriteSectionRowId(kTextKelBusOutputParameters);
  html.WritePropInputRowId(kTextKelBusSafetyPercent, kKelBusAOPropDefAO, kNumberWidth);
}

void TNodRessKelBus_AOAF::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  std::string choices;
  for (int mode = 0; mode < 4; ++mode) {
    AddChoice(choices, mode, ScreenMode(), Lang(kTextKelBusScreenModes[mode]));
  }
  html.WritePropChoiceRow(Lang(kTextKelBusScreenMode), kKelBusAOAFPropScreenMode, choices,
                          kChoiceWidth);
}
