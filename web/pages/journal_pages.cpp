/*
 * Serves a journal node's pages: the event list, the ongoing events, an event's attached files, a
 * single file as download, and the tree of filters. Requests enter at WriteJournalPage, which
 * branches on the page's argument. A choice clicked in the tree comes back as argument 4 or 5, is
 * checked, kept in session variables and read from there by the grid. Actions on single events run
 * before the grid is prepared, so that it shows their result; acknowledge-all and the export work
 * on the prepared listing. RegisterJournalPages has to run once to tie this to the node class.
 */
#include "web/pages/journal_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "web/controls/grid_pref.h"
#include "web/gui/gui_menu.h"
#include "web/pages/journal_actor.h"
#include "web/pages/journal_filters.h"
#include "web/pages/journal_grid.h"
#include "web/pages/journal_pages_pref.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

namespace {

constexpr uint32_t kTextEventsLog = 61705;
constexpr uint32_t kTextInRun = 58906;
constexpr uint32_t kTextSelection = 62525;
constexpr uint32_t kTextWholeLog = 62584;
constexpr uint32_t kPicInRun = 72721;
constexpr uint32_t kPicPreferences = 162420;
constexpr uint8_t kCmdClearEvents = 15;
constexpr uint8_t kCmdRefresh = 26;
// These numbers are the page's arguments and so part of its addresses. The first two are also the
// values kept in "JrnlService" and passed by the menu entries.
constexpr int32_t kArgList = 0;
constexpr int32_t kArgOngoing = 1;
constexpr int32_t kArgFiles = 2;
constexpr int32_t kArgFile = 3;
constexpr int32_t kArgApplyList = 4;
constexpr int32_t kArgApplyOngoing = 5;
constexpr uint16_t kRefreshSecs = 30;

// The session-variable names of a filter in the list (false) or ongoing
// list (true) set; chosen: the "N" form.
std::string FilterVar(bool ongoing, std::string_view name, bool chosen) {
  // For the filter "Ack" the chosen form is "JrnlAckN" in the list and "JrnlECAckN" in the ongoing
  // list; the applied forms are the same without the N. The two lists therefore never share a
  // filter.
  return std::string(ongoing ? "JrnlEC" : "Jrnl") + std::string(name) + (chosen ? "N" : "");
}

// The kind decides how a value from the query is checked: the two paths must lead to a node, a
// member is a number up to 999, a choice a number up to the filter's Max.
enum class TFilterKind { kNodePath, kZonePath, kMember, kChoice };
struct TFilterDef {
  std::string_view Name;
  TFilterKind Kind;
  int32_t Max;  // choices: 0..Max
};
// Clearing, reading and applying all loop over this table, so a filter added here takes part in
// each. The 9 of "Date" is the last choice that JrnlDateRange knows.
constexpr TFilterDef kFilterDefs[] = {
    {"ItemSet", TFilterKind::kNodePath, 0},   {"Group", TFilterKind::kMember, 0},
    {"Equipment", TFilterKind::kMember, 0},   {"Zone", TFilterKind::kZonePath, 0},
    {"Ack", TFilterKind::kChoice, 2},         {"PJ", TFilterKind::kChoice, 2},
    {"Diffusion", TFilterKind::kChoice, 2},   {"Date", TFilterKind::kChoice, 9},
};

// A node path or a web path (the panel's site and zone links).
TNod* FindServed(THTMLBuffer& page, std::string_view path) {
  // An empty path finds nothing, which makes CheckedChoice drop the filter. The tree's link for
  // the whole journal relies on this: it sends an empty "ItemSet".
  if (path.empty() || page.ServedRoot == nullptr) return nullptr;
  if (path.front() == '/') return ResolveWebPath(page.ServedRoot, path);
  return page.ServedRoot->FindByPath(path);
}

// The chosen value as it is kept; false when the value is to be forgotten.
bool CheckedChoice(THTMLBuffer& page, const TFilterDef& f, std::string& value) {
  switch (f.Kind) {
    case TFilterKind::kNodePath: {
      TNod* node = FindServed(page, value);
      if (node == nullptr) return false;
      // Whichever form the path came in, the full path is what is kept, because the tree compares
      // it with each node's full path to mark the current entry.
      value = node->FullPath();
      return true;
    }
    case TFilterKind::kZonePath: {
      TNod* node = FindServed(page, value);
      if (NodCast<TNodAttribZone>(node) == nullptr) return false;
      value = node->FullPath();
      return true;
    }
    case TFilterKind::kMember: {
      // Empty text is turned away before the conversion, so that it removes the filter and is not
      // taken for a member number.
      if (value.empty()) return false;
      const int32_t m = TextToIntLoose(value);
      if (m < 0 || m > 999) return false;
      value = IntToText(m);
      return true;
    }
    case TFilterKind::kChoice: {
      const int32_t n = TextToIntLoose(value);
      if (n < 0 || n > f.Max) return false;
      value = IntToText(n);
      return true;
    }
  }
  return false;
}

// Arguments 4 and 5: chosen values from the query, then applied.
void ApplyFilterChoices(THTMLBuffer& page, bool ongoing) {
  page.DeleteSessVar("VODClass");
  // Clearing wins over the other two cases. It forgets the chosen values, and the loop at the end
  // then forgets the applied ones as well.
  const bool clear = page.HasQueryParam("JrnlClear");
  if (clear) {
    for (const TFilterDef& f : kFilterDefs) page.DeleteSessVar(FilterVar(ongoing, f.Name, true));
    page.DeleteSessVar(FilterVar(ongoing, "FreeDateBeg", true));
    page.DeleteSessVar(FilterVar(ongoing, "FreeDateEnd", true));
    // The date is set to choice 0 and not deleted; JrnlDateRange gives 0 and 0 for it, which is no
    // limit on either side.
    page.SetSessVar(FilterVar(ongoing, "Date", true), "0");
  } else if (!page.HasQueryParam("JrnlApply")) {
    for (const TFilterDef& f : kFilterDefs) {
      std::string value;
      const std::string chosen = FilterVar(ongoing, f.Name, true);
      // A filter the query does not mention keeps its chosen value, so one click in the tree
      // changes one filter and leaves the others.
      if (!page.GetQueryParam(chosen, value)) continue;
      if (CheckedChoice(page, f, value))
        page.SetSessVar(chosen, value);
      else
        page.DeleteSessVar(chosen);
    }
  }
  // Copies the chosen values to the names without N. With "JrnlApply" this is the sole step, as
  // the query's values are then not read. A filter without a chosen value loses its applied one
  // too.
  for (const TFilterDef& f : kFilterDefs) {
    std::string value;
    if (page.GetSessVar(FilterVar(ongoing, f.Name, true), {}, 255, value) && !value.empty())
      page.SetSessVar(FilterVar(ongoing, f.Name, false), value);
    else
      page.DeleteSessVar(FilterVar(ongoing, f.Name, false));
  }
}

// The grid of the list (ongoing: the list of ongoing events) under the
// filters applied for the session; the viewer's groups are the grid's.
THTMLGridJrnl* NewListGrid(THTMLBuffer& page, TNod& node, TNodJrnl& jrnl, bool ongoing,
                           int32_t rows) {
  TJrnlGridSetup setup;
  setup.Journal = &jrnl;
  // 0 here means that the request named no number of rows; see JournalRowsParam.
  setup.PageSize = rows;
  setup.DefaultOrder = -kJrnlColDateOrg;
  setup.LatestOnly = ongoing;
  setup.AcknowledgeAll = page.UserLevel >= kUserLevelInstaller;
  auto* grid = new THTMLGridJrnl(&page, &node, nullptr, setup);  // freed with the page's controls
  // The second argument selects the set of session variables, matching the two prefixes of
  // FilterVar. The filters have to be in place before the caller prepares the grid.
  grid->ApplyFilterVars(page, ongoing ? 1 : 0);
  ApplyJournalGridPrefs(*grid, node);
  return grid;
}

std::string OriginDateText(uint32_t secs) { return FormatDateRec(SecsToDateRec(int32_t(secs)), 2); }

// Button 25: the listed events as a text download.
void WriteExport(THTMLBuffer& page, THTMLGridJrnl& grid) {
  TBuffer text;
  grid.ExportText(text);
  WriteTextDownload(page, "JRNL", true, "Txt", text.View());
}

// The event of the query's "EvID" when the viewer may see it.
bool VisibleEvent(THTMLBuffer& page, TNodJrnl& jrnl, JrnlEvent& ev) {
  const int32_t id = page.GetQueryParamInt("EvID");
  if (id <= 0 || !jrnl.GetEvent(ev, id)) return false;
  const TJrnlMemberSet groups = JournalViewerGroups(page);
  // A viewer with the complete set of groups sees the event whatever groups it carries; others
  // need one in common. An event in group 2 is thus refused to a viewer who has group 1 alone.
  return JrnlSetHasAll(groups, JrnlLinks().GroupCount()) || JrnlSetOverlaps(ev.Groups, groups);
}

// Argument 2: the attached files of an event.
void WriteAttachedFilesPage(THTMLBuffer& page, TNod& node, TNodJrnl& jrnl) {
  JrnlEvent ev;
  // An unknown id, an event outside the viewer's groups and an event without files get the same
  // answer: the window closes.
  if (!VisibleEvent(page, jrnl, ev) || jrnl.AttachedFileCount(ev.EventID) < 1) {
    page.WriteCloseWindowPage();
    return;
  }
  page.Clear();
  page.SetCompact();
  page.BeginForm(Lang(kTextEvent) + " #" + IntToText(ev.EventID), node.IconID(), false, true, 0,
                 kArgFiles, &node);
  page.WriteMarkup("<table>");
  page.WriteTextRowId(kTextOriginDate, OriginDateText(ev.OriginDate));
  page.WriteTextRowId(kTextLegend, ev.SourceLegend.View());
  page.WriteTextRowId(kTextStatus, ev.StatusText.View());
  page.WriteSectionRowId(kTextAttachedFiles);
  // File numbers start at 1. The loop has no end of its own: it stops at the first number that
  // gives no file and lies beyond the count, so a gap inside the range does not cut the list
  // short.
  for (int32_t n = 1;; ++n) {
    uint8_t kind = 0;
    std::string name;
    const TBuffer* content = nullptr;
    if (!jrnl.GetAttachedFile(ev.EventID, n, kind, name, content)) {
      // A file without content is passed over; the count tells when to stop.
      if (n > jrnl.AttachedFileCount(ev.EventID)) break;
      continue;
    }
    page.WriteMarkup("<tr><td colspan=\"2\">");
    // The link leads back to this node with argument 3; ServeAttachedFile reads the two numbers
    // from the query.
    page.WriteNodLink(&node, kArgFile,
                      QueryPairInt("EvID", ev.EventID) + "&" + QueryPairInt("EvJFileID", n), name,
                      "FrJFile", 0, 0);
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table>");
}

// Argument 3: one attached file, always as a download.
void ServeAttachedFile(THTMLBuffer& page, TNodJrnl& jrnl) {
  JrnlEvent ev;
  uint8_t kind = 0;
  std::string name;
  const TBuffer* content = nullptr;
  // The event is checked again here because a download is a request of its own and need not come
  // from the page of attached files.
  if (!VisibleEvent(page, jrnl, ev) ||
      !jrnl.GetAttachedFile(ev.EventID, page.GetQueryParamInt("EvJFileID"), kind, name,
                            content) ||
      content == nullptr) {
    page.WriteCloseWindowPage();
    return;
  }
  page.Clear();
  page.BeginRaw();
  // Between BeginRaw and EndRaw the output is the file's own bytes, with no page around them.
  page.SetDownloadName(kind, name, false, {});
  page.AppendStr(content->View());
  page.EndRaw();
}

}  // namespace

TNodPropGridPref* JournalPrefs(TNod& jrnl) {
  return NodCast<TNodPropGridPref>(jrnl.PropertyNode(kJrnlPropPrefJrnl));
}

// Gives the limits in local seconds, both ends included; a to of 0 means open-ended. A choice
// outside 0 to 9 sets to and leaves from as it was, so the caller has to initialise from.
void JrnlDateRange(int32_t choice, uint32_t& from, uint32_t& to) {
  const int32_t now = LocalNow();
  // Cuts the time of day off. With 86400 seconds a day, 200000 leaves a rest of 27200 and gives
  // 172800, the last midnight.
  const int32_t today = now - now % kSecsPerDay;
  const TDateRec d = SecsToDateRec(now);
  const int year = d.year, month = d.month;
  // The first day of the month n months back (0: this month).
  auto month_start = [&](int back) {
    // Going back past January borrows from the year: three months before February is 2 - 3 = -1,
    // which becomes 11, November of the year before.
    int y = year, m = month - back;
    while (m < 1) m += 12, --y;
    return uint32_t(std::max<int32_t>(0, EncodeSecs(y < 0 ? 0 : y, m, 1, 0, 0, 0)));
  };
  to = 0;
  switch (choice) {
    case 0: from = 0; break;
    // The last 24 hours, counted from this moment; the next choice starts at midnight instead.
    case 1: from = uint32_t(std::max<int32_t>(0, now - kSecsPerDay)); break;
    case 2: from = uint32_t(today); break;
    case 3:
      from = uint32_t(std::max<int32_t>(0, today - kSecsPerDay));
      // One second before today's midnight, so yesterday ends without touching today.
      to = today > 0 ? uint32_t(today - 1) : 0;
      break;
    // Goes back to the day numbered 1: when DayOfWeek gives 3, two days are taken off today's
    // midnight.
    case 4: from = uint32_t(std::max<int32_t>(0, today - (DayOfWeek(now) - 1) * kSecsPerDay)); break;
    case 5: {
      const int32_t monday = today - (DayOfWeek(now) - 1) * kSecsPerDay;
      from = uint32_t(std::max<int32_t>(0, monday - 7 * kSecsPerDay));
      // Seven days less one second, which ends right before the current week begins.
      to = from + 7 * kSecsPerDay - 1;
      break;
    }
    case 6: from = month_start(0); break;
    case 7:
    case 8:
    case 9:
      // One, three or six whole months, without the current one. In May, choice 8 runs from 1
      // February to the last second of April.
      from = month_start(choice == 7 ? 1 : choice == 8 ? 3 : 6);
      to = month_start(0) > 0 ? month_start(0) - 1 : 0;
      break;
    default: break;
  }
}

uint32_t JrnlDateChoiceText(int32_t choice) {
  // Indexed by the choice, like the icons below. Both tables need an entry for each number up to
  // kJrnlDateChoiceLast; a number outside gives 0.
  static constexpr uint32_t kTexts[] = {985,  224870, 274341, 24645,  1261,
                                        312792, 1354, 312858, 312907, 312970};
  return choice >= 0 && choice <= kJrnlDateChoiceLast ? kTexts[choice] : 0;
}

uint32_t JrnlDateChoiceIcon(int32_t choice) {
  static constexpr uint32_t kIcons[] = {43598,   2601657, 2601657, 2601657, 2601803,
                                        2601803, 2601951, 2601951, 2601951, 2601951};
  return choice >= 0 && choice <= kJrnlDateChoiceLast ? kIcons[choice] : 0;
}

TJrnlMemberSet JournalViewerGroups(THTMLBuffer& page) {
  TJrnlMemberSet groups{};
  std::string login;
  // When the lookup fails the set is emptied again, so nothing it may have filled in counts. An
  // empty set overlaps no event's groups.
  if (page.User == nullptr || !JrnlLinks().UserJournalRights(page.User, login, groups))
    groups = {};
  return groups;
}

bool JournalMayDelete(const THTMLBuffer& page, const TNod& jrnl) {
  // The higher of the two levels applies: a journal's edit level can ask for more than
  // administrator but cannot lower the demand.
  return page.UserLevel >= std::max<int>(jrnl.EditLevel(), kUserLevelAdministrator);
}

int32_t JournalRowsParam(std::string_view text) {
  if (text.empty()) return 0;
  // Keeps the page within 2 to 10000 rows: "1" becomes 2 and "50000" becomes 10000.
  return std::clamp(TextToIntLoose(text), 2, 10000);
}

void WriteJournalPage(TNod& node, THTMLBuffer& page) {
  TNodJrnl* jrnl = NodCast<TNodJrnl>(&node);
  if (jrnl == nullptr) return;
  // The two file pages return before the mode is stored, so opening a file does not change which
  // list the session is on.
  if (page.Arg == kArgFiles) return WriteAttachedFilesPage(page, node, *jrnl);
  if (page.Arg == kArgFile) return ServeAttachedFile(page, *jrnl);
  int32_t mode = page.Arg;
  if (page.Arg == kArgApplyList || page.Arg == kArgApplyOngoing) {
    ApplyFilterChoices(page, page.Arg == kArgApplyOngoing);
    // Applying a filter is not a list of its own; the session remembers which of the two was shown
    // last, and that one comes back.
    mode = page.GetSessVarInt("JrnlService", kArgList);
  } else {
    page.SetSessVarInt("JrnlService", mode);
  }
  const bool ongoing = mode == kArgOngoing;
  // Actions and the pager come back to the list itself.
  page.Arg = ongoing ? kArgOngoing : kArgList;
  // Each change to the journal below asks for this as well as for the user's level, so an address
  // opened as a plain link changes nothing.
  const bool tokened = page_access::IsGenuinePost(page);
  const bool may_delete = JournalMayDelete(page, node);

  // Single-event actions: taken off the query whatever happens to them.
  const int32_t ack_id = page.TakeQueryParamInt("EvAcq");
  const int32_t kill_id = page.TakeQueryParamInt("EvKill");
  const bool kill_all = page.HasQueryParam("EvKillAll");
  page.DeleteQueryParam("EvKillAll");
  const bool ack_all = page.GetQueryParamInt("EvAcqAll") == 1;
  page.DeleteQueryParam("EvAcqAll");
  // Acknowledging: level 2 (the grid offers it from there), in the viewer's
  // name and for his groups only.
  if (tokened && ack_id > 0 && page.UserLevel >= kUserLevelUser)
    jrnl->AcknowledgeByUser(ack_id, page.User);
  if (tokened && kill_id > 0 && may_delete) jrnl->KillEvent(kill_id);
  const uint8_t cmd = page.PostValid ? page.LastCommand() : 0;
  if (cmd == kCmdClearEvents && tokened && page.UserLevel >= kUserLevelAdministrator)
    jrnl->ClearEvents();

  std::string rows_text;
  page.GetQueryParam("ITEM", rows_text);
  const int32_t rows = JournalRowsParam(rows_text);

  THTMLGridJrnl* grid = NewListGrid(page, node, *jrnl, ongoing, rows);
  // Kill-all: the grid deletes what it lists while it renders.
  grid->RawRows = kill_all && tokened && may_delete;
  // Comes after the single-event actions and the clearing, so the rows and the count reflect them,
  // and before acknowledge-all, which works on the prepared rows.
  grid->Prepare();
  // Acknowledge-all is offered from level 3 on.
  if (ack_all && tokened && page.UserLevel >= kUserLevelInstaller)
    grid->AcknowledgeAll(page.User);
  // An export changes nothing in the journal, so it needs the token just for a post. It also
  // returns before Render, and with it before kill-all could delete anything.
  if (cmd == kCmdExport && (page.Method != kHttpPost || tokened)) {
    WriteExport(page, *grid);
    return;
  }
  // Flips the stored switch before the toggle is written further down, so the button already shows
  // the new state.
  if (cmd == kCmdRefresh && tokened)
    page.SetSessVarBool("JrnlRefresh", !page.GetSessVarBool("JrnlRefresh", false));

  // In kill-all mode every listed event goes.
  const int32_t listed = grid->RawRows ? 0 : grid->RowCount();
  // The title gives the listed events over the journal's total, for example "(12/340)".
  std::string title = Lang(ongoing ? kTextInRun : kTextEventsLog) + " (" + IntToText(listed) +
                      "/" + IntToText(jrnl->EventCount()) + ")";
  page.Clear();
  page.SetCompact();
  TNodPropGridPref* prefs = JournalPrefs(node);
  if (prefs != nullptr && page.UserLevel >= kUserLevelInstaller)
    page.AddTitleWindowButton(kPicPreferences, kTextPreferences, 300, 500, "PrefJrnl", prefs, 0);
  page.AddTitleSubmitButton(kPicExport, Lang(kTextExport), kCmdExport);
  page.WriteAutoRefreshToggle("JrnlRefresh", kRefreshSecs, kCmdRefresh);
  // The rows per page stay in the form's address.
  if (!rows_text.empty()) page.SetQueryParamInt("ITEM", rows);
  // The query's "ITEM" is set above, before the form opens, so that the form's address carries the
  // limited number and not the text as it was typed.
  page.BeginForm(title, ongoing ? kPicInRun : node.IconID(), false, true, 0, page.Arg, &node);
  grid->Render();
}

// ---- the filter tree -----------------------------------------------------------

std::string WriteJournalTreePage(TNod& node, THTMLBuffer& page) {
  TNodJrnl* jrnl = NodCast<TNodJrnl>(&node);
  if (jrnl == nullptr) return {};
  const bool ongoing = page.Arg == kArgOngoing;
  const int32_t mode = ongoing ? kArgApplyOngoing : kArgApplyList;
  auto link = [&](std::string_view filter, std::string_view value) {
    // Uses the chosen form of the name, for example "JrnlAckN=2", because ApplyFilterChoices looks
    // for that form in the query.
    return page.NodURL(&node, mode, QueryPair(FilterVar(ongoing, filter, true), value));
  };
  const TJrnlFilterPanel panel{page, node, mode};
  auto key = [&](std::string_view filter) { return FilterVar(ongoing, filter, true); };
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlide(kTextSelection, node.IconID(), true, 0, true);
  JrnlCancelFiltersTree(panel);
  // The whole journal, the station's node sets, the stations and sites.
  const std::string item = panel.Current(key("ItemSet"));
  auto* tree = new THTMLTree(&page, &node, nullptr, "Jrnl1", "WMain", false, false);
  // The link carries an empty value, which removes the filter when it is applied; for the same
  // reason this entry is the marked one while no path is chosen.
  TTreeItem* root = tree->AddItem(nullptr, Lang(kTextWholeLog), link("ItemSet", {}),
                                  node.IconID(), item.empty(), true, "ALL", 0);
  // Without a folder of sets the branch is left out and the rest of the tree is built as usual.
  if (TNodFolderSet* sets = TNodFolderSet::Instance()) {
    TTreeItem* branch = tree->AddItem(root, Lang(kTextSets), {}, THTMLTree::IconOf(sets), false,
                                      false, "SETS", 0);
    for (TNod* n = sets->NextInTreeOfClass(sets, TNodSet::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(sets, TNodSet::StaticClass()))
      tree->AddItem(branch, n->GetCaption(), link("ItemSet", n->FullPath()), THTMLTree::IconOf(n),
                    item == n->FullPath(), false, n->FullPath(), 0);
  }
  // The path is resolved to its node here; with no path chosen, or one that no longer exists, the
  // site tree gets null.
  JrnlSiteTreeItems(panel, *tree, root, false, key("ItemSet"), FindServed(page, item));
  tree->Render();
  JrnlAttributeTrees(panel, key("Group"), key("Zone"), key("Equipment"));
  JrnlEventFilterTrees(panel, key("Ack"), key("Diffusion"), key("PJ"));
  JrnlDateTree(panel, key("Date"));
  page.EndSlide();
  page.EndSlidePanel();
  return {};
}

namespace {

// The journal's two entries: the event list and the ongoing events.
void RegisterJournalMenuEntries(TNod& jrnl) {
  constexpr int32_t kTextOngoingEvents = 15892;
  // The two entries lead to the same node and differ in the argument, 0 for the list and 1 for the
  // ongoing events, which WriteJournalPage turns into its mode.
  RegisterGUIMenuItem(0x0100, 1, 0, kTextLog, &jrnl, 0, false, nullptr);
  RegisterGUIMenuItem(0x0100, 1, 0, kTextOngoingEvents, &jrnl, 1, false, nullptr);
}

}  // namespace

void RegisterJournalPages() {
  // Ties the journal's class to its menu entries, its page, its filter tree, its preference class
  // and the control used by actors. The calls just hand over functions and classes; no journal
  // node is needed yet.
  AddGUIMenuEntries(TNodJrnl::StaticClass(), &RegisterJournalMenuEntries);
  SetJrnlPrefClass(&TNodPropGridPrefJrnl::StaticClass());
  RegisterNodePage(TNodJrnl::StaticClass(), WriteJournalPage);
  SetJrnlActorControl(&JournalActorControl);
  RegisterNodeTreePage(TNodJrnl::StaticClass(), WriteJournalTreePage);
}
