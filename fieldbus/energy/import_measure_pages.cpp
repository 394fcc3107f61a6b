// The imported measurement's page: the value, the forcing and the
// thresholds on the status section, the unit and display format on
// "Parameters" (installers). Property editors are posted through the page
// toolkit, which asks its one access check.
#include <string>

#include "fieldbus/energy/energy_texts.h"
#include "fieldbus/energy/import_measure.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Page section numbers. HtmlPageTabs posts 13 with the tab and HtmlPageSection compares
// page.Section() with the same constant, so a tab and its section have to keep one number.
constexpr int32_t kImportSectionStatus = 10;
constexpr int32_t kImportSectionParameters = 13;
constexpr int32_t kImportLabelWidth = 300;

// A choice of a select: "#" marks the current value.
std::string Choice(int value, const std::string& caption, int current) {
  // With current 1, Choice(0, "Wh", 1) gives "0=Wh" and Choice(1, "kWh", 1) gives "#1=kWh".
  return (value == current ? "#" : "") + std::to_string(value) + "=" + caption;
}

std::string WithUnit(uint32_t label, const std::string& unit) {
  return Lang(label) + " (" + unit + ")";
}

}  // namespace

void TNodRessImportMesure::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Hiding the tab does not close the section by itself: HtmlPageSection tests Installer() again
  // before it writes the parameters.
  if (page.Installer()) page.Html.WriteTabId(kTextEnergyParameters, this, kImportSectionParameters, 0, {});
}

void TNodRessImportMesure::HtmlUnitRow(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // Cos phi has no unit and no multiples, so the decimal count is its only row.
  if (kind_ == kImportCosPhi) {
    html.WritePropInputRowId(kTextImportDecimals, kImportPropDecimal, 4);
    return;
  }
  // These kinds have a unit text at weight 0 only, so the unit is shown as plain text instead of a
  // choice of weights.
  if (kind_ == kImportCurrent || kind_ == kImportVoltage || kind_ == kImportFrequency) {
    html.WriteTextRowId(kTextEnergyUnit, Unit());
  } else {
    // For active energy at weight 1 the loop builds "0=Wh|#1=kWh|2=MWh"; the number in front of
    // each caption is the weight that gets stored.
    std::string choices;
    for (int w = 0; w <= 2; ++w) {
      if (w > 0) choices += "|";
      choices += Choice(w, ImportUnitText(kind_, w), weight_);
    }
    html.WritePropChoiceRow(Lang(kTextEnergyUnit), kImportPropWeight, choices, 120);
  }
  // Only classes that declare the "Integer" count have this property node. The test leaves the row
  // out for the others without listing kinds here.
  if (PropertyNode(kImportPropInteger) != nullptr) {
    html.WritePropInputRowId(kTextImportIntegers, kImportPropInteger, 4);
  }
  html.WritePropInputRowId(kTextImportDecimals, kImportPropDecimal, 4);
}

void TNodRessImportMesure::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // Set before the early return, because the derived overrides call this method first and then
  // write property rows for the status section.
  html.PageNode = this;
  if (page.Section() != kImportSectionParameters || !page.Installer()) return;
  html.BeginFormTable(kImportLabelWidth, 0);
  html.WriteSectionRowId(kTextImportOperationValue);
  // HtmlUnitRow and HtmlParameterRows are virtual and run between BeginFormTable and EndTable, so
  // an override adds rows to the open table and must not close it.
  HtmlUnitRow(page);
  // The forced value is labelled with the display unit because it is published without the
  // divisor: 3 at weight 1 means 3 kW, not 3 W.
  page.ForcingRowAnalog(PropertyNode(kImportPropManual), PropertyNode(kImportPropManualVal),
                        Unit());
  HtmlParameterRows(page);
  html.EndTable();
}

void TNodRessImportMC::HtmlParameterRows(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextEnergyStatus);
  const std::string cumulated = Lang(kTextImportCumulated);
  // Format 0 shows the cumulated energy alone, format 1 adds the partial energy. The choice
  // numbers are the values kept in status_format_.
  html.WritePropChoiceRow(Lang(kTextImportStatusFormat), kImportPropHyperStatus,
                          Choice(0, cumulated, status_format_) + "|" +
                              Choice(1, cumulated + " - " + Lang(kTextImportPartialEnergy),
                                     status_format_),
                          300);
}

void TNodRessImportMC::HtmlPageSection(TRessPage& page) {
  // The base writes its table only for the parameters section and the code below only for the
  // status section, so one request gets at most one of the two.
  TNodRessImportMesure::HtmlPageSection(page);
  if (page.Section() != kImportSectionStatus) return;
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kImportLabelWidth, 0);
  // The published value is already scaled, and neither it nor the delta is divided here; both are
  // only formatted with the configured digits.
  html.WriteTextRowId(kTextImportCumulated, DisplayText(value_) + " " + Unit());
  html.WriteTextRowId(kTextImportPartialEnergy, DisplayText(delta_) + " " + Unit());
  html.WriteSectionRowId(kTextImportOperation);
  page.ForcingRowAnalog(PropertyNode(kImportPropManual), PropertyNode(kImportPropManualVal),
                        Unit());
  html.WritePropInputRow(WithUnit(kTextImportThreshold, Unit()), kImportPropThreshold, 12);
  html.EndTable();
}

void TNodRessImportMC::HtmlWitnessSection(TRessPage& page, bool editable) {
  // The threshold row appears only when editable; the base class's witness rows follow in both
  // cases.
  if (editable) page.Html.WritePropInputRow(WithUnit(kTextImportThreshold, Unit()), kImportPropThreshold, 12);
  TNodRessImportMesure::HtmlWitnessSection(page, editable);
}

void TNodRessImportMI::HtmlPageSection(TRessPage& page) {
  TNodRessImportMesure::HtmlPageSection(page);
  if (page.Section() != kImportSectionStatus) return;
  THTMLBuffer& html = page.Html;
  const std::string unit = Unit();
  html.BeginFormTable(kImportLabelWidth, 0);
  page.ForcingRowAnalog(PropertyNode(kImportPropManual), PropertyNode(kImportPropManualVal), unit);
  html.WritePropInputRow(WithUnit(kTextImportMaxThreshold, unit), kImportPropWMax, 12);
  html.WritePropInputRow(WithUnit(kTextImportMinThreshold, unit), kImportPropWMin, 12);
  html.WritePropTextRow(WithUnit(kTextImportHysteresis, unit), kImportPropWHysteresis);
  // The range limits are kept in the base unit, unlike the thresholds, so they are divided before
  // display: a maximum of 9000 W at weight 1 is shown as 9 kW.
  const double d = Divisor();
  html.WriteTextRow(Lang(kTextImportLimits),
                    DisplayText(range_min_ / d) + " " + unit + "    " + Lang(kTextEnergyMaximum) +
                        " " + DisplayText(range_max_ / d) + " " + unit);
  html.EndTable();
}

void TNodRessImportMI::HtmlWitnessSection(TRessPage& page, bool editable) {
  THTMLBuffer& html = page.Html;
  html.BeginFieldsRow(WithUnit(kTextImportMinThreshold, Unit()), 0);
  // The caption is empty because the row title already names the minimum and its unit.
  html.WritePropField("", kImportPropWMin, editable, false);
  html.WritePropFieldId(kTextEnergyMaximum, kImportPropWMax, editable, false);
  html.WritePropFieldId(kTextImportHyst, kImportPropWHysteresis, editable, true);
  TNodRessImportMesure::HtmlWitnessSection(page, editable);
}
