/*
 * Shows how a quantity is shared among one to seven series of a record table, as a column chart, a
 * pie over the zoom period and a statistics table. SetupVCAFields sets the table's limits,
 * UpdateVCAInputs then keeps one stored colour property per existing series, and RenderDashboard
 * reads both. Series are counted from 1, their colours sit at s - 1 and their table fields at s +
 * kTDBFirstSeriesField - 1; code that touches a series has to convert between the three.
 */
#include "energy/dashboards/distribution_dashboard.h"

#include <vector>

#include "energy/dashboards/energy_dashboard_kit.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_page.h"
#include "resources/ress_record_table.h"
#include "services/codes/vum_code.h"
#include "services/records/record_table.h"
#include "trends/dashboards/dashboard_kit.h"
#include "trends/dashboards/dashboard_texts.h"
#include "tree/core/prop_table.h"
#include "tree/users/user_levels.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTDB_Rep, TNodRessTDB_)

namespace {

constexpr uint32_t kIconRep = 4122160;
constexpr uint32_t kPictureRep = 4122430;
constexpr uint32_t kTextRepLabel = 414723;
constexpr uint32_t kTextDistribution = 412478;
constexpr uint16_t kOptionAlways = 0x1000;
// Indexed by series number minus one, like the names below; raising kTDBRepSeriesMax needs new
// entries in both arrays and a new row in Props().
constexpr std::string_view kDefaultColours[kTDBRepSeriesMax] = {
    "#FF3433", "#FFAC33", "#FFE533", "#33FF77", "#33A4FF", "#6333FF", "#FF33B7"};
constexpr std::string_view kColourNames[kTDBRepSeriesMax] = {
    "Color001", "Color002", "Color003", "Color004", "Color005", "Color006", "Color007"};

// The one source of the CSS class name: the style rules, legends and statistics rows match only
// because they all call it.
std::string SeriesClass(int s) { return "ColorSerie" + IntToText(s); }


}  // namespace

TNodRessTDB_Rep::TNodRessTDB_Rep() {
  // Filled at construction, so a colour can be read before its property node is declared.
  for (int s = 0; s < kTDBRepSeriesMax; ++s) colours_[size_t(s)] = kDefaultColours[s];
}

void TNodRessTDB_Rep::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessTDBRep, kIconRep, kTextRepLabel);
}

void TNodRessTDB_Rep::Action(int action) {
  // Set before the base class acts, so that it already sees the option.
  SetOptions(uint16_t(Options() | kOptionAlways));
  TNodRessTDB_::Action(action);
  // Every colour is declared with the resource so that a loaded one finds
  // its property; the record table's start keeps those of its series.
  if (action == kActCreate)
    for (int s = 1; s <= kTDBRepSeriesMax; ++s)
      DeclareProperty(kTDBRepPropFirstColour + s - 1, TNodPropVirtualString::StaticClass(),
                      kPropFlagsStored, 0);
}

// The colour of series S (1..7), property 36 + S.
template <int S>
struct TRepColourRow {
  static bool Get(TNodRessTDB_Rep& n, TVODRecord& rec) {
    MakeValueString(rec, n.colours_[size_t(S - 1)]);
    return true;
  }
  static bool Set(TNodRessTDB_Rep& n, int32_t index, const TVODRecord& rec) {
    // The comparison uses the converted text, so two spellings that convert to the same colour
    // raise no change.
    const std::string colour = DashboardColourText(ValueAsText(rec));
    if (colour != n.colours_[size_t(S - 1)]) {
      // Stored before the notification, so whoever reacts to it reads the new colour.
      n.colours_[size_t(S - 1)] = colour;
      n.NotifyChildChange(index);
    }
    return true;
  }
};

// S has to be a constant since it is a template argument, and P is the alias declared inside
// Props().
#define REP_COLOUR_ROW(S)                                                                    \
  P::Computed(PropByHand(kTDBRepPropFirstColour + S - 1), &TRepColourRow<S>::Get,          \
              &TRepColourRow<S>::Set)                                                        \
      .Named(kColourNames[S - 1])

