#include "web/pages/small_screen_pages.h"

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kTextLog = 15850;
constexpr uint32_t kTextStatus = 8132;
constexpr uint32_t kTextResource = 8654;
constexpr uint32_t kTextNoSet = 225114;
constexpr uint32_t kViewTexts[kPPCJrnlViews] = {224708, 224808, 224870, 224953, 225029, 15892};
constexpr uint8_t kCmdSetPath = 25;
constexpr uint8_t kCmdJrnlKind = 26;
// Row colours of the event types 1..4.
constexpr const char* kTypeColours[5] = {"#FFFFFF", "#FFFF00", "#FF8080", "#80FF80", "#C0C0C0"};

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }

// The journal groups of the request's user as the journal's member set.
TJrnlMemberSet UserJrnlGroups(THTMLBuffer& page) {
  TJrnlMemberSet out{};
  TAttribSet groups;
  AttribSetClear(groups);
  TNodUser::GetJrnlGroupsOf(page.User, groups);
  for (int32_t m = 0; m < 1000; ++m)
    if (AttribSetHas(groups, m)) JrnlSetInclude(out, m, true);
  return out;
}

void TakeChoices(THTMLBuffer& page) {
  // The session keeps the choices: a tokened POST only.
  if (page.Method != kHttpPost || !page.PostValid || !page.CheckSessionToken()) return;
  std::string value;
  uint8_t code = 0;
  page.Seek(0);
  while (page.NextCommand(value, 255, code)) {
    if (code == kCmdSetPath) page.SetSessVarStr("PPCSetPath", value);
    if (code == kCmdJrnlKind) page.SetSessVarInt("PPCKindJrnl", TextToIntLoose(value));
  }
  page.Seek(0);
}

void WriteJournalTab(THTMLBuffer& page) {
  int32_t kind = page.GetSessVarInt("PPCKindJrnl", 0);
  if (kind < 0 || kind >= kPPCJrnlViews) kind = 0;
  std::vector<int32_t> ids;
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl != nullptr && page.User != nullptr) {
    jrnl->SetGroupFilter(UserJrnlGroups(page));
    const int32_t span = PPCViewSpan(kind);
    const uint32_t from = span > 0 ? uint32_t(LocalNow() - span) : 0;
    jrnl->CollectEventIds(ids, from, 0, nullptr, 3, true, 0, true, true, true, true, 0,
                          kind == 5);
  }
  const int32_t limit = PPCViewLimit(kind);
  const bool more = int32_t(ids.size()) > limit;
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr><th class=\"lastcell\" align=\"center\">");
  page.BeginSelect(1, 0, false, "width:100%;", true, THTMLBuffer::ButtonKey(kCmdJrnlKind));
  for (int32_t k = 0; k < kPPCJrnlViews; ++k) {
    std::string caption = k == 4 ? "300 " + Lang(kViewTexts[k]) : Lang(kViewTexts[k]);
    page.WriteOptionColor(IntToText(k), caption, {}, true, 16, k == kind);
  }
  page.EndSelect();
  page.WriteMarkup("</th><th class=\"lastcell\" align=\"center\"><b>(");
  page.WriteText(more ? ">300" : IntToText(int32_t(ids.size())));
  page.WriteMarkup(")</b></th></tr></table>");
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\">");
  int32_t written = 0;
  for (int32_t id : ids) {
    if (written >= limit) break;
    JrnlEvent ev;
    if (jrnl == nullptr || !jrnl->GetEvent(ev, id)) continue;
    const uint8_t type = ev.EventType <= 4 ? ev.EventType : 0;
    page.WriteMarkup(std::string("<tr class=\"Grid\" style=\"background-color:") +
                     kTypeColours[type] + ";\"><td class=\"date\">");
    const TDateRec date = SecsToDateRec(int32_t(ev.OriginDate));
    page.WriteText(FormatDateRec(date, 3));
    page.WriteMarkup("<br>");
    page.WriteText(FormatDateRec(date, 6));
    page.WriteMarkup("</td><td class=\"lastcell\" width=\"100%\">");
    HtmlCutTextAlert(ev.SourceLegend.View(), {}, 30, page);
    page.WriteMarkup("<br><b>");
    page.WriteText(Lang(kTextStatus));
    page.WriteMarkup(" :</b>");
    page.WriteText(ev.StatusText.View());
    page.WriteMarkup("</td></tr>");
    ++written;
  }
  page.WriteMarkup("</table>");
}

