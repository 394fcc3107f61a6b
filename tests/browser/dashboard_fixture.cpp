// Writes the dashboards page, as the station writes it, of a tree holding
// one dashboard resource whose record table (the dashboards' own table
// class) recorded two meters hourly from 1 August to 14 September 2023.
// The dashboard is a fixture class: it draws what a dashboard is made of
// (time-scale menu, date and zoom pickers, a column chart with a legend,
// key figures, a pie and a statistics table) with the page kit, so that
// the browser suite sees the page kit's markup, built-in files and script
// calls working together.
//
// With a kind, the page is that of one of the station's energy
// dashboards over its own table's default fields, recorded the same way:
// "multi" (multi-energy: water, gas, electricity) or "distribution".
//
//   browser_dashboard_fixture FILE [multi|distribution]
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "energy/dashboards/distribution_dashboard.h"
#include "energy/dashboards/multi_energy_dashboard.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "services/records/record_table.h"
#include "station/subsystems.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "trends/dashboards/dashboard_page.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextConsumption = 29567;

class TDemoDashboard : public TNodRessTDB_ {
  BRIXY_NOD_CLASS(TDemoDashboard)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 993, kIconRess, 0); }

  void RenderDashboard(THTMLBuffer& page) override {
    TNodRessTDB_::RenderDashboard(page);
    const auto put = [&](std::string_view s) { page.AppendStr(s); };
    put("\r<div class=\"row\">");
    WriteTimeScaleMenu(page);
    put("\r<section class=\"col-xs-12\">");
    WritePickerHeader(page, kTextConsumption, false);
    PanelOpen(page, "Graph1");
    LegendOpen(page);
    LegendItem(page, 4, "serie1");
    LegendItem(page, 5, "serie2");
    DivClose(page);
    ChartPlaceholder(page);
    PanelClose(page);
    WritePickerHeader(page, kTextConsumption, true);
    TTDBStatistics water, gas;
    SeriesStatistics(4, water);
    SeriesStatistics(5, gas);
    put("\r<div class=\"row\"><div class=\"col-sm-6\">");
    KeyFeature(page, 4, "glyphicon glyphicon-tint", "key1",
               water.Count > 0 ? FloatToTextCore(water.Average * water.Count, 2, ',', true) : "",
               water.Count > 0 ? FloatToTextCore(water.Average * water.Count / 850, 4, ',', true)
                               : "");
    put("</div><div class=\"col-sm-6\">");
    KeyFeature(page, 5, "glyphicon glyphicon-fire", "key2", "", "");
    put("</div></div>");
    PanelOpen(page, "GraphPie");
    ChartPlaceholder(page);
    PanelClose(page);
    StatsTableHead(page);
    StatsRow(page, 4, "serie1", water);
    StatsRow(page, 5, "serie2", gas);
    StatsTableEnd(page);
    put("\r</section>\r</div>");
    put("\r<style>");
    WriteSeriesStyle(page, "serie1", "#2a9fd6");
    WriteSeriesStyle(page, "serie2", "#e67e22");
    WriteSeriesStyle(page, "key1", "#2a9fd6");
    WriteSeriesStyle(page, "key2", "#e67e22");
    put("\r</style>");
    WriteScripts(page);
    ScriptOpen(page);
    TimeScaleScript(page);
    PickerScript(page, DatePicker());
    PickerScript(page, ZoomPicker());
    int charts = 0;
    ChartOpen(page, charts, "Graph1", false, true, true);
    ColumnsSeries(page, 4, "#2a9fd6", {}, {}, true, true, true);
    ColumnsSeries(page, 5, "#e67e22", {}, {}, true, false, true);
    ChartClose(page);
    std::vector<TTDBPieItem> items = {
        {FloatToTextCore(water.Average * water.Count, 2, '.', true), FieldLabel(4), "#2a9fd6"},
        {FloatToTextCore(gas.Average * gas.Count, 2, '.', true), FieldLabel(5), "#e67e22"}};
    PieChart(page, charts, "GraphPie", items);
    MenuToggleScript(page, charts);
    ScriptClose(page);
  }

 protected:
  TDemoDashboard() = default;
};
BRIXY_NOD_CLASS_DEFINE(TDemoDashboard, TNodRessTDB_)

