// The appointment point's page: its appointments (status section) and its
// counters (statistics section), the reset button of installers, and the
// events on met and lost appointments. Its texts are the station's own
// French ones, with their English.
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/serial/serial_texts.h"
#include "remote/core/date_formats.h"
#include "remote/core/html_cell.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

namespace {


// RecordRow writes its cells in this order, so a column added or moved here needs the same change
// there. The third value is the title's text id; the first column, the pin's name, has 0.
constexpr THTMLBuffer::TGridColumn kColumns[] = {
    {10, 1, 0},
    {10, 2, kTextQuorVColSMS},
    {120, 1, kTextQuorVColDate},
    {300, 1, kTextQuorVColLabel},
    {300, 1, kTextQuorVColPhone},
    {20, 2, kTextQuorVColPriority},
    {30, 2, kTextQuorVColDuration},
    {200, 1, kTextQuorVColStatus},
    {120, 1, kTextQuorVColUpdated},
};
// Nine at present. It sets the span of the heading rows and the number of blank cells in an empty
// record's row, so both follow the table.
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

// One bold heading across the grid, put above each group of records. The title goes through
// WriteText, apart from the markup around it.
void HeaderRow(THTMLBuffer& html, uint32_t text_id) {
  html.WriteMarkup("<tr><td colspan=\"" + std::to_string(kColumnCount) + "\"><b>");
  html.WriteText(Lang(text_id));
  html.WriteMarkup("</b></td></tr>\r");
}

}  // namespace

void TNodRessIEQuorVAppointment::HtmlPageTabs(TRessPage& page) {
  page.Html.WriteTabId(kTextIEStatistics, this, kIESecStatistics, 0, {});
}

void TNodRessIEQuorVAppointment::HtmlPageSection(TRessPage& page) {
  // The two sections this class draws itself end here; any other goes to the base class, whose own
  // status and statistics sections are thus replaced.
  switch (page.Section()) {
    case kIESecStatus:
      ScheduleSection(page);
      return;
    case kIESecStatistics:
      CountersSection(page);
      return;
    default:
      TNodRessImportExport_::HtmlPageSection(page);
      return;
  }
}

void TNodRessIEQuorVAppointment::ScheduleSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // The section's rows go into the page's form table; the grid takes a
  // whole row of it.
  page.StatusRow(*this, false);
  // The current time in the same format as the records' dates, so that a reader can compare them
  // directly.
  html.WriteTextRow(Lang(kTextQuorVClock) + " UTC", FormatSecs(UTCNow(), kShownDateFormat));
  // Opens the full-width row that holds the grid; the markup after EndTable closes it. An early
  // return in between would leave the form table open.
  html.WriteMarkup("<tr><td colspan=\"2\">");
  html.BeginGridTable(kColumns, kColumnCount, false, 21, 18, 1);
  HeaderRow(html, kTextQuorVRowCurrent);
  RecordRow(page, kQuorVAptPropSchedule);
  HeaderRow(html, kTextQuorVStatusToMake);
  RecordRow(page, kQuorVAptPropToMake);
  HeaderRow(html, kTextQuorVRowStation);
  for (int32_t index = kQuorVAptPropAPT0; index <= kQuorVAptPropAPT4; ++index)
    RecordRow(page, index);
  html.EndTable();
  html.WriteMarkup("</td></tr>\r");
}

void TNodRessIEQuorVAppointment::RecordRow(TRessPage& page, int32_t index) {
  TNod* pin = PropertyNode(index);
  // Without a pin of its own the record gets no row at all, since the first cell shows the pin's
  // name.
  if (pin == nullptr || pin == this) return;
  THTMLBuffer& html = page.Html;
  // The same mapping as Slot, which is local to the other source file: 51 reads records_[0] and 57
  // reads records_[6].
  const TQuorVAppointment& a = records_[size_t(index - kQuorVAptPropSchedule)];
  html.WriteMarkup("<tr class=\"QuorVAppointment\">");
  Cell(html, std::string(pin->GetName().View()));
  html.WriteMarkup("<td>");
  // The picture carries the hint that the appointment went by SMS. The cell around it is written
  // in any case, to keep the later columns in place.
  if (!a.Empty() && a.SMS) html.WriteLibImageHintId(kPictureNetModemGsm, kTextQuorVBySMS);
  html.WriteMarkup("</td>");
  if (a.Empty()) {
    // Starts at 2 because the name and SMS cells are already written: 7 blank cells complete the
    // 9.
    for (int i = 2; i < kColumnCount; ++i) html.WriteMarkup("<td></td>");
  } else {
    Cell(html, FormatSecs(a.Date, kShownDateFormat));
    Cell(html, a.Label);
    Cell(html, a.Phone);
    Cell(html, IntToText(a.Priority));
    Cell(html, IntToTextPadded(a.Duration, 2) + "s");
    // Status 1 appears as "01:" followed by its text.
    Cell(html, IntToTextPadded(a.Status, 2) + ":" + Lang(QuorVStatusTextId(a.Status)));
    // Zero means never read back. StoreImportValue stamps the station's records, while an
    // appointment made by SetNextAppointment has no stamp and shows a blank cell.
    Cell(html, a.Updated != 0 ? FormatSecs(a.Updated, kShownDateFormat) : std::string());
  }
  html.WriteMarkup("</tr>\r");
}

void TNodRessIEQuorVAppointment::CountersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextQuorVAppointmentSection);
  html.WriteTextRowId(kTextQuorVSucceeded, IntToTextGrouped(cpt_ack_));
  html.WriteTextRowId(kTextQuorVLost, IntToTextGrouped(cpt_lost_));
}

void TNodRessIEQuorVAppointment::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessImportExport_::HtmlEventSection(page, editable);
  THTMLBuffer& html = page.Html;
  TNod* saved = html.PageNode;
  // The property rows are given an index but no node, so PageNode has to name this point while
  // they are written. The former node is put back for whatever the caller writes next.
  html.PageNode = this;
  html.WriteSectionRowId(kTextQuorVEventSection);
  html.WritePropRowId(kTextQuorVSucceeded, kQuorVAptPropEventOnAck);
  html.WritePropRowId(kTextQuorVLost, kQuorVAptPropEventOnLost);
  html.PageNode = saved;
}

void TNodRessIEQuorVAppointment::HtmlToolButtons(TRessPage& page) {
  TNodRessImportExport_::HtmlToolButtons(page);
  // This decides only whether the button is shown. HandleFormAction checks the post itself, so the
  // two lists of sections must be kept alike.
  if ((page.Section() != kIESecStatus && page.Section() != kIESecStatistics) ||
      page.UserLevel() < 3)
    return;
  page.Html.AddTitleSubmitButton(kPicIEResetStats, Lang(kTextQuorVResetButton), kQuorVCmdReset);
}

bool TNodRessIEQuorVAppointment::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class goes first, and a code it handles never reaches the reset.
  if (TNodRessImportExport_::HandleFormAction(page, argument, code)) return true;
  if (code != kQuorVCmdReset) return false;
  // The argument is the section the form was posted from; the reset is taken from the two that
  // show its button.
  if (argument != kIESecStatus && argument != kIESecStatistics) return false;
  // Clearing the appointments and counters is an installer's genuine post.
  if (!IePostAllowed(page, *this)) return false;
  ResetAppointments();
  // False after a reset too, so the result does not tell a caller whether anything was cleared.
  return false;
}
