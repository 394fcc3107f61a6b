/*
 * Ties a fixed list of energies to whatever fields the record table holds at the moment and draws
 * the dashboard from the matches. UpdateVCAInputs looks each energy up by field name and keeps its
 * field number, or 0; the settings page, the key figures and the charts all go by that number. It
 * therefore has to run again after the table's fields change, before anything is drawn. Settings
 * are served by a static property table, with the base class answering for the other indexes.
 */
#include "energy/dashboards/multi_energy_dashboard.h"

#include "energy/dashboards/multi_energy_table.h"

#include <algorithm>
#include <vector>

#include "energy/dashboards/energy_dashboard_kit.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_page.h"
#include "resources/ress_record_table.h"
#include "services/records/record_table.h"
#include "trends/dashboards/dashboard_kit.h"
#include "trends/dashboards/dashboard_texts.h"
#include "tree/users/user_levels.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTDB_ME, TNodRessTDB_)

namespace {

constexpr uint32_t kIconME = 4111105;
constexpr uint32_t kPictureME = 4111256;
constexpr uint32_t kTextMELabel = 414025;
constexpr uint32_t kTextHideNegatives = 412087;
constexpr uint32_t kTextArea = 414248;
constexpr uint32_t kTextConsumption = 412429;
constexpr uint32_t kTextNoSeries = 412848;
constexpr double kAreaMax = 99999999999999.0;

// One energy's constants: the name its field must have in the record table, the default colour,
// the names of its two properties, and the class names and glyph used in the markup and the
// charts. The glyph keeps its backslash, so the escape itself is passed on and not the character.
struct TEnergyKind {
  std::string_view field;
  std::string_view colour;
  std::string_view colour_name;
  std::string_view mnv_name;
  std::string_view css;
  std::string_view icon;
  std::string_view glyph;
};
// The order must be that of TDBEnergy, because a position here also serves as index into energies_
// and as offset of the property numbers. Gas is 1, so its colour is property 38 + 1 = 39 and its
// switch 43 + 1 = 44. Moving a row would give stored settings to another energy.
constexpr TEnergyKind kEnergies[kTDBMEEnergies] = {
    {"Water", "#33A4FF", "ColorWater", "MNVWater", "ColorWater", "glyphicon glyphicon-tint",
     "\\ue064"},
    {"Gas", "#33FF77", "ColorGas", "MNVGas", "ColorGas", "glyphicon glyphicon-fire", "\\ue104"},
    {"Elec", "#FFAC33", "ColorElec", "MNVElec", "ColorElec", "glyphicon glyphicon-flash",
     "\\ue162"},
    {"ElecOnPeak", "#FFAC33", "ColorEOnPeak", "MNVEOnPeak", "ColorElecOn",
     "glyphicon glyphicon-flash", "\\ue162"},
    {"ElecOffPeak", "#FFE533", "ColorEOffPeak", "MNVEOffPeak", "ColorElecOff",
     "glyphicon glyphicon-flash", "\\ue162"},
};

std::string Classes(int e) {
  return std::string(kEnergies[e].icon) + " " + std::string(kEnergies[e].css);
}


}  // namespace

TNodRessTDB_ME::TNodRessTDB_ME() {
  for (int e = 0; e < kTDBMEEnergies; ++e) energies_[size_t(e)].colour = kEnergies[e].colour;
}

void TNodRessTDB_ME::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessTDBME, kIconME, kTextMELabel);
}

void TNodRessTDB_ME::Action(int action) {
  TNodRessTDB_::Action(action);
  // Takes back the table class set at creation; the base class has handled the release by then.
  if (action == kActRelease) SetVCAClass(nullptr);
  if (action != kActCreate) return;
  // Its table's editor offers the energies.
  SetVCAClass(&TNodVCA_TDB_ME::StaticClass());
  // Unlike the energies' settings, the area stays declared whichever fields the table has.
  DeclareProperty(kTDBMEPropArea, TNodPropVirtualDouble::StaticClass(), kPropFlagsStored, 0);
  // Every energy's settings are declared with the resource so that loaded
  // ones find their property; the record table's start keeps those of the
  // energies it holds.
  for (int e = 0; e < kTDBMEEnergies; ++e) {
    DeclareProperty(kTDBMEPropFirstColour + e, TNodPropVirtualString::StaticClass(),
                    kPropFlagsStored, 0);
    DeclareProperty(kTDBMEPropFirstMNV + e, TNodPropVirtualBoolean::StaticClass(),
                    kPropFlagsStored, 0);
  }
}

