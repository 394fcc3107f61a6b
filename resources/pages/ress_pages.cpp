#include "resources/pages/ress_pages.h"

#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/pages/ress_child_grid.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_page_writer.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_info.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"
#include "web/toolkit/page_access.h"

namespace {

bool Within(const TNod* node, const TNod& top) { return node != nullptr && node->IsWithin(&top); }

// A node outside the served tree, or above the user's level, gets an empty
// answer.
bool PageRefused(const TNod& node, THTMLBuffer& page) {
  if ((page.ServedRoot != nullptr && !node.IsWithin(page.ServedRoot)) ||
      !page_access::MayView(page, node)) {
    page.Clear();
    return true;
  }
  return false;
}

// Hands the posted commands in order to take(value, code) until one
// answers the request (true). Fields were applied before, within the
// resource only: the page's edit flag is off meanwhile.
template <class Take>
bool TakeCommands(THTMLBuffer& page, Take take) {
  const bool saved = page.CanEdit;
  page.CanEdit = false;
  page.Seek(0);
  std::string value;
  uint8_t code = 0;
  bool answered = false;
  while (!answered && page.NextCommand(value, 255, code)) answered = take(value, code);
  page.CanEdit = saved;
  return answered;
}

// Sets the posted fields named by the full path of a settable node of the
// resource's subtree that the user may edit; fields of other nodes are
// passed over.
void ApplyPostedValues(TNodRess& r, THTMLBuffer& page) {
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (name.empty() || name.front() != ':') continue;
    TNod* target = r.FindByPath(name);
    if (!Within(target, r) || !target->IsSettable() || page.UserLevel < target->EditLevel())
      continue;
    TVODRecord rec;
    MakeValueString(rec, value);
    const std::string before = target->AsText();
    target->SetValueIfSettable(rec);
    if (target->AsText() != before) r.HtmlPostedChange(page, *target);
  }
  page.Seek(0);
}

// The journal actions of the log section: "EvKill" deletes an event of
// this resource, "EvKillAll" turns the section into its delete-all mode;
// both only for a tokened POST of a user who may delete journal events.
void TakeJournalActions(TRessPageWriter& w, THTMLBuffer& page) {
  const int32_t kill_id = page.TakeQueryParamInt("EvKill");
  const bool kill_all = page.HasQueryParam("EvKillAll");
  page.DeleteQueryParam("EvKillAll");
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr || !w.Tokened()) return;
  const bool may_delete =
      page.UserLevel >= std::max<int>(jrnl->EditLevel(), kUserLevelAdministrator);
  if (!may_delete) return;
  if (kill_id > 0) jrnl->KillEvent(kill_id);
  if (kill_all && page.Arg == kRessSecLog) page.Arg = kRessSecLogKillAll;
}

