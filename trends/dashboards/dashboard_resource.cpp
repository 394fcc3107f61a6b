/*
 * Works out which period a dashboard shows, computes the figures for it from the record table, and
 * serves the default scale and the parameters section. PrepareDashboard reads scale, date and zoom
 * from the session, brings them into range and leaves them in members that the column and
 * statistics methods then read. One resource serves many sessions with that single set of members,
 * so each request has to prepare before it reads figures. The figures are differences that the
 * table's FieldDelta gives between two UTC instants. Most entry points accept a missing table and
 * then give an empty or false result.
 */
#include "trends/dashboards/dashboard_resource.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_record_table.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "trends/dashboards/dashboard_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessTDB_, TNodRess)

namespace {

// Series fields are numbered from 4 up, so a table with a field count of 13 has ten series.
constexpr int kFirstSeriesField = 4;
// The highest period index each scale accepts. It is indexed by the scale value, so its order must
// stay day, month, year.
constexpr int kScaleLimit[3] = {13, 19, 21};
constexpr int kFirstPeriodIndex = 10;
// Seconds. The step PeriodOfZoom falls back on when the table's own period cannot be used.
constexpr int32_t kDefaultStep = 600;

// TDateRec counts its years from kCalendarFirstYear; the rest of the code works with full years.
int Year(const TDateRec& d) { return kCalendarFirstYear + d.year; }

// A local instant from its parts, seconds 59 at the start of a column so
// that a record stamped on the hour falls in the column before.
int32_t LocalAt(int year, int month, int day, int hour, int second) {
  return EncodeSecs(year, month, day, hour, 0, second);
}

// The first instant of the next month, at the same day, hour and second.
int32_t NextMonthAt(int year, int month, int second) {
  return month == 12 ? LocalAt(year + 1, 1, 1, 0, second) : LocalAt(year, month + 1, 1, 0, second);
}

// Script months count from 0, hence month - 1: 13 September 2023 at 8 h becomes new
// Date(2023,8,13,8,0,0).
std::string ScriptDate(int year, int month, int day, int hour) {
  return "new Date(" + IntToTextPadded(year, 4) + "," + IntToText(month - 1) + "," +
         IntToText(day) + "," + IntToText(hour) + ",0,0)";
}

std::string MonthShort(int month) { return std::string(MonthName(month).substr(0, 3)); }

// The text goes into script arrays, where a decimal comma would split one value into two.
std::string Round2Dot(double v) { return FloatToTextCore(v, 2, '.', true); }

}  // namespace

uint32_t TDBScaleTextId(int scale) {
  switch (scale) {
    case kTDBScaleDay: return kTDBTextScaleDay;
    case kTDBScaleMonth: return kTDBTextScaleMonth;
    default: return kTDBTextScaleYear;
  }
}

// The scale is clamped, so anything above 2 is judged as a year. Index 19 fits a month and a year
// but not a day, whose limit is 13; an index below 10 fits none.
bool TDBScaleAllowed(int scale, int period_index) {
  const int limit = kScaleLimit[std::clamp(scale, 0, 2)];
  return period_index >= kFirstPeriodIndex && period_index <= limit;
}

