// The planning editor of the web pages: quarter-hour grids whose rows keep
// their cells as one hidden field of hex digits (one digit a cell), the
// palette of periods, the forcing select and the buttons; the page script
// planning.js paints the cells. Also the settings section and the
// current-period panel, and the posted fields of the editor.
#include <algorithm>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_text.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int kLibKindGif = 2;  // LibFileURLOfKind's ".gif"

// Names a form field by two 16-bit numbers: the code that HandleBaseField switches on, and a
// second number, here the editor's n. A code changed on one side must be changed on the other.
std::string Key(int code, int n) { return FieldKey(uint16_t(code), uint16_t(n)); }
// The fixed width keeps the row ids unambiguous: code 104 of editor 7 gives 01040007, while plain
// numbers would let code 1 of editor 47 and code 14 of editor 7 both read 147.
std::string Num4(int v) { return IntToTextPadded(v, 4); }
// The editor's script block: the colour function of its periods, WPInitn
// (paints every row) and WPSAn (the "All" button).
class TInitScript {
 public:
  // Only the heads of the functions are made here. Row adds a line to WPInit and to WPSA, and the
  // destructor closes both and writes the block, so the object has to live around the whole table.
  TInitScript(THTMLBuffer& page, int n, TNodPlanning& planning) : page_(page), n_(n) {
    init_ = "<script type=\"text/javascript\">\r\nfunction VUMOoC_" + std::to_string(n) +
            "(TheItem){";
    // The cap of 15 keeps the tested digits within 0 to E; a digit without a period falls through
    // to the white returned at the end.
    for (int p = 0; p < std::min(planning.PeriodCount(), 15); ++p)
      init_ += "if(TheItem==\"" + std::string(1, kPlanningHexDigits[p]) + "\")return \"" +
               planning.PeriodColor(p) + "\";";
    init_ += "return \"#FFFFFF\";}\r\nfunction WPInit" + std::to_string(n) + "(){\r\n";
    all_ = "function WPSA" + std::to_string(n) + "(){\r\n";
    // The call is queued for page load because the function it names reaches the page only when
    // the destructor runs.
    page_.AddOnLoadLine("WPInit" + std::to_string(n) + "();");
  }
  // WPInit is called at the end of the All function, after the WPDA line of each row, so the cells
  // are painted again from the changed fields.
  ~TInitScript() {
    all_ += "WPInit" + std::to_string(n_) + "();}\r\n";
    page_.WriteMarkup(init_ + "}\r\n" + all_ + "</script>\r\n");
  }
  // The code must be the one used for the row's cells and hidden field, since the script finds
  // them by this id. Cells are numbered from 1, so the ":0" given to WDA is not the id of a cell.
  void Row(int code) {
    const std::string id = Num4(code) + Num4(n_);
    // The cells' pictures are GIF files: their address carries the kind, or
    // the server has no file by that name.
    init_ += "WDA(\"" + id + ":0\",\"\",'" +
             JSEscapeUrl(LibFileURLOfKind(kPicPlanningWeekendOn, kLibKindGif)) + "','" +
             JSEscapeUrl(LibFileURLOfKind(kPicPlanningWeekendOff, kLibKindGif)) + "','" +
             std::to_string(n_) + "');\r\n";
    // This line names the row's hidden field, so a row that writes no such field must not be
    // registered here.
    all_ += "WPDA(\"C_" + id + "\"," + std::to_string(n_) + ");\r\n";
  }

 private:
  // Held by reference and written to in the destructor, so the page must outlive this object.
  THTMLBuffer& page_;
  int n_;
  std::string init_;
  std::string all_;
};