void WriteStateTab(THTMLBuffer& page) {
  TNodFolderSet* sets = TNodFolderSet::Instance();
  TNod* first = sets ? sets->FirstChildOfClass(TNodSet::StaticClass()) : nullptr;
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr><th class=\"lastcell\" align=\"center\">");
  page.BeginSelect(1, 0, false, "width:100%;", true, THTMLBuffer::ButtonKey(kCmdSetPath));
  if (first == nullptr) {
    page.WriteOption("1", Lang(kTextNoSet), {}, true);
  } else {
    const std::string chosen = page.GetSessVarStr("PPCSetPath", first->FullPath());
    TNod* cursor = nullptr;
    while (sets->NextChildOfClass(cursor, TNodSet::StaticClass())) {
      TNodSet* set = NodCast<TNodSet>(cursor);
      if (set == nullptr || !set->UsePPC()) continue;
      page.WriteOptionColor(set->FullPath(), set->GetCaption(), {}, true, 16,
                            set->FullPath() == chosen);
    }
  }
  page.EndSelect();
  page.WriteMarkup("</th></tr></table>");
}

}  // namespace

int32_t PPCViewLimit(int32_t kind) { return kind == 0 ? 10 : 300; }

int32_t PPCViewSpan(int32_t kind) {
  switch (kind) {
    case 1: return 3600;
    case 2: return 86400;
    case 3: return 604800;
    default: return 0;
  }
}

void HtmlCutTextAlert(std::string_view text, std::string_view suffix, int32_t limit,
                      THTMLBuffer& out) {
  if (!suffix.empty()) limit -= int32_t(suffix.size()) + 3;
  if (limit < 3 || int32_t(text.size()) <= limit) {
    out.WriteText(text);
    return;
  }
  out.WriteMarkup("<a class=\"alert\" href=\"#\" onclick=\"" +
                  HtmlEscapeText("alert('" + JSQuoteEscape(text) + "');return false;") + "\">");
  out.WriteText(text.substr(0, size_t(limit - 3)));
  out.WriteMarkup("...</a>");
}

void HtmlPpcTab(std::string_view caption, const TNod* page_node, const TNod* item, int32_t arg,
                THTMLBuffer& page) {
  const bool current = page.Arg == arg;
  const std::string extra = current && item ? QueryPairNod("ITEM", item) : std::string();
  const std::string side = current ? "#FFFFFF" : "#D0D0D0";
  page.WriteMarkup("<td><table class=\"Onglet\" cellspacing=\"0\"><tr><td style=\"width:3px;background-color:" +
                   side + ";\"></td><td style=\"background-color:" + side + ";\"><a href=\"" +
                   HtmlEscapeText(page.NodURL(page_node, arg, extra)) + "\">");
  page.WriteText(" " + std::string(caption) + " ");
  page.WriteMarkup("</a></td><td style=\"width:3px;background-color:" + side +
                   ";\"></td></tr></table></td><td>&nbsp;</td>");
}

void TNodPPC::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

void TNodPPC::HtmlPage(THTMLBuffer& page) {
  TakeChoices(page);
  page.Clear();
  page.BeginForm(" " + StationTexts().Identity(), IconID(), false, true, 0, page.Arg, this);
  page.WriteMarkup("<table class=\"Onglet\" cellspacing=\"0\"><tr>");
  HtmlPpcTab(Lang(kTextLog), this, nullptr, 0, page);
  HtmlPpcTab(Lang(kTextStatus), this, nullptr, 1, page);
  if (page.Arg == 2) HtmlPpcTab(Lang(kTextResource), this, nullptr, 2, page);
  page.WriteMarkup("</tr></table>");
  if (page.Arg == 1)
    WriteStateTab(page);
  else if (page.Arg != 2)
    WriteJournalTab(page);
}

BRIXY_NOD_CLASS_DEFINE(TNodPPC, TNodVarBoolean)

void RegisterSmallScreenPages() { RegisterStandardNodeClass(TNodPPC::StaticClass()); }