// A link the operator page may open: a web address (http, https) or one of
// the station's own; a script or data address typed into URLInfo never runs
// from a button.
bool SafeLinkUrl(std::string_view url) {
  const std::string upper = StrUpper(url.substr(0, 8));
  if (upper.starts_with("HTTP://") || upper.starts_with("HTTPS://")) return true;
  const size_t colon = url.find(':');
  const size_t slash = url.find('/');
  return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

// The folder's view of the resource: the resource folder's page beside
// its tree, with the resource chosen.
void WriteFolderView(TNodRess& r, THTMLBuffer& page) {
  TNod* folder = TNodFolderRessource::Instance();
  page.WriteRedirect(folder != nullptr ? folder : r.Parent(), 0, QueryPair("ITEM", r.WebPath()));
}

// Step 4 of the page: the posted values and commands. True when the page
// was answered.
bool TakePostedCommands(TRessPageWriter& w, TNodRess& r, THTMLBuffer& page) {
  if (!page.HasPostedValues()) return false;
  const bool may_change = w.Tokened() && page.UserLevel >= kUserLevelInstaller &&
                          page.UserLevel >= r.EditLevel();
  const bool record_table = ((page.Arg >= kRessSecFlowParams && page.Arg <= kRessSecFlowOther) ||
                             page.Arg == kRessSecFlowModel) &&
                            r.VCAChild() != nullptr;
  if (may_change) {
    ApplyPostedValues(r, page);
    if (page.Arg == kRessSecGroup) HtmlAttribSetPost(page, r.GroupProperty());
    if (TRessExchangePages* x = RessExchangePages(); x != nullptr && record_table) {
      x->RecordTablePost(r, page, page.Arg);
      page.Seek(0);
    }
  }
  return TakeCommands(page, [&](const std::string& value, uint8_t code) {
    if (code == kCmdFieldKey && page.Arg == kRessSecSprite) {
      if (TRessSpritePages* sprites = RessSpritePages();
          sprites != nullptr && may_change && r.SpriteChild() != nullptr)
        sprites->FormAction(r, page, value);
      return false;
    }
    if (code == kCmdFieldKey && page.Arg == kRessSecChildren) {
      // The drop row's class choice: a child of that class.
      if (page.FieldCodeA == 0 && page.FieldCodeB == 1 && may_change) {
        if (TNodFolderRessource* folder = TNodFolderRessource::Instance())
          folder->CreateByClassID(TextToIntLoose(value), &r);
      }
      return false;
    }
    if (code == kRessCmdBack) {
      if (TNod* back = page.BackNod(); back != nullptr && back != &r) {
        const int32_t arg = page.BackArg();
        page.BackRef.clear();
        page.RenderNodPage(back, arg);
        return true;
      }
    }
    if (code == kCmdFieldKey)
      return r.HandleFieldKey(w, page.Arg, page.FieldCodeA, page.FieldCodeB, value);
    return r.HandleFormAction(w, page.Arg, code);
  });
}

// The tool buttons, the scrolling form and the tab bar.
void WriteFrame(TRessPageWriter& w, TNodRess& r, THTMLBuffer& page) {
  if (page.Arg == kRessSecDiagramWindow) {
    page.BeginForm(std::string(kTxtRessDiagramTitle) + " \"" + r.GetCaption() + "\"", r.IconID(),
                   false, true, 0, page.Arg, &r);
    return;
  }
  WriteParamShowHideScript(page, "300", "25");
  r.HtmlToolButtons(w);
  // The title names the resource that is open.
  page.BeginForm(std::string(kTxtRessConfiguration) + " \"" + r.GetCaption() + "\"", r.IconID(),
                 false, true,
                 ActionBit(kActionRefresh) | ActionBit(kActionCancel) | ActionBit(kActionEnable),
                 page.Arg, &r);
  w.WriteTabBar(r);
}

}  // namespace

