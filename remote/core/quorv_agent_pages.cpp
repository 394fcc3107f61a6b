// The QuorV agent's page: its appointment cycle and modems (parameters tab)
// and the QuorV sites it serves with their appointments (sites tab).
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/serial/net_modem.h"
#include "remote/core/date_formats.h"
#include "remote/core/html_cell.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/quorv_agent.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_site.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/remote_ids.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kAgentLabelWidth = 320;
constexpr int32_t kLabelInputWidth = 20;
constexpr int kDurationFormat = 16;
// The agents' "Save" button (the telegestion pages' own).
constexpr uint8_t kCmdSave = 12;
constexpr uint32_t kTextSave = 424151;  // "Save"
// Read with the same index as the modem aliases in ParametersSection, so it needs one entry for
// each of the kQuorVModemsMax modems, in property order.
constexpr uint32_t kModemRows[] = {kTextQuorVModemRx1, kTextQuorVModemRx2, kTextQuorVModemRx3,
                                   kTextQuorVModemRx4};

// The width goes into the markup as it stands, so callers pass fixed strings; the caption goes
// through WriteText.
void HeaderCell(THTMLBuffer& page, std::string_view text, std::string_view width) {
  page.WriteMarkup("<th align=\"left\" width=\"" + std::string(width) + "\">");
  page.WriteText(text);
  page.WriteMarkup("</th>");
}

}  // namespace

// Replaces two of the agent tabs with QuorV content; a different page.Arg is left to the base
// class.
void TNodAgentTeleQuorV::HtmlPageSection(THTMLBuffer& page) {
  switch (page.Arg) {
    case kAgentTabParameters:
      ParametersSection(page);
      return;
    case kAgentTabRecipients:
      SitesGrid(page);
      return;
    default:
      TNodAgentTelegestion::HtmlPageSection(page);
      return;
  }
}

void TNodAgentTeleQuorV::ParametersSection(THTMLBuffer& page) {
  // The page is pointed at this agent while its rows are written, and the former node is put back
  // at the end. A return added in between would leave the page on the wrong node.
  TNod* saved = page.PageNode;
  page.PageNode = this;
  page.BeginFormTable(kAgentLabelWidth, 24);
  page.WriteSectionRowId(kTextQuorVAppointmentSection);
  page.WritePropInputRowId(kTextQuorVLabelOfMeeting, kQuorVAgentPropLabel, kLabelInputWidth);
  page.BeginLabelRow(Lang(kTextQuorVCycleStart), 0);
  // An editable page gets a date input on the start property's own path, and WriteStart reads the
  // date it posts. Without edit rights, or without the property node, the date is shown as plain
  // text.
  if (TNod* start = PropertyNode(kQuorVAgentPropStart); page.CanEdit && start != nullptr) {
    page.WriteDateInput(start->FullPath(), start_, false, true);
  } else {
    page.WriteText(FormatSecs(start_, kShownDateFormat));
  }
  page.EndLabelRow();
  page.WritePropInputRowId(kTextQuorVInterval, kQuorVAgentPropInterval, kSecondsWidth);
  page.WritePropInputRowId(kTextQuorVDelay, kQuorVAgentPropDelay, kSecondsWidth);
  // The button's code reaches HandleAction, which only raises a flag. The appointments are cleared
  // in the next Dispatch, so a page drawn before that run still shows them.
  if (page.CanEdit) {
    page.WriteImageButtonRow(Lang(kTextQuorVResetMeetings), kQuorVAgentCmdReset, kPicIEResetStats,
                             kTextQuorVResetMeetings);
  }
  const int32_t next = NextCycleStart();
  // A next start of 0 means there is no cycle, for instance because the agent is off, so dashes
  // stand in for a date.
  page.WriteTextRowId(kTextQuorVNextCycle, next != 0 ? FormatSecs(next, kShownDateFormat) : "---");
  page.WriteTextRowId(kTextQuorVCycleDuration, FormatSecs(CycleDuration(), kDurationFormat));
  page.WriteSectionRowId(kTextQuorVModemsRx);
  for (int i = 0; i < kQuorVModemsMax; ++i) {
    auto* alias = NodCast<TNodAlias>(PropertyNode(kQuorVAgentPropModemRx1 + i));
    if (alias == nullptr) continue;
    HtmlNetSelect(page, kModemRows[i], alias, TNodNetU::StaticClass());
    // The number is shown for a bound network even when it is off, while CollectModemNumbers takes
    // only running ones. A number seen here is therefore no proof that the modem gets
    // appointments.
    auto* net = NodCast<TNodNetU>(NodResolveAlias(alias));
    page.WriteTextRowId(kTextQuorVPhoneNumber,
                        net != nullptr ? net->ChildText(kModemPropModemNumber) : std::string());
  }
  page.WriteSectionRowId(kTextQuorVModemSMS);
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kQuorVAgentPropModemSMS)))
    HtmlNetSelect(page, kTextQuorVModemSMSRow, alias, TNodNetModemGSM::StaticClass());
  page.EndTable();
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kCmdSave, Lang(kTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
  page.PageNode = saved;
}

// THTMLGridATQuorV's rows: each bound QuorV site with its appointment
// point's status and counters.
void TNodAgentTeleQuorV::SitesGrid(THTMLBuffer& page) {
  page.WriteMarkup("<table class=\"Grid QuorVSites\" cellspacing=\"0\" width=\"100%\"><tr>");
  HeaderCell(page, {}, "1%");
  HeaderCell(page, Lang(kTextQuorVGridQuorV), "20%");
  HeaderCell(page, Lang(kTextQuorVColStatus), "30%");
  HeaderCell(page, Lang(kTextQuorVStatistics), "20%");
  page.WriteMarkup("<th></th></tr>");
  // NextSite moves the cursor that Dispatch uses for its round, so the grid saves it and puts it
  // back. With the cursor at 2 of 5 sites, a grid that left it at the end would make the round
  // miss sites 3 to 5.
  const int32_t saved = cursor_;
  RestartScan();
  while (TNodRessIESiteQuorV* site = NextSite()) {
    TNodRessIEQuorVAppointment* point = site->Appointment();
    if (point == nullptr) continue;
    page.WriteMarkup(
        "<tr class=\"QuorVSiteRow\"><td style=\"background-color:#D0D0D0\"><a href=\"" +
        HtmlAttrEscapeRaw(page.NodURL(site, 0, {})) + "\">");
    page.WriteLibImage(site->IconID());
    page.WriteMarkup("</a></td>");
    Cell(page, site->GetCaption());
    Cell(page, point->StatusValueText());
    // Shows acknowledged before lost, so 4 acknowledged and 1 lost end in "= 4/1".
    Cell(page, Lang(kTextQuorVSucceeded) + "/" + Lang(kTextQuorVLost) + " = " +
                   IntToText(point->CptAck()) + "/" + IntToText(point->CptLost()));
    page.WriteMarkup("<td></td></tr>");
  }
  page.WriteMarkup("</table>");
  cursor_ = saved;
}
