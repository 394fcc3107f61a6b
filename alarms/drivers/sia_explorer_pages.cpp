// The SIA code explorer: two frames, the codes of the chosen group on the
// left (section 9), the groups of the catalogue on the right (section 10).
// The group shown and the search text are the viewer's own state, kept in
// the session; nothing here changes the station.
#include <string>

#include "alarms/drivers/sia_catalogue.h"
#include "alarms/drivers/sia_pages.h"
#include "alarms/drivers/sia_texts.h"
#include "alarms/drivers/tcpip_agents.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The same name serves as the session variable and as the query parameter. A link in the groups
// frame carries the number in its URL, and the codes section moves it from there into the session,
// where both frames read it.
constexpr std::string_view kVarGroup = "SIA_IdGrpAlarm";
constexpr std::string_view kVarSearch = "SIA_Search";
constexpr uint32_t kTextSelection = 62525;
constexpr uint32_t kTextCancelFilters = 282283;
constexpr uint32_t kPicSiaCode = 2901025;  // bell
constexpr uint32_t kPicGroup = 159650;

std::string SectionURL(const THTMLBuffer& page, const TNod* agent, int32_t section, const std::string& query) {
  std::string url = NodPathURL(page, agent, section);
  if (!query.empty()) url += "?" + query;
  return url;
}

// Leaves the <li> open for the caller to close, so that a nested list can go inside the item. The
// link opens in the frame named FrSIAMain, which the frameset must therefore keep under that name.
void TreeLink(THTMLBuffer& page, const std::string& url, std::string_view caption, bool selected,
              std::string_view css_class) {
  page.WriteMarkup("<li class=\"" + std::string(css_class) + (selected ? " Selected" : "") +
                   "\"><a target=\"FrSIAMain\" href=\"" + HtmlAttrEscapeRaw(url) + "\"" +
                   (selected ? " style=\"font-weight:bold;\"" : "") + ">");
  page.WriteText(caption);
  page.WriteMarkup("</a>");
}

}  // namespace

// Only the frameset is written here; each frame then asks for its own section of the agent. Both
// frame names are used elsewhere: FrSIAMain is the target of the group links, and FrSIASlide is
// what the codes section's script reloads.
void WriteSiaExplorerFrames(TNodATTCPIPSIA& agent, THTMLBuffer& page) {
  page.Clear();
  page.WriteMarkup(THTMLBuffer::DoctypeText(2));
  page.WriteMarkup("<html><head>");
  page.WriteMarkup(THTMLBuffer::CharsetMetaText(3, kCharsetWindows1252));
  page.WriteMarkup("<title>");
  page.WriteText(Lang(kTextSiaExplorerTitle));
  page.WriteMarkup("</title></head><frameset cols=\"*,200\">");
  page.WriteMarkup("<frame name=\"FrSIAMain\" src=\"" +
                   HtmlAttrEscapeRaw(SectionURL(page, &agent, kSiaSectionCodes, {})) + "\">");
  page.WriteMarkup("<frame name=\"FrSIASlide\" src=\"" +
                   HtmlAttrEscapeRaw(SectionURL(page, &agent, kSiaSectionGroups, {})) + "\">");
  page.WriteMarkup("</frameset></html>");
}

void WriteSiaExplorerGroups(TNodATTCPIPSIA& agent, THTMLBuffer& page) {
  const TSiaCatalogue catalogue = SiaLoadCatalogue();
  const int32_t chosen = page.GetSessVarInt(kVarGroup, 0);
  page.Clear();
  page.SetCompact();
  page.BeginForm(Lang(kTextSelection), kPicGroup, false, true, 0, kSiaSectionGroups, &agent);
  page.WriteMarkup("<ul class=\"SiaGroups\" style=\"list-style:none;padding-left:4px;\">");
  TreeLink(page, SectionURL(page, &agent, kSiaSectionCodes, QueryPairInt("SIA_Clear", 1)), Lang(kTextCancelFilters),
           false, "SiaClear");
  page.WriteMarkup("</li>");
  // This item stays open while the list of groups is nested in it; the last markup of the function
  // closes both. Group 0 stands for all codes, and it is also what an unset session variable reads
  // as.
  TreeLink(page, SectionURL(page, &agent, kSiaSectionCodes, QueryPairInt(kVarGroup, 0)), Lang(kTextSiaCodes),
           chosen == 0, "SiaGroupAll");
  page.WriteMarkup("<ul style=\"list-style:none;padding-left:14px;\">");
  for (size_t i = 0; i < catalogue.groups.size(); ++i) {
    // Groups are numbered from 1 because 0 is taken by the entry for all codes: the catalogue's
    // groups[0] is linked as 1 and is shown bold when the session holds 1.
    const int32_t n = int32_t(i + 1);
    TreeLink(page, SectionURL(page, &agent, kSiaSectionCodes, QueryPairInt(kVarGroup, n)),
             Lang(kTextSiaCode) + " " + catalogue.groups[i], chosen == n, "SiaGroup");
    page.WriteMarkup("</li>");
  }
  page.WriteMarkup("</ul></li></ul>");
}

