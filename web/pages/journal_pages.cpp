#include "web/pages/journal_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kTextEventsLog = 61705;
constexpr uint32_t kTextInRun = 58906;
constexpr uint32_t kTextExport = 22012;
constexpr uint32_t kPicInRun = 72721;
constexpr uint32_t kPicExport = 22012;
constexpr uint8_t kCmdClearAll = 15;
constexpr uint8_t kCmdExport = 25;
constexpr uint8_t kCmdRefresh = 26;
constexpr int32_t kDefaultRows = 20;

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }

bool Tokened(THTMLBuffer& page) {
  return page.Method == kHttpPost && page.SessionId != 0 && page.CheckSessionToken();
}

// Deleting events: the journal's edit level, and never below level 3.
bool MayDelete(const THTMLBuffer& page, const TNod& jrnl) {
  return page.UserLevel >= std::max<int>(jrnl.EditLevel(), kUserLevelInstaller);
}

// The viewer's journal groups.
TJrnlMemberSet ViewerGroups(THTMLBuffer& page) {
  TJrnlMemberSet groups{};
  std::string login;
  if (page.User == nullptr || !JrnlLinks().UserJournalRights(page.User, login, groups))
    groups = {};
  return groups;
}

// The session-variable names of a filter in the list (false) or ongoing
// list (true) set; chosen: the "N" form.
std::string FilterVar(bool ongoing, std::string_view name, bool chosen) {
  return std::string(ongoing ? "JrnlEC" : "Jrnl") + std::string(name) + (chosen ? "N" : "");
}

constexpr std::string_view kFilters[] = {"ItemSet", "Group", "Ack"};

// Arguments 4 and 5: chosen values from the query, then applied.
void ApplyFilterChoices(THTMLBuffer& page, bool ongoing) {
  page.DeleteSessVar("VODClass");
  const bool clear = page.HasQueryParam("JrnlClear");
  if (!clear && !page.HasQueryParam("JrnlApply")) {
    for (std::string_view f : kFilters) {
      std::string value;
      if (!page.GetQueryParam(FilterVar(ongoing, f, true), value)) continue;
      if (f == "Group") {
        const int32_t m = TextToIntLoose(value);
        if (m < 0 || m > 999) {
          page.DeleteSessVar(FilterVar(ongoing, f, true));
          continue;
        }
        value = IntToText(m);
      } else if (f == "ItemSet") {
        TNod* node = page.ServedRoot ? page.ServedRoot->FindByPath(value) : nullptr;
        if (node == nullptr) {
          page.DeleteSessVar(FilterVar(ongoing, f, true));
          continue;
        }
        value = node->FullPath();
      }
      page.SetSessVar(FilterVar(ongoing, f, true), value);
    }
  }
  for (std::string_view f : kFilters) {
    if (clear) page.DeleteSessVar(FilterVar(ongoing, f, true));
    std::string value;
    if (page.GetSessVar(FilterVar(ongoing, f, true), {}, 255, value) && !value.empty())
      page.SetSessVar(FilterVar(ongoing, f, false), value);
    else
      page.DeleteSessVar(FilterVar(ongoing, f, false));
  }
}

// The events the viewer may see under the applied filters, newest first.
std::vector<int32_t> ListedEvents(THTMLBuffer& page, TNodJrnl& jrnl, bool ongoing) {
  TJrnlMemberSet groups = ViewerGroups(page);
  const int32_t group = page.GetSessVarInt(FilterVar(ongoing, "Group", false), -1);
  if (group >= 0 && group <= 999) {
    const bool had = JrnlSetHas(groups, group);
    groups = {};
    if (had) JrnlSetInclude(groups, group, true);
  }
  jrnl.SetGroupFilter(groups);
  TNod* item = nullptr;
  std::string path;
  if (page.GetSessVar(FilterVar(ongoing, "ItemSet", false), {}, 255, path) && !path.empty() &&
      page.ServedRoot != nullptr)
    item = page.ServedRoot->FindByPath(path);
  const int ack = page.GetSessVarInt(FilterVar(ongoing, "Ack", false), 0);
  std::vector<int32_t> ids;
  jrnl.CollectEventIds(ids, 0, 1893455999u, item, 3, true, 0, true, true, true, true,
                       ack >= 0 && ack <= 2 ? ack : 0, ongoing);
  return ids;
}

void WriteExport(THTMLBuffer& page, TNodJrnl& jrnl, const std::vector<int32_t>& ids) {
  TBuffer text;
  for (int32_t id : ids) {
    JrnlEvent ev;
    if (!jrnl.GetEvent(ev, id)) continue;
    text.AppendStr(FormatDateRec(SecsToDateRec(int32_t(ev.OriginDate)), 2) + "\t" +
                   std::string(1, TNodJrnl::TypeLetter(ev.EventType)) + "\t" +
                   std::string(ev.SourceLegend.View()) + "\t" +
                   std::string(ev.StatusText.View()) + "\r");
  }
  page.Clear();
  page.BeginRaw();
  page.SetDownloadName(kContentTextPlain, "JRNL", true, "Txt");
  page.AppendStr(text.View());
  page.EndRaw();
}