// The colours are declared by the class itself (they come and go with the
// series).
const TPropTable<TNodRessTDB_Rep>& TNodRessTDB_Rep::Props() {
  using P = TProps<TNodRessTDB_Rep>;
  // Static and constexpr: one table serves all instances, while the values stay in each node's
  // colours_.
  static constexpr P::Row kRows[] = {
      REP_COLOUR_ROW(1), REP_COLOUR_ROW(2), REP_COLOUR_ROW(3), REP_COLOUR_ROW(4),
      REP_COLOUR_ROW(5), REP_COLOUR_ROW(6), REP_COLOUR_ROW(7),
  };
  static constexpr TPropTable<TNodRessTDB_Rep> kTable(kRows);
  return kTable;
}

#undef REP_COLOUR_ROW

TNodName TNodRessTDB_Rep::PropertyName(int32_t index) const {
  // An empty name means that the index is not a colour, and the base class answers.
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRessTDB_::PropertyName(index);
}

bool TNodRessTDB_Rep::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result ends the lookup even when it holds false; only an empty one passes the index
  // to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTDB_::GetProperty(index, rec);
}

bool TNodRessTDB_Rep::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTDB_::SetProperty(index, rec);
}

int TNodRessTDB_Rep::SeriesCount() const {
  TRessRecordTable* table = Table();
  // Removes the fields that precede the first series: four fields give one series and ten give
  // seven. A table with fewer fields gives 0, not a negative count.
  return table != nullptr ? std::max(0, table->SeriesFieldCount() - (kTDBFirstSeriesField - 1)) : 0;
}

void TNodRessTDB_Rep::SetupVCAFields() {
  TNodRessTDB_::SetupVCAFields();
  auto* table = NodCast<TNodVCA>(Table());
  if (table == nullptr) return;
  // New series are of kind 1; the kind is common to all series, their
  // function, unit and material are each series' own.
  table->SetNewFieldUnit(uint32_t(VumEncode(1, 0, 0, 0, false)));
  // Four to ten fields: one to seven series.
  table->SetFieldLimits(1, kTDBRepSeriesMax);
  table->SetCommonUnitParts(true, false, false, false);
}

// Run this after the number of series changes. Going from five series to three deletes colour
// properties 4 and 5; going back to five declares them again with default colours. Series that
// stay keep their colour.
void TNodRessTDB_Rep::UpdateVCAInputs() {
  TRessRecordTable* table = Table();
  if (table == nullptr) return;
  table->BuildOwnerInputs(*this, kTDBRepPropFirstInput);
  const int count = SeriesCount();
  for (int s = 1; s <= kTDBRepSeriesMax; ++s) {
    const int32_t index = kTDBRepPropFirstColour + s - 1;
    // A result of null or of this node itself both count as having no property node; without the
    // second test the dashboard would try to delete itself.
    TNod* property = PropertyNode(index);
    if (s > count) {
      if (property != nullptr && property != this) DeleteChild(property);
    } else if (property == nullptr || property == this) {
      // The array still holds the colour of the series removed earlier, so it is reset before the
      // property returns.
      colours_[size_t(s - 1)] = kDefaultColours[s - 1];
      DeclareProperty(index, TNodPropVirtualString::StaticClass(), kPropFlagsStored, 0);
    }
  }
}

std::string TNodRessTDB_Rep::ValueText() {
  TRessRecordTable* table = Table();
  // Also protects the last line, which reads the unit of the first series field.
  if (table == nullptr || table->SeriesFieldCount() < kTDBFirstSeriesField) return {};
  std::string text;
  for (int n = kTDBFirstSeriesField; n <= table->SeriesFieldCount(); ++n) {
    if (!text.empty()) text += ", ";
    text += FieldLabel(n);
  }
  // One unit stands for the whole list, that of the first series: two series labelled Gas and
  // Water in m3 give "Gas, Water (m3)".
  return text + " (" + FieldUnit(kTDBFirstSeriesField) + ")";
}

void TNodRessTDB_Rep::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureRep;
  rec.KindTextId = kTDBTextDashboard;
}