// Goes from weeks down to minutes, taking out of the record count what fills each unit. 1000
// records at 3600 s: a week holds 168, which gives 5 weeks and leaves 160; a day holds 24, which
// gives 6 days and leaves 16; the period then reaches the hour, so the last 16 are written as
// hours.
std::string DurationText(int32_t records, int32_t period) {
  struct TUnit {
    int32_t Secs;
    uint32_t One, Many;
  };
  static constexpr TUnit kUnits[] = {{604800, kTDBTextWeek, kTDBTextWeeks},
                                     {86400, kTDBTextDay, kTDBTextDays},
                                     {3600, kTDBTextHour, kTDBTextHours},
                                     {60, kTDBTextMinute, kTDBTextMinutes}};
  const auto words = [](int64_t q, const TUnit& u) {
    return IntToText(int32_t(q)) + " " + Lang(q == 1 ? u.One : u.Many);
  };
  std::string out;
  int64_t n = records;
  for (const TUnit& u : kUnits) {
    // Nothing to share out gives an empty text, and a period of zero never reaches the division
    // below.
    if (n <= 0 || period <= 0) break;
    // Once a record spans the unit or more, the remaining records are written in this unit and no
    // smaller one follows. The product is taken in 64 bits because it can exceed an int32.
    if (period >= u.Secs) {
      out += words(int64_t(period / u.Secs) * n, u);
      break;
    }
    const int64_t k = u.Secs / period;
    const int64_t q = n / k;
    n %= k;
    if (q > 0) {
      out += words(q, u);
      if (n > 0) out += ", ";
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Lifecycle and properties

void TNodRessTDB_::Action(int action) {
  // The options are set before the base handles the creation, so that it already finds them.
  if (action == kActCreate) SetOptions(Options() | kTDBOptions);
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      default_scale_ = scale_ = kTDBScaleYear;
      date_picker_ = zoom_picker_ = TTDBPicker{};
      // Starting from the present lets a dashboard without records show today.
      selected_ = zoom_ = SecsToDateRec(LocalNow());
      // The table's class is named at creation because the start action, which enables the VCA,
      // makes the child from it.
      SetVCAClass(RessClass(TRessClassSlot::DashboardTable));
      break;
    case kActStart: {
      // A dashboard always keeps its table: marking it makes the "VCA" child.
      TVODRecord on;
      MakeValueBoolean(on, true);
      SetProperty(kRessPropVCAEnabled, on);
      break;
    }
    default:
      break;
  }
}

// The default scale, stored as "Period": its page's post resets the
// sessions' zoom (HtmlPostedChange).
const TPropTable<TNodRessTDB_>& TNodRessTDB_::Props() {
  using P = TProps<TNodRessTDB_>;
  using T = TNodRessTDB_;
  static constexpr P::Row kRows[] = {
      P::Computed({kTDBPropPeriod, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, 0},
                  [](T& d, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(d.default_scale_));
                    return true;
                  },
                  [](T& d, int32_t, const TVODRecord& rec) {
                    // The number is not limited to the three scales here. Its readers do that:
                    // PrepareDashboard takes anything but 0 and 1 as a year, and the select of the
                    // parameters section caps it at 2.
                    const uint8_t value = uint8_t(ValueAsLong(rec));
                    // An unchanged value counts as success but notifies nobody.
                    if (value == d.default_scale_) return true;
                    d.default_scale_ = value;
                    d.NotifyChildChange(kTDBPropPeriod);
                    return true;
                  })
          .Named("Period"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodRessTDB_::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodRess::PropertyName(index) : TNodName(name);
}

bool TNodRessTDB_::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this class's table and goes on to the base; a served
  // false is an answer and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessTDB_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Forgetting the session's own scale lets PrepareDashboard fall back on the new default. The zoom
// goes too, as its number would be read in another unit: 5 is an hour, a day or a month depending
// on the scale. The picked date stays.
void TNodRessTDB_::HtmlPostedChange(THTMLBuffer& page, const TNod& target) {
  if (&target != PropertyNode(kTDBPropPeriod)) return;
  page.DeleteSessVar(SessKey("TDB_Zoom"));
  page.DeleteSessVar(SessKey("TDB_TScale"));
}

void TNodRessTDB_::Cycle() {
  if (TRessRecordTable* table = Table()) table->StepRecording(false, false);
}

void TNodRessTDB_::UpdateVCAInputs() {
  if (TRessRecordTable* table = Table()) table->BuildOwnerInputs(*this, kTDBPropFirstInput);
}

std::string TNodRessTDB_::SessKey(std::string_view name) const {
  return std::string(name) + IntToText(NodId());
}

bool TNodRessTDB_::ScaleAllowed(int scale) {
  TRessRecordTable* table = Table();
  return table != nullptr && TDBScaleAllowed(scale, table->SeriesPeriodIndex());
}

std::string TNodRessTDB_::FieldLabel(int field) {
  TRessRecordTable* table = Table();
  return table != nullptr ? table->SeriesFieldLabel(field) : std::string();
}

std::string TNodRessTDB_::FieldUnit(int field) {
  TRessRecordTable* table = Table();
  return table != nullptr ? table->SeriesFieldUnit(field) : std::string();
}

// ---------------------------------------------------------------------------
// The period of the request

void TNodRessTDB_::RenderDashboard(THTMLBuffer& page) { PrepareDashboard(page); }

// Without a table it returns at once and the members keep what they held before. Otherwise the
// order matters: the date is settled first, then the scale, then the zoom, whose range depends on
// both.
void TNodRessTDB_::PrepareDashboard(THTMLBuffer& page) {
  TRessRecordTable* table = Table();
  if (table == nullptr) return;
  int32_t oldest = 0, newest = 0;
  if (table->StepRecordCount() > 0) {
    oldest = UTCToLocal(table->OldestTime());
    newest = UTCToLocal(table->LastRecordTime());
  }
  if (newest <= 0) {
    // No record yet: the date stays the one shown so far (today at first).
    oldest = newest = DateRecToSecs(selected_);
  }
  int32_t selected = page.GetSessVarInt(SessKey("TDB_Date"), newest);
  // std::clamp requires a low bound that is not above the high one, which the min ensures.
  selected = std::clamp(selected, std::min(oldest, newest), newest);
  TDateRec d = SecsToDateRec(selected);
  // The date is cut to the full hour, the finest unit a column or a zoom can select.
  d.minute = d.second = 0;
  d.ms = 0;
  selected_ = d;

  date_picker_ = TTDBPicker{};
  date_picker_.Id = "TDBPicker";
  date_picker_.Format = "\"yyyy-mm-ddThh:ii:ssZ\"";
  date_picker_.MaxView = "4";
  const TDateRec o = SecsToDateRec(oldest), n = SecsToDateRec(newest);
  date_picker_.StartDate = ScriptDate(Year(o), o.month, o.day, o.hour);
  date_picker_.EndDate = ScriptDate(Year(n), n.month, n.day, n.hour);
  zoom_picker_ = TTDBPicker{};
  zoom_picker_.Id = "ZoomPicker";

  const int32_t scale = page.GetSessVarInt(SessKey("TDB_TScale"), default_scale_);
  // Only 0 and 1 are taken as they are; any other number, from the session or from the stored
  // default, becomes the year.
  scale_ = scale == 0 || scale == 1 ? uint8_t(scale) : uint8_t(kTDBScaleYear);
  const int y = Year(d), m = d.month, day = d.day;
  const int days = DaysInMonth(y, m);
  // -1 stands for no zoom chosen, and the zoom then follows the selected date. Zero cannot play
  // that part, as it is a valid hour.
  const int32_t zoom = page.GetSessVarInt(SessKey("TDB_Zoom"), -1);
  // Starts as the selected date; each case replaces the part it zooms on and resets the smaller
  // ones where there are any.
  zoom_ = d;
  switch (scale_) {
    case kTDBScaleDay:
      date_picker_.StartView = date_picker_.MinView = "2";
      date_picker_.TodayButton = true;
      date_picker_.Caption = IntToText(day) + " " + MonthShort(m) + ". " + IntToText(y);
      zoom_.hour = uint8_t(std::clamp(zoom < 0 ? int32_t(d.hour) : zoom, 0, 23));
      zoom_picker_.Format = "\"h\"";
      zoom_picker_.StartDate = ScriptDate(y, m, day, 0);
      zoom_picker_.EndDate = ScriptDate(y, m, day, 23);
      zoom_picker_.StartView = zoom_picker_.MinView = zoom_picker_.MaxView = "1";
      zoom_picker_.Caption = IntToText(zoom_.hour) + ":00";
      break;
    case kTDBScaleMonth:
      date_picker_.StartView = date_picker_.MinView = "3";
      date_picker_.Caption = std::string(MonthName(m)) + " " + IntToText(y);
      // The zoom is held within the month shown: a 31 kept in the session becomes 30 when
      // September is selected.
      zoom_.day = uint8_t(std::clamp(zoom < 0 ? int32_t(day) : zoom, 1, days));
      zoom_.hour = 0;
      zoom_picker_.Format = "\"d\"";
      zoom_picker_.StartDate = ScriptDate(y, m, 1, 0);
      zoom_picker_.EndDate = ScriptDate(y, m, days, 0);
      zoom_picker_.StartView = zoom_picker_.MinView = zoom_picker_.MaxView = "2";
      zoom_picker_.Caption = IntToText(zoom_.day) + " " + MonthShort(m) + ". ";
      break;
    default:
      date_picker_.StartView = date_picker_.MinView = "4";
      date_picker_.Caption = IntToText(y);
      zoom_.month = uint8_t(std::clamp(zoom < 0 ? int32_t(m) : zoom, 1, 12));
      // Day 1 exists in every month, whereas a selected 31st would not fit a zoom on February.
      zoom_.day = 1;
      zoom_.hour = 0;
      zoom_picker_.Format = "\"m\"";
      zoom_picker_.StartDate = ScriptDate(y, 1, 1, 0);
      zoom_picker_.EndDate = ScriptDate(y, 12, 1, 0);
      zoom_picker_.StartView = zoom_picker_.MinView = zoom_picker_.MaxView = "3";
      zoom_picker_.Caption = std::string(MonthName(zoom_.month));
      break;
  }
  // Stores the date as clamped and cut. From then on the session keeps this date even when newer
  // records arrive, until another is set.
  page.SetSessVarInt(SessKey("TDB_Date"), DateRecToSecs(selected_));
}

int TNodRessTDB_::ColumnCount() const {
  switch (scale_) {
    case kTDBScaleDay: return 24;
    case kTDBScaleMonth: return DaysInMonth(Year(selected_), selected_.month);
    default: return 12;
  }
}

// Fills one text pair per column, ready to be joined into script arrays. The bounds are built in
// local time from selected_ and scale_, then converted, because the table works in UTC.
void TNodRessTDB_::ColumnValues(int field, std::vector<TTDBColumn>& out) {
  out.clear();
  TRessRecordTable* table = Table();
  if (table == nullptr) return;
  const int y = Year(selected_), m = selected_.month, count = ColumnCount();
  for (int i = 1; i <= count && i <= kTDBMaxColumns; ++i) {
    int32_t from = 0, to = 0;
    switch (scale_) {
      case kTDBScaleDay:
        // Columns count from 1 and hours from 0: column 9 runs from 08:00:59 to 09:00:59.
        from = LocalAt(y, m, selected_.day, i - 1, 59);
        to = from + 3600;
        break;
      case kTDBScaleMonth:
        from = LocalAt(y, m, i, 0, 59);
        to = from + kSecsPerDay;
        break;
      default:
        from = LocalAt(y, i, 1, 0, 59);
        // Months differ in length, so the end is computed from the calendar and not by adding a
        // fixed number of seconds.
        to = NextMonthAt(y, i, 59);
        break;
    }
    from = LocalToUTC(from);
    to = LocalToUTC(to);
    double delta = 0;
    TTDBColumn column;
    // A column without a difference becomes null and not 0, so that missing data is not read as no
    // consumption.
    column.Value = table->FieldDelta(from, to, field, delta) ? Round2Dot(delta) : "null";
    // from is already UTC at this point, and the label needs it so: January 2023 in a zone one
    // hour ahead reads 2022-12-31T23:00:59Z.
    column.Label = "\"" + FormatSecs(from, 20) + "\"";
    out.push_back(std::move(column));
  }
  // The separators are part of the texts, and the last column gets none, so a writer can append
  // them one after the other.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    out[i].Value += ", ";
    out[i].Label += ", ";
  }
}

// Gives the zoomed hour, day or month in UTC, the step to cut it into, and the format for writing
// a step's times. With a 600 s table an hour has 6 steps; a day is cut by hours into 24, and a
// month by days.
bool TNodRessTDB_::PeriodOfZoom(int32_t& from, int32_t& to, int32_t& step, int& format) {
  TRessRecordTable* table = Table();
  if (table == nullptr) return false;
  const int index = table->SeriesPeriodIndex();
  step = index >= kFirstPeriodIndex && index <= 21 ? table->SeriesPeriodSeconds() : kDefaultStep;
  // Keeps the step positive, without which the loop of SeriesStatistics would not end.
  if (step <= 0) step = kDefaultStep;
  const int y = Year(zoom_);
  switch (scale_) {
    case kTDBScaleDay:
      from = LocalAt(y, zoom_.month, zoom_.day, zoom_.hour, 59);
      to = from + 3600;
      format = 5;
      break;
    case kTDBScaleMonth:
      from = LocalAt(y, zoom_.month, zoom_.day, 0, 59);
      to = from + kSecsPerDay;
      // A finer table is read in hourly steps here and in daily ones for a month, while a coarser
      // table keeps its own period. The cast gives std::max two arguments of one type.
      step = std::max(step, int32_t(3600));
      format = 1;
      break;
    default:
      from = LocalAt(y, zoom_.month, 1, 0, 59);
      to = NextMonthAt(y, zoom_.month, 59);
      step = std::max(step, kSecsPerDay);
      format = 3;
      break;
  }
  from = LocalToUTC(from);
  to = LocalToUTC(to);
  return from > 0 && to > from;
}

// from and to may have been written even when the result is false, so the caller has to go by the
// result.
bool TNodRessTDB_::ZoomPeriod(int32_t& from, int32_t& to) {
  int32_t step = 0;
  int format = 0;
  return PeriodOfZoom(from, to, step, format);
}

// Cuts the zoom period into steps and compares their differences. Values of 3, 1, 1 and 5 give a
// minimum of 1 with the period of the second step, a maximum of 5 and an average of 10 / 4 = 2.5.
// The output is reset first, so Count 0 means there is nothing to show.
void TNodRessTDB_::SeriesStatistics(int field, TTDBStatistics& out) {
  out = TTDBStatistics{};
  int32_t from = 0, to = 0, step = 0;
  int format = 0;
  if (!PeriodOfZoom(from, to, step, format)) return;
  // Cannot be null here, as PeriodOfZoom has just returned true.
  TRessRecordTable* table = Table();
  const auto period_text = [&](int32_t t) {
    return FormatSecs(UTCToLocal(t), format) + " - " + FormatSecs(UTCToLocal(t + step), format);
  };
  double sum = 0;
  for (int32_t t = from; t < to; t += step) {
    double v = 0;
    // A step without a difference is left out and not counted as zero, so the average covers only
    // steps with data.
    if (!table->FieldDelta(t, t + step, field, v)) continue;
    // The first value sets both extremes, which also works when all are negative. The strict
    // comparison keeps the earliest period among equal ones.
    if (out.Count == 0 || v < out.Minimum) {
      out.Minimum = v;
      out.MinimumPeriod = period_text(t);
    }
    if (out.Count == 0 || v > out.Maximum) {
      out.Maximum = v;
      out.MaximumPeriod = period_text(t);
    }
    sum += v;
    ++out.Count;
  }
  if (out.Count > 0) out.Average = sum / out.Count;
}

// ---------------------------------------------------------------------------
// The classic resource page

void TNodRessTDB_::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() >= kUserLevelInstaller)
    page.Html.WriteTabId(kTDBTextParameters, this, kTDBSecParameters, 0, {});
}

