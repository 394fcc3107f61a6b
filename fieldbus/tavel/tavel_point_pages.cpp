// The pages of the TAVEL channel points: the rows a point adds to its
// resource's sections (the input section 38 and output section 39 of the
// plain points, the alarm's parameters 13, the regulation's 38). Edits are
// property posts of the resource page, which asks the page toolkit's access
// check before any change.
//  - DI: "Input Parameters": AC integration (501 only), integration time
//    (not in AC mode), counting front, rest state.
//  - Intrusion alarm: the module's integration time.
//  - DO: the command link; rest state (simple and TeleBreaker kinds),
//    safety value, working mode, pulse length or longest time on.
//  - AI: the module's 50-60 Hz filter (when it has one), offset,
//    conversion type.
//  - AO: the command link, percent values; output signal, safety value in
//    %, V or mA.
//  - Chrono-proportional output: status and forcing; on its "Parameters"
//    tab the operation value, command link, forcing, safety value, period.
//  - Regulated output: the output signal.
#include <string>

#include "fieldbus/kelbus/kelbus_texts.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_page.h"
#include "tree/values/pins.h"
#include "web/pages/pin_rows.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionRegulation = 38;
constexpr int32_t kPointSectionParameters = 13;
constexpr int32_t kNumberWidth = 10;
constexpr int32_t kPointSectionStatus = 10;
constexpr uint32_t kTextParametersTab = 99461;      // "Parameters"
constexpr uint32_t kTextOperationValue = 96213;  // "Operation Value"

// A select of property n among its choices when the page edits, else the
// current choice's caption.
void ChoiceRow(TRessPage& page, TNod& owner, int32_t n, uint32_t label,
               std::initializer_list<std::pair<int32_t, uint32_t>> choices, int32_t current) {
  const std::string caption = Lang(label);
  page.Html.PageNode = &owner;
  if (!page.Editable()) {
    for (const auto& [value, text] : choices)
      if (value == current) page.Html.WriteTextRow(caption, Lang(text));
    return;
  }
  std::string list;
  for (const auto& [value, text] : choices) {
    if (!list.empty()) list += '|';
    if (value == current) list += '#';
    list += IntToText(value) + "=" + Lang(text);
  }
  page.Html.WritePropChoiceRow(caption, n, list, 0);
}

void CheckBoxRow(TRessPage& page, TNod& owner, uint32_t label, int32_t n) {
  if (TNod* prop = owner.PropertyNode(n)) {
    page.Html.WriteNodCheckBoxRow(Lang(label), page.Editable(), prop);
  }
}

void CommandLinkRows(TRessPage& page, TNodPropIO* in_link) {
  page.Html.WriteSectionRowId(kTextKelBusCommandLink);
  if (in_link == nullptr) return;
  page.Html.BeginLabelRow(Lang(kTextKelBusCommandLink), 0);
  HtmlPinEditRow(page.Html, in_link, false);
  page.Html.EndLabelRow();
}

const TNodRessTAVELIO* ModuleOf(const TNod& point) {
  return NodCast<TNodRessTAVELIO>(point.Parent());
}

}  // namespace

void TNodRessTavelDI::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  CheckBoxRow(page, *this, kTextTavelACIntegration, kTavelDIPropAC);
  const TNodRessTAVELIO* module = ModuleOf(*this);
  const int32_t module_class = module != nullptr ? module->ClassID() : 0;
  const bool ac_mode = module_class == 203 || (module_class == 193 && ac_);
  if (!ac_mode) html.WritePropInputRowId(kTextTavelIntegrationMs, kTavelDIPropIntegration, kNumberWidth);
  CheckBoxRow(page, *this, kTextKelBusFall, kTavelDIPropFall);
  ChoiceRow(page, *this, kTavelDIPropNot, kTextKelBusRestState,
            {{0, kTextKelBusClose}, {1, kTextKelBusOpen}}, not_ ? 1 : 0);
}

void TNodRessTavelAlarm::HtmlPageSection(TRessPage& page) {
  TNodRessAlarm::HtmlPageSection(page);
  if (page.Section() != kPointSectionParameters || !page.Installer()) return;
  THTMLBuffer& html = page.Html;
  // Rows of the table the alarm's section opened.
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  html.WritePropInputRowId(kTextTavelIntegrationMs, kTavelDIPropFall, kNumberWidth);
}

void TNodRessTavelDO::HtmlInputSection(TRessPage& page) {
  page.Html.PageNode = this;
  CommandLinkRows(page, InLink());
}

