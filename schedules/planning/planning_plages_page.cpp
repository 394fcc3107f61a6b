// The time-range planning's grid on the resource page: the period chosen
// in the session ("_Mode"), an overlap error left by the parser ("_Err"),
// and per weekday the begin and end of each range as text inputs.
#include <algorithm>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_text.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Expects a set time within the day and drops the seconds, so an end cut to 35999 shows as 09:59.
std::string HourMinuteOf(int32_t secs) {
  return IntToTextPadded(secs / 3600, 2) + ":" + IntToTextPadded(secs / 60 % 60, 2);
}

// Falls back to the first period when the session names none or one that is gone. The editor and
// the post both choose through here, so posted ranges go to the period the user saw. Null only
// when the planning has no period.
TNodPlanningPeriod* ShownPeriod(TNodPlanningPlages& planning, THTMLBuffer& page) {
  const std::string name = page.GetSessVarStr(planning.PageId() + "_Mode", "");
  if (TNod* p = planning.ChildByNameOfClass(name, TNodPlanningPeriod::StaticClass()))
    return static_cast<TNodPlanningPeriod*>(p);
  return NodCast<TNodPlanningPeriod>(planning.FirstChildOfClass(TNodPlanningPeriod::StaticClass()));
}

}  // namespace

// Writes the list of periods and the grid of the shown one. Choosing another period submits the
// form; HandlePost then records the choice in the session, and the next page shows it.
void TNodPlanningPlages::HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                                    bool validate) {
  (void)show_forcing, (void)validate;
  TNodPlanningPeriod* shown = ShownPeriod(*this, page);
  const int count = plg_count_;
  page.WriteMarkup("<table class=\"WPlages\"><tr><td>");
  page.WriteText(Text(kPlnTextPeriod));
  page.WriteMarkup(" <select name=\"" + FieldKey(9980, uint16_t(n)) +
                   "\" onChange=\"this.form.submit()\">");
  TNod* cursor = nullptr;
  int position = 0;
  while (NextChildOfClass(cursor, TNodPlanningPeriod::StaticClass())) {
    ++position;
    auto* p = static_cast<TNodPlanningPeriod*>(cursor);
    // Colours the period in force, which need not be the one selected for editing.
    const std::string style =
        position == value_ ? " style=\"background-color:" + PaletteColorText(8) + "\"" : "";
    page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(p->GetName().View()) + "\"" + style +
                     (p == shown ? " selected" : "") + ">");
    page.WriteText(p->AsText());
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select></td></tr>\r\n");
  const std::string error = page.GetSessVarStr(page_id_ + "_Err", "");
  if (!error.empty()) {
    page.WriteMarkup("<tr><td class=\"WPlgErr\" style=\"font-family:'Arial Alternative';font-weight:bold;color:" +
                     PaletteColorText(6) + "\">");
    page.WriteText(Text(kPlnTextOverlapError) + ": " + error);
    page.WriteMarkup("</td></tr>\r\n");
    // Cleared once written, so the message appears on one page only.
    page.SetSessVar(page_id_ + "_Err", "");
  }
  const int32_t now = Root() != nullptr ? Root()->LocalTime() : LocalNow();
  page.WriteMarkup("<tr><td align=\"right\">");
  page.WriteText(Text(kPlnTextHour) + ": " + FormatSecs(now, 6));
  page.WriteMarkup("</td></tr>\r\n<tr><td><table cellspacing=\"1\"><tr style=\"background-color:" +
                   PaletteColorText(20) + ";color:#FFFFFF;font-size:12px\"><td id=\"CD" +
                   std::to_string(n) + "\"><input type=\"hidden\" id=\"VUMO" + std::to_string(n) +
                   "\" name=\"\" value=\"\"></td>");
  for (int r = 0; r < count; ++r) {
    page.WriteMarkup("<td>");
    page.WriteText(Text(kPlnTextBegin));
    page.WriteMarkup("</td><td>");
    page.WriteText(Text(kPlnTextEnd));
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr>\r\n");
  const int today = DayOfWeek(now);
  // Codes run on from 100 through all the cells, two per range: with four ranges Monday has
  // 100..107 and Tuesday 108..115. HandlePost works the weekday back from them, so both must use
  // the same range count and order.
  int field = 100;
  for (int d = 1; d <= 7; ++d) {
    page.WriteMarkup("<tr style=\"background-color:" + PaletteColorText(d == today ? 8 : 16) +
                     "\"><td style=\"background-color:" + PaletteColorText(19) + "\">");
    page.WriteText(DayName(d));
    page.WriteMarkup("</td>");
    TNodPlanningDayPlg* day = DayRanges(shown, d);
    for (int r = 0; r < count; ++r) {
      // Without a shown period, or without its day node, the cells are written as unset.
      const TPlgRange range = day != nullptr ? day->Ranges()[size_t(r)] : TPlgRange{};
      for (int32_t t : {range.Start, range.End}) {
        const std::string text = range.Set() ? HourMinuteOf(t) : "--:--";
        page.WriteMarkup("<td>");
        if (editable) {
          page.WriteMarkup("<input type=\"text\" size=\"8\" name=\"" +
                           FieldKey(uint16_t(field), uint16_t(n)) + "\" value=\"" + text + "\">");
        } else {
          page.WriteText(text);
        }
        page.WriteMarkup("</td>");
        ++field;
      }
    }
    page.WriteMarkup("</tr>\r\n");
  }
  page.WriteMarkup("</table></td></tr></table>\r\n");
}

// Reads the request twice, first for the chosen period and then for the ranges. Fields are
// gathered in code order until a weekday is complete, and only then is the day written.
void TNodPlanningPlages::HandlePost(THTMLBuffer& page, int32_t section) {
  if (section != 10) {
    TNodPlanning::HandlePost(page, section);
    return;
  }
  const int32_t user = page.User != nullptr ? page.User->NodId() : 0;
  const int n2 = 2 * plg_count_;
  // The refusals of this post go to the poster's session; one left by
  // another source (a terminal) stays for it.
  const std::string pending = LastOverlapError();
  // The kept refusal is set aside and cleared, so that whatever stands there after the loop comes
  // from this post.
  ClearLastOverlapError();
  std::string a;
  std::string b;
  int collected = 0;
  page.Seek(0);
  std::string value;
  uint8_t command = 0;
  // The period first: the ranges below belong to the one shown.
  while (page.NextCommand(value, 255, command))
    if (command == kCmdFieldKey && page.FieldCodeA == 9980)
      page.SetSessVar(page_id_ + "_Mode", value);
  // Looked up after the first pass, which may just have changed the choice in the session.
  TNodPlanningPeriod* shown = ShownPeriod(*this, page);
  page.Seek(0);
  while (page.NextCommand(value, 255, command)) {
    if (command != kCmdFieldKey) continue;
    const int code = page.FieldCodeA;
    // Codes from 9989 up belong to the base class; the others outside the grid, the period choice
    // among them, are passed over.
    if (code < 100 || code >= 9980) {
      if (code >= 9989) HandleBaseField(page, uint16_t(code), page.FieldCodeB, value);
      continue;
    }
    // "99:99" is a time the parser takes as invalid, so an emptied field reads as missing.
    std::string text = value.empty() || value == "--:--" ? "99:99" : value;
    // Lets the colon be left out: "0830" becomes "08:30". "8:30" also has four characters but
    // contains a colon and stays as typed.
    if (text.size() == 4 &&
        text.find_first_not_of("+-0123456789,") == std::string::npos)
      text.insert(2, ":");
    // Even codes are begins and odd ones ends, because the grid starts at 100.
    const bool end = (code & 1) != 0;
    a += text + (end ? "|" : ";");
    // The same list as the day's stored text would show it, with unset times as 00:00; it serves
    // only to detect a change.
    b += (text == "99:99" ? std::string("00:00") : text) + (end ? "|" : ";");
    ++collected;
    // With four ranges n2 is 8: code 107 gives 8, the end of weekday 1, and 115 gives 16, the end
    // of weekday 2.
    if (!end || (code - 99) % n2 != 0) continue;
    // The last field of a weekday.
    if (collected != n2) break;
    // Removes the separator left after the last range.
    a.pop_back();
    b.pop_back();
    const int weekday = (code - 99) / n2;
    if (TNodPlanningDayPlg* day = DayRanges(shown, weekday)) {
      // Compared before the write, which replaces the day's text. The user noted here is the one
      // the resource names in its journal.
      if (day->AsText() != b) NoteModified(user);
      day->SetText(a);
    }
    if (weekday >= 7) break;
    a.clear();
    b.clear();
    collected = 0;
  }
  if (!LastOverlapError().empty()) page.SetSessVar(page_id_ + "_Err", LastOverlapError());
  // Puts back the refusal that was there before, once this post's own has gone to the session.
  SetLastOverlapError(pending);
  MarkDirty();
  // Leaves the request at its beginning for whoever reads it next.
  page.Seek(0);
}
