/*
 * Draws and changes the set of resources an SIA agent reports, each member with its alarm code,
 * restore code and zone. WriteSiaAgentPage receives each request, applies a permitted post, and
 * then draws the editor or an explorer section itself or hands over to the general agent page.
 * That page calls back the Html methods at the end, which add the list. The list and the pop-up
 * editor share one grid class, and both work directly on the agent's set, so a posted change has
 * to be applied before the grid is filled.
 */
#include "alarms/drivers/sia_pages.h"

#include <string>
#include <vector>

#include "alarms/core/tele_agent.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/sia_texts.h"
#include "alarms/drivers/tcpip_agents.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/groups_resources.h"
#include "tree/system/process_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "web/controls/grid.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kPicDelete = 13896;
constexpr uint32_t kPicEdit = 15622;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicExplorer = 158810;
constexpr uint32_t kPicResourceExplorer = 159650;
// The explorer folder's page of the resources tree.
constexpr int32_t kExplorerResources = 8;
constexpr uint32_t kPicWarning = 22008;
constexpr uint32_t kPicDropCode = 160649;
constexpr uint32_t kPicSelectAll = 3001201;
constexpr uint32_t kPicUnselectAll = 3033969;
constexpr int32_t kEditorRows = 14;
constexpr int kSiaButtonSave = 27;
// The button's code is not looked up when the form comes back: ApplyEditorFields stores the posted
// fields whichever button sent them.
constexpr uint32_t kTextSave = 424151;  // "Enregistrer" / "Save"
constexpr int32_t kListRows = 24;

// These ids are given to AddColumn and come back as the field_id by which CompareRows and Text
// choose what to compare.
enum : int32_t { kColId = 1, kColIcon, kColCaption, kColKind, kColAlarm, kColRestore, kColZone, kColWarn, kColSelect, kColTool };

