// The pages of the telegestion sites: the status section with the call
// button and the collection agent's last report, the "Parameters" tab
// (identity, log-in, the write-only password, what is collected and the
// preferences) and the "Communication" tab (collection agent, telephone
// number, local connection). The VOP address of a point writes its own
// rows.
#include <algorithm>
#include <string>

#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/tele_action.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site.h"
#include "remote/core/tele_site_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/users/user_levels.h"
#include "tree/values/links.h"
#include "web/controls/actor_controls.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kButtonWidth = 100;
// Dates of the agent's report in the time base's format 2.

// "value=caption|..." with the current value marked, for a select.
std::string ChoiceText(uint32_t names_id, int32_t current, uint32_t allowed, int32_t count) {
  std::string choices;
  for (int32_t n = 0; n < count; ++n) {
    if ((allowed & (1u << n)) == 0) continue;
    if (!choices.empty()) choices += '|';
    if (n == current) choices += '#';
    choices += std::to_string(n) + "=" + StrField(GetLangText(names_id), n + 1, '|');
  }
  return choices;
}

// The agents of the class under the telegestion folder whose kinds meet the
// protocol set, with "---" (no agent) first; the current one chosen.
void AgentSelect(THTMLBuffer& html, TNodRessIESiteTele& site, TNod& alias) {
  TNodFolderTelegestion* folder = TelegestionFolder();
  TNod* bound = NodResolveAlias(&alias);
  html.BeginLabelRow(Lang(kTextTeleAgent), 0);
  if (!html.CanEdit || !page_access::MayChange(html, alias)) {
    html.WriteLabel(bound != nullptr ? bound->GetCaption() : "---", false, true);
    html.EndLabelRow();
    return;
  }
  html.BeginSelect(1, 0, false, {}, false, alias.FullPath());
  html.WriteOption("", "---", {}, bound == nullptr);
  TNod* cursor = nullptr;
  while (folder != nullptr && folder->NextChildOfClass(cursor, site.AgentClass())) {
    auto* agent = NodCast<TNodAgentTelegestion>(cursor);
    if (agent == nullptr || (agent->KindSet() & site.ProtocolSet()) == 0) continue;
    html.WriteOption(agent->FullPath(), agent->GetCaption(), {}, cursor == bound);
  }
  html.EndSelect();
  html.EndLabelRow();
}

}  // namespace

void TNodRessIESiteTele::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (page.UserLevel() < 3) return;
  page.Html.WriteTabId(kTextIEParameters, this, kIeSecParameters, 0, {});
  page.Html.WriteTabId(kTextTeleCommunication, this, kTeleSecCommunication, 0, {});
}

void TNodRessIESiteTele::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kIeSecStatus:
      StatusSection(page);
      break;
    case kIeSecParameters:
      if (page.UserLevel() >= 3) ParametersSection(page);
      break;
    case kTeleSecCommunication:
      if (page.UserLevel() >= 3) CommunicationSection(page);
      break;
    default:
      break;
  }
}

void TNodRessIESiteTele::StatusSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteTextRowId(kTextRessStatusColon, StatusValueText());
  html.WriteRuleRow();
  if (!phone_.empty() && TelegestionFolder() != nullptr) {
    if (page.Editable()) {
      const bool running = RunningAction() != nullptr;
      html.WriteButtonRow(Lang(kTextTeleCallSite), Lang(running ? kTextTeleStop : kTextTeleCall),
                          kButtonWidth, running ? kTeleCmdStop : kTeleCmdCall);
    }
    html.WriteTextRow("", "");
    html.WriteSectionRowId(kTextTeleLastReading);
    html.WriteTextRowId(kTextTeleStatus, agent_status_);
    html.WriteTextRowId(kTextTeleAttempt, std::to_string(agent_tenta_));
    if (agent_call_date_ != 0) {
      html.WriteTextRowId(kTextTeleStartingDate,
                          FormatSecsOrEmpty(agent_call_date_, kShownDateFormat));
      html.WriteTextRowId(kTextTeleDateOfStatus,
                          FormatSecsOrEmpty(agent_status_date_, kShownDateFormat));
    }
  }
  html.EndTable();
}