void WriteRessPage(TNod& node, THTMLBuffer& page) {
  auto* r = NodCast<TNodRess>(&node);
  if (r == nullptr) {
    WriteGenericNodePage(node, page);
    return;
  }
  if (PageRefused(node, page)) return;
  page.PageNode = r;
  page.FormNode = r;
  TRessPageWriter w(page, *r, page.UserLevel >= kUserLevelInstaller);
  w.Tokened();  // while the body is still there

  // 1. The status list and the view's page.
  if (page.Arg == kRessSecStatusList) {
    if (TRessFolderPages* folder = RessFolderPages()) {
      folder->StatusList(*r, page);
      return;
    }
  } else if (page.Arg == kRessSecView) {
    page.Arg = 0;
    if (TNod* view = r->PropertyNode(kRessPropView)) {
      page.RenderNodPage(view, 0);
      return;
    }
  }
  // 2. The node to free (a pin's delete cell), journal actions, toggles.
  if (page.HasQueryParam("KILL")) {
    TNod* kill = page.QueryParamNod("KILL", TNod::StaticClass());
    if (Within(kill, *r) && kill != r && w.Tokened() && page.UserLevel >= kUserLevelInstaller)
      KillQueryNod(page);
    page.DeleteQueryParam("KILL");
  }
  TakeJournalActions(w, page);
  if (r->HandleToggleAction(w)) return;
  // 3. The folder's commands on the children (move, copy, free, create);
  // the children tab is then written as usual.
  if (page.Arg == kRessSecChildren || page.Arg == kRessArgCreateChild ||
      (page.Arg >= kRessSecFolderFirst && page.Arg <= kRessSecFolderLast)) {
    if (TRessFolderPages* folder = RessFolderPages()) folder->HandleNodCommands(*r, page);
  }
  // 4. Posted values and commands.
  if (TakePostedCommands(w, *r, page)) return;

  // 5. The page.
  if (page.Arg == kRessSecAlone1 || page.Arg == kRessSecAlone2 || r->SectionIsOwnPage(page.Arg)) {
    // A post to a lone section is an upload the section reads first; it
    // empties the buffer itself.
    if (page.Method != kHttpPost) page.Clear();
    r->HtmlPageSection(w);
    return;
  }
  if (r->Running()) r->RunCycle();
  if (page.Arg == kRessSecRemembered) page.Arg = RememberedRessSection(page);
  if (page.Arg == kRessSecRemember) {
    page.SetSessVarInt(kRessSessSection, page.GetQueryParamInt(kRessSessSection));
    page.Clear();
    WriteFolderView(*r, page);
    return;
  }
  const int layout = (r->Options() & kRessOptChildGrid9) != 0 ? 9 : 8;
  auto* grid = new THMLGridRessChild(&page, r, layout);  // freed with the page's controls
  grid->EnableSearch();
  grid->Prepare();
  page.Clear();
  page.SetCompact();
  WriteFrame(w, *r, page);

  // 6. The section, in a full-height table.
  page.BeginFullHeightFormTable(300, 0);
  const uint32_t before = page.Count();
  r->HtmlPageSection(w);
  // A section that answered by itself (a download, a frameset) emptied the
  // page: its answer goes out as written.
  if (!page.PageStarted) return;
  const bool empty = page.Count() == before;
  page.EndFullHeightTable();
  if (empty) {
    page.Clear();
    page.FreeControls();
    page.SetSessVarInt(kRessSessSection, kRessSecIdentity);
    WriteFolderView(*r, page);
    return;
  }
  RememberRessSection(page, page.Arg);
}

// ---- the operator page ------------------------------------------------------------