void TNodRessTDB_::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  TRessRecordTable* table = Table();
  if (page.Section() != kTDBSecParameters || page.UserLevel() < kUserLevelInstaller ||
      table == nullptr)
    return;
  THTMLBuffer& html = page.Html;
  html.AddTitleButton(kTDBPicRecords, Lang(kTDBTextSeeRecords),
                      html.WindowOpenScript(table, 0, true, 700, 1000,
                                            "Frame_" + IntToText(table->NodId()), {}));
  // The customer-service resource of the resources folder, when in service.
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  auto* customer =
      folder != nullptr ? NodCast<TNodRess>(folder->ChildByName(kTDBCustomerResource)) : nullptr;
  if (customer == nullptr || !customer->Enabled()) return;
  html.AddTitleButton(kTDBPicSeeResource, Lang(kTDBTextSeeResource) + ": " + customer->GetCaption(),
                      html.WindowOpenScript(customer, kTDBCustomerArg, false, 0, 0, "WChoice",
                                            "IdServiceRess=" + IntToText(kTDBCustomerSection) +
                                                "&"));
}

void TNodRessTDB_::HtmlPageSection(TRessPage& page) {
  if (page.Section() == kTDBSecParameters) {
    // The level is checked here as well as where the tab is written, and SectionParameters relies
    // on the table check because it uses the table without one.
    if (page.UserLevel() >= kUserLevelInstaller && Table() != nullptr) SectionParameters(page);
    return;
  }
  TNodRess::HtmlPageSection(page);
}