// The colour (38 + E) and the hide-negatives switch (43 + E) of energy E.
template <int E>
struct TMEEnergyRows {
  static bool GetColour(TNodRessTDB_ME& n, TVODRecord& rec) {
    MakeValueString(rec, n.energies_[size_t(E)].colour);
    return true;
  }
  static bool SetColour(TNodRessTDB_ME& n, int32_t index, const TVODRecord& rec) {
    // Brought to its final form before the comparison, so typing "33A4FF" over "#33A4FF" counts as
    // no change. "12AB34FF" first becomes "#12AB34FF" and is then cut to "#12AB34".
    const std::string colour = DashboardColourText(ValueAsText(rec));
    if (colour != n.energies_[size_t(E)].colour) {
      n.energies_[size_t(E)].colour = colour;
      // Only a real change is notified; an equal value still returns true, as the property was
      // served.
      n.NotifyChildChange(index);
    }
    return true;
  }
  static bool GetHide(TNodRessTDB_ME& n, TVODRecord& rec) {
    MakeValueBoolean(rec, n.energies_[size_t(E)].hide_negatives);
    return true;
  }
  static bool SetHide(TNodRessTDB_ME& n, int32_t index, const TVODRecord& rec) {
    const bool v = ValueAsBoolean(rec);
    if (v != n.energies_[size_t(E)].hide_negatives) {
      n.energies_[size_t(E)].hide_negatives = v;
      n.NotifyChildChange(index);
    }
    return true;
  }
};

// The rows hold plain function pointers that get no energy number, so E is a template argument and
// each energy has functions of its own. P is the alias inside Props(), the one place where these
// macros can be used.
#define ME_COLOUR_ROW(E)                                                                     \
  P::Computed(PropByHand(kTDBMEPropFirstColour + E), &TMEEnergyRows<E>::GetColour,         \
              &TMEEnergyRows<E>::SetColour)                                                  \
      .Named(kEnergies[E].colour_name)
#define ME_HIDE_ROW(E)                                                                       \
  P::Computed(PropByHand(kTDBMEPropFirstMNV + E), &TMEEnergyRows<E>::GetHide,              \
              &TMEEnergyRows<E>::SetHide)                                                    \
      .Named(kEnergies[E].mnv_name)

// Declared by the class itself: the energies' settings come and go with
// their fields.
const TPropTable<TNodRessTDB_ME>& TNodRessTDB_ME::Props() {
  using T = TNodRessTDB_ME;
  using P = TProps<T>;
  // Static because kTable refers to these rows and is handed out by reference. The area is held
  // between 0 and kAreaMax: setting -5 reads back as 0.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kTDBMEPropArea), &T::area_, 0, kAreaMax).Named("Area"),
      ME_COLOUR_ROW(0), ME_COLOUR_ROW(1), ME_COLOUR_ROW(2), ME_COLOUR_ROW(3), ME_COLOUR_ROW(4),
      ME_HIDE_ROW(0),   ME_HIDE_ROW(1),   ME_HIDE_ROW(2),   ME_HIDE_ROW(3),   ME_HIDE_ROW(4),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef ME_COLOUR_ROW
#undef ME_HIDE_ROW

TNodName TNodRessTDB_ME::PropertyName(int32_t index) const {
  // The name comes from the static table, so it is known even while the property is absent, as
  // with "MNVEOffPeak" when there is no off-peak field.
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRessTDB_::PropertyName(index);
}

bool TNodRessTDB_ME::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index has no row here and goes to the base class. A result that
  // holds false is an answer too, and is returned without asking the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTDB_::GetProperty(index, rec);
}

bool TNodRessTDB_ME::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTDB_::SetProperty(index, rec);
}

void TNodRessTDB_ME::SetupVCAFields() {
  TNodRessTDB_::SetupVCAFields();
  // Three to seven fields: at most four energies.
  if (auto* table = NodCast<TNodVCA>(Table())) table->SetFieldLimits(0, 4);
}