// JavaScript that posts the session's token to the URL (a change asked from
// a tool that is no form button).
std::string PostScript(const THTMLBuffer& page, const std::string& url) {
  // The URL and the token stand between single quotes in the script, so both are escaped for
  // JavaScript. The form is added to the document before it is submitted, because browsers do not
  // send one that is detached.
  return "var f=document.createElement('form');f.method='post';f.action='" + JSEscapeUrl(url) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" + JSEscape(kSessionTokenKey, false) +
         "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

std::string AgentURL(const THTMLBuffer& page, const TNod* agent, int32_t section, const std::string& query) {
  std::string url = NodPathURL(page, agent, section);
  if (!query.empty()) url += "?" + query;
  return url;
}

// The member's position in the set (from 1); 0 when it is none.
int32_t PositionOf(const TNodSet& set, const TNod* node) {
  // Goes through the whole set, so drawing the rows costs a search for each of them. The position
  // counts from 1, as Member does, which leaves 0 free for "none".
  for (int32_t i = 1; i <= set.MemberCount(); ++i)
    if (set.Member(i) == node) return i;
  return 0;
}

// Whether one of the agent's recipients has a broadcast group the resource
// belongs to.
bool CoveredByARecipient(TNodATTCPIPSIA& agent, TNod* resource) {
  TAttribSet groups;
  ResourceGroups(resource, groups);
  for (TNod* recipient : agent.Recipients()) {
    auto* user = NodCast<TNodUser>(recipient);
    // A recipient that is not a user is passed over. With no user among the recipients the answer
    // is false, and the row gets its warning picture.
    if (user == nullptr) continue;
    TAttribSet diff;
    user->GetDiffGroups(diff);
    if (AttribSetOverlaps(diff, groups)) return true;
  }
  return false;
}

// One row per member of the set, drawn for the list tab or for the editor. The list shows the
// codes as text and offers removal; the editor adds the selection column and, when changes are
// allowed, the fields that post codes and zones. The codes are read from the set each time they
// are needed, so the grid has no copy of its own to keep in step.
class THTMLGridSIASet : public THTMLGrid {
 public:
  THTMLGridSIASet(THTMLBuffer* page, TNodATTCPIPSIA* agent, bool edit_mode, int selection, bool editable)
      : THTMLGrid(page, agent, nullptr, edit_mode ? kEditorRows : kListRows, false, kColCaption, 0),
        agent_(agent),
        set_(agent->Set()),
        edit_mode_(edit_mode),
        selection_(selection),
        editable_(editable) {
    AddColumn(-1, 2, "ID", false, false, kColId);
    AddColumn(-1, 2, {}, false, false, kColIcon);
    AddColumn(-20, 1, Lang(kTextLegend), true, false, kColCaption);
    AddColumn(-20, 1, Lang(kTextKind), true, false, kColKind);
    AddColumn(-5, 2, Lang(kTextSiaAlarmCode), true, false, kColAlarm);
    AddColumn(-5, 2, Lang(kTextSiaRestoreCode), true, false, kColRestore);
    AddColumn(-5, 2, Lang(kTextSiaZone), false, false, kColZone);
    AddColumn(-1, 2, {}, false, false, kColWarn);
    // WriteRow writes its cells by hand in this same order and under this same condition. A column
    // added or moved here must be changed there too, or the cells no longer stand under their
    // titles.
    if (edit_mode_) AddColumn(-2, 2, {}, false, false, kColSelect);
    AddColumn(-1, 2, {}, false, false, kColTool);
    SearchCols = Lang(kTextLegend) + ", " + Lang(kTextKind) + ", " + Lang(kTextSiaAlarmCode) + ", " +
                 Lang(kTextSiaRestoreCode);
  }

  // A member is kept when the search text is found in its caption, its kind or either code; an
  // empty search keeps them all. The grid's rows are the member nodes themselves, which WriteRow
  // and Text cast back.
  void Fill() override {
    if (set_ == nullptr) return;
    const std::string search = ShowSearch ? SearchText() : std::string();
    for (int32_t i = 1; i <= set_->MemberCount(); ++i) {
      TNod* member = set_->Member(i);
      if (member == nullptr) continue;
      TSiaCodes codes;
      set_->Codes(member, codes);
      if (!search.empty() && !StrContainsText(search, member->GetCaption()) &&
          !StrContainsText(search, NodClassLabel(member->Class())) && !StrContainsText(search, codes.alarm) &&
          !StrContainsText(search, codes.restore))
        continue;
      // Select all and unselect all are carried out here, after the search has passed over the
      // rows that do not match, so they touch only the members being listed. 1 selects, 2
      // unselects and 0 leaves the marks alone. The result is stored in the set, and the check
      // boxes drawn afterwards read it from there.
      if (selection_ == 1 || selection_ == 2) {
        codes.selected = selection_ == 1;
        set_->SetCodes(member, codes);
      }
      AddRow(member);
    }
  }

  // The result is not a signed one: 0 is equal, 1 means a comes after b, and 2 means a comes
  // before b. Columns without a text in Text() compare as equal.
  int CompareRows(void* a, void* b, int32_t field_id) override {
    const int c = CompareTextLocale(Text(a, field_id), Text(b, field_id));
    return c == 0 ? 0 : (c > 0 ? 1 : 2);
  }

  void WriteRow(void* row, int32_t pos, int) override {
    THTMLBuffer* page = Buffer();
    auto* member = static_cast<TNod*>(row);
    if (page == nullptr || member == nullptr || set_ == nullptr) return;
    TSiaCodes codes;
    set_->Codes(member, codes);
    // The fields are named by the member's place in the set and not by its row number, which
    // shifts with the sorting and the search. ApplyEditorFields finds the member again by this
    // place.
    const int32_t place = PositionOf(*set_, member);
    WriteRowStart();
    page->WriteMarkup("<td align=\"center\">" + IntToText(pos) + "</td>");
    if (edit_mode_) {
      page->WriteMarkup("<td align=\"center\">");
      page->WriteLibImage(member->IconID());
    } else {
      page->WriteMarkup("<td align=\"center\" style=\"background-color:#D0D0D0;\"><a href=\"" +
                        HtmlAttrEscapeRaw(page->NodURL(member, 0, {})) + "\">");
      page->WriteLibImage(member->IconID());
      page->WriteMarkup("</a>");
    }
    page->WriteMarkup("</td><td class=\"SiaCaption\">");
    page->WriteText(member->GetCaption());
    page->WriteMarkup("</td><td>");
    page->WriteText(NodClassLabel(member->Class()));
    page->WriteMarkup("</td>");
    CodeCell(*page, place, kSiaFieldAlarm, codes.alarm);
    CodeCell(*page, place, kSiaFieldRestore, codes.restore);
    page->WriteMarkup("<td align=\"center\">");
    if (edit_mode_ && editable_)
      page->WriteMarkup("<input type=\"text\" size=\"10\" class=\"SiaZone\" name=\"" +
                        FieldKey(uint16_t(place), kSiaFieldZone) + "\" value=\"" + IntToText(codes.zone) + "\">");
    else
      page->WriteText(IntToText(codes.zone));
    page->WriteMarkup("</td><td align=\"center\">");
    if (!CoveredByARecipient(*agent_, member)) page->WriteLibImageHintId(kPicWarning, kTextSiaNoBroadcastGroup);
    page->WriteMarkup("</td>");
    if (edit_mode_) {
      page->WriteMarkup("<td align=\"center\">");
      page->WriteCheckBox(FieldKey(uint16_t(place), kSiaFieldSelected), {}, editable_, codes.selected);
      page->WriteMarkup("</td>");
    }
    page->WriteMarkup("<td align=\"center\">");
    // The list names the member to remove by its tree path, while the editor's duplicate link
    // below names it by its place in the set. Both use the parameter ITEM, but in different
    // sections.
    if (editable_ && !edit_mode_) {
      // A removal is a tokened post, never a plain link.
      const std::string script = PostScript(*page, AgentURL(*page, agent_, kSiaSectionList,
                                                            QueryPair("ITEM", member->WebPath())));
      page->WriteClickImage(kPicDelete, script, Lang(kTextDelete) + ": " + member->GetCaption(), {});
    } else if (editable_ && codes.selected) {
      // The editor's form goes to the duplicate section: the codes typed so
      // far are kept, then copied.
      const std::string url = AgentURL(*page, agent_, kSiaSectionDuplicate, QueryPairInt("ITEM", place));
      // Sends the page's first form to another section instead of building a new one, so the
      // fields already typed travel with the request. The editor's form must therefore remain the
      // first on the page.
      const std::string script = "var f=document.forms[0];f.action='" + JSEscapeUrl(url) + "';f.submit();";
      page->WriteClickImage(kPicDuplicate, script, Lang(kTextSiaDuplicate), Lang(kTextSiaDuplicateAsk));
    }
    page->WriteMarkup("</td></tr>");
  }

 private:
  std::string Text(void* row, int32_t field_id) const {
    auto* member = static_cast<TNod*>(row);
    TSiaCodes codes;
    if (set_ != nullptr) set_->Codes(member, codes);
    switch (field_id) {
      case kColCaption: return member->GetCaption();
      case kColKind: return NodClassLabel(member->Class());
      case kColAlarm: return codes.alarm;
      case kColRestore: return codes.restore;
      default: return {};
    }
  }

  // A code: as text in the list; in the editor, the text, a picture a code
  // from the explorer is dropped on, and the hidden field that posts it.
  void CodeCell(THTMLBuffer& page, int32_t place, uint16_t column, const std::string& code) {
    // Three elements share this id: the picture has it plain, the visible text has "_" added and
    // the hidden field has "__". SiaDropCode finds the other two by those endings, so the script
    // and this cell have to change together.
    const std::string id = "VID_" + IntToText(place) + IntToText(column);
    page.WriteMarkup("<td align=\"center\">");
    if (!edit_mode_ || !editable_) {
      page.WriteText(code.empty() ? "---" : code);
      page.WriteMarkup("</td>");
      return;
    }
    page.WriteMarkup("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr><td align=\"right\" width=\"50%\">"
                     "<span class=\"SiaCode\" id=\"" + HtmlAttrEscapeRaw(id + "_") + "\">");
    // The dashes are for the eye only; the hidden field below posts the empty code as it is.
    page.WriteText(code.empty() ? "---" : code);
    page.WriteMarkup("</span></td><td align=\"left\">");
    page.BeginImageTag(kPicDropCode);
    page.WriteMarkup(" id=\"" + HtmlAttrEscapeRaw(id) + "\" class=\"SiaDrop\" title=\"" +
                     HtmlAttrEscapeRaw(Lang(kTextSiaDropCode)) +
                     "\" ondragover=\"return WDD2(event);\" ondrop=\"return SiaDropCode(event,'" +
                     JSEscape(id, false) + "');\">");
    // A drop changes this field and the text beside it in the browser alone. The set gets the new
    // code when the form is submitted.
    page.WriteMarkup("<input type=\"hidden\" id=\"" + HtmlAttrEscapeRaw(id + "__") + "\" name=\"" +
                     FieldKey(uint16_t(place), column) + "\" value=\"" + HtmlAttrEscapeRaw(code) + "\">");
    page.WriteMarkup("</td></tr></table></td>");
  }

  TNodATTCPIPSIA* agent_;
  TNodSetSIA* set_;
  bool edit_mode_;
  int selection_;
  bool editable_;
};

// The drop on a code picture: the code dragged from the explorer goes into
// the member's text and hidden field.
constexpr std::string_view kDropScript =
    "<script type=\"text/javascript\">function SiaDropCode(ev,id){if(ev.preventDefault)ev.preventDefault();"
    "var t='';try{t=ev.dataTransfer.getData('text');}catch(e){t='';}"
    "if(!t){try{t=top.gWDDValue||'';}catch(e){t='';}}if(!t)return false;t=String(t).substr(0,7);"
    "var s=document.getElementById(id+'_'),h=document.getElementById(id+'__');"
    "if(s)s.textContent=t;if(h)h.value=t;return false;}</script>";

// The editor's posted fields, each naming a member by its position.
void ApplyEditorFields(TNodSetSIA& set, THTMLBuffer& page, int& selection) {
  // A request without posted values changes nothing and leaves the selection as the caller set it.
  if (!page.HasPostedValues()) return;
  std::string value;
  uint8_t code = 0;
  while (page.NextCommand(value, 255, code)) {
    // The two buttons are only noted here. The grid carries them out as it fills, when it knows
    // which rows the search leaves.
    if (code == kSiaButtonSelectAll) selection = 1;
    if (code == kSiaButtonUnselectAll) selection = 2;
    if (code != kCmdFieldKey) continue;
    TNod* member = set.Member(page.FieldCodeA);
    TSiaCodes codes;
    // The codes are read again for every field, as each post field holds just one of them. The
    // alarm code is stored first, and the zone that follows then finds it in place instead of
    // putting back an older value. A position that yields no member, or a member without codes, is
    // passed over.
    if (member == nullptr || !set.Codes(member, codes)) continue;
    switch (page.FieldCodeB) {
      case kSiaFieldAlarm: codes.alarm = SiaStoredCode(value, false); break;
      case kSiaFieldRestore: codes.restore = SiaStoredCode(value, true); break;
      case kSiaFieldZone: codes.zone = uint16_t(TextToIntLoose(value)); break;
      case kSiaFieldSelected: codes.selected = TextToBoolLoose(value); break;
      // This goes on with the next field of the loop and so skips the store below; a field of
      // another column leaves the member as it is.
      default: continue;
    }
    set.SetCodes(member, codes);
  }
}

// Member n's codes onto every selected member, which keeps its zone and is
// unselected.
void DuplicateCodes(TNodSetSIA& set, int32_t n) {
  // The source's codes are copied out before the loop, which may write to the source as well: if
  // it is selected, it gets its own codes back and loses its mark like the others. A position that
  // names no member ends the work before anything changes.
  TNod* source = set.Member(n);
  TSiaCodes from;
  if (source == nullptr || !set.Codes(source, from)) return;
  for (int32_t i = 1; i <= set.MemberCount(); ++i) {
    TNod* member = set.Member(i);
    TSiaCodes codes;
    if (member == nullptr || !set.Codes(member, codes) || !codes.selected) continue;
    codes.alarm = from.alarm;
    codes.restore = from.restore;
    codes.selected = false;
    set.SetCodes(member, codes);
  }
}

// The order matters. The posted fields are stored first, then a duplicate is made from them, and
// only then is the page emptied and drawn from the set. Without the right to change, the same page
// appears with plain texts and without its buttons.
void WriteEditor(TNodATTCPIPSIA& agent, THTMLBuffer& page, bool posted) {
  TNodSetSIA* set = agent.Set();
  const bool editable = page_access::MayChange(page, agent);
  int selection = 0;
  if (posted && set != nullptr) {
    ApplyEditorFields(*set, page, selection);
    // Both sections arrive here with the same fields, and only the duplicate one goes on to copy.
    // Since the fields have just been stored, a code dropped on the source a moment ago is among
    // those copied.
    if (page.Arg == kSiaSectionDuplicate) DuplicateCodes(*set, page.GetQueryParamInt("ITEM"));
  }
  // The request has been dealt with, so the page goes on as the plain editor: neither the position
  // nor the duplicate section is left on it while it is drawn.
  page.DeleteQueryParam("ITEM");
  page.Arg = kSiaSectionEditor;
  // The search box reads the post before the page is emptied.
  THTMLGridSIASet grid(&page, &agent, true, posted ? selection : 0, editable);
  // The save button stays in the pop-up's 400 pixels below the rows.
  grid.FullHeight = false;
  grid.EnableSearch();
  page.Clear();
  page.SetCompact();
  // Closing the pop-up leads to the agent's list tab, which reads the set again and so shows what
  // the editor stored.
  page.SetPopupCloseURL(page.NodURL(&agent, kSiaSectionList, {}));
  if (editable) {
    page.AddTitleSubmitButton(kPicSelectAll, Lang(kTextSelectAll), kSiaButtonSelectAll);
    page.AddTitleSubmitButton(kPicUnselectAll, Lang(kTextUnselectAll), kSiaButtonUnselectAll);
  }
  page.AddTitleWindowButton(kPicExplorer, kTextSiaExplorerTitle, 500, 700, "frSIACodes", &agent,
                            kSiaSectionExplorer);
  page.BeginForm(Lang(kTextSiaEditorTitle), agent.IconID(), false, true, 0, kSiaSectionEditor, &agent);
  page.PageNode = &agent;
  // The pictures in the code cells call the function of this script by name, so it has to be on
  // the page with the grid.
  page.WriteMarkup(kDropScript);
  grid.Prepare();
  grid.Render();
  // The codes dropped and the zones typed go with this button or with the
  // title-bar ones.
  if (editable) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kSiaButtonSave, Lang(kTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
}

}  // namespace

void WriteSiaSetList(TNodATTCPIPSIA& agent, THTMLBuffer& page, bool editable) {
  THTMLGridSIASet grid(&page, &agent, false, 0, editable);
  grid.Prepare();
  // The drop row's address ends in "NOD=" so that the node dropped can complete it. The add
  // section reads that parameter and accepts it only from a permitted post.
  if (editable)
    grid.RenderWithDropPostRow(NodPathURL(page, &agent, kSiaSectionAdd) + "?NOD=");
  else
    grid.Render();
}

// The sections with a layout of their own return as soon as they are done. The list and the tabs
// this function does not know go on to the general agent page, which is looked up under the base
// agent class. For a node of another class nothing is written.
void WriteSiaAgentPage(TNod& node, THTMLBuffer& page) {
  auto* agent = NodCast<TNodATTCPIPSIA>(&node);
  const TNodPageProc base = FindNodePage(TNodAgentTelegestion::StaticClass());
  if (agent == nullptr || base == nullptr) return;
  // Needs both a POST and the right to change the agent, and every change below depends on it. The
  // same address opened as a plain link only draws a page or leads back to the list.
  const bool posted = page.Method == kHttpPost && page_access::MayPostChange(page, *agent);
  TNodSetSIA* set = agent->Set();
  switch (page.Arg) {
    case kSiaSectionList:
      // The parameter goes away whether or not the member was removed, so the list drawn
      // afterwards no longer names it.
      if (page.HasQueryParam("ITEM")) {
        TNod* member = page.QueryParamNod("ITEM", TNod::StaticClass());
        if (posted && member != nullptr && set != nullptr) set->RemoveMember(member);
        page.DeleteQueryParam("ITEM");
      }
      break;
    // A resource already in the set is not added again, which also keeps its codes from being
    // reset. One that is new starts with the default values of TSiaCodes.
    case kSiaSectionAdd: {
      TNod* added = page.QueryParamNod("NOD", TNod::StaticClass());
      page.DeleteQueryParam("NOD");
      // Only a member of the served tree, never the agent's own set.
      if (posted && added != nullptr && set != nullptr && added != set && page_access::MayView(page, *added) &&
          !set->HasMember(added) && set->AddMember(added))
        set->SetCodes(added, TSiaCodes{});
      // Leads back to the list instead of drawing it here, so that reloading the page shown does
      // not post the addition again.
      page.WriteRedirectBack(agent, kSiaSectionList, {});
      return;
    }
    // Both go to the same function, which tells them apart by page.Arg. The argument must
    // therefore still be as the request brought it.
    case kSiaSectionEditor:
    case kSiaSectionDuplicate:
      WriteEditor(*agent, page, posted);
      return;
    case kSiaSectionExplorer:
      WriteSiaExplorerFrames(*agent, page);
      return;
    case kSiaSectionCodes:
      WriteSiaExplorerCodes(*agent, page);
      return;
    case kSiaSectionGroups:
      WriteSiaExplorerGroups(*agent, page);
      return;
    default:
      break;
  }
  base(node, page);
}

void RegisterSiaAgentPages() { RegisterNodePage(TNodATTCPIPSIA::StaticClass(), &WriteSiaAgentPage); }

// ---- The agent page's parts -----------------------------------------------------------

void TNodATTCPIPSIA::HtmlTabs(THTMLBuffer& page) {
  TNodATTCPIP::HtmlTabs(page);
  page.WriteTabId(96828, this, kSiaSectionList, 0, {});  // "Resources list"
}

void TNodATTCPIPSIA::HtmlSettingsSection(THTMLBuffer& page) {
  TNodATTCPIP::HtmlSettingsSection(page);
  page.WritePropInputRowId(kTextSiaWDDelay, kSiaAgentPropWDDelay, 10);
}

void TNodATTCPIPSIA::HtmlExtraSection(THTMLBuffer& page) {
  TNodATTCPIP::HtmlExtraSection(page);
  // The base class has drawn its part by now; what follows belongs to the list tab alone.
  if (page.Arg != kSiaSectionList) return;
  // Decided here: the agent page takes the edit flag down on every tab but
  // its parameters before the section is drawn.
  list_editable_ = page_access::MayChange(page, *this);
  // The resource explorer's window is where resources can be dragged from onto the list. Its
  // button is left out when there is no process node or explorer folder, or when the viewer may
  // not see the folder.
  if (TNodProcess* process = ProcessNode()) {
    if (TNod* explorer = process->PropertyNode(kProcFolderExplore); explorer != nullptr && page_access::MayView(page, *explorer))
      page.AddTitleWindowButton(kPicResourceExplorer, 90071, 400, 400, "frSIARess", explorer,
                                kExplorerResources);  // "Resource explorer"
  }
  if (list_editable_)
    page.AddTitleWindowButton(kPicEdit, kTextSiaEdit, 400, 1200, "frSIAEdit", this, kSiaSectionEditor);
}

// Relies on HtmlExtraSection having run before it for the same page, since that is where
// list_editable_ is decided. Called alone, it would draw the list with the value left by an
// earlier page.
void TNodATTCPIPSIA::HtmlPageSection(THTMLBuffer& page) {
  TNodATTCPIP::HtmlPageSection(page);
  if (page.Arg == kSiaSectionList) WriteSiaSetList(*this, page, list_editable_);
}