bool Fill(TNodRessTDB_& board) {
  auto* table = NodCast<TNodVCA>(board.Table());
  if (table == nullptr) return false;
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  const char* names[] = {"Eau", "Gaz"};
  const char* captions[] = {"Eau froide", "Gaz naturel"};
  for (int i = 0; i < 2; ++i) {
    t.Count++;
    t.Field(t.Count).Name = names[i];
    t.Field(t.Count).Kind = kVCAKindDouble;
    t.Field(t.Count).Caption = captions[i];
  }
  table->ApplyEditedTable(t);
  TVODRecord period;
  MakeValueSmall(period, 13);  // hourly
  table->SetProperty(kVCAPropTopPeriod, period);
  board.UpdateVCAInputs();
  TNod* water = board.ChildByName("_Eau");
  TNod* gas = board.ChildByName("_Gaz");
  if (water == nullptr || gas == nullptr) return false;
  double w = 1200, g = 5400;
  const int32_t start = EncodeSecs(2023, 8, 1, 0, 0, 0);
  for (int h = 0; h < 45 * 24; ++h) {
    const int32_t time = start + h * 3600;
    const int hour = h % 24, day = h / 24;
    // Water by day, gas more in the cold mornings, both a little more each week.
    w += (hour >= 7 && hour <= 21 ? 0.08 : 0.01) * (1 + day % 7 / 10.0);
    g += (hour >= 5 && hour <= 9 ? 2.5 : 0.6) * (1 + day / 30.0);
    TVODRecord rec;
    MakeValueDouble(rec, w);
    water->SetValue(rec);
    MakeValueDouble(rec, g);
    gas->SetValue(rec);
    if (!table->StoreRecord(kVCARecPeriodic, time)) return false;
  }
  return true;
}

// Hourly records of every field after the fixed three of the board's own
// table: meters that grow by day, more in the working hours.
bool FillOwnFields(TNodRessTDB_& board) {
  auto* table = NodCast<TNodVCA>(board.Table());
  if (table == nullptr) return false;
  TVODRecord period;
  MakeValueSmall(period, 13);  // hourly
  table->SetProperty(kVCAPropTopPeriod, period);
  board.UpdateVCAInputs();
  const TVCAFieldTable& t = table->FieldTable();
  std::vector<TNod*> inputs;
  for (int f = 4; f <= t.Count; ++f)
    if (TNod* input = board.ChildByName("_" + t.Field(f).Name)) inputs.push_back(input);
  if (inputs.empty()) return false;
  std::vector<double> meters(inputs.size(), 1000);
  const int32_t start = EncodeSecs(2023, 8, 1, 0, 0, 0);
  for (int h = 0; h < 45 * 24; ++h) {
    const int hour = h % 24, day = h / 24;
    for (size_t i = 0; i < inputs.size(); ++i) {
      meters[i] += (hour >= 7 && hour <= 19 ? 1.5 : 0.4) * double(i + 1) * (1 + day % 7 / 10.0);
      TVODRecord rec;
      MakeValueDouble(rec, meters[i]);
      inputs[i]->SetValue(rec);
    }
    if (!table->StoreRecord(kVCARecPeriodic, start + h * 3600)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: browser_dashboard_fixture FILE [multi|distribution]\n");
    return 2;
  }
  const std::string kind = argc == 3 ? argv[2] : "";
  const TNodClass* board_class = &TDemoDashboard::StaticClass();
  if (kind == "multi") board_class = &TNodRessTDB_ME::StaticClass();
  if (kind == "distribution") board_class = &TNodRessTDB_Rep::StaticClass();
  if (!RegisterStationClasses().empty()) return 1;
  RegisterNodClassAs(993, TDemoDashboard::StaticClass());
  ClockInit();
  ClockTick();
  SetLanguage(0);
  TNodRootPtr root = TNodRoot::CreateRoot();
  root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
  auto* users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
  TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
  auto* folder = NodCast<TNodFolderRessource>(
      brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
  auto* page_node =
      NodCast<TNodDashboard>(brix->AddChild(TNodDashboard::StaticClass(), "Dashboard", false));
  if (users == nullptr || folder == nullptr || page_node == nullptr) return 1;
  folder->SetViewLevel(1);
  root->AssignMissingIDs();
  root->ApplyAction(kActStart);
  root->RunTasks();

  const char* titles[] = {"Chaufferie Nord", "Bureaux Sud"};
  TNodRessTDB_* first = nullptr;
  for (const char* title : titles) {
    auto* board =
        NodCast<TNodRessTDB_>(folder->CreateRessource(*board_class, nullptr));
    if (board == nullptr) return 1;
    TVODRecord rec;
    MakeValueString(rec, title);
    board->SetProperty(kRessPropTitle, rec);
    TAttribSet groups;
    AttribSetInclude(groups, 1, true);
    board->GroupProperty()->StoreSet(groups);
    TVODRecord scale;
    MakeValueSmall(scale, 1);  // a month by days
    board->SetProperty(kTDBPropPeriod, scale);
    if (first == nullptr) first = board;
  }
  for (int i = 0; i < 20; ++i) root->RunTasks();
  if (!(kind.empty() ? Fill(*first) : FillOwnFields(*first))) return 1;
  TNodUser* user = users->GetOrCreateUser("Operator", 2, false);
  if (user == nullptr) return 1;
  user->PropertyNode(kUserPropGroupView)->SetText("1;");

  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.User = user;
  page.UserLevel = 2;
  page.PageNode = page_node;
  page.RequestPath = "/brix/Dashboard";
  page_node->HtmlPage(page);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(page.Data(), 1, page.Count(), out) == page.Count();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
