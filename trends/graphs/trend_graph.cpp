/*
 * Shows recorded tracks over a window of time, with a legend, a time axis and a bar to move
 * through time. The constructor takes the period and the window start from the session, applies
 * the request's query and fixes the size. AddTrace may then move the window to a track's own data
 * before it loads the points, and Render draws what is there. So tracks are added between
 * construction and Render, and start_, kind_ and width_ are the state that all these steps share.
 */
#include "trends/graphs/trend_graph.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "trends/graphs/trend_script_text.h"
#include "web/controls/grid.h"
#include "web/toolkit/html_text.h"

namespace {

// Both in seconds: the length of the window and the distance of a short move. The index is the
// period kind, so row 1 shows 900 seconds and moves by 60.
struct TPeriodRow {
  int32_t Span;
  int32_t Step;
};
constexpr TPeriodRow kPeriods[kPeriodKindCount] = {
    {60, 10},         {900, 60},       {3600, 600},       {43200, 3600},
    {86400, 3600},    {604800, 86400}, {2678400, 86400},  {31622400, 2678400},
};
// 31 days. The month's Span and the year's Step have this same value, and HandleQuery recognises
// it to move by a calendar month instead of by seconds.
constexpr int32_t kMonthMove = 2678400;

// Pictures of the navigation bar.
constexpr uint32_t kPicOldest = 11725;
constexpr uint32_t kPicBackWindow = 12371;
constexpr uint32_t kPicBackStep = 11868;
constexpr uint32_t kPicForwardStep = 11970;
constexpr uint32_t kPicForwardWindow = 12221;
constexpr uint32_t kPicNewest = 12078;

// Captions of the period select: the dictionary texts and their prefixes.
constexpr uint32_t kTextMinute = 1060;
constexpr uint32_t kTextDay = 1200;
constexpr uint32_t kTextWeek = 1261;
constexpr uint32_t kTextMonth = 1354;
constexpr uint32_t kTextYear = 1384;


int32_t ClampSize(int32_t n) { return std::clamp(n, kTrendSizeMin, kTrendSizeMax); }

// The query of the current request without the pairs of the names given.
std::string QueryWithout(const THTMLBuffer& page, std::initializer_list<std::string_view> names) {
  // Pairs are read by index until GetQueryPair reports no more, and those that stay are put
  // together again through QueryPair.
  std::string out;
  std::string name, value;
  for (int i = 0; page.GetQueryPair(i, name, value); ++i) {
    bool skip = false;
    for (std::string_view n : names) skip = skip || StrSameText(name, n);
    if (!skip) out += QueryPair(name, value);
  }
  return out;
}

}  // namespace

int32_t PeriodSeconds(int kind) {
  // A kind outside the table counts as a day.
  return kind >= 0 && kind < kPeriodKindCount ? kPeriods[kind].Span : 86400;
}

int32_t PeriodStep(int kind) {
  if (kind == 5 || kind == 6 || kind < 0 || kind >= kPeriodKindCount) return 86400;
  return kPeriods[kind].Step;
}

// Brings numbers from the session or the request into the table's range; kPeriods and the axis
// table are then indexed with kind_ without a further check.
uint8_t ClampPeriodKind(int32_t kind) { return uint8_t(std::clamp<int32_t>(kind, 0, 7)); }

std::string PeriodCaption(int kind) {
  switch (kind) {
    case 0: return std::string(GetLangText(kTextMinute));
    case 1: return "1/4 " + std::string(GetLangText(kTextHour));
    case 2: return std::string(GetLangText(kTextHour));
    case 3: return "1/2 " + std::string(GetLangText(kTextDay));
    case 4: return std::string(GetLangText(kTextDay));
    case 5: return std::string(GetLangText(kTextWeek));
    case 6: return std::string(GetLangText(kTextMonth));
    case 7: return std::string(GetLangText(kTextYear));
    default: return {};
  }
}

std::string JgLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // These calls are meant for the inside of DrawFct, where Render's script declares jg.
  return "jg.dL(" + Num(x1) + "," + Num(y1) + "," + Num(x2) + "," + Num(y2) + ");" + kCR;
}