// Writes the label cell, one cell per quarter hour and the hidden field with the same digits. The
// cells carry no period colour themselves: the script paints them from the field. A null profile
// gives a row of zeros, not an empty row.
void DayRow(THTMLBuffer& page, TInitScript& script, int n, int code, std::string_view label,
            const TDayProfile* profile, bool today, bool editable,
            const std::string& mark_colour, bool reduced) {
  const std::string k9998 = Key(9998, n);
  page.WriteMarkup("<tr onMouseDown=\"WPS(1,'" + k9998 + "')\" onMouseUp=\"WPS(0,'')\" style=\"font-size:12px\">");
  page.WriteMarkup("<td style=\"background-color:" + PaletteColorText(19) + "\">");
  if (label.empty()) {
    page.WriteMarkup("&nbsp;");
  } else {
    page.WriteText(label);
  }
  page.WriteMarkup("</td>");
  // The served root's clock is preferred to the local one, so the mark follows the station whose
  // page is shown. A row that is not today's gets 0, which matches no slot because slots start at
  // 1.
  const int current = today && page.ServedRoot != nullptr
                          ? QuarterOfTime(page.ServedRoot->Root()->LocalTime())
                          : (today ? QuarterOfTime(LocalNow()) : 0);
  std::string digits;
  for (int s = 1; s <= kDaySlots; ++s) {
    // Values above 14 are shown as E, because F is not a period digit here: a stored 15 is written
    // as E, and a later post would send that E back.
    const int v = std::min<int>(profile != nullptr ? DayProfileSlot(*profile, s) : 0, 14);
    digits += kPlanningHexDigits[v];
    std::string cell = "<td class=\"WHR" + std::to_string(n) + "\" id=\"" + Num4(code) + Num4(n) +
                       ":" + std::to_string(s) + "\"";
    // The key handed to WPC is also the id of the Enable button written by HtmlFooter. Without
    // these handlers the row is display only, though its hidden field is still written.
    if (editable)
      cell += " onClick=\"WPC(this,'" + k9998 + "')\" onMouseOver=\"WPA(this,0," +
              std::to_string(n) + ")\" onMouseOut=\"WPA(this,1," + std::to_string(n) + ")\"";
    if (s == current) cell += " style=\"border: 2px solid " + mark_colour + "\"";
    page.WriteMarkup(cell + "></td>");
  }
  // The reduced editor keeps no row field: its cells are not painted.
  if (!reduced)
    page.WriteMarkup("<input type=\"hidden\" class=\"WHD\" name=\"C_" + Num4(code) + Num4(n) +
                     "\" id=\"C_" + Num4(code) + Num4(n) + "\" value=\"" + digits + "\">");
  page.WriteMarkup("</tr>\r\n");
  // Tied to the same condition as the hidden field above: the script lines for a row refer to that
  // field by id.
  if (!reduced) script.Row(code);
}

// Unwraps a property node for the overload above and passes a missing node on as a missing
// profile.
void DayRow(THTMLBuffer& page, TInitScript& script, int n, int code, std::string_view label,
            const TNodPropPlanningDay* profile, bool today, bool editable,
            const std::string& mark_colour, bool reduced) {
  DayRow(page, script, n, code, label, profile != nullptr ? &profile->Profile() : nullptr, today,
         editable, mark_colour, reduced);
}

}  // namespace

// ---- shared parts ----------------------------------------------------------------

void TNodPlanning::HtmlHourHeader(THTMLBuffer& page, int n) {
  // The header has one label cell and 24 hours of four columns, 97 in all, which is the colspan
  // that the palette and footer rows use. Moving over it sends the same WPS(0,'') as releasing the
  // button on a row, so a drag ends there too.
  page.WriteMarkup("<tr onMouseOver=\"WPS(0,'')\" style=\"background-color:" +
                   PaletteColorText(20) + ";color:#FFFFFF;font-size:12px\"><td id=\"CD" +
                   std::to_string(n) + "\">&nbsp;<input type=\"hidden\" id=\"VUMO" +
                   std::to_string(n) + "\" name=\"\" value=\"\"></td>");
  for (int h = 0; h < 24; ++h)
    page.WriteMarkup("<td colspan=\"4\">" + IntToTextPadded(h, 2) + "</td>");
  page.WriteMarkup("</tr>\r\n");
}