// Adds the colour pickers below the base class's content, in the parameters section and from
// installer level upwards.
void TNodRessTDB_Rep::HtmlPageSection(TRessPage& page) {
  TNodRessTDB_::HtmlPageSection(page);
  if (page.Section() != kTDBSecParameters || page.UserLevel() < kUserLevelInstaller ||
      Table() == nullptr)
    return;
  THTMLBuffer& html = page.Html;
  // The pickers below are given a property index but no node, so the page node has to be this
  // dashboard.
  html.PageNode = this;
  html.BeginFormTable(0, 0);
  const int count = SeriesCount();
  html.BeginFieldsRow(Lang(kEnergyTDBTextSeriesColours) + " :", 1);
  // Without series no picker is written, so the row is filled with dashes and closed here;
  // otherwise s == count marks the last picker.
  if (count == 0) {
    html.WriteMarkup("<td>---</td>");
    html.EndFieldsRow();
  }
  for (int s = 1; s <= count; ++s)
    html.WriteColorPicker(kTDBRepPropFirstColour + s - 1, FieldLabel(s + kTDBFirstSeriesField - 1),
                          false, s == count, 0, true);
  html.EndTable();
}

// Writes the styles first, then the panels, then the scripts that look those panels up by id.
// Without a table or series the page keeps just what the base class wrote.
void TNodRessTDB_Rep::RenderDashboard(THTMLBuffer& page) {
  TNodRessTDB_::RenderDashboard(page);
  TRessRecordTable* table = Table();
  // Read once, so that styles, legends, statistics and charts cover the same series.
  const int count = SeriesCount();
  if (table == nullptr || count == 0) return;
  // Shared by the column and pie panels, which therefore list the series in the same order.
  const auto legend = [&] {
    LegendOpen(page);
    for (int s = 1; s <= count; ++s)
      LegendItem(page, s + kTDBFirstSeriesField - 1,
                 "glyphicon glyphicon-asterisk " + SeriesClass(s));
    DivClose(page);
  };
  PutMarkup(page, "\r<style>");
  for (int s = 1; s <= count; ++s) WriteSeriesStyle(page, SeriesClass(s), Colour(s));
  PutMarkup(page, "\r</style>");
  PutMarkup(page, "\r<div class=\"row\">");
  // Decides both the time scale menu and, further down, its script; the two must stay under the
  // same condition.
  const bool records = table->StepRecordCount() > 0;
  if (records)
    WriteTimeScaleMenu(page);
  else
    WriteCallout(page, GetLangText(kEnergyTDBTextNoRecord));
  PutMarkup(page, "\r<!-- Section Repartition -->\r<section class=\"col-xs-12\">");
  WritePickerHeader(page, kTextDistribution, false);
  // The ids GraphRep and GraphPie are repeated in the chart calls and in WriteResizeScript, so
  // renaming one means changing all of them.
  PanelOpen(page, "GraphRep");
  legend();
  ChartPlaceholder(page);
  PanelClose(page);
  PutMarkup(page, "\r</section>\r<!-- /Section Repartition -->");
  // The two escapes are the UTF-8 bytes of an accented e; the second ends at the t, which is no
  // hexadecimal digit.
  PutMarkup(page, "\r<!-- Section D\xC3\xA9tails -->\r<section class=\"col-xs-12\">");
  WritePickerHeader(page, kEnergyTDBTextDetail, true);
  PutMarkup(page, "\r<div class=\"row\">\r<!-- Camembert -->\r<div class=\"col-lg-5 col-md-6\">");
  PanelOpen(page, "GraphPie");
  legend();
  ChartPlaceholder(page);
  PanelClose(page);
  PutMarkup(page, "\r</div>\r<!-- /Camembert -->\r<!-- Statistiques -->\r<div class=\"col-lg-7 col-md-6\">");
  PanelOpen(page, {});
  StatsTableHead(page);
  for (int s = 1; s <= count; ++s) {
    // Declared inside the loop, so no figures carry over from the previous series.
    TTDBStatistics stats;
    SeriesStatistics(s + kTDBFirstSeriesField - 1, stats);
    StatsRow(page, s + kTDBFirstSeriesField - 1, "glyphicon glyphicon-asterisk " + SeriesClass(s),
             stats);
  }
  StatsTableEnd(page);
  PanelClose(page);
  PutMarkup(page, "\r</div>\r<!-- /Statistiques -->\r</div>\r</section>\r<!-- /Section D\xC3\xA9tails -->\r</div>");

  WriteScripts(page);
  ScriptOpen(page);
  if (records) TimeScaleScript(page);
  PickerScript(page, DatePicker());
  PickerScript(page, ZoomPicker());
  // Triggers a resize at once, which gives the panels their height before the charts are drawn in
  // them.
  WriteResizeScript(page);
  // Passed through both charts and then to MenuToggleScript, which therefore has to come last.
  int charts = 0;
  ChartOpen(page, charts, "GraphRep", false, true, true);
  // The escape in the marker is the asterisk character, matching the asterisk icon of the legends.
  for (int s = 1; s <= count; ++s)
    ColumnsSeries(page, s + kTDBFirstSeriesField - 1, Colour(s), "\\u002a", "Glyphicons Halflings",
                  true, s == 1, false);
  ChartClose(page);
  // The pie: each series' consumption over the zoom period, in field order.
  std::vector<TTDBPieItem> items;
  int32_t from = 0, to = 0;
  // Goes on counting past kTDBPieMaxItems while items stops growing, which is how the overflow is
  // noticed after the loop.
  int found = 0;
  if (ZoomPeriod(from, to)) {
    for (int s = 1; s <= count; ++s) {
      double v = 0;
      // A series without a consumption for the period is left out and does not count towards the
      // limit.
      if (!table->FieldDelta(from, to, s + kTDBFirstSeriesField - 1, v)) continue;
      if (++found > kTDBPieMaxItems) continue;
      items.push_back({FloatToTextTrimDot(RoundFloat(2, v)),
                       FieldLabel(s + kTDBFirstSeriesField - 1), Colour(s)});
    }
  }
  // More items than the pie takes: none shown.
  if (found > kTDBPieMaxItems) items.clear();
  // Called even with no items, as when no zoom period is available.
  PieChart(page, charts, "GraphPie", items);
  MenuToggleScript(page, charts);
  ScriptClose(page);
}