void TNodRessTavelDO::HtmlOutputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusOutputParameters);
  if (kind_ == kTavelDOSimple || kind_ == kTavelDOTeleBreaker) {
    ChoiceRow(page, *this, kTavelDOPropNot, kTextKelBusRestState,
              {{0, kTextKelBusOpen}, {1, kTextKelBusClose}}, not_ ? 1 : 0);
  }
  CheckBoxRow(page, *this, kTextKelBusSafetyValue, kTavelDOPropDefValue);
  ChoiceRow(page, *this, kTavelDOPropKind, kTextTavelWorkingMode,
            {{kTavelDOSimple, kTextTavelDOSimple},
             {kTavelDOPositive, kTextTavelDOPositive},
             {kTavelDONegative, kTextTavelDONegative},
             {kTavelDOTeleBreaker, kTextTavelDOTeleBreaker}},
            kind_);
  if (kind_ == kTavelDOPositive || kind_ == kTavelDONegative) {
    html.WritePropInputRowId(kTextTavelPulseMs, kTavelDOPropDelay, kNumberWidth);
  } else if (kind_ == kTavelDOTeleBreaker) {
    html.WritePropInputRowId(kTextTavelMaxOnSecs, kTavelDOPropDelay, kNumberWidth);
  }
}

void TNodRessTavelAI::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  // Only these modules filter, from release 2.0 of their software.
  const TNodRessTAVELIO* module = ModuleOf(*this);
  if (module != nullptr && (module->ClassID() == 195 || module->ClassID() == 202) &&
      (module->Version() & 0x0FFF) >= 0x200) {
    CheckBoxRow(page, *this, kTextTavelFilter, kTavelAIPropFilter);
  }
  html.WritePropInputRowId(kTextKelBusOffset, kTavelAIPropOffset, kNumberWidth);
  html.PageNode = this;
  if (!page.Editable()) {
    html.WriteTextRow(Lang(kTextKelBusConversionType),
                      TavelAnalogInputRange(static_cast<uint8_t>(convert_)).Label);
    return;
  }
  std::string list;
  for (uint8_t c = 0; c < kTavelAnalogRangeCount; ++c) {
    if (!list.empty()) list += '|';
    if (c == convert_) list += '#';
    list += IntToText(c) + "=" + std::string(TavelAnalogInputRange(c).Label);
  }
  html.WritePropChoiceRow(Lang(kTextKelBusConversionType), kTavelAIPropConvert, list, 0);
}

void TNodRessTavelAO::HtmlInputSection(TRessPage& page) {
  page.Html.PageNode = this;
  CommandLinkRows(page, InLink());
  CheckBoxRow(page, *this, kTextTavelOutputPercent, kTavelAOPropAverage);
}

void TNodRessTavelAO::HtmlOutputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusOutputParameters);
  ChoiceRow(page, *this, kTavelAOPropConvert, kTextTavelOutputSignal,
            {{0, kTextTavelSignalVolts}, {1, kTextTavelSignalMilliamps}}, convert_);
  const char* unit = average_ ? " (%)" : convert_ == 0 ? " (V)" : " (mA)";
  html.PageNode = this;
  html.BeginLabelRow(Lang(kTextKelBusSafetyValue) + unit, 0);
  html.WriteNodValue(PropertyNode(kTavelAOPropDefAO), page.Editable(), kNumberWidth);
  html.EndLabelRow();
}

void TNodRessTavelAVA::HtmlPageSection(TRessPage& page) {
  TNodRessXXX_AV::HtmlPageSection(page);
  if (page.Section() != kSectionRegulation || !page.Installer()) return;
  // A row of the page's table, under the regulation's columns.
  ChoiceRow(page, *this, kTavelAVAPropConvert, kTextTavelOutputSignal,
            {{0, kTextTavelSignalVolts}, {1, kTextTavelSignalMilliamps}}, convert_);
}

void TNodRessTavelDOCP::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextParametersTab, this, kPointSectionParameters, 0, {});
}

void TNodRessTavelDOCP::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  TNod* manual = PropertyNode(kTavelDOCPPropManual);
  TNod* manual_val = PropertyNode(kTavelDOCPPropManualVal);
  if (page.Section() == kPointSectionStatus) {
    page.StatusRow(*this, true, kTextTavelStatus);
    page.ForcingRowAnalog(manual, manual_val, "%");
    return;
  }
  if (page.Section() != kPointSectionParameters || !page.Installer()) return;
  html.WriteTextRow(Lang(kTextOperationValue), IntToText(duty_.Output) + " %");
  CommandLinkRows(page, in_link_);
  page.ForcingRowAnalog(manual, manual_val, "%");
  CheckBoxRow(page, *this, kTextKelBusSafetyValue, kTavelDOCPPropDefValue);
  html.WritePropInputRowId(kTextTavelPeriodMs, kTavelDOCPPropPeriod, kNumberWidth);
}
