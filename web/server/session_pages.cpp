// Pages of the session folder: log-off (argument 0), login (1), the list of
// live sessions and of the session recordings (2, 3) and the variables of
// one session (5).
//
// Sessions are named on these pages by their list key, never by their id:
// an id in a page would let any viewer of the list take that session over.
// Ending sessions and deleting recordings are posted (with the session's
// request token, checked by the dispatcher) and checked for the viewer's
// level here, not only when the buttons were drawn.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/users/user.h"
#include "tree/values/variables.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kButtonDeleteRecordings = 2;
constexpr uint8_t kButtonKillOthers = 15;
constexpr uint8_t kButtonExport = 25;

void BeginSimplePage(THTMLBuffer& page, std::string_view title, uint16_t refresh) {
  page.Clear();
  page.SetCompact();
  page.RefreshSecs = refresh;  // the page end writes the refresh line
  page.BeginPage(title, 0, false, 0);
}

void Cell(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<TD>");
  page.WriteText(text);
  page.WriteMarkup("</TD>");
}

std::string UserCaption(const TSessionItem& s) {
  std::string text;
  if (TNodUser* user = s.OwnerUser()) text = user->GetCaption();
  if (!s.RemoteAddress.empty()) text += " (" + s.RemoteAddress + ")";
  return text;
}

std::string FormAction(THTMLBuffer& page, TNod* folder) {
  return HtmlAttrEscapeRaw(page.NodURL(folder, page.Arg, {}));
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
      if (name == "SessKill" && manager) {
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
  BeginSimplePage(page, "Session", recordings ? 0 : 10);
  page.WriteMarkup("<FORM METHOD=\"post\" action=\"" + FormAction(page, this) + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<A href=\"" + HtmlAttrEscapeRaw(page.NodURL(this, 2, {})) + "\">List</A> ");
  page.WriteMarkup("<A href=\"" + HtmlAttrEscapeRaw(page.NodURL(this, 3, {})) +
                   "\">Recording</A><TABLE class=\"grid\">");
  if (recordings) {
    page.WriteMarkup("<TR><TH>Date</TH><TH>File</TH><TH>Size</TH></TR>");
    std::vector<TNod*> rows;
    for (TNod* child = FirstChild(); child; child = child->NextSibling()) {
      if (child->IsA(TNodVarBLOBText::StaticClass())) rows.push_back(child);
    }
    std::reverse(rows.begin(), rows.end());
    for (TNod* child : rows) {
      const std::string name = child->GetName().Str();
      const int32_t t = ParseSecs(name.substr(std::min<size_t>(2, name.size())), 8);
      page.WriteMarkup("<TR>");
      Cell(page, FormatSecs(t, 4));
      page.WriteMarkup("<TD><A target=\"_blank\" href=\"" +
                       HtmlAttrEscapeRaw(page.NodURL(child, 0, {})) + "\">");
      page.WriteText(child->GetCaption());
      page.WriteMarkup("</A></TD>");
      const auto* blob = NodCast<TNodVarBLOB>(child);
      Cell(page, SizeToKoText(blob && blob->Buffer() ? blob->Buffer()->Count() : 0));
      page.WriteMarkup("</TR>");
    }
    page.WriteMarkup("</TABLE>");
    if (page.UserLevel >= kUserLevelAdministrator) {
      page.WriteMarkup("<INPUT type=\"submit\"" +
                       HtmlIdNameText(THTMLBuffer::ButtonKey(kButtonDeleteRecordings)) +
                       " value=\"Remove all the recordings\">");
    }
  } else {
    page.WriteMarkup(
        "<TR><TH></TH><TH></TH><TH>User</TH><TH>Begin</TH><TH>Refresh</TH><TH>User "
        "action</TH><TH>Duration</TH><TH>Temporizing</TH>");
    if (manager) page.WriteMarkup("<TH></TH>");
    page.WriteMarkup("</TR>");
    const int32_t now = LocalNow();
    int n = 0;
    for (TSessionItem* s : Sessions()) {
      page.WriteMarkup("<TR>");
      Cell(page, IntToText(++n));
      page.WriteMarkup(
          "<TD><A target=\"TGridSession\" href=\"" +
          HtmlAttrEscapeRaw(page.NodURL(this, 5, QueryPairInt("ID", int32_t(s->ListKey())))) +
          "\">vars</A></TD>");
      Cell(page, UserCaption(*s));
      Cell(page, FormatSecs(s->Created(), 2));
      Cell(page, FormatSecs(s->LastRequest(), 2));
      Cell(page, FormatSecs(s->LastActivity(), 2));
      Cell(page, SecsToHoursText(now - s->Created()));
      Cell(page, s->TimeOut() > 0 ? IntToText(s->TimeOut() / 60) + "min." : "---");
      if (manager) {
        page.WriteMarkup("<TD>");
        if (s->Id() != page.SessionId) {
          page.WriteMarkup("<BUTTON type=\"submit\" name=\"SessKill\" value=\"" +
                           IntToText(int32_t(s->ListKey())) + "\">X</BUTTON>");
        }
        page.WriteMarkup("</TD>");
      }
      page.WriteMarkup("</TR>");
    }
    page.WriteMarkup("</TABLE>");
    if (manager) {
      page.WriteMarkup("<INPUT type=\"submit\"" +
                       HtmlIdNameText(THTMLBuffer::ButtonKey(kButtonKillOthers)) +
                       " value=\"Cancel the Sessions\" style=\"width:200px;\">");
    }
  }
  page.WriteMarkup("</FORM>");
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
