// TNodRessTDB_: the base of the dashboard resources. A dashboard shows the
// series of its own record table ("VCA", of the class registered in the
// DashboardTable slot) over a time scale: a day by hours (0), a month by
// days (1) or a year by months (2). The scale, the picked date and the zoom
// (an hour, a day or a month of it) belong to each browser session and to
// each dashboard ("TDB_TScale", "TDB_Date", "TDB_Zoom" + the node id); the
// resource keeps only its default scale (property 36 "Period") and what it
// prepared for the request being answered.
//
// The concrete dashboards override RenderDashboard: they call the base
// first (it prepares the period) and then write their panels with the page
// kit below (dashboard_kit.cpp), which appends UTF-8 to the page.
//
// Times: the record table's are UTC; the dashboard works in local time and
// converts at the table's door.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/clock.h"
#include "resources/ress_base.h"

class THTMLBuffer;

inline constexpr int32_t kTDBPropPeriod = 36;
// The table's "_" input pins are numbered from here.
inline constexpr int32_t kTDBPropFirstInput = 40;
inline constexpr uint16_t kTDBOptions = 0x4828;
inline constexpr int kTDBMaxColumns = 32;
inline constexpr int kTDBPieMaxItems = 7;
// Posted commands of the dashboards page.
inline constexpr int kTDBCmdDate = 25;
inline constexpr int kTDBCmdZoom = 26;
inline constexpr int kTDBCmdScale = 27;

enum : uint8_t { kTDBScaleDay = 0, kTDBScaleMonth = 1, kTDBScaleYear = 2 };

// Settings of one date picker of the page; the texts are script values.
struct TTDBPicker {
  std::string Id;
  std::string Format;
  std::string StartDate;
  std::string EndDate;
  std::string StartView;
  std::string MinView;
  std::string MaxView;
  bool TodayButton = false;
  std::string Caption;
};

struct TTDBStatistics {
  int Count = 0;
  double Minimum = 0;
  std::string MinimumPeriod;
  double Average = 0;
  double Maximum = 0;
  std::string MaximumPeriod;
};

struct TTDBColumn {
  std::string Value;
  std::string Label;
};

struct TTDBPieItem {
  std::string Value;
  std::string Label;
  std::string Colour;
};

// The scale's name (a dictionary text id).
uint32_t TDBScaleTextId(int scale);
// Whether a scale may show a table recording on that period index.
bool TDBScaleAllowed(int scale, int period_index);
// The retention of n records taken every p seconds ("19 Weeks, 5 Days, ...").
std::string DurationText(int32_t records, int32_t period);

class TNodRessTDB_ : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessTDB_)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The session that changed the default scale sees it at once.
  void HtmlPostedChange(THTMLBuffer& page, const TNod& target) override;
  void Cycle() override;
  // The "_" + field input pins that give the table its values.
  void UpdateVCAInputs() override;
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The dashboard's main content; the base prepares the period.
  virtual void RenderDashboard(THTMLBuffer& page);
  // Brings scale, date, zoom and pickers up to date for the request.
  void PrepareDashboard(THTMLBuffer& page);

  TRessRecordTable* Table() const { return VCAChild(); }
  uint8_t DefaultScale() const { return default_scale_; }
  uint8_t CurrentScale() const { return scale_; }
  const TDateRec& SelectedDate() const { return selected_; }
  const TDateRec& ZoomDate() const { return zoom_; }
  const TTDBPicker& DatePicker() const { return date_picker_; }
  const TTDBPicker& ZoomPicker() const { return zoom_picker_; }
  bool ScaleAllowed(int scale);

  int ColumnCount() const;
  // Field n's difference over each column of the scale (at most 32).
  void ColumnValues(int field, std::vector<TTDBColumn>& out);
  // Field n's per-step differences over the zoom period.
  void SeriesStatistics(int field, TTDBStatistics& out);
  // The zoom period in UTC (the zoomed hour, day or month); false when
  // there is none.
  bool ZoomPeriod(int32_t& from, int32_t& to);

  // ---- page kit (dashboard_kit.cpp) ----
  static void WriteScripts(THTMLBuffer& page);
  static void WriteSeriesStyle(THTMLBuffer& page, std::string_view css_class,
                               std::string_view colour);
  static void WriteCallout(THTMLBuffer& page, std::string_view text);
  void WriteTimeScaleMenu(THTMLBuffer& page);
  void WritePickerHeader(THTMLBuffer& page, uint32_t title_id, bool zoom);
  static void PanelOpen(THTMLBuffer& page, std::string_view id);
  static void LegendOpen(THTMLBuffer& page);
  void LegendItem(THTMLBuffer& page, int field, std::string_view css_class);
  static void DivClose(THTMLBuffer& page);
  static void PanelClose(THTMLBuffer& page);
  static void ChartPlaceholder(THTMLBuffer& page);
  static void StatsTableHead(THTMLBuffer& page);
  void StatsRow(THTMLBuffer& page, int field, std::string_view css_class,
                const TTDBStatistics& stats);
  static void StatsTableEnd(THTMLBuffer& page);
  void KeyFeature(THTMLBuffer& page, int field, std::string_view icon_class,
                  std::string_view css_class, std::string_view value_text,
                  std::string_view per_m2_text);
  static void ScriptOpen(THTMLBuffer& page);
  static void ScriptClose(THTMLBuffer& page);
  static void TimeScaleScript(THTMLBuffer& page);
  static void PickerScript(THTMLBuffer& page, const TTDBPicker& picker);
  static void MenuToggleScript(THTMLBuffer& page, int charts);
  void ChartOpen(THTMLBuffer& page, int& counter, std::string_view panel_id, bool legend,
                 bool time_labels, bool axes);
  void ColumnsSeries(THTMLBuffer& page, int field, std::string_view colour, std::string_view icon,
                     std::string_view icon_font, bool time_categories, bool first,
                     bool no_negatives);
  static void ChartClose(THTMLBuffer& page);
  void PieChart(THTMLBuffer& page, int& counter, std::string_view panel_id,
                const std::vector<TTDBPieItem>& items);

 protected:
  TNodRessTDB_() = default;
  std::string FieldLabel(int field);
  std::string FieldUnit(int field);

 private:
  std::string SessKey(std::string_view name) const;
  void SetPickersForScale(int newest_days);
  bool PeriodOfZoom(int32_t& from, int32_t& to, int32_t& step, int& format);
  void SectionParameters(TRessPage& page);

  uint8_t default_scale_ = kTDBScaleYear;
  uint8_t scale_ = kTDBScaleYear;
  TDateRec selected_{};
  TDateRec zoom_{};
  TTDBPicker date_picker_;
  TTDBPicker zoom_picker_;
  static const TPropTable<TNodRessTDB_>& Props();
};
