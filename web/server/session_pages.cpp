// Pages of the session folder: log-off (argument 0), login (1), the list of
// live sessions and of the session recordings (2, 3) and the variables of
// one session (5).
//
// The lists are grids (session_grids.h). Sessions are named on these pages
// by their list key, never by their id: an id in a page would let any
// viewer of the list take that session over. Ending sessions and deleting
// recordings are posted (with the session's request token, checked by the
// dispatcher) and checked for the viewer's level here, not only when the
// buttons were drawn.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/users/user.h"
#include "web/server/login.h"
#include "web/server/session_grids.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kButtonDeleteRecordings = 2;
constexpr uint8_t kButtonKillOthers = 15;
constexpr uint8_t kButtonExport = 25;
constexpr uint32_t kPicRemoveRecordings = 13896;
// Title actions of the list page: 8 and 12.
constexpr uint64_t kTitleActions = (uint64_t(1) << 8) | (uint64_t(1) << 12);

void BeginSimplePage(THTMLBuffer& page, std::string_view title, uint16_t refresh) {
  page.Clear();
  page.SetCompact();
  page.RefreshSecs = refresh;  // the page end writes the refresh line
  page.BeginPage(title, 0, false, 0);
}

}  // namespace

void TNodSessionFolder::HtmlPage(THTMLBuffer& page) {
  switch (page.Arg) {
    case 0:
      LogOffPage(page, this);
      break;
    case 1:
      LoginPage(page, this);
      break;
    case 2:
    case 3:
      SessionListPage(page);
      break;
    case 5:
      SessionVarsPage(page);
      break;
    default:
      break;
  }
}

void TNodSessionFolder::SessionListPage(THTMLBuffer& page) {
  const bool manager = page.UserLevel >= kUserLevelInstaller;
  if (page.PostValid && page.Count() > 0) {
    std::string name, value;
    page.Seek(0);
    while (page.NextPair(name, value)) {
      const uint8_t code = THTMLBuffer::CommandOfKey(name);
      if (name == kSessionKillKey && manager) {
        uint64_t key = 0;
        for (char c : value) {
          if (c < '0' || c > '9' || key > 0x7FFFFFFF) break;
          key = key * 10 + uint64_t(c - '0');
        }
        TSessionItem* s = key <= 0x7FFFFFFF ? FindByListKey(uint32_t(key)) : nullptr;
        if (s && s->Id() != page.SessionId) KillSession(s->Id());
      } else if (code == kButtonKillOthers && manager) {
        KillAllBut(page.SessionId);
      } else if (code == kButtonDeleteRecordings && page.UserLevel >= kUserLevelAdministrator) {
        DeleteRecordings();
      }
    }
  }
  const bool recordings = page.Arg == 3;
  // Both grids are freed with the page's controls when the page ends.
  auto* list = new THMLGridSessionList(&page, this);
  list->Prepare();
  page.Clear();
  page.SetCompact();
  if (recordings && page.UserLevel >= kUserLevelAdministrator)
    page.AddTitleSubmitButton(kPicRemoveRecordings, "Remove all the recordings",
                              kButtonDeleteRecordings);
  page.BeginForm("Session (" + IntToText(list->RowCount()) + ")", kIconSession, false, true,
                 kTitleActions, page.Arg, this);
  page.BeginTabBar();
  page.WriteTab(TLangText{102573}, this, 2, 0, {});  // "Liste"
  page.WriteTab(TLangText{102586}, this, 3, 0, {});  // "Enregistrement"
  page.EndTabBar();
  if (recordings) {
    auto* grid = new THMLGridSessionRecord(&page, this);
    grid->Prepare();
    grid->Render();
    return;
  }
  page.RefreshSecs = 10;  // the page end writes the refresh line
  list->Render();
  page.CloseTablesAndFieldset();
  if (manager) {
    page.WriteShadedSubmitInput(THTMLBuffer::ButtonKey(kButtonKillOthers), "Cancel the Sessions",
                                200, 1);
  }
}

void TNodSessionFolder::SessionVarsPage(THTMLBuffer& page) {
  const int32_t key = page.GetQueryParamInt("ID");
  TSessionItem* s = FindByListKey(uint32_t(std::max(key, 0)));
  // Another user's variables only for a manager.
  if (s && s->Id() != page.SessionId && page.UserLevel < kUserLevelInstaller) s = nullptr;
  std::string identity;
  if (s && s->OwnerUser()) identity = s->OwnerUser()->Identity();
  const bool export_asked = page.LastCommand() == kButtonExport;
  if (s && export_asked) {
    page.Clear();
    page.SetDownloadName(2, "Session_" + identity, true, "Txt");
    s->WriteVarsText(page);
    return;
  }
  BeginSimplePage(page, "Session \"" + identity + "\"", 0);
  if (!s) return;
  page.WriteMarkup("<FORM METHOD=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(this, 5, QueryPairInt("ID", key))) + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<INPUT type=\"submit\"" +
                   HtmlIdNameText(THTMLBuffer::ButtonKey(kButtonExport)) +
                   " value=\"Export\"><BR>");
  page.WriteMarkup(
      "<textarea cols=\"50\" rows=\"40\" style=\"background-color:transparent\" readonly>");
  TBuffer text(256, 256);
  s->WriteVarsText(text);
  // One escaped line at a time: the area keeps its line breaks.
  std::string_view rest = text.View();
  while (!rest.empty()) {
    const size_t cr = rest.find('\r');
    page.WriteText(rest.substr(0, cr));
    page.WriteMarkup("\n");
    if (cr == std::string_view::npos) break;
    rest.remove_prefix(cr + 1);
  }
  page.WriteMarkup("</textarea></FORM>");
}
