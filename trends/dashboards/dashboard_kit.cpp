/*
 * Builds the dashboards page as text: each writer appends HTML or script to the THTMLBuffer it is
 * given, so the order of calls is the order in the page. Station text passes through TDBHtml for
 * markup and TDBScript for script strings, both of which end in TDBUtf8. The free functions write
 * the page's frame, and the TNodRessTDB_ methods write the panels, forms and charts inside it.
 * Many of these come in pairs that must be balanced by the caller, such as PanelOpen with
 * PanelClose or ChartOpen with ChartClose. Forms and chart boxes are tied to their scripts by
 * element ids, so a writer and its script must be given the same id.
 */
#include "trends/dashboards/dashboard_kit.h"

#include <array>
#include <cstdint>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_record_table.h"
#include "trends/dashboards/dashboard_markup.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// The sheets are linked in this order, so between rules of equal weight the one in the later sheet
// wins.
constexpr uint32_t kStyleSheets[] = {1865779, 4060456, 3748856, 3766269, 3767937};
// Browsers run these in the order written, so a script must stand after those it builds on.
constexpr uint32_t kScripts[] = {30249, 1972902, 1950849, 3899632, 4072749};
// The picker's translation by language (French, German, Italian, Spanish).
constexpr uint32_t kPickerLocales[] = {4106421, 0, 4107152, 4108559, 4107870, 0, 0};

std::string HtmlLang(uint32_t id) { return TDBHtml(GetLangText(id)); }

// The query is joined on before escaping, so that an ampersand in it is also fit for the attribute
// the address lands in.
std::string LibUrl(uint32_t id, int kind) {
  return HtmlAttrEscapeRaw(LibFileURLOfKind(id, kind) + FrameBuildQuery());
}

std::string Sup(std::string_view unit) { return "<sup>" + TDBHtml(unit) + "</sup>"; }

// Returns attributes with a leading space, to be pasted straight after the last attribute of an
// open tag. The text is escaped here, so callers pass it plain, while the placement is written as
// given. DashboardReadyScript turns the data-toggle mark into a live tooltip.
std::string Tooltip(std::string_view text, std::string_view placement = {}) {
  std::string out = " data-toggle=\"tooltip\"";
  if (!placement.empty()) out += " data-placement=\"" + std::string(placement) + "\"";
  return out + " title=\"" + TDBHtml(text) + "\"";
}

// The script expression of the picked value that the form posts: the hour,
// day or month for a zoom picker, else the date as yyyy-mm-ddThh:mm:ssZ.
// The picker keeps its dates in UTC fields.
std::string PickedValue(std::string_view format) {
  // The format is itself a quoted script value, so the quotes are part of the comparison. Script
  // months count from 0, hence the + 1 below: March is 2 in the script and is posted as 3.
  if (format == "\"h\"") return "d.getUTCHours()";
  if (format == "\"d\"") return "d.getUTCDate()";
  if (format == "\"m\"") return "d.getUTCMonth() + 1";
  // The function p pads to two digits and is defined by PickerScript around this expression. 7
  // March 2024, 09:05 becomes 2024-03-07T09:05:00Z; the seconds are fixed at 00.
  return "d.getUTCFullYear() + '-' + p(d.getUTCMonth() + 1) + '-' + p(d.getUTCDate()) + 'T' + "
         "p(d.getUTCHours()) + ':' + p(d.getUTCMinutes()) + ':00Z'";
}

}  // namespace