// Brings the energies into line with the table's present fields. With Gas, ElecOnPeak and
// ElecOffPeak the fields become 4, 5 and 6, while water and single-meter electricity get 0 and
// lose their properties. Repeating it with unchanged fields leaves colours and switches alone.
// Without a table nothing is touched.
void TNodRessTDB_ME::UpdateVCAInputs() {
  auto* table = NodCast<TNodVCA>(Table());
  if (table == nullptr) return;
  // Inputs are numbered from 48, just past the last switch at 47; a sixth energy would need both
  // ranges moved.
  table->BuildOwnerInputs(*this, kTDBMEPropFirstInput);
  for (int e = 0; e < kTDBMEEnergies; ++e) {
    TEnergy& energy = energies_[size_t(e)];
    const int field = table->FieldIndex(kEnergies[e].field);
    const int32_t colour = kTDBMEPropFirstColour + e;
    const int32_t mnv = kTDBMEPropFirstMNV + e;
    // The first three fields are the table's own, so a number below 4 means that the energy has no
    // series.
    if (field < kTDBFirstSeriesField) {
      energy.field = 0;
      // PropertyNode may answer with the dashboard itself, which must not be deleted as its own
      // child; below, the same answer counts as a missing property.
      for (int32_t index : {colour, mnv})
        if (TNod* p = PropertyNode(index); p != nullptr && p != this) DeleteChild(p);
      continue;
    }
    energy.field = field;
    if (TNod* p = PropertyNode(colour); p == nullptr || p == this) {
      // The default returns only when the property has to be declared anew. A colour chosen by the
      // user survives as long as the field does, but an energy removed and added again starts with
      // its default.
      energy.colour = kEnergies[e].colour;
      DeclareProperty(colour, TNodPropVirtualString::StaticClass(), kPropFlagsStored, 0);
    }
    if (TNod* p = PropertyNode(mnv); p == nullptr || p == this)
      DeclareProperty(mnv, TNodPropVirtualBoolean::StaticClass(), kPropFlagsStored, 0);
  }
}

// Goes through the fields in table order and not through the energies, giving "label (unit)" for
// each, joined by ", ". The count includes the three fixed fields, so it is also the number of the
// last one.
std::string TNodRessTDB_ME::ValueText() {
  TRessRecordTable* table = Table();
  if (table == nullptr || table->SeriesFieldCount() < kTDBFirstSeriesField) return {};
  std::string text;
  for (int n = kTDBFirstSeriesField; n <= table->SeriesFieldCount(); ++n) {
    if (!text.empty()) text += ", ";
    text += FieldLabel(n) + " (" + FieldUnit(n) + ")";
  }
  return text;
}

void TNodRessTDB_ME::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureME;
  rec.KindTextId = kTDBTextDashboard;
}

void TNodRessTDB_ME::KeyFigure(int energy, std::string& value, std::string& per_m2) {
  // Cleared before any test, so that every early return leaves both texts empty, whatever the
  // caller passed in.
  value.clear();
  per_m2.clear();
  TRessRecordTable* table = Table();
  const int field = Field(energy);
  int32_t from = 0, to = 0;
  double v = 0;
  if (table == nullptr || field < kTDBFirstSeriesField || !ZoomPeriod(from, to) ||
      !table->FieldDelta(from, to, field, v))
    return;
  value = FloatToTextTrim(RoundFloat(2, v));
  // Divides the unrounded consumption: readings of 1000 and 1301.5 give 301.5, and an area of 150
  // makes that 2.01. An area of 0 leaves the text empty and avoids the division.
  if (area_ > 0) per_m2 = FloatToTextTrim(RoundFloat(2, v / area_));
}

void TNodRessTDB_ME::HtmlPageSection(TRessPage& page) {
  TNodRessTDB_::HtmlPageSection(page);
  if (page.Section() != kTDBSecParameters || page.UserLevel() < kUserLevelInstaller ||
      Table() == nullptr)
    return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  std::vector<int> shown;
  for (int e = 0; e < kTDBMEEnergies; ++e)
    if (Field(e) >= kTDBFirstSeriesField) shown.push_back(e);
  html.BeginFormTable(0, 0);
  html.BeginFieldsRow(Lang(kEnergyTDBTextSeriesColours) + " :", 0);
  // The row is ended here only when there is no picker. Otherwise the last picker is flagged by i
  // + 1 == shown.size(), and no EndFieldsRow follows the loop.
  if (shown.empty()) {
    html.WriteMarkup("<td>---</td>");
    html.EndFieldsRow();
  }
  for (size_t i = 0; i < shown.size(); ++i)
    html.WriteColorPicker(kTDBMEPropFirstColour + shown[i], FieldLabel(Field(shown[i])), false,
                          i + 1 == shown.size(), 0, true);
  html.BeginFieldsRow(Lang(kTextHideNegatives) + " :", 0);
  if (shown.empty()) html.WriteMarkup("<td>---</td>");
  for (int e : shown) {
    html.WriteMarkup("<td><b>");
    html.WriteText(FieldLabel(Field(e)) + " ");
    html.WriteMarkup("</b></td><td>");
    html.WriteNodCheckBox(page.Editable(), PropertyNode(kTDBMEPropFirstMNV + e));
    html.WriteMarkup("</td>");
  }
  html.WriteMarkup("<td>&nbsp;&nbsp;&nbsp;&nbsp;</td>");
  html.EndFieldsRow();
  html.BeginLabelRow(Lang(kTextArea), 0);
  html.WriteNodValue(PropertyNode(kTDBMEPropArea), page.Editable(), 15);
  // The superscript two is one Latin-1 byte, whereas the PutMarkup strings below hold UTF-8 pairs;
  // text moved from one to the other needs converting.
  html.WriteText(" m\xB2");
  html.EndLabelRow();
  html.EndTable();
}