// The hidden field carries the brush digit to the server, where HandleBaseField reads it under
// 9999. The clamp keeps the index inside the 16 digits even when brush_ is out of range.
void TNodPlanning::HtmlPalette(THTMLBuffer& page, int n, bool editable) {
  page.WriteMarkup("<tr><td colspan=\"97\"><table><tr><td><input type=\"hidden\" id=\"CCH" +
                   std::to_string(n) + "\" name=\"" + Key(9999, n) + "\" value=\"" +
                   std::string(1, kPlanningHexDigits[std::clamp<int>(brush_, 0, 15)]) + "\"></td>");
  for (int p = 0; p < std::min(PeriodCount(), 15); ++p) {
    const std::string legend = LegendText(p);
    // A period without a legend gets no button, but the others keep their own digits: with legends
    // on periods 0 and 2 only, the buttons paint 0 and 2, not 0 and 1.
    if (legend.empty()) continue;
    const std::string colour = PeriodColor(p);
    std::string cell = "<td class=\"CHM" + std::to_string(n) + "\" style=\"background-color:" +
                       colour + ";padding:2px 8px\"";
    // Without the click handler the same cells serve as a colour key.
    if (editable)
      cell += " onClick=\"WPM(this,'" + std::string(1, kPlanningHexDigits[p]) + "','" +
              std::to_string(n) + "')\"";
    page.WriteMarkup(cell + ">");
    page.WriteText(legend);
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr></table></td></tr>\r\n");
}

// The option values are period numbers, with -1 for automatic. The caller chooses the name, and so
// where the choice is posted: the footer uses field 9995, the current-period panel a property
// path.
void TNodPlanning::HtmlForcingSelect(THTMLBuffer& page, std::string_view name, bool editable,
                                     std::string_view on_change) {
  std::string open = "<select name=\"" + HtmlAttrEscapeRaw(name) + "\"";
  // Browsers do not post a disabled select, so a read-only page cannot send a forcing by this
  // field.
  if (!editable) open += " disabled";
  if (!on_change.empty()) open += " onChange=\"" + std::string(on_change) + "\"";
  page.WriteMarkup(open + "><option value=\"-1\"" + (Forced() ? "" : " selected") + ">");
  page.WriteText(Text(kPlnTextAutomatic));
  page.WriteMarkup("</option>");
  for (int p = 0; p < std::min(PeriodCount(), 15); ++p) {
    const std::string legend = LegendText(p);
    if (legend.empty()) continue;
    // Forced() is tested beside the number so that a value left in manual_ marks no period while
    // the planning runs automatically.
    page.WriteMarkup("<option value=\"" + std::to_string(p) + "\" style=\"background-color:" +
                     PeriodColor(p) + "\"" + (Forced() && manual_ == p ? " selected" : "") + ">");
    page.WriteText(legend);
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

// Must come after HtmlPalette in the form. Browsers post fields in document order, so the brush
// digit (9999) then arrives before the whole-programme button (9997) that uses it.
void TNodPlanning::HtmlFooter(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                              bool validate, bool all_button) {
  page.WriteMarkup("<tr style=\"font-size:12px\"><td colspan=\"97\">");
  const std::string k9998 = Key(9998, n);
  if (show_forcing) {
    page.WriteText(Text(kPlnTextCurrentPeriod) + " ");
    HtmlForcingSelect(page, Key(9995, n), editable, editable ? "WAV('" + k9998 + "')" : "");
    page.WriteMarkup(" ");
    page.WriteText(Text(kPlnTextReturnAutoNext));
    // A browser posts nothing for an unticked box, so the checkbox has no name and the hidden
    // field beside it carries TRUE or FALSE. Otherwise switching the option off would never reach
    // HandleBaseField.
    page.WriteMarkup(" <input type=\"checkbox\" value=\"TRUE\"" +
                     std::string(return_auto_ ? " checked" : "") +
                     (editable ? " onClick=\"WAV('" + k9998 +
                                     "');document.getElementById('" + Key(9994, n) +
                                     "').value=this.checked?'TRUE':'FALSE'\""
                               : std::string(" disabled")) +
                     "><input type=\"hidden\" id=\"" + Key(9994, n) + "\" name=\"" + Key(9994, n) +
                     "\" value=\"" + (return_auto_ ? "TRUE" : "FALSE") + "\"> ");
  }
  if (editable && all_button && reduced_editor_) {
    // No row fields to fill: the station lays the brush over the whole
    // programme.
    page.WriteMarkup("<input type=\"submit\" id=\"WPAll" + std::to_string(n) + "\" name=\"" +
                     Key(9997, n) + "\" value=\"");
    page.WriteText(Text(kPlnTextAll));
    page.WriteMarkup("\" style=\"background-color:" + PaletteColorText(22) + ";width:100px\"> ");
  } else if (editable && all_button) {
    // This is a plain button, not a submit: WPSA works on the row fields in the browser, and the
    // server learns of it only when the form is posted.
    page.WriteMarkup("<input type=\"button\" id=\"WPAll" + std::to_string(n) + "\" value=\"");
    page.WriteText(Text(kPlnTextAll));
    page.WriteMarkup("\" style=\"background-color:" + PaletteColorText(22) +
                     ";width:100px\" onClick=\"WPSA" + std::to_string(n) + "();WAV('" + k9998 +
                     "')\"> ");
  }
  if (editable && validate) {
    // The button's own field changes no cell; the row fields posted along with it do. Its id is
    // the key that the cells and the forcing controls hand to the script.
    page.WriteMarkup("<input type=\"submit\" id=\"" + k9998 + "\" name=\"" + k9998 +
                     "\" value=\"");
    page.WriteText(Text(kPlnTextEnable));
    page.WriteMarkup("\" style=\"background-color:" + PaletteColorText(22) + ";width:100px\">");
  }
  page.WriteMarkup("</td></tr>\r\n");
}

// ---- the editors per kind -------------------------------------------------------------

void TNodPlanning::HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                              bool validate) {
  (void)page, (void)n, (void)editable, (void)show_forcing, (void)validate;
}

// A daily planning has one row, always treated as today's, under code 104: HandlePost divides by
// 100 and finds row 1. The time mark takes the colour of the forced period, or black in automatic.
void TNodPlanningDay::HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                                 bool validate) {
  page.NeedScripts(kFeaturePlanning);
  page.WriteMarkup("<table class=\"WPlanning\" cellspacing=\"1\" style=\"border-collapse:separate\">\r\n");
  {
    // The inner block sets the moment at which the script is written: its destructor runs after
    // the closing table tag, so the script block does not land inside the table.
    TInitScript script(page, n, *this);
    HtmlHourHeader(page, n);
    DayRow(page, script, n, 104, {}, Profile(), true, editable,
           Forced() ? PeriodColor(manual_) : "#000000", ReducedEditor());
    HtmlPalette(page, n, editable);
    HtmlFooter(page, n, editable, show_forcing, validate, true);
    page.WriteMarkup("</table>\r\n");
  }
}

// Shows a profile handed in by the caller instead of the planning's own, without time mark,
// handlers or footer. It passes false for reduced whatever the planning's setting, because the
// cells are painted only from a row field.
void TNodPlanningDay::HtmlDayPlan(THTMLBuffer& page, int n, const TDayProfile& profile) {
  page.NeedScripts(kFeaturePlanning);
  page.WriteMarkup("<table class=\"WPlanning\" cellspacing=\"1\" style=\"border-collapse:separate\">\r\n");
  {
    TInitScript script(page, n, *this);
    HtmlHourHeader(page, n);
    DayRow(page, script, n, 104, {}, &profile, false, false, "#000000", false);
    HtmlPalette(page, n, false);
    page.WriteMarkup("</table>\r\n");
  }
}

// Rows 1 to 7 take codes 104 to 704, and the hundreds lead HandlePost back to the day. Only the
// row whose number equals DayOfWeek of the station's clock carries the time mark.
void TNodPlanningWeek::HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                                  bool validate) {
  page.NeedScripts(kFeaturePlanning);
  page.WriteMarkup("<table class=\"WPlanning\" cellspacing=\"1\" style=\"border-collapse:separate\">\r\n");
  {
    TInitScript script(page, n, *this);
    HtmlHourHeader(page, n);
    const int today = DayOfWeek(Root() != nullptr ? Root()->LocalTime() : LocalNow());
    for (int d = 1; d <= 7; ++d)
      DayRow(page, script, n, d * 100 + 4, DayName(d), Profile(d), d == today, editable,
             Forced() ? PeriodColor(manual_) : "#000000", ReducedEditor());
    HtmlPalette(page, n, editable);
    HtmlFooter(page, n, editable, show_forcing, validate, true);
    page.WriteMarkup("</table>\r\n");
  }
}