void TNodRessIESiteTele::ParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  page.BeginColumns();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextTeleSite);
  if (kind_set_ != 0) {
    // The site's own kind is offered even outside the set, so that saving
    // the page never changes it unasked.
    const int32_t kind = std::clamp<int32_t>(kind_, 0, kTeleKindMax);
    html.WritePropChoiceRow(
        Lang(kTextTeleKind), kTeleSitePropKind,
        ChoiceText(kTextTeleStationKinds, kind, kind_set_ | (1u << kind), kTeleKindMax + 1), 0);
  }
  html.WritePropInputRowId(kTextTeleIdentity, kTeleSitePropIdentity, 30);
  if (SiteFlags() & kTeleSiteLoginRow)
    html.WritePropInputRowId(kTextTeleLogIn, kTeleSitePropLogin, 30);
  // Write-only: the field starts empty and only a typed value is posted.
  html.WriteNodValueRowId(kTextTelePassword, 15, "new-password", 0, false,
                          PropertyNode(kTeleSitePropPSW), true, true);
  if ((SiteFlags() & kTeleSiteNoSelfConfig) == 0)
    html.WritePropRowId(kTextTeleSelfConfig, kIESitePropBuild);
  if (SiteFlags() & kIESiteBuildBySrc)
    html.WritePropRowId(kTextTeleRebuildBySite, kIESitePropBuildBySrc);
  HtmlSiteRows(page);
  html.WriteSectionRowId(kTextTeleCollected);
  html.WritePropRowId(kTextTeleLog, kTeleSitePropRecordJrnl);
  if (HasUndiffusedRow() && record_jrnl_)
    html.WritePropRowId(kTextTeleWithUndiffused, kTeleSitePropRecordJrnlAll);
  html.WritePropRowId(kTextTeleStatus, kTeleSitePropRecordStatus);
  html.WritePropRowId(kTextTeleHistorical, kTeleSitePropRecordLine);
  HtmlCollectedRows(page);
  html.EndTable();
  page.NextColumn();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextTelePreferences);
  html.WritePropChoiceRow(Lang(kTextTeleDiffVN), kTeleSitePropDiffVN,
                          ChoiceText(kTextTeleDiffVNChoices, diff_vn_, 0x7, 3), 0);
  html.WritePropRowId(kTextTeleDateSyncro, kTeleSitePropDateSyncro);
  HtmlPreferenceRows(page);
  html.EndTable();
  page.EndColumns();
}

void TNodRessIESiteTele::CommunicationSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  if (TelegestionFolder() != nullptr && (tele_flags_ & kTeleFlagNoPhone) == 0) {
    html.WriteSectionRowId(kTextTelePstn);
    if (agent_ != nullptr) AgentSelect(html, *this, *agent_);
    html.WritePropInputRowId(kTextTelePhone, kTeleSitePropPhoneNumber, 20);
    html.WritePropRowId(kTextTeleAutoStart, kTeleSitePropAutoStart);
  }
  html.WriteSectionRowId(kTextTeleLocal);
  if (TNodAlias* alias = ConnexionAlias()) {
    const bool vop = (protocol_set_ & (uint64_t(1) << kTeleProtocolVOP)) != 0;
    HtmlConnexionSelect(html, vop ? kTextTeleVOPConnexion : kTextTeleVidUZConnexion, alias,
                        TProtocolSet(protocol_set_), TNodConnexion::StaticClass(), 0, false);
  }
  HtmlCommunicationRows(page);
  html.EndTable();
}

bool TNodRessIESiteTele::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  if (code != kTeleCmdCall && code != kTeleCmdStop) return false;
  // A call costs: a genuine post of a user of an editable page (level 3)
  // who may change the site, whatever the page showed. The page's edit
  // flag is down while commands are taken, so the levels are asked here.
  // Call and Stop: an installer's command (the site's edit level at least).
  if (argument != kIeSecStatus || !page.MayPostSetting(*this, kUserLevelInstaller)) return false;
  if (code == kTeleCmdCall) {
    RequestCall();
    return false;
  }
  call_request_ = false;
  if (TATAction* action = RunningAction()) action->Fail(kComAbort, {});
  return false;
}

bool TNodRessIESiteTele::MayCall(const THTMLBuffer& html) {
  const int level = std::max(int(EditLevel()), int(kUserLevelInstaller));
  return html.UserLevel >= level && page_access::MayView(html, *this);
}

// Elements of the widget: the call button (3) and the stop button (4).
constexpr uint16_t kWidgetCall = 3;
constexpr uint16_t kWidgetStop = 4;
// The actor's own "Modify" switch.
constexpr int32_t kWidgetModify = 15;