// Writes the markup first and the script after it, both from the same list of energies. The base
// class goes first, and a table without series fields ends the page with a message before any
// script is written.
void TNodRessTDB_ME::RenderDashboard(THTMLBuffer& page) {
  TNodRessTDB_::RenderDashboard(page);
  TRessRecordTable* table = Table();
  if (table == nullptr) return;
  if (table->SeriesFieldCount() < kTDBFirstSeriesField) {
    PutMarkup(page, "\r<div class=\"row\">");
    WriteCallout(page, GetLangText(kTextNoSeries));
    PutMarkup(page, "\r</div>");
    return;
  }
  std::vector<int> shown;
  for (int e = 0; e < kTDBMEEnergies; ++e)
    if (Field(e) >= kTDBFirstSeriesField) shown.push_back(e);
  // Leaves out only off-peak hours, the last in the order, which are drawn in the peak hours'
  // chart. They still get a key figure and a statistics row.
  const auto charted = [&](int e) { return e <= kTDBElecOnPeak; };
  PutMarkup(page, "\r<style>");
  for (int e : shown) WriteSeriesStyle(page, kEnergies[e].css, energies_[size_t(e)].colour);
  PutMarkup(page, "\r</style>");
  PutMarkup(page, "\r<div class=\"row\">");
  // Without records a message replaces the time scale menu, and the menu's script is left out
  // further down by the same flag; panels and charts are written all the same.
  const bool records = table->StepRecordCount() > 0;
  if (records)
    WriteTimeScaleMenu(page);
  else
    WriteCallout(page, GetLangText(kEnergyTDBTextNoRecord));
  PutMarkup(page,
      "\r<!-- Section Consommation -->"
      "\r<section class=\"col-xs-12 col-sm-12 col-md-7 col-lg-7\">");
  WritePickerHeader(page, kTextConsumption, false);
  int number = 0;
  for (int e : shown) {
    if (!charted(e)) continue;
    // Numbers run over the charts and not the energies: with water, gas, peak and off-peak hours
    // the panels are Graph1 to Graph3. The script loop below must skip the same energies to find
    // the same ids.
    PanelOpen(page, "Graph" + IntToText(++number));
    LegendOpen(page);
    LegendItem(page, Field(e), Classes(e));
    if (e == kTDBElecOnPeak && Field(kTDBElecOffPeak) >= kTDBFirstSeriesField)
      LegendItem(page, Field(kTDBElecOffPeak), "glyphicon glyphicon-flash ColorElecOff");
    DivClose(page);
    ChartPlaceholder(page);
    PanelClose(page);
  }
  PutMarkup(page, "\r</section>\r<!-- /Section Consommation -->");
  PutMarkup(page,
      "\r<!-- Section D\xC3\xA9tails -->"
      "\r<section class=\"col-xs-12 col-sm-12 col-md-5 col-lg-5\">");
  WritePickerHeader(page, kEnergyTDBTextDetail, true);
  PutMarkup(page, "\r<div class=\"row\">\r<!-- Chiffres cl\xC3\xA9s -->");
  for (int e : shown) {
    std::string value, per_m2;
    KeyFigure(e, value, per_m2);
    PutMarkup(page, "\r<div class=\"col-sm-6 col-md-12\">");
    KeyFeature(page, Field(e), kEnergies[e].icon, kEnergies[e].css, value, per_m2);
    PutMarkup(page, "\r</div>");
  }
  PutMarkup(page, "\r<!-- /Chiffres cl\xC3\xA9s -->\r</div>");
  PutMarkup(page, "\r<div class=\"row\">\r<!-- Statistiques -->\r<div class=\"col-lg-12\">");
  PanelOpen(page, {});
  StatsTableHead(page);
  for (int e : shown) {
    TTDBStatistics stats;
    SeriesStatistics(Field(e), stats);
    StatsRow(page, Field(e), Classes(e), stats);
  }
  StatsTableEnd(page);
  PanelClose(page);
  PutMarkup(page,
      "\r</div>\r<!-- /Statistiques -->\r</div>\r</section>"
      "\r<!-- /Section D\xC3\xA9tails -->\r</div>");

  WriteScripts(page);
  ScriptOpen(page);
  if (records) TimeScaleScript(page);
  PickerScript(page, DatePicker());
  PickerScript(page, ZoomPicker());
  // The script divides the height by the number of charts, so it is written only when there is at
  // least one.
  if (number > 0) WriteResizeScript(page, number);
  int charts = 0;
  for (int e : shown) {
    if (!charted(e)) continue;
    const int n = charts + 1;
    ChartOpen(page, charts, "Graph" + IntToText(n), false, true, true);
    const TEnergy& energy = energies_[size_t(e)];
    ColumnsSeries(page, Field(e), energy.colour, kEnergies[e].glyph, "Glyphicons Halflings", true,
                  true, energy.hide_negatives);
    // The second series has to be added before ChartClose, while the peak hours' chart is still
    // open. It keeps its own colour and its own hide-negatives switch.
    if (e == kTDBElecOnPeak && Field(kTDBElecOffPeak) >= kTDBFirstSeriesField) {
      const TEnergy& off = energies_[kTDBElecOffPeak];
      ColumnsSeries(page, Field(kTDBElecOffPeak), off.colour, kEnergies[kTDBElecOffPeak].glyph,
                    "Glyphicons Halflings", true, false, off.hide_negatives);
    }
    ChartClose(page);
  }
  MenuToggleScript(page, charts);
  ScriptClose(page);
}