// Draws only the calendar of day types and ignores the forcing and validate flags; the quarter
// hours behind each type are drawn by HtmlDayTypeGrid.
void TNodPlanningYear::HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                                  bool validate) {
  page.NeedScripts(kFeaturePlanning);
  HtmlYearGrid(page, n, editable);
  (void)show_forcing, (void)validate;
}

// The year grid: one row a month, one cell a day, the digit the day type.
void TNodPlanningYear::HtmlYearGrid(THTMLBuffer& page, int n, bool editable) {
  const int32_t now = Root() != nullptr ? Root()->LocalTime() : LocalNow();
  const TDateRec today = SecsToDateRec(now);
  // Years are counted from 2000, so the accepted range is 7 to 49. A session value outside it
  // falls back to the current year, which keeps the grid within the years the select offers.
  int year = page.GetSessVarInt("PlanningYear", today.year);
  if (year < kYearFirst - 2000 || year > kYearLast - 2000) year = today.year;
  page.WriteMarkup("<table class=\"WPlanning\" cellspacing=\"1\">\r\n");
  {
    // The day types take the colour function of this editor.
    TInitScript script(page, n, *this);
    // Choosing a year submits the form at once. HandlePost then stores the year in the session and
    // leaves the cells posted with it alone.
    page.WriteMarkup("<tr onMouseOver=\"WPS(0,'')\" style=\"background-color:" +
                     PaletteColorText(20) + ";color:#FFFFFF;font-size:12px\"><td id=\"CA" +
                     std::to_string(n) + "\"><select name=\"" + Key(9993, n) +
                     "\" onChange=\"this.form.submit()\">");
    for (int y = kYearFirst - 2000; y <= kYearLast - 2000; ++y)
      page.WriteMarkup("<option value=\"" + IntToTextPadded(y, 2) + "\"" +
                       (y == year ? " selected" : "") + ">" + std::to_string(2000 + y) +
                       "</option>");
    page.WriteMarkup("</select><input type=\"hidden\" id=\"VUMOA" + std::to_string(n) +
                     "\" name=\"\" value=\"\"></td>");
    for (int d = 1; d <= 31; ++d) page.WriteMarkup("<td>" + IntToTextPadded(d, 2) + "</td>");
    page.WriteMarkup("</tr>\r\n");
    const std::string k9998 = Key(9998, n);
    for (int m = 1; m <= 12; ++m) {
      // Month codes run from 5 to 16. They stay below 100 on purpose of the decoding: HandlePost
      // gets row 0 for them, while day type rows start at 104.
      const int code = m + 4;
      page.WriteMarkup("<tr onMouseDown=\"WPS(1,'" + k9998 +
                       "')\" onMouseUp=\"WPS(0,'')\" style=\"font-size:12px\"><td style=\"background-color:" +
                       PaletteColorText(19) + "\">");
      page.WriteText(MonthName(m));
      page.WriteMarkup("</td>");
      std::string digits;
      // The row has as many cells and digits as the month has days, so February 2024 posts 29
      // digits and February 2025 posts 28.
      for (int d = 1; d <= DaysInMonth(2000 + year, m); ++d) {
        digits += kPlanningHexDigits[std::min(DayType(year, DayOfYearYMD(2000 + year, m, d)), 14)];
        std::string cell = "<td class=\"WHA" + std::to_string(n) + "\" id=\"" + Num4(code) +
                           Num4(n) + ":" + std::to_string(d) + "\"";
        if (editable)
          cell += " onClick=\"WPC(this,'" + k9998 + "')\" onMouseOver=\"WPA(this,0," +
                  std::to_string(n) + ")\" onMouseOut=\"WPA(this,1," + std::to_string(n) + ")\"";
        if (year == today.year && m == today.month && d == today.day)
          cell += " style=\"border: 2px solid #000000\"";
        page.WriteMarkup(cell + "></td>");
      }
      page.WriteMarkup("<input type=\"hidden\" class=\"WHD\" name=\"C_" + Num4(code) + Num4(n) +
                       "\" id=\"C_" + Num4(code) + Num4(n) + "\" value=\"" + digits + "\"></tr>\r\n");
      script.Row(code);
    }
    // One label cell and 31 day columns make the 32 spanned here.
    page.WriteMarkup("<tr><td colspan=\"32\"><table><tr>");
    // This palette offers day types instead of periods: the digit given to WPM is the type's
    // index, the same number that the month fields store for a day.
    for (int t = 0; t < DayTypeCount(); ++t) {
      std::string cell = "<td class=\"CHT" + std::to_string(n) + "\" style=\"background-color:" +
                         DayTypeColor(t) + ";padding:2px 8px\"";
      if (editable)
        cell += " onClick=\"WPM(this,'" + std::string(1, kPlanningHexDigits[t]) + "','" +
                std::to_string(n) + "')\"";
      page.WriteMarkup(cell + ">");
      page.WriteText(DayTypeNode(t) != nullptr ? DayTypeNode(t)->AsText() : std::string());
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("</tr></table></td></tr></table>\r\n");
  }
}

// The day types' profiles: one quarter-hour row a day type.
void TNodPlanningYear::HtmlDayTypeGrid(THTMLBuffer& page, int n, bool editable) {
  page.NeedScripts(kFeaturePlanning);
  page.WriteMarkup("<table class=\"WPlanning\" cellspacing=\"1\">\r\n");
  {
    TInitScript script(page, n, *this);
    HtmlHourHeader(page, n);
    const int32_t now = Root() != nullptr ? Root()->LocalTime() : LocalNow();
    const TDateRec today = SecsToDateRec(now);
    const int today_type = DayType(today.year, DayOfYear(today));
    for (int t = 0; t < DayTypeCount(); ++t) {
      TNodPlanningDayType* type = DayTypeNode(t);
      DayRow(page, script, n, (t + 1) * 100 + 4, type != nullptr ? type->AsText() : std::string(),
             type != nullptr ? type->Profile() : nullptr, t == today_type, editable,
             "#000000", ReducedEditor());
    }
    HtmlPalette(page, n, editable);
    HtmlFooter(page, n, editable, false, editable, false);
    page.WriteMarkup("</table>\r\n");
  }
}

// ---- settings and panels --------------------------------------------------------------

void TNodPlanning::HtmlCurrentPeriod(THTMLBuffer& page, bool editable) {
  // The panel has three forms: a live select when editing is allowed and the manual property
  // exists, the word for automatic, or the forced period's legend on its colour.
  page.WriteMarkup("<b>");
  page.WriteText(Text(kPlnTextCurrentPeriod) + ": ");
  page.WriteMarkup("</b>");
  TNod* manual = PropertyNode(kPlnPropManual);
  if (editable && manual != nullptr) {
    // The select is named by the property's full path instead of field 9995, and it submits the
    // form as soon as the choice changes.
    HtmlForcingSelect(page, manual->FullPath(), true, "this.form.submit()");
  } else if (!Forced()) {
    page.WriteText(Text(kPlnTextAutomatic));
  } else {
    page.WriteMarkup("<i style=\"font-style:normal;background-color:" + PeriodColor(manual_) +
                     "\">&nbsp;");
    page.WriteText(LegendText(manual_));
    page.WriteMarkup("&nbsp;</i>");
  }
}

void TNodPlanning::HtmlSettings(THTMLBuffer& page, bool editable) {
  page.WriteSectionRow(Text(kPlnTextPeriodList));
  if (editable) {
    page.WriteMarkup("<tr><td colspan=\"2\">");
    // The buttons are disabled at the limits of the planning's kind, so the page offers no step
    // past MaxPeriods or MinPeriods.
    page.WriteMarkup("<input type=\"submit\" name=\"BP_25\" value=\"+\"" +
                     std::string(PeriodCount() < MaxPeriods() ? "" : " disabled") + "> ");
    page.WriteMarkup("<input type=\"submit\" name=\"BP_26\" value=\"-\"" +
                     std::string(PeriodCount() > MinPeriods() ? "" : " disabled") + ">");
    page.WriteMarkup("</td></tr>\r\n");
  }
  // Only the displayed number shifts: period 0 of a plages planning is labelled 1, while Period(p)
  // still counts from 0.
  const int base = kind_ == kPlanningKindPlages ? 1 : 0;
  for (int p = 0; p < PeriodCount(); ++p) {
    TNodPlanningPeriod* period = Period(p);
    if (period == nullptr) continue;
    page.BeginLabelRow(Text(kPlnTextPeriod) + " " + std::to_string(p + base), 0);
    page.WriteNodValue(period, editable, 31);
    // The colour is optional; a period without that property gets only its text field.
    if (TNod* colour = period->PropertyNode(kPeriodPropColor)) {
      page.WriteMarkup(" ");
      page.WriteNodValue(colour, editable, 8);
    }
    page.EndLabelRow();
  }
}

// ---- posted fields ------------------------------------------------------------------------

void TNodPlanning::HandleBaseField(THTMLBuffer& page, uint16_t code, uint16_t second,
                                   std::string_view text) {
  (void)page;
  // Handles the fields that are not rows of cells; a code without a case is ignored.
  switch (code) {
    case 9994:
      SetReturnAuto(TextToBoolLoose(text));
      return;
    case 9995:
      // The select's automatic option arrives here as -1.
      SetManual(TextToIntLoose(text));
      return;
    // For this field the second number is the period, not the editor. Leading blanks are dropped,
    // so a text of blanks only is stored as empty.
    case 9996: {
      size_t lead = 0;
      while (lead < text.size() && text[lead] == ' ') ++lead;
      SetPeriodText(second, text.substr(lead));
      return;
    }
    case 9997:
      // Other kinds are not filled by this button, but the planning is marked dirty for them as
      // well.
      if (kind_ == kPlanningKindDay || kind_ == kPlanningKindWeek)
        SetRange(brush_, TDateRec{}, true, TDateRec{});
      MarkDirty();
      return;
    case 9998:
      MarkDirty();
      return;
    case 9999:
      brush_ = int8_t(std::clamp(TextToIntLoose(text), 0, 14));
      // Letters need their own step after the number is read: C becomes c, then 10 + 2 = 12. The
      // digits 0 to 9 are already right from the line above.
      if (!text.empty() && ((text[0] >= 'A' && text[0] <= 'E') || (text[0] >= 'a' && text[0] <= 'e')))
        brush_ = int8_t(10 + ((text[0] | 0x20) - 'a'));
      return;
    default:
      return;
  }
}

// Walks the posted commands from the start and splits them by code: from 9989 up they go to
// HandleBaseField, below that they are rows of cells. The page is rewound at the end as well, so
// the next reader starts at the beginning.
void TNodPlanning::HandlePost(THTMLBuffer& page, int32_t section) {
  (void)section;
  const int32_t user = page.User != nullptr ? page.User->NodId() : 0;
  page.Seek(0);
  std::string value;
  uint8_t command = 0;
  while (page.NextCommand(value, 255, command)) {
    if (command != kCmdFieldKey) continue;
    const uint16_t code = page.FieldCodeA;
    // Tested before the editor number, because 9996 uses the second number for a period and would
    // be dropped by that comparison.
    if (code >= 9989) {
      HandleBaseField(page, code, page.FieldCodeB, value);
      continue;
    }
    // Several editors can share a page; rows that belong to another one are left to it.
    if (page.FieldCodeB != editor_) continue;
    const int row = code / 100;
    // Turns the row into a moment for DayAt: row 1 gives second 172800 and row 7 gives 691200,
    // seven days in a row, so each weekly row reaches a different weekday.
    TNodPropPlanningDay* profile = DayAt((row + 1) * 86400);
    // The user is noted only when SetFromDigits returns true.
    if (profile != nullptr && profile->SetFromDigits(value)) NoteModified(user);
  }
  MarkDirty();
  page.Seek(0);
}

// Adds the year's own fields to the base handling, then tells two kinds of rows apart by code: 100
// and up are day type profiles, below that are months.
void TNodPlanningYear::HandlePost(THTMLBuffer& page, int32_t section) {
  (void)section;
  const int32_t user = page.User != nullptr ? page.User->NodId() : 0;
  page.Seek(0);
  std::string value;
  uint8_t command = 0;
  while (page.NextCommand(value, 255, command)) {
    if (command != kCmdFieldKey) continue;
    const uint16_t code = page.FieldCodeA;
    switch (code) {
      case 9989:
        sunday_ = TextToBoolLoose(value);
        continue;
      case 9990:
        saturday_ = TextToBoolLoose(value);
        continue;
      case 9993: {
        const int year = TextToIntLoose(value);
        const int shown = page.GetSessVarInt("PlanningYear", SecsToDateRec(LocalNow()).year);
        // Stored before the comparison so that the next page shows the chosen year even though
        // this post stops here. With 24 shown and 25 posted, the loop ends before the month rows,
        // which follow the select in the form.
        page.SetSessVarInt("PlanningYear", year);
        // Cells of the old year are never written into the new one.
        if (year != shown) {
          page.Seek(0);
          MarkDirty();
          return;
        }
        continue;
      }
      default:
        break;
    }
    if (code >= 9989) {
      HandleBaseField(page, code, page.FieldCodeB, value);
      continue;
    }
    if (page.FieldCodeB != editor_) continue;
    const int row = code / 100;
    // Codes 104 and 204 give rows 1 and 2, hence types 0 and 1. An index without a node is
    // skipped, and month codes fall through with row 0.
    if (row >= 1) {
      TNodPlanningDayType* t = DayTypeNode(row - 1);
      if (t != nullptr && t->Profile() != nullptr && t->Profile()->SetFromDigits(value))
        NoteModified(user);
      continue;
    }
    // Undoes the offset of HtmlYearGrid: code 7 is March. Anything outside 1 to 12 is dropped.
    const int month = code - 4;
    if (month < 1 || month > 12) continue;
    const int year = page.GetSessVarInt("PlanningYear", SecsToDateRec(LocalNow()).year);
    const int days = DaysInMonth(2000 + year, month);
    bool changed = false;
    // Bounded by both the month and the text: a short value leaves the remaining days as they
    // were, and digits past the end of the month are ignored.
    for (int d = 1; d <= days && d <= int(value.size()); ++d) {
      const char c = value[size_t(d - 1)];
      // Both letter cases are read, so B and b give 11. A character that is not a hex digit counts
      // as day type 0, not as no change.
      const int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : 0;
      // The |= still calls SetDayType for the days after the first change; a short-circuiting ||
      // would stop there.
      changed |= SetDayType(year, DayOfYearYMD(2000 + year, month, d), v);
    }
    if (changed) NoteModified(user);
  }
  MarkDirty();
  page.Seek(0);
}