std::string JgDrawString(std::string_view text, int32_t x, int32_t y, std::string_view background) {
  return "jg.dS(\"" + JSEscape(text, false) + "\"," + Num(x) + "," + Num(y) + ",\"" +
         JSEscape(background, false) + "\");" + kCR;
}

std::string JgFillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  return "jg.fillRect(" + Num(x) + "," + Num(y) + "," + Num(w) + "," + Num(h) + ");" + kCR;
}

void JgSegment(std::string& out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Adds four numbers to an argument list that is being built. The comma is left out at its start:
  // "(" becomes "(1,2,3,4", and a second segment gives "(1,2,3,4,5,6,7,8".
  if (!out.empty() && out.back() != '(') out += ',';
  out += Num(x1) + "," + Num(y1) + "," + Num(x2) + "," + Num(y2);
}

// ---------------------------------------------------------------------------
// THTMLCtrlGrph

THTMLCtrlGrph::THTMLCtrlGrph(THTMLBuffer* page, TNod* node, TGridActorContext* context,
                             TNod* source, int32_t width, int32_t height, int32_t now,
                             uint8_t default_kind, std::string_view background, uint8_t font_size,
                             bool legend, bool navigation)
    : THTMLControl(page, node, context), source_(source), actor_(context), now_(now) {
  // The keys start with the control's id, so that graphs on one page keep apart. The move and mode
  // keys name query parameters, the kind key both a parameter and a session variable, and the
  // start key a session variable only.
  const std::string& id = ControlId();
  move_key_ = (id + "_GBp").substr(0, 19);
  mode_key_ = (id + "_GBpl").substr(0, 19);
  kind_key_ = (id + "_GSql").substr(0, 19);
  start_key_ = (id + "_GSTi").substr(0, 31);
  width_ = ClampSize(width);
  height_ = ClampSize(height);
  // The kind has to be known before SetupStart, because it decides how times are aligned and how
  // long the window is.
  kind_ = ClampPeriodKind(page != nullptr ? page->GetSessVarInt(kind_key_, default_kind)
                                          : default_kind);
  background_ = ColorFromText(background, 0xFFFFFF);
  SetupStart();
  legend_ = legend;
  navigation_ = navigation;
  font_size_ = font_size;
  // Without its navigation bar a graph can only show the newest data.
  if (!navigation) follow_ = true;
  HandleQuery();
  if (page != nullptr && actor_ == nullptr) {
    // The browser sends the size of its whole page body; 40 and 118 pixels are taken off for what
    // surrounds the drawing. A width of 840 leaves 800.
    if (page->HasQueryParam("GrWidth"))
      width_ = ClampSize(page->GetQueryParamInt("GrWidth") - 40);
    if (page->HasQueryParam("GrHeight"))
      height_ = ClampSize(page->GetQueryParamInt("GrHeight") - 118);
  }
  // Comes last because the query can still change both the period and the width. A day on 800
  // pixels gives 108 seconds per pixel, and one point per pixel is the most a track loads.
  secs_per_pixel_ = double(Span()) / width_;
  point_limit_ = width_;
}

THTMLCtrlGrph::~THTMLCtrlGrph() = default;

int32_t THTMLCtrlGrph::AlignTime(int32_t t) const {
  // The remainder is taken twice so that negative times are rounded down as well: with steps of
  // 10, -5 gives a remainder of 5 and becomes -10, and 1234 becomes 1230.
  switch (kind_) {
    case 0: return t - ((t % 10) + 10) % 10;
    case 1: return t - ((t % 60) + 60) % 60;
    case 2: return t - ((t % 600) + 600) % 600;
    case 3:
    case 4: return t - ((t % 3600) + 3600) % 3600;
    case 5:
    case 6: return t - ((t % kSecsPerDay) + kSecsPerDay) % kSecsPerDay;
    case 7: {
      // Months differ in length, so the day is set in the date record instead of a remainder being
      // taken off.
      TDateRec rec = SecsToDateRec(t);
      rec.day = 1;
      return DateRecToSecs(rec);
    }
    default: return t;
  }
}