// Writes the browser code that fits the charts to the window. From 768 pixels up they share the
// height left by the page's other parts: with 900 pixels left, three charts get 300 each. On
// narrower windows every chart is sized alone, from the full window less the navigation, the
// section header and its own frame.
void TNodRessTDB_ME::WriteResizeScript(THTMLBuffer& page, int charts) {
  std::string extras, boxes_wide, boxes_narrow;
  for (int n = 1; n <= charts; ++n) {
    const std::string id = "#Graph" + IntToText(n);
    const std::string panel = "MyPanel" + IntToText(n);
    // What a panel needs besides its chart: margins and borders, plus the legend. jQuery gives
    // undefined for the height of an element that is not there, and "||0" keeps that from turning
    // the whole sum into NaN.
    extras += "var " + panel + "=($(\"" + id + "\").outerHeight(true)-$(\"" + id +
              "\").innerHeight())+($(\"" + id + " > .panel-legend\").outerHeight(true)||0);";
    boxes_wide += "MyChartHeight-=" + panel + ";";
    boxes_narrow += "$(\"" + id + " > .panel-vurara\").height(Math.round($(window).height()-MyNav"
                    "-MySectHeader-" + panel + "));";
  }
  std::string set_wide;
  // Kept apart from boxes_wide because the heights may be set only after every panel's share has
  // been subtracted and the rest divided.
  for (int n = 1; n <= charts; ++n)
    set_wide += "$(\"#Graph" + IntToText(n) + " > .panel-vurara\").height(MyChartHeight);";
  // The footer counts only from 992 pixels up. The closing trigger runs the handler once at load,
  // so the chart code written after it finds its boxes already sized.
  PutMarkup(page, "\r$(window).on(\"resize\",function(){"
                  "var MyNav=$(\"nav\").outerHeight(true)||0;"
                  "var MySectMess=$(\"#CallOutMess\").outerHeight(true)||0;"
                  "var MySectTScale=$(\"#TimeScale\").outerHeight(true)||0;"
                  "var MySectHeader=$(\"#FormTDBPicker .section-header\").outerHeight(true)||0;" +
                extras +
                "var MyChartHeight;"
                "if(window.matchMedia(\"(min-width: 768px)\").matches){"
                "MyChartHeight=$(window).height()-MyNav-MySectMess-MySectTScale-MySectHeader;" +
                boxes_wide +
                "if(window.matchMedia(\"(min-width: 992px)\").matches)"
                "MyChartHeight-=($(\"footer\").outerHeight(true)||0);"
                "MyChartHeight=Math.round(MyChartHeight/" + IntToText(charts) + ");" + set_wide +
                "}else{" + boxes_narrow + "}});\r$(window).trigger(\"resize\");");
}