// A click script that posts the query to the page with the token.
std::string PostingClick(THTMLBuffer& page, std::string_view url) {
  return "var f=document.createElement('form');f.method='post';f.action='" +
         JSEscape(url, false) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

void WriteActionCell(THTMLBuffer& page, TNod& jrnl, std::string_view key, int32_t id,
                     std::string_view caption) {
  const std::string url = page.NodURL(&jrnl, page.Arg, QueryPairInt(key, id));
  page.WriteMarkup("<td><a href=\"#\" onclick=\"" +
                   HtmlEscapeText(PostingClick(page, url) + "return false;") + "\">");
  page.WriteText(caption);
  page.WriteMarkup("</a></td>");
}

}  // namespace

int32_t JournalRowsParam(std::string_view text) {
  if (text.empty()) return 0;
  return std::clamp(TextToIntLoose(text), 2, 10000);
}

void WriteJournalPage(TNod& node, THTMLBuffer& page) {
  TNodJrnl* jrnl = NodCast<TNodJrnl>(&node);
  if (jrnl == nullptr) return;
  bool ongoing = page.Arg == 1 || page.Arg == 5;
  if (page.Arg == 4 || page.Arg == 5) {
    ApplyFilterChoices(page, ongoing);
    page.SetSessVarInt("JrnlService", page.Arg);
  }
  const bool tokened = Tokened(page);
  const bool may_delete = MayDelete(page, node);

  // Single-event actions: taken off the query whatever happens to them.
  const int32_t ack_id = page.TakeQueryParamInt("EvAcq");
  const int32_t kill_id = page.TakeQueryParamInt("EvKill");
  const bool kill_all = page.HasQueryParam("EvKillAll");
  page.DeleteQueryParam("EvKillAll");
  const bool ack_all = page.GetQueryParamInt("EvAcqAll") == 1;
  page.DeleteQueryParam("EvAcqAll");
  if (tokened && ack_id > 0 && page.User != nullptr) jrnl->AcknowledgeByUser(ack_id, page.User);
  if (tokened && kill_id > 0 && may_delete) jrnl->KillEvent(kill_id);
  const uint8_t cmd = page.PostValid ? page.LastCommand() : 0;
  if (cmd == kCmdClearAll && tokened && page.UserLevel >= kUserLevelAdministrator)
    jrnl->ClearEvents();

  std::string rows_text;
  page.GetQueryParam("ITEM", rows_text);
  int32_t rows = JournalRowsParam(rows_text);
  if (rows == 0) rows = kDefaultRows;

  std::vector<int32_t> ids = ListedEvents(page, *jrnl, ongoing);
  if (kill_all && tokened && may_delete) {
    for (int32_t id : ids) jrnl->KillEvent(id);
    ids = ListedEvents(page, *jrnl, ongoing);
  }
  if (ack_all && tokened && page.User != nullptr) {
    for (int32_t id : ids) jrnl->AcknowledgeByUser(id, page.User);
  }
  if (cmd == kCmdExport && (page.Method != kHttpPost || tokened)) {
    WriteExport(page, *jrnl, ids);
    return;
  }
  if (cmd == kCmdRefresh && tokened)
    page.SetSessVarBool("JrnlRefresh", !page.GetSessVarBool("JrnlRefresh", false));

  page.SetupPaging(int32_t(ids.size()), rows);
  const int32_t shown = std::min<int32_t>(int32_t(ids.size()), rows);
  std::string title = Lang(ongoing ? kTextInRun : kTextEventsLog) + " (" + IntToText(shown) +
                      "/" + IntToText(jrnl->EventCount()) + ")";
  page.Clear();
  page.SetCompact();
  page.AddTitleSubmitButton(kPicExport, Lang(kTextExport), kCmdExport);
  page.BeginForm(title, ongoing ? kPicInRun : node.IconID(), false, true, 0, page.Arg, &node);
  page.WriteMarkup("<table class=\"grid\" width=\"100%\">");
  for (int32_t id : ids) {
    if (!page.ItemOnPage()) continue;
    JrnlEvent ev;
    if (!jrnl->GetEvent(ev, id)) continue;
    page.WriteMarkup("<tr><td>");
    page.WriteText(FormatDateRec(SecsToDateRec(int32_t(ev.OriginDate)), 2));
    page.WriteMarkup("</td><td>");
    page.WriteText(std::string(1, TNodJrnl::TypeLetter(ev.EventType)));
    page.WriteMarkup("</td><td>");
    page.WriteText(ev.SourceLegend.View());
    page.WriteMarkup("</td><td>");
    page.WriteText(ev.StatusText.View());
    page.WriteMarkup("</td>");
    if (page.User != nullptr) WriteActionCell(page, node, "EvAcq", id, "OK");
    if (may_delete) WriteActionCell(page, node, "EvKill", id, "X");
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
  page.WritePager();
}

void RegisterJournalPages() { RegisterNodePage(TNodJrnl::StaticClass(), WriteJournalPage); }