void WriteRessInfoPage(TNod& node, THTMLBuffer& page) {
  auto* info = NodCast<TNodRessInfo>(&node);
  auto* r = info != nullptr ? NodCast<TNodRess>(info->Parent()) : nullptr;
  if (r == nullptr) {
    WriteGenericNodePage(node, page);
    return;
  }
  if (PageRefused(node, page)) return;
  const bool viewer = r->MayView(page.UserLevel, NodCast<TNodUser>(page.User));
  const bool editor = r->MayCommand(page.UserLevel, NodCast<TNodUser>(page.User));
  page.PageNode = r;
  page.FormNode = info;
  TRessPageWriter w(page, *r, editor);
  w.Tokened();  // while the body is still there
  if (page.Arg == 0) page.Arg = kRessSecStatus;

  // 2. Toggles and journal actions.
  if (r->HandleToggleAction(w)) return;
  TakeJournalActions(w, page);
  // 3. Posted values: only for a user who may command the resource.
  if (page.HasPostedValues()) {
    const bool may_change = w.Tokened() && editor;
    if (may_change) {
      ApplyPostedValues(*r, page);
      if (page.Arg == kRessSecInfoGroup && page.UserLevel >= kUserLevelInstaller)
        HtmlAttribSetPost(page, r->GroupProperty());
    }
    if (TakeCommands(page, [&](const std::string&, uint8_t code) {
          return code != kCmdFieldKey && r->HandleFormAction(w, page.Arg, code);
        }))
      return;
  }
  // 4. The page.
  page.Clear();
  page.SetCompact();
  const int32_t s = page.Arg;
  if (s >= kRessSecStatus && s <= kRessSecExtra2) r->HtmlToolButtons(w);
  if (page.UserLevel >= kUserLevelInstaller)
    page.AddTitleButton(r->IconID(), kTxtRessEditResource,
                        "window.open('" + JSEscapeUrl(page.NodURL(r, kRessSecIdentity, {})) +
                            "','WMain')");
  if (TNod* url = info->PropertyNode(kRessInfoPropURL);
      url != nullptr && !url->AsText().empty() && SafeLinkUrl(url->AsText()))
    page.AddTitleButton(kPicRessUrlInfo,
                        std::string(GetLangText(kTxtRessLinkSite)) + "..." + url->AsText(),
                        "window.open('" + JSEscapeUrl(url->AsText()) + "')");
  if (TNod* syn = r->ResourceSynoptic())
    page.AddTitleButton(kPicRessSynoptic,
                        std::string(GetLangText(kTxtRessLinkSynoptic)) + "..." + syn->GetCaption(),
                        "window.open('" + JSEscapeUrl(page.NodURL(syn, 0, {})) + "')");
  // An editor validates in place.
  page.BeginForm(info->GetCaption(), info->IconID(), false, true,
                 editor ? ActionBit(kActionEnable) | ActionBit(kActionRefresh) : 0, s, info);
  if (!viewer) return;
  const uint16_t o = r->Options();
  page.BeginTabBar();
  page.WriteTabId(kTxtRessStatus, info, kRessSecStatus, 0, {});
  if (r->PTChild() != nullptr && r->PTChild()->AsBoolean())
    page.WriteTabId(kTxtRessCommands, info, kRessSecCommands, 0, {});
  if (r->ExtraTabText1() != 0) page.WriteTabId(r->ExtraTabText1(), info, kRessSecExtra1, 0, {});
  if (r->ExtraTabText2() != 0) page.WriteTabId(r->ExtraTabText2(), info, kRessSecExtra2, 0, {});
  if ((o & kRessOptNoJrnl) == 0) page.WriteTabId(kTxtRessLog, info, kRessSecLog, 0, {});
  page.WriteTabId(kTxtRessNotes, info, kRessSecInfoNotes, 0, {});
  if ((o & (kRessOptNoWitness | kRessOptOwnWitness)) == 0)
    page.WriteTabId(kTxtRessWitnessTab, info, kRessSecInfoWitness, 0, {});
  page.WriteTabId(kTxtRessAttributes, info, kRessSecInfoAttributes, 0, {});
  page.WriteTabId(kTxtRessGroup, info, kRessSecInfoGroup, 0, {});
  r->HtmlExtraHook(w, info);
  page.EndTabBar();

  page.BeginFullHeightFormTable(300, 0);
  switch (s) {
    case kRessSecInfoNotes:
      w.NotesSection(*r, editor);
      break;
    case kRessSecInfoWitness:
      if ((o & kRessOptOwnWitness) == 0) {
        page.Arg = kRessSecWitnessBare;
        r->HtmlPageSection(w);
        page.Arg = s;
      }
      break;
    case kRessSecInfoAttributes:
      w.AttributeInfo(*r);
      break;
    case kRessSecInfoGroup:
      w.GroupMatrix(*r, page.UserLevel >= kUserLevelInstaller);
      break;
    default:
      r->HtmlPageSection(w);
      break;
  }
  page.EndFullHeightTable();
}

void RegisterRessPages() {
  RegisterNodePage(TNodRess::StaticClass(), &WriteRessPage);
  RegisterNodePage(TNodRessInfo::StaticClass(), &WriteRessInfoPage);
}