void TNodRessTDB_::SectionParameters(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  TRessRecordTable* table = Table();
  html.PageNode = this;
  html.WriteSectionRowId(kTDBTextFlowParameters);
  std::string labels;
  const int count = table->SeriesFieldCount();
  for (int n = kFirstSeriesField; n <= count; ++n) {
    // Breaks the line after every seven labels: fields 4 to 10 fill the first, and field 11, where
    // (11 - 4) % 7 is 0, starts the next.
    if (n > kFirstSeriesField) labels += (n - kFirstSeriesField) % 7 == 0 ? ",\r" : ", ";
    labels += table->SeriesFieldLabel(n);
  }
  if (count < kFirstSeriesField) labels = "---";
  html.BeginLabelRow(Lang(kTDBTextSeriesLabels) + " (" + Lang(kTDBTextFlowStructure) + ") :", 0);
  html.WriteText(labels);
  // The limit works out at 13, so ten series, fields 4 to 13, pass and an eleventh brings the
  // warning.
  if (count > 10 + kFirstSeriesField - 1) {
    html.WriteMarkup("<br><span style=\"color:#FF0000;font-weight:bold\">");
    html.WriteText(Lang(kTDBTextWarning) + ": " + Lang(kTDBTextTooManySeries));
    html.WriteMarkup("</span>");
  }
  html.EndLabelRow();
  html.BeginLabelRow({}, 0);
  html.WriteScriptImageButton(
      html.WindowOpenScript(this, kTDBSecFieldEditor, true, 680, 1300, "frSCH" + IntToText(NodId()),
                            BackQueryPair(html, this, kTDBSecParameters)),
      Lang(kTDBTextEdit), {}, kTDBPicEditFields, 0);
  html.EndLabelRow();
  table->HtmlOwnerSection(html, kTDBSecParameters);
  // Set again because the table has just written its own section into the same buffer; the rows
  // below belong to the dashboard.
  html.PageNode = this;
  html.WriteSectionRowId(kTDBTextLayout);
  html.BeginLabelRow(Lang(kTDBTextDefaultScale), 0);
  TNod* prop = PropertyNode(kTDBPropPeriod);
  // The select carries the path of the Period property as its name, which ties the posted choice
  // to that property.
  html.BeginSelect(1, 220, !page.Editable(), {}, false,
                   prop != nullptr ? prop->FullPath() : std::string());
  for (int s = 0; s <= 2; ++s) {
    // A scale the table's period cannot fill is offered disabled.
    html.WriteMarkup("<option value=\"" + IntToText(s) + "\"");
    if (!ScaleAllowed(s)) html.WriteMarkup(" disabled");
    // Stored values above 2 select the year. The explicit int is needed because the two arguments
    // differ in type.
    if (s == std::min<int>(default_scale_, 2)) html.WriteMarkup(" selected");
    html.WriteMarkup(">");
    html.WriteText(Lang(TDBScaleTextId(s)));
    html.WriteMarkup("</option>");
  }
  html.EndSelect();
  // The stored default can be a scale the table's period does not allow, so a note says so: in red
  // when the table has a period, plain while its index is still 0.
  if (!ScaleAllowed(default_scale_)) {
    const bool has_period = table->SeriesPeriodIndex() != 0;
    html.WriteMarkup(has_period ? "<br><span style=\"color:#FF0000;font-weight:bold\">"
                                : "<br><span>");
    html.WriteText(Lang(kTDBTextWarning) + ": " + Lang(kTDBTextIncoherence));
    html.WriteMarkup("</span>");
  }
  html.EndLabelRow();
}
