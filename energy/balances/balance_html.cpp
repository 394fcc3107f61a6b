/*
 * Builds the table as one string, without a page buffer, so that it can be used outside a page
 * request. BilanHtmlPage wraps the result of BilanHtmlTable, and BilanCellColour holds the colour
 * rule that the web grid shares.
 */
#include "energy/balances/balance_html.h"

#include "energy/balances/balance.h"
#include "kernel/lib/date_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

int32_t BilanCellColour(double v, double minLevel, double maxLevel, int32_t back, int32_t low,
                        int32_t high) {
  // Two zero levels mean that no levels are set. With levels 10 and 20, a value of 5 gets the low
  // colour and 25 the high one, while 10 and 20 themselves keep the normal background.
  if (minLevel == 0 && maxLevel == 0) return back;
  if (v < minLevel) return low;
  if (v > maxLevel) return high;
  return back;
}

std::string BilanHtmlTable(const TBilan& bilan, const TBilanTable& table) {
  int32_t text = ColorFromText(bilan.textColor, static_cast<int32_t>(PaletteColor(1)));
  int32_t back = ColorFromText(bilan.backColor, -1);
  int32_t low = ColorFromText(bilan.colorLevelMin, -1);
  int32_t high = ColorFromText(bilan.colorLevelMax, -1);
  std::string out = "<table class=\"bilan\" cellspacing=\"1\" cellpadding=\"2\" style=\"font-size:11px;\">";
  if (bilan.colName) {
    out += "<tr>";
    if (bilan.rowName) out += "<th style=\"width:5%;text-align:center;\"></th>";
    for (int c = 1; c <= kBilanColumns; ++c) {
      const TBilanInput* in = bilan.Column(c);
      if (!in) continue;
      out += "<th style=\"width:5%;text-align:left;\">" + HtmlEscapeText(in->Title(c)) + "</th>";
    }
    out += "</tr>";
  }
  for (int r = table.FirstShownRow(); r <= table.LastRow(); ++r) {
    out += "<tr>";
    if (bilan.rowName) {
      out += "<td style=\"" + ColorToCSS(text, false) + "font-weight:Bold; text-align: center;" +
             ColorToCSS(back, true) + "\"><nobr>" + FormatSecs(table.RowTime(r), 1) +
             "</nobr></td>";
    }
    for (int c = 1; c <= kBilanColumns; ++c) {
      const TBilanInput* in = bilan.Column(c);
      // Heading and rows skip the same columns, which keeps them aligned.
      if (!in) continue;
      double v = table.At(r, c);
      int32_t bg = BilanCellColour(v, in->MinLevel(), in->MaxLevel(), back, low, high);
      out += "<td style=\"" + ColorToCSS(text, false) + ColorToCSS(bg, true) + "\"><nobr>" +
             HtmlEscapeText(in->ValueText(v)) + "</nobr></td>";
    }
    out += "</tr>";
  }
  out += "</table>";
  return out;
}

std::string BilanHtmlPage(const TBilan& bilan, const TBilanTable& table, std::string_view title) {
  // Only the title is escaped here. The table is inserted as it is, since its titles and values
  // were escaped while it was built; escaping it again would show the tags as text.
  return "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>" +
         HtmlEscapeText(title) + "</title></head><body>" + BilanHtmlTable(bilan, table) +
         "</body></html>";
}