void WriteSiaExplorerCodes(TNodATTCPIPSIA& agent, THTMLBuffer& page) {
  // The search field is the viewer's own (posted with the session's token
  // as every form is; a body without it never reaches here).
  if (page.HasPostedValues()) {
    // The loop runs through every posted field and keeps the one whose first key part is 1, the
    // part that FieldKey(1, 1) gives the search box below. Other fields and the button's own code
    // are passed over.
    std::string value;
    uint8_t code = 0;
    while (page.NextCommand(value, 255, code))
      if (code == kCmdFieldKey && page.FieldCodeA == 1) page.SetSessVar(kVarSearch, value);
  }
  bool reload_groups = false;
  if (page.HasQueryParam("SIA_Clear")) {
    page.DeleteSessVar(kVarGroup);
    page.DeleteQueryParam("SIA_Clear");
    reload_groups = true;
  }
  // Comes after the clearing above, so a request that carries both parameters ends with the group
  // it names. The parameter is taken out of the query as it is stored.
  if (page.HasQueryParam(kVarGroup)) {
    page.SetSessVarInt(kVarGroup, page.TakeQueryParamInt(kVarGroup));
    reload_groups = true;
  }
  // Read only after the post and the query have been applied, so this same request already lists
  // the newly chosen group and search.
  const int32_t chosen = page.GetSessVarInt(kVarGroup, 0);
  const std::string search = page.GetSessVarStr(kVarSearch, {});
  const TSiaCatalogue catalogue = SiaLoadCatalogue();
  page.Clear();
  page.SetCompact();
  page.BeginForm(Lang(kTextSiaExplorerTitle), agent.IconID(), false, true, 0, kSiaSectionCodes, &agent);
  // The groups frame marks its entry from the session, which has just changed, so without a reload
  // it would still show the former group in bold. The try block keeps the script quiet when the
  // page is open outside the frameset and there is no such frame.
  if (reload_groups)
    page.WriteMarkup("<script type=\"text/javascript\">try{parent.frames['FrSIASlide'].location.reload();}catch(e){}"
                     "</script>");
  page.BeginFormTable(100, 0);
  page.BeginLabelRow(Lang(kTextSiaSearch), 0);
  page.WriteMarkup("<input type=\"text\" size=\"24\" class=\"SiaSearch\" name=\"" + FieldKey(1, 1) + "\" value=\"" +
                   HtmlAttrEscapeRaw(search) + "\"> ");
  page.WriteSubmitButtonStr(kSiaButtonSearch, Lang(kTextSiaSearch), {}, 0, 0);
  page.EndLabelRow();
  page.WriteSectionRowId(kTextSiaCodes);
  page.EndTable();
  // Dragged onto the editor (the editor's window opened this one).
  const std::string drag =
      "var v=this.getAttribute('value');try{event.dataTransfer.setData('text',v);"
      "event.dataTransfer.effectAllowed='copy';}catch(e){}"
      "try{top.gWDDValue=v;}catch(e){}try{top.opener.top.gWDDValue=v;}catch(e){}return true;";
  page.WriteMarkup("<ul class=\"SiaCodeList\" style=\"list-style:none;padding-left:8px;\">");
  // The group number came in through the URL and may be negative. It is brought to 0 before the
  // cast, since -1 would otherwise become 4294967295.
  for (const TSiaCatalogueCode* c : catalogue.Find(uint32_t(chosen < 0 ? 0 : chosen), search)) {
    // The drag script reads the code with getAttribute, because the value property of a list item
    // is a number in HTML and would lose a text. The code dragged is cut to kSiaCodeMost, while
    // the line shown below carries it whole.
    page.WriteMarkup("<li class=\"SiaCodeItem\" draggable=\"true\" style=\"cursor:move;\" value=\"" +
                     HtmlAttrEscapeRaw(c->code.substr(0, kSiaCodeMost)) + "\" ondragstart=\"" +
                     HtmlAttrEscapeRaw(drag) + "\">");
    page.WriteLibImage(kPicSiaCode, "vertical-align:middle;width:16px;height:16px;");
    page.WriteText(" " + c->code + ": " + c->description.substr(0, kSiaDescriptionShown));
    page.WriteMarkup("</li>");
  }
  page.WriteMarkup("</ul>");
}