int32_t THTMLCtrlGrph::WindowStartFor(int32_t t) const {
  // The window reaches one step beyond t, so the step in progress is still visible. For a day and
  // t at 14:00 it starts 23 hours earlier, at 15:00 the day before, and ends at 15:00.
  return t - (Span() - PeriodStep(kind_));
}

std::string THTMLCtrlGrph::FormatTime(int32_t t) const {
  if (kind_ >= 4 && kind_ <= 6) return FormatSecs(t, 3);
  if (kind_ == 7) return FormatSecs(MonthStart(t), 3);
  return FormatSecs(t, 1);
}

void THTMLCtrlGrph::StoreStart() {
  if (THTMLBuffer* page = Buffer()) page->SetSessVarInt(start_key_, start_);
}

// A session that knows the window keeps it; a fresh one shows the newest
// data. The key holds the start shown, so the next page (a refresh, say)
// shows the same window.
void THTMLCtrlGrph::SetupStart() {
  const int32_t s = AlignTime(now_);
  THTMLBuffer* page = Buffer();
  if (page != nullptr && page->HasSessVar(start_key_)) {
    // Aligned again because the kind may have changed since the value was stored: a start of 10:30
    // from the hour view becomes 10:00 in the day view.
    start_ = AlignTime(page->GetSessVarInt(start_key_, s));
    return;
  }
  start_ = WindowStartFor(s);
  StoreStart();
  follow_ = true;
}

void THTMLCtrlGrph::HandleQuery() {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  std::string v;
  // One request carries out one action, and a move is looked for first. The parameter is deleted
  // once read, since WriteScaleSelect copies the remaining query into its link and would repeat
  // the move.
  if (page->GetQueryParam(move_key_, v)) {
    const int32_t n = TextToIntLoose(v);
    page->DeleteQueryParam(move_key_);
    if (n == kMonthMove || n == -kMonthMove) {
      TDateRec rec = SecsToDateRec(start_);
      // One month on or back with a carry into the year: December forward gives month 1 of the
      // next year.
      int month = rec.month + (n > 0 ? 1 : -1);
      int year = rec.year;
      if (month > 12) month = 1, ++year;
      if (month < 1) month = 12, --year;
      // The year counts from kCalendarFirstYear. Outside the calendar start_ stays as it was, and
      // the check also keeps the value valid for the narrow field.
      if (year >= 0 && year <= kCalendarLastYear - kCalendarFirstYear) {
        rec.month = uint8_t(month);
        rec.year = uint8_t(year);
        start_ = DateRecToSecs(rec);
      }
    } else {
      start_ += n;
    }
    // A forward move that would start at or after the present is put back to one move before now,
    // so a move of 3600 shows a window starting an hour ago.
    if (start_ >= now_) start_ = now_ - n;
    StoreStart();
  } else if (page->GetQueryParam(kind_key_, v)) {
    const int32_t k = TextToIntLoose(v);
    kind_ = ClampPeriodKind(k);
    page->DeleteQueryParam(kind_key_);
    // The session gets the number as it was sent; the constructor clamps it when reading it back.
    page->SetSessVarInt(kind_key_, k);
    SetupStart();
  } else if (page->GetQueryParam(mode_key_, v)) {
    // The values match the buttons for the oldest and the newest data. Only a flag is set, because
    // the times of the data are known first in AddTrace.
    if (v == "0")
      from_first_ = true;
    else
      follow_ = true;
  } else if (page->GetQueryParam("GrScale", v)) {
    // A minus sign asks for the next longer period, its absence for the next shorter one; the
    // digits are an offset in seconds into the present window. The new window is centred there:
    // from a day to half a day at 43200, the start moves by 43200 - 21600 = 21600.
    if (v.find('-') != std::string::npos) {
      kind_ = uint8_t(std::min(kind_ + 1, 7));
      std::erase(v, '-');
    } else {
      kind_ = uint8_t(std::max(kind_ - 1, 0));
    }
    start_ = TextToIntLoose(v) + start_ - FloatToIntSat(PeriodSeconds(kind_) / 2.0);
    // Must precede SetupStart, which reads the start back from the session and aligns it for the
    // new kind.
    StoreStart();
    page->SetSessVarInt(kind_key_, kind_);
    SetupStart();
  }
}