void TNodRessIESiteTele::HtmlStateIcon(TActCallCtx& ctx) {
  THTMLBuffer* html = ctx.Page;
  switch (ctx.Phase) {
    case kActPhaseSizeMode:
      ctx.AnswerSizeMode = 1;
      return;
    case kActPhaseRender:
    case kActPhaseRefresh: {
      if (html == nullptr) return;
      html->WriteMarkup("<table>");
      if (!phone_.empty() && TelegestionFolder() != nullptr && ctx.Actor != nullptr) {
        const bool running = RunningAction() != nullptr;
        html->WriteMarkup("<tr><td colspan=\"2\">");
        ctx.Actor->WriteItemButton(running ? kWidgetStop : kWidgetCall,
                                   ctx.Interactive && ctx.Editable && MayCall(*html), ctx.Style,
                                   {}, Lang(running ? kTextTeleStop : kTextTeleCall));
        html->WriteMarkup("</td></tr>");
      }
      html->WriteMarkup("<tr><td>");
      html->WriteText(Lang(kTextRessStatusColon));
      html->WriteMarkup("</td><td>");
      html->WriteText(StatusValueText());
      html->WriteMarkup("</td></tr></table>");
      if (ctx.Phase == kActPhaseRefresh && ctx.Actor != nullptr) ctx.Actor->EmitCopyToParent();
      return;
    }
    case kActPhaseClick:
      // The same rule as the status section's buttons: a call costs.
      if (!ctx.Editable || html == nullptr || !MayCall(*html)) return;
      if (ctx.Key == kWidgetCall) {
        RequestCall();
      } else if (ctx.Key == kWidgetStop) {
        call_request_ = false;
        if (TATAction* action = RunningAction()) action->Fail(kComAbort, {});
      }
      return;
    case kActPhaseEditRows:
      if (html != nullptr && ctx.Actor != nullptr && ctx.Actor->ActorNode() != nullptr) {
        TNod* keep = html->PageNode;
        html->PageNode = ctx.Actor->ActorNode();
        html->WritePropRowId(kTextActModifiable, kWidgetModify);
        html->PageNode = keep;
      }
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------

void TNodRessIESiteTeleVOPImport::HtmlPreferenceRows(TRessPage& page) {
  if (DateSyncro())
    page.Html.WritePropInputRowId(kTextTeleMaxWait, kTeleSitePropDateSynchroMaxWait, 10);
}

void TNodRessIESiteTeleVOPImport::HtmlSiteRows(TRessPage& page) {
  // A log-in offered by the station: its user name, and for whoever may
  // change the site the button that adopts it (the password is never shown).
  if (offered_user_.empty() && offered_psw_.empty()) return;
  THTMLBuffer& html = page.Html;
  html.BeginLabelRow(Lang(kTextTeleOfferedLogin), 0);
  html.WriteLabel(offered_user_, false, true);
  html.EndLabelRow();
  if (html.CanEdit && page_access::MayChange(html, *this))
    html.WriteButtonRow("", Lang(kTextTeleAdoptLogin), kButtonWidth, kTeleCmdAdoptLogin);
}

bool TNodRessIESiteTeleVOPImport::HandleFormAction(TRessPage& page, int32_t argument,
                                                   uint8_t code) {
  if (code != kTeleCmdAdoptLogin) return TNodRessIESiteTele::HandleFormAction(page, argument, code);
  // Adopting credentials decides who may feed the site: an installer's
  // genuine post, whatever the page showed.
  if (!page.MayPostSetting(*this, kUserLevelInstaller)) return false;
  AdoptOfferedLogin();
  return false;
}

void TNodRessIESiteVOP::HtmlPreferenceRows(TRessPage& page) {
  TNodRessIESiteTeleVOPImport::HtmlPreferenceRows(page);
  if (page.Html.UserLevel < kUserLevelInstaller) return;
  page.Html.WritePropRowId(kTextVOPEvtEnable, kVOPSitePropEvtEnable);
  page.Html.WritePropRowId(kTextVOPEvtGrpPropag, kVOPSitePropEvtGrpPropag);
}

void TNodPropIEAddressVOP::HtmlAddressSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextTeleVariableAddress);
  html.WritePropInputRowId(kTextIEAddress, 1, 50);
}