std::string TDBUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and pass
  // the ASCII test below.
  for (unsigned char c : text) {
    const uint32_t u = c < 0x80 ? c : Cp1252ToUnicode(c);
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      // Two bytes, with the upper bits in the first and the low six in the second: 0xE9 (é) stays
      // U+00E9 and becomes C3 A9.
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else {
      // Three bytes: the euro sign, 0x80 in Windows-1252, is U+20AC and becomes E2 82 AC. A
      // four-byte form is not needed, since Windows-1252 has no character above U+FFFF.
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The result is finished markup. Escaping it a second time would show the entities themselves,
// with &amp; turning into &amp;amp;.
std::string TDBHtml(std::string_view text) { return TDBUtf8(HtmlAttrEscapeRaw(text)); }

std::string TDBScript(std::string_view text) { return TDBUtf8(JSEscape(text, false)); }

std::string_view TDBLanguageCode() {
  static constexpr std::array<std::string_view, 7> kCodes = {"fr", "en", "de", "it",
                                                             "es", "fr", "ca"};
  // The language number is the index into the table, so the order of the codes must not change. A
  // number past the end gives "fr".
  const uint8_t lang = CurrentLanguage();
  return lang < kCodes.size() ? kCodes[lang] : kCodes[0];
}

// ---------------------------------------------------------------------------
// The page

void DashboardPageHead(THTMLBuffer& page, std::string_view title) {
  // Leaves the body element open; DashboardPageEnd closes it.
  Put(page,
      "<!DOCTYPE html>\r<html>\r<head>\r<meta charset=\"utf-8\">\r"
      "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\r"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
      "maximum-scale=1\">\r<title>" +
          TDBHtml(title) + "</title>");
  for (uint32_t id : kStyleSheets)
    Put(page, "\r<link rel=\"stylesheet\" href=\"" + LibUrl(id, 8) + "\">");
  Put(page, "\r</head>\r<body>");
}

// Must be written before any inline script that runs at once and uses $, such as the one of
// DashboardReadyScript.
void DashboardScripts(THTMLBuffer& page) {
  for (uint32_t id : kScripts)
    Put(page, "\r<script src=\"" + LibUrl(id, 6) + "\"></script>");
  const uint8_t lang = CurrentLanguage();
  // A zero entry, or a language number past the table, means that no translation file is loaded.
  // The file is written last because it adds to the picker loaded above.
  const uint32_t locale = lang < std::size(kPickerLocales) ? kPickerLocales[lang] : 0;
  if (locale != 0) Put(page, "\r<script src=\"" + LibUrl(locale, 6) + "\"></script>");
}

// Tooltips are set up once, when the document is ready, so elements added later by script do not
// get one. The menu link points to "#", and preventDefault keeps the click from jumping to the top
// of the page.
void DashboardReadyScript(THTMLBuffer& page) {
  Put(page,
      "\r<script>$(document).ready(function() {"
      "$('[data-toggle=\"tooltip\"]').tooltip();"
      "$('#menu-toggle').click(function(e) {e.preventDefault();"
      "$('#wrapper').toggleClass('animation').toggleClass('toggled');"
      "$('#sidebar-wrapper').toggleClass('animation');});"
      "});</script>");
}

void DashboardPageEnd(THTMLBuffer& page) { Put(page, "\r</body>\r</html>\r"); }

// ---------------------------------------------------------------------------
// Panels of a dashboard

void TNodRessTDB_::WriteScripts(THTMLBuffer& page) { DashboardScripts(page); }

// Text and background get the same colour, so an element with this class, such as the icon of
// LegendItem or StatsRow, shows as a plain patch in the colour of its series. The class is passed
// without its dot.
void TNodRessTDB_::WriteSeriesStyle(THTMLBuffer& page, std::string_view css_class,
                                    std::string_view colour) {
  const std::string c = TDBHtml(colour);
  // A rule: the caller holds the style element around the rules it writes.
  Put(page, "\r." + TDBHtml(css_class) + " {color:" + c + ";background-color:" + c + ";}");
}

// The element id is fixed, and ids must be unique in a document, so a page can hold one callout of
// this kind.
void TNodRessTDB_::WriteCallout(THTMLBuffer& page, std::string_view text) {
  Put(page, "\r<section class=\"col-xs-12\" id=\"CallOutMess\"><div class=\"callout-info\">" +
                TDBHtml(text) + "</div></section>");
}

// Writes the menu as a form with one hidden field. Choosing an entry posts nothing by itself:
// TimeScaleScript copies the entry's value attribute into the field and submits the form.
void TNodRessTDB_::WriteTimeScaleMenu(THTMLBuffer& page) {
  Put(page,
      "\r<section class=\"col-xs-12\" id=\"TimeScale\">"
      "\r<form method=\"post\" id=\"FormTimeScale\">\r<div class=\"dropdown\">"
      "\r<button class=\"btn dropdown-toggle\" type=\"button\" id=\"DDTimeScale\" "
      "data-toggle=\"dropdown\">" +
          HtmlLang(TDBScaleTextId(scale_)) + " <span class=\"caret\"></span></button>"
                                         "\r<ul class=\"dropdown-menu\">");
  for (int s = 0; s <= 2; ++s) {
    const std::string name = HtmlLang(TDBScaleTextId(s));
    // A scale that is not allowed stays visible but has no value attribute, and its title tells
    // why. The class "disabled" is what TimeScaleScript tests, so it is more than styling.
    if (!ScaleAllowed(s)) {
      Put(page, "\r<li class=\"disabled\" title=\"" + HtmlLang(kTDBTextScaleUnavailable) + "\">");
    } else {
      Put(page, "\r<li" + std::string(s == scale_ ? " class=\"active\"" : "") + " title=\"" +
                    name + "\" value=\"" + IntToText(s) + "\">");
    }
    Put(page, "<a href=\"#\">" + name + "</a></li>");
  }
  // The field starts empty, and ApplyDashboardCommands skips empty values. Its name is the same
  // ButtonKey that function compares with.
  Put(page, "\r</ul>\r</div>\r<input type=\"hidden\" name=\"" +
                THTMLBuffer::ButtonKey(kTDBCmdScale) + "\" value=\"\">\r</form>\r</section>");
}

// Writes the title bar of the date or zoom section with its picker. PickerScript finds the box by
// the picker's Id and the form by "Form" plus that Id, so both calls need the same picker.
void TNodRessTDB_::WritePickerHeader(THTMLBuffer& page, uint32_t title_id, bool zoom) {
  const TTDBPicker& picker = zoom ? zoom_picker_ : date_picker_;
  const std::string glyph = zoom ? "glyphicon-search" : "glyphicon-stats";
  const int button = zoom ? kTDBCmdZoom : kTDBCmdDate;
  // Kept unescaped, because Tooltip and TDBHtml each escape it for themselves.
  const std::string title(GetLangText(title_id));
  Put(page, "\r<form method=\"post\" id=\"Form" + TDBHtml(picker.Id) +
                "\">\r<div class=\"section-header\">\r<h3 class=\"section-title\">"
                "<span class=\"glyphicon " +
                glyph + "\"" + Tooltip(title) + "></span>" + TDBHtml(title));
  TRessRecordTable* table = Table();
  // Without a table or records there is no date to pick, so a disabled "---" is shown instead.
  // That box has no id, so a PickerScript for this picker finds no element and jQuery does
  // nothing.
  if (table != nullptr && table->StepRecordCount() > 0) {
    // The date is written with format 20, the same number ApplyDashboardCommands passes to
    // ParseSecs when a date is posted.
    Put(page, "\r<div class=\"input-group date DatePicker\" id=\"" + TDBHtml(picker.Id) +
                  "\" data-date=\"" + TDBHtml(FormatDateRec(selected_, 20)) +
                  "\"><span class=\"input-group-addon\"><span class=\"glyphicon "
                  "glyphicon-calendar\"></span> " +
                  TDBHtml(picker.Caption) + "</span><input type=\"hidden\" name=\"" +
                  THTMLBuffer::ButtonKey(button) + "\" value=\"\"></div>");
  } else {
    Put(page, "\r<div class=\"DatePicker\"" +
                  Tooltip(GetLangText(kTDBTextNoRecordYet), "bottom") +
                  "><span class=\"input-group-addon disabled\">---</span></div>");
  }
  Put(page, "</h3>\r</div>\r</form>");
}

// A panel that is to hold a chart needs an id, since the chart scripts look for their box through
// it.
void TNodRessTDB_::PanelOpen(THTMLBuffer& page, std::string_view id) {
  Put(page, id.empty() ? std::string("\r<div class=\"panel\">")
                       : "\r<div class=\"panel\" id=\"" + TDBHtml(id) + "\">");
}

// Closed with DivClose, after the LegendItem calls.
void TNodRessTDB_::LegendOpen(THTMLBuffer& page) { Put(page, "\r<div class=\"panel-legend\">"); }

void TNodRessTDB_::LegendItem(THTMLBuffer& page, int field, std::string_view css_class) {
  const std::string label = FieldLabel(field);
  Put(page, "\r<span class=\"legend\"><span class=\"" + TDBHtml(css_class) + " serie-icon\"" +
                Tooltip(label) + "></span>" + TDBHtml(label) + "</span>");
}

void TNodRessTDB_::DivClose(THTMLBuffer& page) { Put(page, "\r</div>"); }

void TNodRessTDB_::PanelClose(THTMLBuffer& page) { Put(page, "\r</div>"); }

// The inner div is where the chart is drawn. ChartOpen and PieChart select "#id > .panel-vurara >
// div", so this must be a direct child of the panel; one more element in between would leave the
// chart without its box.
void TNodRessTDB_::ChartPlaceholder(THTMLBuffer& page) {
  Put(page, "\r<div class=\"panel-vurara\"><div></div></div>");
}

// Leaves the table body open for StatsRow; StatsTableEnd closes it. StatsRow must keep to the four
// columns set here: the label, minimum, average and maximum.
void TNodRessTDB_::StatsTableHead(THTMLBuffer& page) {
  Put(page, "\r<table class=\"table table-stats\">\r<thead><tr><th></th><th>" +
                HtmlLang(kTDBTextMinimum) + "</th><th>" + HtmlLang(kTDBTextAverage) + "</th><th>" +
                HtmlLang(kTDBTextMaximum) + "</th></tr></thead>\r<tbody>");
}

void TNodRessTDB_::StatsRow(THTMLBuffer& page, int field, std::string_view css_class,
                            const TTDBStatistics& stats) {
  const std::string label = FieldLabel(field);
  Put(page, "\r<tr><td class=\"title\"><span class=\"" + TDBHtml(css_class) + " serie-icon\"" +
                Tooltip(label) + "></span>" + TDBHtml(label) + "</td>");
  // With no values counted, the three figures mean nothing, so one cell spans their columns and
  // the row ends here.
  if (stats.Count < 1) {
    Put(page, "<td colspan=\"3\" class=\"noinfo\">" + HtmlLang(kTDBTextNoInformation) +
                  "</td></tr>");
    return;
  }
  const std::string unit = Sup(FieldUnit(field));
  // Builds one figure's cell, repeating the column's heading in data-th. The extremes carry the
  // period they belong to as a clock icon with a tooltip; the average has no such period and
  // passes null.
  const auto cell = [&](uint32_t head, double v, const std::string* period) {
    std::string out = "<td data-th=\"" + HtmlLang(head) + "\">" +
                      TDBHtml(FloatToTextCore(v, 2, ',', true)) + unit;
    if (period != nullptr)
      out += "<span class=\"glyphicon glyphicon-time clock\"" + Tooltip(*period, "left") +
             "></span>";
    return out + "</td>";
  };
  Put(page, cell(kTDBTextMinimum, stats.Minimum, &stats.MinimumPeriod) +
                cell(kTDBTextAverage, stats.Average, nullptr) +
                cell(kTDBTextMaximum, stats.Maximum, &stats.MaximumPeriod) + "</tr>");
}

void TNodRessTDB_::StatsTableEnd(THTMLBuffer& page) { Put(page, "\r</tbody>\r</table>"); }

// Writes one highlighted figure with its icon. An empty value_text gives the "no information" box,
// and per_m2_text is then ignored; an empty per_m2_text just leaves out the second figure.
void TNodRessTDB_::KeyFeature(THTMLBuffer& page, int field, std::string_view icon_class,
                              std::string_view css_class, std::string_view value_text,
                              std::string_view per_m2_text) {
  const std::string label = FieldLabel(field);
  const std::string unit = FieldUnit(field);
  Put(page, "\r<div class=\"" + TDBHtml(css_class) + " key-feature\"><div class=\"key-icon\">" +
                "<span class=\"" + TDBHtml(icon_class) + "\"" + Tooltip(label) +
                "></span></div>");
  if (value_text.empty()) {
    Put(page, "<div class=\"key-noinfo\">" + HtmlLang(kTDBTextNoInformation) + "</div></div>");
    return;
  }
  Put(page, "<div class=\"key-fact\">" + TDBHtml(value_text) + Sup(unit));
  if (!per_m2_text.empty()) {
    const std::string per_m2(GetLangText(kTDBTextPerSquareMetre));
    // Bootstrap shows the arrow icon below its large width and the written label from that width
    // up, so one of the two is seen. The bytes C2 B2 are a ready UTF-8 superscript two and stay
    // outside TDBHtml, which would encode them again.
    Put(page, " <span class=\"hidden-lg glyphicon glyphicon-circle-arrow-right\"" +
                  Tooltip(per_m2) + "></span><span class=\"visible-lg-inline\">" +
                  TDBHtml(per_m2) + ":</span> " + TDBHtml(per_m2_text) +
                  "<sup>" + TDBHtml(unit) + "/m\xC2\xB2</sup>");
  }
  Put(page, "</div></div>");
}

// The function passed to $ runs once the document is ready, so the script may stand before the
// panels it uses. Variables declared up to ScriptClose are local to this block.
void TNodRessTDB_::ScriptOpen(THTMLBuffer& page) { Put(page, "\r<script>$(function() {"); }

void TNodRessTDB_::ScriptClose(THTMLBuffer& page) { Put(page, "\r});</script>"); }

// The click is cancelled before the disabled test, so a disabled entry neither posts nor moves the
// page.
void TNodRessTDB_::TimeScaleScript(THTMLBuffer& page) {
  Put(page,
      "\r$('#FormTimeScale .dropdown li').click(function(e) {e.preventDefault();"
      "if ($(this).hasClass('disabled')) return;"
      "$('#FormTimeScale input').val($(this).attr('value'));"
      "$('#FormTimeScale').submit();});");
}

void TNodRessTDB_::PickerScript(THTMLBuffer& page, const TTDBPicker& picker) {
  // The record's texts are script values the station made (dates, quoted
  // formats, view numbers); the id and language go in as plain strings.
  const std::string id = TDBScript(picker.Id);
  // Picking a date fills the hidden field and submits the form at once. The names d and p in the
  // handler are used by the expressions of PickedValue and must stay the same in both.
  Put(page, "\r$(\"#" + id + "\").datetimepicker({format: " + picker.Format +
                ", startDate: " + picker.StartDate + ", endDate: " + picker.EndDate +
                ", autoclose: true, startView: " + picker.StartView +
                ", minView: " + picker.MinView + ", maxView: " + picker.MaxView +
                ", weekStart: 1, todayBtn: " + (picker.TodayButton ? "true" : "false") +
                ", todayHighlight: true, keyboardNavigation: false, language: \"" +
                std::string(TDBLanguageCode()) + "\"}).on('changeDate', function(ev) {"
                "var d = ev.date, p = function(n) {return (n < 10 ? '0' : '') + n;};"
                "$(\"#" + id + " input\").val(" + PickedValue(picker.Format) + ");"
                "$(\"#Form" + id + "\").submit();});");
}

// Must be written in the same ScriptOpen block as the charts, because the chart variables are
// local to it. The count is the final counter: 2 gives chart1.refresh();chart2.refresh();. The
// refresh waits 350 ms, so it comes after the menu's classes have been switched and the charts can
// take up the new width.
void TNodRessTDB_::MenuToggleScript(THTMLBuffer& page, int charts) {
  std::string calls;
  for (int n = 1; n <= charts; ++n) calls += "chart" + IntToText(n) + ".refresh();";
  Put(page, "\r$('#menu-toggle').click(function() {setTimeout(function() {" + calls +
                "}, 350);});");
}

// Starts a chart and leaves its list of series open: ColumnsSeries calls follow, then ChartClose.
// The counter is raised first, so a caller starting at 0 gets chart1.
void TNodRessTDB_::ChartOpen(THTMLBuffer& page, int& counter, std::string_view panel_id,
                             bool legend, bool time_labels, bool axes) {
  ++counter;
  std::string out = "\rvar chart" + IntToText(counter) + " = new VUrara(\"#" +
                    TDBScript(panel_id) +
                    " > .panel-vurara > div\", {fontFamilyName: \"Georgia\", showTitle: false, ";
  out += legend ? "legendFontSize: \"16px\", " : "showLegend: false, ";
  if (time_labels) {
    static constexpr std::string_view kPeriod[] = {"HOUR", "DAY", "MONTH"};
    static constexpr std::string_view kFormat[] = {"H", "D", "MMM"};
    // Scale 0 gives HOUR with "H" and 1 gives DAY with "D"; 2 and above share MONTH with "MMM".
    const int s = scale_ <= 1 ? scale_ : 2;
    out += "labelType: \"DATETIME\", labelPeriodType: \"" + std::string(kPeriod[s]) +
           "\", timeLabelFormat: \"" + std::string(kFormat[s]) + "\", ";
  } else {
    out += "labelType: \"STRING\", ";
  }
  out += "labelFontSize: \"14px\", ";
  if (axes) out += "axes: [{isVisible: true}], ";
  Put(page, out + "series: [");
}

// Adds one column series to the chart opened before. Only the first series may pass first as true,
// since the others need the comma in front. time_categories should match the time_labels given to
// ChartOpen, as each selects the date or the plain text form of the labels.
void TNodRessTDB_::ColumnsSeries(THTMLBuffer& page, int field, std::string_view colour,
                                 std::string_view icon, std::string_view icon_font,
                                 bool time_categories, bool first, bool no_negatives) {
  std::vector<TTDBColumn> columns;
  // The value and label texts bring their own separators, which is why the loop joins them without
  // adding any.
  ColumnValues(field, columns);
  std::string values, labels;
  for (const TTDBColumn& c : columns) {
    std::string v = c.Value;
    // The column is kept as null rather than dropped, so values and labels still pair up by
    // position. A value without a comma becomes plain "null".
    if (no_negatives && !v.empty() && v[0] == '-') {
      // "-1.5, " becomes "null, ": the separator stays.
      const size_t comma = v.find(',');
      v = "null" + (comma == std::string::npos ? std::string() : v.substr(comma));
    }
    values += v;
    labels += c.Label;
  }
  std::string out = first ? "" : ", ";
  out += "{name: \"" + TDBScript(FieldLabel(field)) + "\", type: \"COLUMNS\", color: \"" +
         TDBScript(colour) + "\", unit: \" " + TDBScript(FieldUnit(field)) + "\", ";
  if (!icon.empty())
    out += "icon: \"" + TDBScript(icon) + "\", iconFont: \"" + TDBScript(icon_font) +
           "\", iconFontSize: \"24px\", ";
  out += "values: [" + values + "], ";
  out += time_categories ? "timeCategories: [" : "labelCategories: [";
  Put(page, out + labels + "]}");
}

// Ends the list of series and the options begun by ChartOpen or PieChart, and passes the language
// code as the last argument.
void TNodRessTDB_::ChartClose(THTMLBuffer& page) {
  Put(page, "]}, \"" + std::string(TDBLanguageCode()) + "\");");
}

// Writes a whole pie chart, its closing included, so no ChartOpen or ChartClose goes around it.
void TNodRessTDB_::PieChart(THTMLBuffer& page, int& counter, std::string_view panel_id,
                            const std::vector<TTDBPieItem>& items) {
  const std::string box = "#" + TDBScript(panel_id) + " > .panel-vurara > div";
  // Nothing to draw, or too many slices: the text goes into the chart's box instead. The counter
  // is left alone, so chart numbers stay without gaps and MenuToggleScript does not call a chart
  // that was never made.
  if (Table() == nullptr || items.empty() || items.size() > size_t(kTDBPieMaxItems)) {
    Put(page, "\r$(\"" + box + "\").addClass(\"noinfo\").append(\"" +
                  TDBScript(GetLangText(kTDBTextNoInformation)) + "\");");
    return;
  }
  ++counter;
  std::string values, labels, colours;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string sep = i + 1 < items.size() ? ", " : "";
    // Values are written without quotes and so must be script numbers; an empty one becomes null.
    // Values 3 and empty give "3, null".
    values += (items[i].Value.empty() ? std::string("null") : TDBScript(items[i].Value)) + sep;
    labels += "\"" + TDBScript(items[i].Label) + "\"" + sep;
    colours += "\"" + TDBScript(items[i].Colour) + "\"" + sep;
  }
  // The unit of field 4 is used for the whole pie, whatever its items are.
  Put(page, "\rvar chart" + IntToText(counter) + " = new VUrara(\"" + box +
                "\", {fontFamilyName: \"Georgia\", showTitle: false, showLegend: false, "
                "labelType: \"STRING\", labelFontSize: \"14px\", series: [{type: \"PIE\", "
                "unit: \" " +
                TDBScript(FieldUnit(4)) + "\", decimals: 2, values: [" + values +
                "], labelCategories: [" + labels + "], colors: [" + colours + "]}");
  ChartClose(page);
}