bool THTMLCtrlGrph::AddTrace(const TrackDescriptor& descriptor) {
  if (TrackCount() >= kTrendTracksMax || descriptor.Kind == 0 || descriptor.Kind > kTrackAnalog)
    return false;
  // Thresholds and grids may come without a path. They are kept as tracks but have no data to
  // load, so they do not move the window either.
  const bool level_kind = descriptor.Kind == kTrackThreshold || descriptor.Kind == kTrackGrid;
  if (!level_kind && descriptor.Path.empty()) return false;
  tracks_.push_back(std::make_unique<THCGTrace>(this, descriptor));
  THCGTrace* track = tracks_.back().get();
  if (descriptor.Path.empty()) return true;
  int32_t t = 0;
  // The wish for the oldest data goes before following the newest. If the track cannot give a
  // time, the window stays where it is.
  if (from_first_) {
    if (track->TakeEarliestStart(t)) {
      start_ = AlignTime(t);
      StoreStart();
    }
  } else if (follow_) {
    if (track->TakeLatestEnd(t)) {
      start_ = AlignTime(WindowStartFor(t));
      StoreStart();
    }
  }
  // Loaded only now that this track has had its chance to move start_.
  track->Load(point_limit_);
  return true;
}

// A click on a track's square or name copies its label, its limits as "minimum|maximum" and its
// colour into the two fields at the end of the row. Render gives the ids of the same two fields to
// the drawing script, so the ids must agree there.
void THTMLCtrlGrph::WriteLegend() {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  const std::string n = Num(actor_number_);
  page->WriteMarkup("<div style=\"position:relative;left:10px;top:0;width:" + Num(width_ + 1) +
                    "px;\"><table cellpadding=0 cellspacing=1  width=\"100%\"><tr>");
  for (const auto& track : tracks_) {
    const TrackDescriptor& d = track->Descriptor();
    const std::string colour = ColorToText(d.Colour);
    // The label lands in a script string inside an attribute: escaped for
    // the script, and the escape never yields a quote or markup character.
    const std::string pick = "document.getElementById('MyText_" + n + "').value='" +
                             JSEscape(d.Label, false) + "';document.getElementById('MyValMinMax_" +
                             n + "').value='" + FloatToTextTrim(d.Minimum) + "|" +
                             FloatToTextTrim(d.Maximum) + "';document.getElementById('MyText_" +
                             n + "').style.color='" + JSEscape(colour, false) + "';";
    page->WriteMarkup("<td style=\"background-color:" + HtmlAttrEscapeRaw(colour) +
                      ";\" onclick=\"" + pick + "\" width=20></td>");
    // A square says nothing by itself: the track's name (and unit) beside it.
    std::string name = d.Label;
    if (!d.Unit.empty()) name += " (" + d.Unit + ")";
    page->WriteMarkup("<td class=\"WGrLegend\" style=\"white-space:nowrap;padding:0 8px 0 3px;"
                      "cursor:pointer;\" onclick=\"" + pick + "\">");
    page->WriteText(name);
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("<td> <input type=\"text\" id=\"MyText_" + n +
                    "\" style=\"width:100%;color=#000000;background-color:" +
                    HtmlAttrEscapeRaw(ColorToText(background_)) +
                    "\"><Input type=hidden Id=\"MyValMinMax_" + n +
                    "\"></td></tr></table></div>");
}

void THTMLCtrlGrph::WriteNavButton(uint32_t picture, std::string_view key, int32_t value) {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  page->WriteMarkup("<td>");
  const std::string pair = std::string(key) + "=" + Num(value);
  // Without an actor the button is a script that adds the browser's current size to the address,
  // which the constructor reads back in that case only. The address therefore ends in "&GrWidth="
  // and the script completes it.
  if (actor_ == nullptr) {
    const std::string url = AddSessionPrefix(*page, page->RequestPath) + "?" +
                            (extra_query_.empty() ? std::string() : extra_query_ + "&") + pair +
                            "&GrWidth=";
    const std::string script = "window.location.href='" + JSEscapeUrl(url) +
                               "'+document.body.offsetWidth+'&GrHeight='+"
                               "document.body.offsetHeight;";
    page->WriteActionImage(script, 0, {}, true, true, {}, LibFileURL(picture));
  } else {
    // The actor's link is written while the pair stands in the page's query. The old text is put
    // back afterwards, or the next button would carry this pair too.
    const std::string saved = page->QueryText;
    page->QueryText = QueryPair(key, Num(value)) + page->QueryText;
    actor_->HtmlItemLink(*page, 3);
    page->QueryText = saved;
    page->WriteLibImage(picture);
    page->EndLink();
  }
  page->WriteMarkup("</td>");
}

void THTMLCtrlGrph::WriteScaleSelect() {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  // The kind is dropped because the new choice is added at the end, and the sizes because the
  // browser adds them afresh.
  const std::string remaining = QueryWithout(*page, {kind_key_, "GrWidth", "GrHeight"});
  std::string path = page->RequestPath;
  if (actor_ != nullptr && !path.empty()) path.back() = '7';
  // The underscore keeps this id apart from the drawing's own element. The onchange script also
  // uses the id as a variable name to read the chosen value.
  const std::string select_id = ControlId() + "_";
  page->WriteMarkup("<TD> <select id=\"" + select_id +
                    "\" style=\"background-color:#C0C0C0;\" onchange=\"window.location.href='" +
                    JSEscapeUrl(AddSessionPrefix(*page, path) + "?" + remaining + kind_key_ + "=") +
                    "'+" + select_id +
                    ".value+'&GrWidth='+document.body.offsetWidth+'&GrHeight='"
                    "+document.body.offsetHeight\";>");
  for (int k = 0; k < kPeriodKindCount; ++k)
    page->WriteOption(Num(k), PeriodCaption(k), {}, k == kind_);
  page->WriteMarkup("</select></td>");
}

void THTMLCtrlGrph::WriteToolbar(int32_t top, int32_t left, bool with_dates, int32_t width) {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  page->WriteMarkup("<div style=\"position:relative;top:" + Num(top) + "px;left:" + Num(left) +
                    "px;width:" + Num(width) + "px;\">");
  page->WriteMarkup(
      "<table width=100% border=0 cellpadding=0 cellspacing=0><tr><td width=10% valign=top>"
      "<table style=\"font-size:18px;color:#000000;\" cellpadding=0 cellspacing=0><tr>");
  if (with_dates) {
    page->WriteMarkup("<td nowrap valign=top>");
    page->WriteText(FormatTime(start_) + " - ");
    page->WriteMarkup("</td><td nowrap valign=top>");
    page->WriteText(FormatTime(start_ + Span()));
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</td></tr></table><td>");
  page->WriteMarkup("<table align=\"right\" border=0 cellpadding=0 cellspacing=0><tr>");
  // The outer arrows move by a whole window and the inner ones by one step. In the year view a
  // step is 31 days' worth of seconds, which HandleQuery takes as one calendar month.
  const int32_t step = PeriodStep(kind_);
  WriteNavButton(kPicOldest, mode_key_, 0);
  WriteNavButton(kPicBackWindow, move_key_, -Span());
  WriteNavButton(kPicBackStep, move_key_, -step);
  WriteScaleSelect();
  WriteNavButton(kPicForwardStep, move_key_, step);
  WriteNavButton(kPicForwardWindow, move_key_, Span());
  WriteNavButton(kPicNewest, mode_key_, 1);
  page->WriteMarkup("<Input type=hidden Id=\"MyTimeScale\" value=" + Num(Span()) + ">");
  page->WriteMarkup("</tr></table></td></tr></table></div>");
}

// ---------------------------------------------------------------------------
// THTMLCtrlGrphHTML

THTMLCtrlGrphHTML::THTMLCtrlGrphHTML(THTMLBuffer* page, TNod* node, TGridActorContext* context,
                                     TNod* source, int32_t width, int32_t height, int32_t now,
                                     uint8_t default_kind, std::string_view background,
                                     uint8_t font_size, bool legend, bool navigation)
    : THTMLCtrlGrph(page, node, context, source, width, height, now, default_kind, background,
                    font_size, legend, navigation) {}

int32_t THTMLCtrlGrphHTML::TimeToX(int32_t t) const {
  if (secs_per_pixel_ <= 0) return 0;
  // The limits keep times far outside the window at moderate coordinates. At 108 seconds per
  // pixel, a time 5400 seconds after the start lies at 50.
  return FloatToIntSat(ClampFloat((t - start_) / secs_per_pixel_, -10000, 10000));
}

void THTMLCtrlGrphHTML::DrawTimeAxis(std::string& out) {
  // The width stays one smaller from here on, for the tracks and the toolbar as well, so this runs
  // once for each control.
  width_ -= 1;
  const int32_t w = width_;
  const int32_t h = height_;
  out += JgLine(0, h, w, h);
  // Number of divisions, and after how many ticks a label and a medium tick follow; 0 means no
  // medium ticks. A day has 96 quarter hours, with a label every 4 and a medium tick every 2.
  struct TAxis {
    int n, label_every, medium_every;
  };
  static constexpr TAxis kAxes[kPeriodKindCount] = {
      {60, 10, 0}, {60, 4, 2}, {60, 10, 5}, {48, 4, 2}, {96, 4, 2}, {168, 24, 0}, {62, 2, 0}, {12, 1, 0},
  };
  const TAxis& a = kAxes[kind_];
  int32_t t = start_;
  for (int i = 0; i <= a.n; ++i) {
    // Computed afresh from i rather than summed up, so rounding does not pile up and the last tick
    // falls exactly on w.
    const int32_t x = i * w / a.n;
    const bool labelled = i % a.label_every == 0;
    int32_t len = 5;
    if (labelled)
      len = kind_ == 5 ? 20 : 10;
    else if (a.medium_every != 0 && i % a.medium_every == 0)
      len = 7;
    else if (kind_ == 5 && i % 6 == 0)
      len = 10;
    out += JgLine(x, h, x, h + len);
    // Since t moves on only at labelled ticks, the steps added below must equal the time between
    // two labels: in the hour view 10 ticks of 60 seconds make 600.
    if (!labelled) continue;
    const TDateRec rec = SecsToDateRec(t);
    std::string label;
    int32_t division = 0;
    switch (kind_) {
      case 0: label = Num(rec.second); break;
      case 1:
      case 2: label = Num(rec.minute); break;
      case 3:
      case 4: label = Num(rec.hour); break;
      case 5:
        label = std::string(DayName(DayOfWeek(t))) + " " + IntToTextPadded(rec.day, 2);
        division = w / 7;
        break;
      case 6:
        label = Num(rec.day);
        division = w / 31;
        break;
      default:
        label = std::string(MonthName(rec.month));
        if (w < 400) label = label.substr(0, 3) + ".";
        division = w / 12;
        break;
    }
    // The hours, minutes or seconds of the axis: said once, on its last label.
    if (i == a.n && kind_ <= 4) label += kind_ == 0 ? " s" : kind_ <= 2 ? " min" : " h";
    // An estimate of ten pixels per character, used only to centre the label.
    const int32_t text_width = int32_t(label.size()) * 10;
    // A label centred in a division past the last tick would lie outside.
    if (kind_ >= 5) {
      // From the week up a label names a whole stretch, not a moment, so it sits in the middle of
      // it: with a division of 100 and five characters, it starts 25 pixels after the tick.
      if (i < a.n) out += JgDrawString(label, x + (division - text_width) / 2, h + 10, "");
    } else {
      out += JgDrawString(label, x - text_width / 2 + 4, h + 10, "");
    }
    if (kind_ == 7) {
      // The next month is reached through the date record, because its distance in seconds varies;
      // after December the year goes up.
      TDateRec next = rec;
      if (++next.month > 12) next.month = 1, ++next.year;
      t = DateRecToSecs(next);
    } else {
      t += kind_ <= 4 ? std::array<int32_t, 5>{10, 60, 600, 3600, 3600}[kind_] : kSecsPerDay;
    }
  }
}

std::string THTMLCtrlGrphHTML::DrawingScript() {
  std::string out;
  std::string unit;
  // Takes the first analog track's unit that is not empty. Grids and thresholds without a unit get
  // it below, which has to happen before anything is drawn.
  for (int i = 0; i < TrackCount() && unit.empty(); ++i)
    if (Track(i)->Descriptor().Kind == kTrackAnalog) unit = Track(i)->Descriptor().Unit;
  for (int i = 0; i < TrackCount(); ++i) {
    const uint8_t kind = Track(i)->Descriptor().Kind;
    if (kind == kTrackGrid || kind == kTrackThreshold) Track(i)->TakeUnitWhenNone(unit);
  }
  // The axis goes first: it takes a pixel off the width that the tracks then see.
  DrawTimeAxis(out);
  const std::string background = ColorToText(background_);
  for (int i = 0; i < TrackCount(); ++i) Track(i)->Draw(i + 1, background, out);
  return out;
}

void THTMLCtrlGrphHTML::Render() {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return;
  page->NeedScripts(kFeatureDrawGraph);
  if (legend_) WriteLegend();
  const std::string& id = ControlId();
  // The element has to stand in the page before the script, which draws into it by id as soon as
  // it is read. Its width is written before DrawingScript shortens width_.
  page->WriteMarkup(
      "<div style=\"position: relative; left:10px;top:0;border-width:1px;border-style:solid;"
      "z-index:1;" +
      ColorToCSS(background_, true) + "height:" + Num(height_) + "px;width:" + Num(width_ + 1) +
      "px;\" id=\"" + id + "\">\r");
  page->WriteMarkup("<script type=\"text/javascript\">\rfunction DrawFct(){\rvar jg = new jsGraphics(\"" +
                    id + "\");\rjg.setFont(\"arial\",\"" + Num(font_size_) + "px\",Font.PLAIN);");
  page->WriteMarkup(DrawingScript());
  const std::string n = Num(actor_number_);
  // Paints what the calls above collected and names the legend fields to the script.
  page->WriteMarkup("jg.paint();\rjg.TextID='MyText_" + n + "';\rjg.ValMinMaxID='MyValMinMax_" +
                    n + "';\r}\rDrawFct();</script>\r</Div>");
  if (navigation_) WriteToolbar(25, 10, true, width_);
  // The new address carries GrHeight, so the page loaded from it leaves this script out and cannot
  // reload again. The 40 and 118 added are the amounts the constructor takes off.
  if (actor_ == nullptr && !page->HasQueryParam("GrHeight")) {
    // Drawn at the preparation's size, the time axis and the navigation may
    // fall below a small window: the page then asks once for a drawing
    // smaller by what overflows (sizes sent as the navigation sends them).
    page->WriteMarkup(
        "<script type=\"text/javascript\">(function(){var e=document.getElementById('WFORM')||"
        "document.documentElement,dh=e.scrollHeight-e.clientHeight,dw=e.scrollWidth-e.clientWidth;"
        "if(dh>0||dw>0){var u=location.href.replace(/#.*$/,'');location.replace(u+"
        "(u.indexOf('?')<0?'?':'&')+'GrWidth='+(" + Num(width_ + 40) + "-Math.max(dw,0)-4)+"
        "'&GrHeight='+(" + Num(height_ + 118) + "-Math.max(dh,0)-4));}})();</script>");
  }
}