void TNodRessTDB_Rep::WriteResizeScript(THTMLBuffer& page) {
  // From 768 pixels wide the two charts share what remains of the window: 900 high, less 50 for
  // the navigation and 250 for the other parts, leaves 600, so 300 each. From 992 the footer is
  // taken off too. On narrower screens each chart fills the window less the navigation and its own
  // header. The "||0" covers absent elements, whose undefined height would turn the sum into NaN.
  PutMarkup(page,
      "\r$(window).on(\"resize\",function(){"
      "var MyNav=$(\"nav\").outerHeight(true)||0;"
      "var MySectMess=$(\"#CallOutMess\").outerHeight(true)||0;"
      "var MySectTScale=$(\"#TimeScale\").outerHeight(true)||0;"
      "var MySectRep=($(\"#FormTDBPicker .section-header\").outerHeight(true)||0)"
      "+($(\"#GraphRep\").outerHeight(true)-$(\"#GraphRep\").innerHeight())"
      "+($(\"#GraphRep > .panel-legend\").outerHeight(true)||0);"
      "var MySectZoom=($(\"#FormZoomPicker .section-header\").outerHeight(true)||0)"
      "+($(\"#GraphPie\").outerHeight(true)-$(\"#GraphPie\").innerHeight())"
      "+($(\"#GraphPie > .panel-legend\").outerHeight(true)||0);"
      "var MyChartHeight;"
      "if(window.matchMedia(\"(min-width: 768px)\").matches){"
      "MyChartHeight=$(window).height()-MyNav-MySectMess-MySectTScale-MySectRep-MySectZoom;"
      "if(window.matchMedia(\"(min-width: 992px)\").matches)"
      "MyChartHeight-=($(\"footer\").outerHeight(true)||0);"
      "MyChartHeight=Math.round(MyChartHeight/2);"
      "$(\"#GraphRep > .panel-vurara\").height(MyChartHeight);"
      "$(\"#GraphPie > .panel-vurara\").height(MyChartHeight);"
      "}else{"
      "$(\"#GraphRep > .panel-vurara\").height(Math.round($(window).height()-MyNav-MySectRep));"
      "$(\"#GraphPie > .panel-vurara\").height(Math.round($(window).height()-MyNav-MySectZoom));"
      "}});"
      "\r$(window).trigger(\"resize\");");
}
