/*
 * Serves the web pages of user accounts: a searchable list with export, a tabbed page for one
 * account and the users' navigation tree. A request's commands and posted values are applied first
 * and the HTML is written afterwards, so the page shows the state after the change. Changes need a
 * genuine post, and MayEdit and MayChangeRights then weigh the viewer's level against the
 * account's. Form fields are mostly named by the path of the property they set, so the writers and
 * ApplyPostedValues must agree on names. Three registered pointers supply the alarm, planning and
 * terminal parts, with plain fallbacks while they are null.
 */
#include "web/pages/user_pages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/users/user.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_ids.h"
#include "tree/values/links.h"
#include "web/pages/group_rights_matrix.h"
#include "web/pages/journal_grid.h"
#include "web/pages/journal_pages.h"
#include "web/pages/journal_pages_pref.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/pages/user_alarm_parts.h"
#include "web/pages/user_planning_page.h"
#include "web/pages/user_terminal_page.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

namespace {

// Text ids.
constexpr uint32_t kTextPlanning = 7632;
constexpr uint32_t kTextExportTxt = 303776;
constexpr uint32_t kTextExportCsv = 303893;
// The export buttons' pictures (the record tables' export buttons show the same).
constexpr uint32_t kPicExportTxt = 2601086;
constexpr uint32_t kPicExportCsv = 2601275;
constexpr uint32_t kTextAccount = 2938;
constexpr uint32_t kTextIdentityUsed = 70133;
constexpr uint32_t kTextOperationGroups = 50052;
constexpr uint32_t kTextLogGroups = 50168;
constexpr uint32_t kTextConsultation = 3313;
constexpr uint32_t kTextCommand = 11579;
constexpr uint32_t kTextVisualization = 11826;
constexpr uint32_t kTextSessionTimeout = 68932;
constexpr uint32_t kTextHomepage = 69516;
constexpr uint32_t kTextExpert = 69134;
constexpr uint32_t kTextAckNoDiff = 67822;
constexpr uint32_t kTextRecordSessions = 69276;
constexpr uint32_t kTextTerminalAccount = 70362;
constexpr uint32_t kTextTruncJrnl = 70480;
constexpr uint32_t kTextBroadcastMode = 69759;
constexpr uint32_t kTextByVariable = 69994;
constexpr uint32_t kTextWeeklyPlanning = 145971;
constexpr uint32_t kTextByPriority = 69938;
constexpr uint32_t kTextBroadcastId = 69636;
constexpr uint32_t kTextDiffCount = 68674;
constexpr uint32_t kTextClear = 6411;
constexpr uint32_t kTextMailTab = 16109;
constexpr uint32_t kTextTerminal = 2259;
// Pictures.
constexpr uint32_t kPicUsers = 2222830;
constexpr uint32_t kPicPanel = 2223047;
constexpr uint32_t kPicAccount = 148157;
constexpr uint32_t kPicConsultation = 352987;
constexpr uint32_t kPicCommand = 148328;
constexpr uint32_t kPicVisualization = 71709;
// Title-bar pictures of the new and delete buttons.

// Commands of the pages.
constexpr uint8_t kCmdExportTxt = 1;
// Command codes go out in the title buttons and come back through CommandOfKey. Code 0 stands for
// no command, and the codes must differ from one another and from kCmdBack, which ApplyUserCommand
// tests on the same post.
constexpr uint8_t kCmdExportCsv = 2;
constexpr uint8_t kCmdNewUser = 13;
constexpr uint8_t kCmdDeleteUser = 15;
// Page arguments of the user page.
constexpr int32_t kArgPreferences = 0;
// UserPageTab depends on these numbers: built-in accounts are kept off tabs below 4, 7 has no tab,
// and kArgDuplicate is the highest value let through. A new tab means changing that test,
// WriteUserTabBar and WriteUserTab together.
constexpr int32_t kArgBroadcast = 1;
constexpr int32_t kArgPlanning = kUserPageArgPlanning;
constexpr int32_t kArgActions = 3;
constexpr int32_t kArgUserJournal = 4;
constexpr int32_t kArgTerminal = 8;
// Palette colours of the active argument and of the others.
constexpr int kPaletteActiveArg = 8;
constexpr int kPaletteArg = 24;
// Rows of the actions and journal tabs.
constexpr int32_t kTabRows = 10;
constexpr int32_t kArgGroupsOperation = 5;
constexpr int32_t kArgGroupsLog = 6;
constexpr int32_t kArgDuplicate = 9;

// These ids link a column to its text and its sort order: the constructor of THTMLGridUser gives
// them to AddColumn, and GetCellText and CompareRows switch on them.
enum : int32_t { kUserFieldName = 1, kUserFieldLevel = 2, kUserFieldPlanning = 3 };

// A state change is taken only from a genuine post, by a viewer of at least
// that level.
bool ChangeAllowed(THTMLBuffer& page, int level) {
  // WriteUserPage passes level 0 and leaves the level question to MayEdit and MayChangeRights; the
  // list page passes the administrator level.
  return page.UserLevel >= level && page_access::IsGenuinePost(page);
}

TNodUser* AsUser(TNod* node) { return NodCast<TNodUser>(node); }

// The last posted command, read without applying the posted fields that
// name nodes (the toolkit's reading would set them at the node's edit
// level alone): these pages apply their fields themselves, under their
// own rules on levels and rights.
uint8_t LastPostedCommand(THTMLBuffer& page) {
  if (!page.HasPostedValues()) return 0;
  std::string name, value;
  uint8_t last = 0;
  // The read position belongs to the page and is shared by its readers, so it is rewound before
  // the scan and again after it. Without the second rewind the next NextPair loop would start at
  // the end of the post.
  page.Seek(0);
  while (page.NextPair(name, value, 255, 255))
    if (const uint8_t code = THTMLBuffer::CommandOfKey(name); code != 0) last = code;
  page.Seek(0);
  return last;
}

std::string LevelText(const TNodUser* user) {
  return std::string(GetLangText(UserLevelTextId(user->Kind())));
}

std::string PlannedText(TNodUser* user) {
  // The dots stand for an empty plan in the list, the export and the search filter, since they
  // take the text from here.
  std::string text = user->PlannedDiffText();
  return text.empty() ? "..." : text;
}

// A click script that posts to the URL with the session's token (no form
// of the page is needed, so it may sit inside one).
std::string PostingClick(THTMLBuffer& page, std::string_view url) {
  // The values are escaped for a JavaScript string only. The caller must still escape the whole
  // script for the HTML attribute it goes into, as WriteRow does. The form is appended to the body
  // because a browser does not submit a form that is outside the document.
  return "var f=document.createElement('form');f.method='post';f.action='" +
         JSEscape(url, false) +
         "';var i=document.createElement('input');i.type='hidden';i.name='" +
         JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
         "';f.appendChild(i);document.body.appendChild(f);f.submit();";
}

// The user of the folder whose node id is the number; ordinary accounts
// only (the page copies nothing else).
TNodUser* OrdinaryUserById(TNodFolderUser* folder, int32_t id) {
  // Null for a missing folder or id 0, so DuplicateUser can pass both on unchecked.
  if (folder == nullptr || id == 0) return nullptr;
  TNod* cursor = nullptr;
  // The scan covers the folder's own children, so the id of a node elsewhere in the tree finds
  // nothing. A null cursor starts at the first child.
  while (folder->NextChildOfClass(cursor, TNodUser::StaticClass())) {
    TNodUser* user = AsUser(cursor);
    if (user != nullptr && user->NodId() == id && user->AccountKind() == kAccountOrdinary)
      return user;
  }
  return nullptr;
}

TNodFolderUser* FolderOf(TNod* user) {
  // Null when the parent is not a user folder.
  return user ? NodCast<TNodFolderUser>(user->Parent()) : nullptr;
}

void SetPropText(TNod* owner, int32_t index, std::string_view text) {
  // A property the node lacks is passed over silently, so callers need no check of their own.
  if (TNod* prop = owner->PropertyNode(index)) prop->SetText(text);
}

std::string PropPath(TNod* owner, int32_t index) {
  // The path doubles as the HTML field name: the form writers put it in the input and
  // ApplyPostedValues compares posted names with it. A missing property gives an empty name.
  TNod* prop = owner->PropertyNode(index);
  return prop ? prop->FullPath() : std::string();
}

std::string PropText(TNod* owner, int32_t index) {
  // A missing property and an empty one look the same to the caller.
  TNod* prop = owner->PropertyNode(index);
  return prop ? prop->AsText() : std::string();
}

}  // namespace

std::string UserDisplayName(TNod* node, bool bracketed) {
  TNodUser* user = AsUser(node);
  if (user == nullptr) return {};
  // The anonymous account is shown by the name of level 0 instead of its identity. The angle
  // brackets are plain characters, so the result must not be put into markup unescaped.
  if (user->AccountKind() == kAccountAnonymous) {
    const std::string level(GetLangText(UserLevelTextId(0)));
    return bracketed ? "<" + level + ">" : level;
  }
  return user->Identity();
}

// ---- the user grid -----------------------------------------------------------

THTMLGridUser::THTMLGridUser(THTMLBuffer* page, TNodFolderUser* folder, bool csv)
    : THTMLGrid(page, folder, nullptr, kUserGridRows, false, 0, 0), folder_(folder), csv_(csv) {
  // The columns must match the cells that WriteRow writes: four for the lower levels and two more,
  // duplicate and delete, for administrators. WriteRow makes its own level test, so changing one
  // test without the other shifts the cells against the headings. A null page counts as no
  // administrator.
  const bool admin = page != nullptr && UserLevelAtLeast(*page, kUserLevelAdministrator);
  // The picture columns use ids 100 to 102, outside the enum, so GetCellText gives an empty text
  // for them.
  AddColumn(-1, 2, "", false, false, 0 + 100);
  AddColumn(-10, 1, Lang(kTextLegend), true, false, kUserFieldName);
  AddColumn(-10, 1, Lang(kTextAuthorization), true, false, kUserFieldLevel);
  AddColumn(-20, 1, Lang(kTextPlanning), true, false, kUserFieldPlanning);
  if (admin) {
    AddColumn(-1, 2, "", false, false, 101);
    AddColumn(-1, 2, "", false, false, 102);
  }
  // Names the columns the search looks in; Fill compares the same three texts and has to change
  // along with it.
  SearchCols = Lang(kTextLegend) + ", " + Lang(kTextAuthorization) + ", " + Lang(kTextPlanning);
}

void THTMLGridUser::Fill() {
  if (folder_ == nullptr) return;
  // With ShowSearch off the search text stays empty and the filter below lets the users through.
  const std::string search = ShowSearch ? SearchText() : std::string();
  // Asks for room for the unfiltered count; a search can only leave fewer rows than that.
  NeedRowList(folder_->CountChildrenOfClass(TNodUser::StaticClass()));
  TNod* cursor = nullptr;
  while (folder_->NextChildOfClass(cursor, TNodUser::StaticClass())) {
    TNodUser* user = AsUser(cursor);
    if (user == nullptr) continue;
    // A row is dropped only when name, level and plan text all fail to match. The name is tested
    // by GetCaption, while the cell shows UserDisplayName.
    if (!search.empty() && !StrContainsText(search, user->GetCaption()) &&
        !StrContainsText(search, LevelText(user)) && !StrContainsText(search, PlannedText(user)))
      continue;
    AddRow(user);
  }
}

std::string THTMLGridUser::GetCellText(void* row, int32_t field_id) {
  // Rows are the TNodUser pointers that Fill gave to AddRow, which is what makes this cast valid
  // here, in CompareRows and in WriteRow.
  TNodUser* user = static_cast<TNodUser*>(row);
  switch (field_id) {
    case kUserFieldName: return UserDisplayName(user, false);
    case kUserFieldLevel: return LevelText(user);
    case kUserFieldPlanning: return PlannedText(user);
    default: return {};
  }
}

int THTMLGridUser::CompareRows(void* a, void* b, int32_t field_id) {
  // Levels are ordered by their number. Ordering by the shown text would follow the alphabet of
  // the current language instead of the rank.
  if (field_id == kUserFieldLevel)
    return CompareInt(static_cast<TNodUser*>(a)->Kind(), static_cast<TNodUser*>(b)->Kind());
  return CompareRowText(a, b, field_id);
}

void THTMLGridUser::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  TNodUser* user = static_cast<TNodUser*>(row);
  THTMLBuffer* page = Buffer();
  if (user == nullptr || page == nullptr) return;
  // Built-in accounts have no tabs below 4, so their link opens the operation groups (5) at once;
  // other accounts open the broadcast tab (1).
  const bool built_in_page =
      user->AccountKind() == kAccountAnonymous || user->AccountKind() == kAccountSystem;
  WriteRowStart();
  page->WriteToolLinkCell(user, built_in_page ? kArgGroupsOperation : 1, {}, user->IconID(),
                          user->LabelID(), {});
  page->WriteMarkup("<td>");
  page->WriteText(UserDisplayName(user, true));
  page->WriteMarkup("</td><td>");
  page->WriteText(LevelText(user));
  page->WriteMarkup("</td><td>");
  page->WriteText(PlannedText(user));
  page->WriteMarkup("</td>");
  // Both branches write two cells, so the row keeps the administrator's column count even for
  // accounts that can be neither duplicated nor deleted.
  if (page->UserLevel >= kUserLevelAdministrator) {
    if (user->AccountKind() == kAccountOrdinary) {
      // Duplicating changes the tree: a tokened POST, never a link.
      const std::string url =
          page->NodURL(user, kArgDuplicate, "ID=" + IntToText(user->NodId()));
      page->WriteMarkup("<td align=\"center\">");
      page->BeginImageTag(kPicDuplicate);
      // The image tag is still open here, and the attributes and the closing bracket are added by
      // hand. The script carries two escapings: PostingClick has done the JavaScript one, and the
      // attribute one goes on top.
      page->WriteMarkup(" title=\"" + HtmlEscapeText(Lang(kTextDuplicate)) +
                        "\" style=\"cursor:pointer;\" onclick=\"" +
                        HtmlAttrEscapeRaw(PostingClick(*page, url)) + "\">");
      page->WriteMarkup("</td>");
      page->WriteKillCell(user, folder_, 0);
    } else {
      page->WriteEmptyCell();
      page->WriteEmptyCell();
    }
  }
  page->WriteMarkup("</tr>");
}

void THTMLGridUser::ExportText(TBuffer& buffer) {
  // The separator is the one difference between the two formats in this method; WriteExport picks
  // the matching file extension.
  const std::string sep = csv_ ? ";" : "\t";
  buffer.AppendStr(Lang(kTextLegend) + sep + Lang(kTextAuthorization) + sep +
                   Lang(kTextPlanning) + "\r");
  TObjList* rows = Rows();
  // Rows are numbered from 1. They are read as they stand and not collected here, so Prepare must
  // have run first; a null list gives just the heading line.
  for (int32_t i = 1; rows != nullptr && i <= rows->Count(); ++i) {
    TNodUser* user = static_cast<TNodUser*>(rows->Item(i));
    if (user == nullptr) continue;
    buffer.AppendStr(UserDisplayName(user, false) + sep + LevelText(user) + sep +
                     PlannedText(user) + "\r");
  }
}

// ---- the list page -------------------------------------------------------------

namespace {

// A user named by the posted "KILL" path, when the viewer may delete it.
void HandleKill(THTMLBuffer& page, TNodFolderUser* folder) {
  std::string path;
  if (!page.GetQueryParam("KILL", path)) return;
  // Taken out before the checks, so a refused deletion does not stay in the request for the code
  // that runs after it.
  page.DeleteQueryParam("KILL");
  if (!ChangeAllowed(page, kUserLevelAdministrator)) return;
  // A path may lead to a node anywhere, so the parent test limits deletion to direct children of
  // this folder. Built-in accounts and accounts above the viewer's own level are refused too,
  // without a message.
  TNodUser* user = AsUser(folder->FindByPath(path));
  if (user == nullptr || user->Parent() != folder || user->AccountKind() != kAccountOrdinary ||
      page.UserLevel < user->Kind())
    return;
  // Deferred deletion: the same request goes on to walk this folder for the list.
  user->DeleteLater(true);
}

void WriteExport(THTMLBuffer& page, TNodFolderUser* folder, bool csv) {
  auto* grid = new THTMLGridUser(&page, folder, csv);  // freed with the page's controls
  grid->Prepare();
  TBuffer text;
  grid->ExportText(text);
  // The first ten characters of the formatted local time go into the file name; a shorter text
  // would be taken whole.
  const std::string stamp = FormatDateRec(SecsToDateRec(LocalNow()), 7).substr(0, 10);
  WriteTextDownload(page, Lang(kTextUsers) + "-" + stamp, false, csv ? "csv" : "txt", text.View());
}

}  // namespace

void WriteUserFolderPage(TNod& node, THTMLBuffer& page) {
  TNodFolderUser* folder = NodCast<TNodFolderUser>(&node);
  if (folder == nullptr) return;
  // Runs ahead of the grid's Prepare, so the rows are collected after the deletion has been asked
  // for.
  HandleKill(page, folder);
  const bool admin = page.UserLevel >= kUserLevelAdministrator;
  // Without a valid post the command is 0, and the request goes straight on to the list.
  const uint8_t cmd = page.PostValid ? LastPostedCommand(page) : 0;
  // The download takes the place of the page, so the function must return before anything of the
  // list is written.
  if ((cmd == kCmdExportTxt || cmd == kCmdExportCsv) && ChangeAllowed(page, kUserLevelAdministrator)) {
    WriteExport(page, folder, cmd == kCmdExportCsv);
    return;
  }
  if (cmd == kCmdNewUser && ChangeAllowed(page, kUserLevelAdministrator)) {
    // The new account starts with an empty name at guest level, and the redirect opens its first
    // tab for editing. If no user comes back, the list is shown as usual.
    if (TNodUser* user = folder->GetOrCreateUser({}, kUserLevelGuest, false)) {
      page.WriteRedirect(user, kArgPreferences, {});
      return;
    }
  }
  auto* grid = new THTMLGridUser(&page, folder, false);
  grid->EnableSearch();
  grid->Prepare();
  page.Clear();
  // Leaving out the buttons is presentation only; the commands above test the level themselves.
  // The buttons are added after Clear and before BeginForm, the order WriteUserAccountPanel keeps
  // too.
  if (admin) {
    page.AddTitleSubmitButton(kPicNew, {}, kCmdNewUser);
    page.AddTitleSubmitButton(kPicExportTxt, Lang(kTextExportTxt), kCmdExportTxt);
    page.AddTitleSubmitButton(kPicExportCsv, Lang(kTextExportCsv), kCmdExportCsv);
  }
  page.BeginForm(Lang(kTextUsers), kPicUsers, false, true, 0, page.Arg, folder);
  grid->Render();
}

// ---- the user page ---------------------------------------------------------------

namespace {

// Carries a refused identity from ApplyPostedValues to WriteUserAccountPanel within one request,
// where it becomes the red warning line.
struct TUserPageState {
  bool refused = false;
  std::string refused_identity;
};

// Besides the shared check, an account is edited only by a user of at least
// its own level: nobody raises himself through another's account.
bool MayEdit(const THTMLBuffer& page, const TNodUser* user) {
  // For example, a viewer of level 3 may not edit an account of level 4 even where MayChange would
  // allow it; accounts of level 3 and below are left to MayChange.
  return page_access::MayChange(page, *user) && page.UserLevel >= user->Kind();
}

// Rights (level, group sets) of one's own account change only at level 4.
bool MayChangeRights(const THTMLBuffer& page, const TNodUser* user) {
  // On his own account a viewer of level 3 who may edit it can change mail or password, but his
  // level and group sets stay fixed.
  return MayEdit(page, user) &&
         (page.User != user || page.UserLevel >= kUserLevelAdministrator);
}

// A posted diffusion argument's text (the field named by its path).
bool SetDiffArgText(TNodUser* user, std::string_view name, std::string_view value) {
  // Tries the arguments up to kUserDiffMax and not just up to DiffCount, so a count lowered in the
  // same post does not make the later arguments' fields unknown.
  for (int32_t n = 1; n <= kUserDiffMax; ++n) {
    TNodPropUserDiffArg* diff = user->DiffArg(n);
    // The comma drops SetText's result: true means the name was recognised, not that the text was
    // accepted. ApplyPostedValues does the work in its condition this way, which is why that
    // branch is empty.
    if (diff != nullptr && name == diff->FullPath()) return diff->SetText(value), true;
  }
  return false;
}

// A diffusion argument's Agent (1) or Param (2) named by its path.
TNod* DiffArgField(TNodUser* user, std::string_view name) {
  for (int32_t n = 1; n <= kUserDiffMax; ++n) {
    TNodPropUserDiffArg* diff = user->DiffArg(n);
    if (diff == nullptr) continue;
    // WriteUserBroadcastTab reads the same two indices and writes their paths as field names, so
    // both places must change together.
    for (int32_t index : {1, 2})
      if (TNod* field = diff->PropertyNode(index); field != nullptr && name == field->FullPath())
        return field;
  }
  return nullptr;
}

// An agent of "---" (empty) unbinds the argument.
void SetDiffArgField(TNod* field, std::string_view value) {
  // A field that is no alias takes the value as plain text, empty included; an alias takes it as
  // the path of its target.
  auto* alias = NodCast<TNodAlias>(field);
  if (alias == nullptr) return (void)field->SetText(value);
  if (!value.empty()) return alias->SetTargetPath(value);
  // An alias with neither a target nor a pending path is already unbound. Returning here spares a
  // change notice for each unused argument whenever the form is saved. Otherwise the notice
  // follows the drop, so it tells of the finished change.
  if (alias->HeldTarget() == nullptr && alias->PendingPath().empty()) return;
  alias->DropTarget();
  alias->NotifyChange();
}

// The preferences of the first tab that the page takes by their path: the
// property number, 0 for any other name.
int32_t PreferenceField(TNodUser* user, std::string_view name) {
  // A preference added to the first tab needs its number in this list, or a branch of its own in
  // ApplyPostedValues; otherwise its posted value is ignored. Answering 0 for "none" works only
  // while no listed property has that number.
  for (int32_t n : {kUserPropURLPref, kUserPropExpert, kUserPropAckNoDiff, kUserPropLogRecord,
                    kUserPropVarava2Ena, kUserPropTruncJrnl, kUserPropDiffType, kUserPropPath})
    if (TNod* prop = user->PropertyNode(n); prop != nullptr && name == prop->FullPath()) return n;
  return 0;
}

// Goes through the posted pairs once and acts on each by its name; names that match no branch are
// ignored. The caller must have checked MayEdit, since the plain preferences are stored without a
// further test.
void ApplyPostedValues(THTMLBuffer& page, TNodUser* user, TUserPageState& state) {
  const bool principal = user->AccountKind() == kAccountPrincipal;
  // The user's own path names the enabled box; the other path names belong to its properties.
  const std::string enabled_name = user->FullPath();
  const std::string kind_name = PropPath(user, kUserPropKind);
  const std::string psw_name = PropPath(user, kUserPropPSW);
  const std::string mail_name = PropPath(user, kUserPropMail);
  const std::string tl_name = PropPath(user, kUserPropSessionTL);
  const int32_t group_props[4] = {kUserPropGroupView, kUserPropGroupCmd, kUserPropGroupJrnl,
                                  kUserPropGroupDiff};
  const std::string identity_key = FieldKey(1, 1);
  // Worked out once, before the loop. A posted level changes the account's Kind halfway through,
  // and the answer must not depend on the order in which the browser sends the fields.
  const bool rights = MayChangeRights(page, user);
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value, 255, 255)) {
    uint16_t fa = 0, fb = 0;
    // A field key holds two numbers. A second number of 2 marks a Clear button and the first is
    // the argument: FieldKey(3, 2) resets argument 3. The identity's key, FieldKey(1, 1), fails
    // this test and goes on to the next one.
    if (ParseFieldKey(name, fa, fb) && fb == 2 && fa >= 1 && fa <= kUserDiffMax) {
      // Clear: the argument's result goes back to its first state.
      if (TNodPropUserDiffArg* diff = user->DiffArg(fa)) diff->SetResult(1, {});
      continue;
    }
    if (name == identity_key) {
      // An unchanged identity comes back with each save of the form and needs no search for
      // duplicates.
      if (user->AccountKind() == kAccountAnonymous || value == user->Identity()) continue;
      // An identity held by another user under the same parent is refused and the old one stays.
      // The typed text is kept for the warning, and the other fields of the post are still
      // applied.
      TNodUser* other = TNodUser::FindUserByIdentity(user->Parent(), value);
      if (other != nullptr && other != user) {
        state.refused = true;
        state.refused_identity = value;
      } else {
        SetPropText(user, kUserPropIdentity, value.substr(0, kUserIdentityMax));
      }
    } else if (name == psw_name && !value.empty()) {
      // An empty value does not reach this point. The form writes the password input empty, so an
      // empty post means that the password stays as it is.
      if (user->AccountKind() != kAccountAnonymous) user->SetPassword(value);
    } else if (name == mail_name) {
      // The panel offers no mail input for these two accounts, and a value posted for them is
      // ignored here as well.
      if (user->AccountKind() != kAccountAnonymous && user->AccountKind() != kAccountSystem)
        SetPropText(user, kUserPropMail, value);
    } else if (name == enabled_name) {
      // The principal account's enabled state cannot be changed from the page. For the others "1"
      // enables and another value disables.
      if (!principal) user->SetBoolean(value == "1");
    } else if (name == kind_name) {
      const int32_t level = TextToIntLoose(value);
      // The posted level must lie between guest and the viewer's own level. If a viewer of level 3
      // posts "4", 4 <= 3 fails and the old level stays. The range test also comes before the
      // narrowing to int8_t.
      if (!principal && rights && level >= kUserLevelGuest && level <= page.UserLevel)
        if (TNod* prop = user->PropertyNode(kUserPropKind)) prop->SetSmall(int8_t(level));
    } else if (name == PropPath(user, kUserPropDiffCount)) {
      SetPropText(user, kUserPropDiffCount, value);
    } else if (SetDiffArgText(user, name, value)) {
    } else if (TNod* field = DiffArgField(user, name)) {
      SetDiffArgField(field, value);
    } else if (name == tl_name) {
      SetPropText(user, kUserPropSessionTL, value);
    } else if (PreferenceField(user, name) != 0) {
      SetPropText(user, PreferenceField(user, name), value);
    } else {
      // The four group sets need the right to change rights; without it the pair is dropped and
      // the loop goes on.
      for (int32_t n : group_props)
        if (rights && name == PropPath(user, n)) SetPropText(user, n, value);
    }
  }
  // Leaves the post rewound for the steps that read it after this one.
  page.Seek(0);
}

// One labelled row for the panel and the tabs. When it is not editable the value is written as
// text without an input, so nothing of that name is posted back. The maxlength is the browser's
// limit; the cut of the identity is made in ApplyPostedValues.
void WriteTextInputRow(THTMLBuffer& page, uint32_t label, std::string_view name,
                       std::string_view value, int size, bool editable, bool password,
                       std::string_view autocomplete) {
  page.WriteMarkup("<tr><td><b>");
  page.WriteText(Lang(label));
  page.WriteMarkup("</b></td><td>");
  if (editable) {
    page.WriteMarkup(std::string("<input type=\"") + (password ? "password" : "text") +
                     "\" name=\"" + HtmlEscapeText(name) + "\" size=\"" + IntToText(size) +
                     "\" maxlength=\"63\" value=\"" + HtmlEscapeText(value) + "\"");
    if (!autocomplete.empty())
      page.WriteMarkup(" autocomplete=\"" + HtmlEscapeText(autocomplete) + "\"");
    page.WriteMarkup(">");
  } else {
    page.WriteText(value);
  }
  page.WriteMarkup("</td></tr>");
}

// The journal tab: the events of the user's GroupDiff (those the viewer's
// journal groups also hold) still to be sent after his LastEventIdTx.
void WriteUserJournalTab(THTMLBuffer& page, TNodUser* user, bool kill_all) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  // Without a journal the tab stays empty.
  if (jrnl == nullptr) return;
  TAttribSet diff;
  user->GetDiffGroups(diff);
  TJrnlGridSetup setup;
  setup.Journal = jrnl;
  setup.PageSize = kTabRows;
  setup.DefaultOrder = -kJrnlColDateOrg;
  // The group bytes start from zero and then take the user's diffusion set.
  setup.Groups = {};
  AttribSetToBytes(diff, setup.Groups.data());
  auto* grid = new THTMLGridJrnl(&page, user, nullptr, setup);  // freed with the page's controls
  // These members are set between construction and Prepare, because Prepare has to work with the
  // finished choice of events.
  grid->MinEventId = user->LastEventIdTx();
  grid->ShowPager = false;
  ApplyJournalGridPrefs(*grid, *jrnl);
  // Kill-all (a tokened POST): the journal's rights.
  grid->RawRows = kill_all && JournalMayDelete(page, *jrnl);
  grid->Prepare();
  grid->Render();
}

// Stored, not owned: nothing here deletes it, so whoever registers the object must keep it alive
// as long as it is registered. The same goes for the two pointers further down.
const TUserPlanningPage* g_planning_page = nullptr;

// The planning tab: the choices the weekly planning offers (no argument,
// then the texts of the arguments), then the planning's own editor.
void WriteUserPlanningTab(THTMLBuffer& page, TNodUser* user, bool editable) {
  TNod* planning = user->PropertyNode(kUserPropDiffPlanning);
  page.WriteMarkup("<table><tr><td>0</td><td>...</td></tr>");
  // DiffCount is a value the form can set, so kUserDiffMax bounds the loop as well. The number
  // shown is the argument's own: if argument 2 is missing, the list goes from 1 to 3 without
  // renumbering.
  for (int32_t n = 1; n <= user->DiffCount() && n <= kUserDiffMax; ++n) {
    TNodPropUserDiffArg* diff = user->DiffArg(n);
    if (diff == nullptr) continue;
    page.WriteMarkup("<tr><td>" + IntToText(n) + "</td><td>");
    page.WriteText(diff->AsText());
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table>");
  if (planning == nullptr) return;
  // Three steps: the registered editor if there is one, else the planning node's own editor, and a
  // plain link when that one answers false.
  if (g_planning_page != nullptr)
    g_planning_page->WritePlanningTab(page, *user, *planning, editable);
  else if (!planning->HtmlEditValue(page, editable))
    page.WriteNodLink(planning, 0, {}, planning->GetCaption(), {}, planning->IconID(), 0);
}

// While this is null, tab 3 is empty and the agent list comes from WriteAgentSelect below; without
// a terminal page, tab 8 shows a link to the terminal node.
TUserAlarmParts* g_alarm_parts = nullptr;
TUserTerminalPage* g_terminal_page = nullptr;

// An Agent property that names an agent: an alias with a target, or a text.
bool AgentBound(TNod* agent) {
  if (agent == nullptr) return false;
  // A path that leads to no target counts as unbound: the list then shows "---" and the broadcast
  // tab leaves the outcome out.
  if (auto* alias = NodCast<TNodAlias>(agent)) return alias->Target() != nullptr;
  return !agent->AsText().empty();
}

// The agent drop-down of an argument; whether the chosen agent takes a
// parameter. Without the agents' own writer: "---" and the bound agent.
bool WriteAgentSelect(THTMLBuffer& page, TNod& agent, bool editable) {
  if (g_alarm_parts != nullptr) return g_alarm_parts->WriteAgentSelect(page, agent, editable);
  auto* alias = NodCast<TNodAlias>(&agent);
  TNod* target = alias != nullptr ? alias->Target() : nullptr;
  // The option's value is the path that comes back to SetDiffArgField and on to SetTargetPath; the
  // caption is for display only.
  const std::string value = alias != nullptr ? alias->TargetPathText() : agent.AsText();
  const std::string caption = target != nullptr ? target->GetCaption() : value;
  page.WriteMarkup("<select name=\"" + HtmlEscapeText(agent.FullPath()) + "\"" +
                   (editable ? "" : " disabled") + ">");
  // The empty value of "---" is what SetDiffArgField takes as the order to unbind. Just one of the
  // two options is selected.
  page.WriteOption({}, "---", {}, !AgentBound(&agent));
  if (AgentBound(&agent)) page.WriteOption(value, caption, {}, true);
  page.WriteMarkup("</select>");
  // With false the caller writes no parameter input. A stored parameter is then kept, since
  // nothing is posted under its name.
  return false;
}

// Tab 1: the number of arguments, then each argument with its agent, its
// parameter and the outcome of its last sending.
void WriteUserBroadcastTab(THTMLBuffer& page, TNodUser* user, bool editable) {
  page.WriteMarkup("<table>");
  WriteTextInputRow(page, kTextDiffCount, PropPath(user, kUserPropDiffCount),
                    IntToText(user->DiffCount()), 3, editable, false, "off");
  // Bounded twice, because the count comes from the field above and may exceed the number of
  // arguments there can be.
  for (int32_t n = 1; n <= user->DiffCount() && n <= kUserDiffMax; ++n) {
    TNodPropUserDiffArg* diff = user->DiffArg(n);
    if (diff == nullptr) continue;
    page.WriteMarkup("<tr style=\"background-color:" +
                     PaletteColorText(diff->Active() ? kPaletteActiveArg : kPaletteArg) +
                     ";\"><td>" + IntToText(n) + "</td><td>");
    if (editable)
      page.WriteMarkup("<input type=\"text\" size=\"25\" maxlength=\"31\" name=\"" +
                       HtmlEscapeText(diff->FullPath()) + "\" value=\"" +
                       HtmlEscapeText(diff->AsText()) + "\">");
    else
      page.WriteText(diff->AsText());
    page.WriteMarkup("</td><td>");
    TNod* agent = diff->PropertyNode(1);
    // The selection is written by the call itself, and its answer then decides about the
    // parameter. An argument without an agent node gets neither.
    if (agent != nullptr && WriteAgentSelect(page, *agent, editable)) {
      if (TNod* param = diff->PropertyNode(2)) {
        page.WriteMarkup(" ");
        if (editable)
          page.WriteMarkup("<input type=\"text\" size=\"25\" maxlength=\"63\" name=\"" +
                           HtmlEscapeText(param->FullPath()) + "\" value=\"" +
                           HtmlEscapeText(param->AsText()) + "\">");
        else
          page.WriteText(param->AsText());
      }
    }
    page.WriteMarkup("</td><td>");
    // An outcome is shown for a bound agent only, so results left over from an agent since removed
    // stay out of sight.
    if (AgentBound(agent)) {
      const uint8_t state = diff->ResultState();
      // State 1 is the first state and has nothing to clear. On argument 4 in a higher state the
      // button is named FieldKey(4, 2), and ApplyPostedValues answers it with SetResult(1, {}) on
      // argument 4.
      if (state > 1 && editable)
        page.WriteMarkup("<input type=\"submit\" name=\"" + FieldKey(uint16_t(n), 2) +
                         "\" value=\"" + HtmlEscapeText(Lang(kTextClear)) + "\"> ");
      std::string outcome(ComStatusText(state));
      // State 1 is shown by its status text alone. The other states add the result text, if there
      // is one, and the time, in the form "status, text (time)".
      if (state != 1) {
        if (!diff->ResultText().empty()) outcome += ", " + diff->ResultText();
        outcome += " (" + FormatSecs(diff->ResultTime(), 2) + ")";
      }
      page.WriteText(outcome);
    }
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table>");
}

void WriteCheckRow(THTMLBuffer& page, uint32_t label, TNodUser* user, int32_t n, bool editable) {
  // A user without the property gets no row. The box is named by the property's path, which
  // PreferenceField must list for the value to be stored.
  TNod* prop = user->PropertyNode(n);
  if (prop == nullptr) return;
  page.WriteMarkup("<tr><td><b>");
  page.WriteText(Lang(label));
  page.WriteMarkup("</b></td><td>");
  page.WriteCheckBox(prop->FullPath(), {}, editable, prop->AsBoolean());
  page.WriteMarkup("</td></tr>");
}

// The first tab: the web preferences and the broadcast mode.
void WriteUserPreferencesTab(THTMLBuffer& page, TNodUser* user, bool editable) {
  page.WriteMarkup("<table>");
  WriteTextInputRow(page, kTextHomepage, PropPath(user, kUserPropURLPref),
                    PropText(user, kUserPropURLPref), 80, editable, false, "off");
  WriteTextInputRow(page, kTextSessionTimeout, PropPath(user, kUserPropSessionTL),
                    IntToText(user->SessionTL()), 6, editable, false, "off");
  // Depends on the level of the account shown, not on the viewer's.
  if (user->Kind() >= kUserLevelAdministrator)
    WriteCheckRow(page, kTextExpert, user, kUserPropExpert, editable);
  // The row is left out in mode 2, broadcast by priority.
  if (user->DiffType() != 2)
    WriteCheckRow(page, kTextAckNoDiff, user, kUserPropAckNoDiff, editable);
  WriteCheckRow(page, kTextRecordSessions, user, kUserPropLogRecord, editable);
  WriteCheckRow(page, kTextTerminalAccount, user, kUserPropVarava2Ena, editable);
  WriteCheckRow(page, kTextTruncJrnl, user, kUserPropTruncJrnl, editable);
  page.WriteMarkup("<tr><td colspan=\"2\"><b>");
  page.WriteText(Lang(kTextBroadcast));
  page.WriteMarkup("</b></td></tr><tr><td><b>");
  page.WriteText(Lang(kTextBroadcastMode));
  page.WriteMarkup("</b></td><td>");
  // The position in this array is the stored DiffType: 0 by variable, 1 weekly planning, 2 by
  // priority. The order is fixed by that, and other code here tests the same numbers, such as
  // DiffType() == 1 for the planning tab.
  const uint32_t modes[] = {kTextByVariable, kTextWeeklyPlanning, kTextByPriority};
  if (editable) {
    page.WriteMarkup("<select name=\"" + HtmlEscapeText(PropPath(user, kUserPropDiffType)) +
                     "\">");
    for (int m = 0; m < 3; ++m)
      page.WriteOption(IntToText(m), Lang(modes[m]), {}, m == user->DiffType());
    page.WriteMarkup("</select>");
  } else {
    // The stored mode is used as an index here, so it is clamped: a value of 7 shows the entry of
    // 2. The list above merely compares, and such a value would select nothing.
    page.WriteText(Lang(modes[std::clamp<int>(user->DiffType(), 0, 2)]));
  }
  page.WriteMarkup("</td></tr>");
  // In mode 0 a variable picks the argument, so its path is shown along with the argument now
  // active: "3 : text" for argument 3, or "0" when none is.
  if (user->DiffType() == 0) {
    WriteTextInputRow(page, kTextByVariable, PropPath(user, kUserPropPath),
                      PropText(user, kUserPropPath), 60, editable, false, "off");
    std::string active = "0";
    if (TNodPropUserDiffArg* diff = user->ActiveDiffArg())
      active = IntToText(diff->Number()) + " : " + diff->AsText();
    page.WriteMarkup("<tr><td><b>");
    page.WriteText(Lang(kTextBroadcastId));
    page.WriteMarkup("</b></td><td>");
    page.WriteText(active);
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table>");
}

// Null when the account has no terminal. The tab bar and UserPageTab both ask here, so the tab is
// offered and accepted under the same condition.
TNod* TerminalOf(TNodUser* user) { return user->PropertyNode(kUserPropTerminal); }

// ---- the steps of WriteUserPage ------------------------------------------------

// The tab the request may see: the built-in accounts have no tabs of their
// own; an unknown tab, or one the account lacks, falls back to the first.
int32_t UserPageTab(const THTMLBuffer& page, TNodUser* user, bool built_in_page) {
  int32_t arg = page.Arg;
  // For a built-in account tabs 0 to 3 become the operation groups: tab 1 turns into 5, while the
  // journal (4) stays.
  if (built_in_page && arg < 4) arg = kArgGroupsOperation;
  // Planning exists only in mode 1 and the terminal tab only with a terminal; 7 belongs to no tab.
  // Value 9 passes on purpose: WriteUserPage handles it as the duplicate request and replaces it
  // if no copy is made.
  if ((arg == kArgPlanning && user->DiffType() != 1) ||
      (arg == kArgTerminal && TerminalOf(user) == nullptr) || arg == 7 || arg > kArgDuplicate ||
      arg < 0)
    arg = built_in_page ? kArgGroupsOperation : kArgPreferences;
  return arg;
}

// Duplicate: a tokened POST by an administrator, of an ordinary account;
// true when the copy was made (the page then redirects to it).
bool DuplicateUser(THTMLBuffer& page, TNodFolderUser* folder) {
  if (!ChangeAllowed(page, kUserLevelAdministrator)) return false;
  // The account to copy is taken from "ID", not from the page's node, and is looked for in the
  // same folder.
  const int32_t id = page.GetQueryParamInt("ID");
  TNodUser* source = OrdinaryUserById(folder, id);
  if (source == nullptr) return false;
  // The folder is not null here, because OrdinaryUserById answers null for a null folder. The copy
  // needs a name of its own among the folder's children.
  TNod* copy = source->Duplicate(folder->UniqueChildName("U"));
  if (copy == nullptr) return false;
  page.WriteRedirect(copy, kArgPreferences, {});
  return true;
}

// The delete and back commands; true when the page became their redirect.
bool ApplyUserCommand(THTMLBuffer& page, TNodUser* user, TNodFolderUser* folder, uint8_t cmd) {
  if (cmd == kCmdDeleteUser) {
    // A refused deletion is not reported: the viewer is sent to the list either way. The true
    // result obliges the caller to write nothing more.
    if (user->AccountKind() == kAccountOrdinary && MayEdit(page, user)) user->DeleteLater(true);
    page.WriteRedirect(folder, 0, {});
    return true;
  }
  if (cmd == kCmdBack) {
    page.WriteRedirectBack(folder, 0, {});
    return true;
  }
  return false;
}

// A tokened POST's values; on the planning tab, the posted fields of the
// planning's own editor, and no other node's.
void ApplyUserPost(THTMLBuffer& page, TNodUser* user, int32_t arg, TUserPageState& state) {
  if (MayEdit(page, user)) ApplyPostedValues(page, user, state);
  // MayEdit is asked a second time because the step before may have changed the account's level.
  // The rest is for the planning tab and needs a root to look paths up from.
  if (!MayEdit(page, user) || arg != kArgPlanning || page.ServedRoot == nullptr) return;
  TNod* planning = user->PropertyNode(kUserPropDiffPlanning);
  if (planning == nullptr) return;
  // The registered page takes the whole planning post, so the generic loop below must not apply
  // the same fields again.
  if (g_planning_page != nullptr) {
    g_planning_page->TakePlanningPost(page, *user, *planning);
    return;
  }
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value, 255, 255)) {
    // Only names that start with a colon are looked up as node paths; command keys and empty names
    // are skipped.
    if (THTMLBuffer::CommandOfKey(name) != 0 || name.empty() || name[0] != ':') continue;
    TNod* field = page.ServedRoot->FindByPath(name);
    // A posted path can name a node anywhere in the tree, so the field is applied only if it lies
    // inside this user's planning.
    if (field != nullptr && field->IsWithin(planning)) page.ApplyFormField(name, value);
  }
  page.Seek(0);
}

// Journal tab: acknowledging and deletions only by a tokened POST (and the
// journal's rights, checked where they are made). True when the whole
// journal is to be deleted (the tab does it).
bool ApplyJournalRequest(THTMLBuffer& page, int32_t arg) {
  const bool posted_token = page_access::IsGenuinePost(page);
  // The journal parameters are taken out of the request on each view, accepted or not, so that
  // they do not linger for later steps. EvKillAll has to be read before it is deleted.
  const int32_t kill_id = page.TakeQueryParamInt("EvKill");
  const int32_t ack_id = page.TakeQueryParamInt("EvAcq");
  const bool kill_all = page.HasQueryParam("EvKillAll") && posted_token && arg == kArgUserJournal;
  page.DeleteQueryParam("EvKillAll");
  // The tab's grid offers acknowledging too: in the viewer's name.
  if (arg == kArgUserJournal && posted_token && ack_id > 0 && page.UserLevel >= kUserLevelUser)
    if (TNodJrnl* jrnl = TNodJrnl::Instance()) jrnl->AcknowledgeByUser(ack_id, page.User);
  // An id of 0 or less counts as absent. The right to delete is tested here for one event; for the
  // whole journal WriteUserJournalTab tests it.
  if (arg == kArgUserJournal && posted_token && kill_id > 0)
    if (TNodJrnl* jrnl = TNodJrnl::Instance(); jrnl != nullptr && JournalMayDelete(page, *jrnl))
      jrnl->KillEvent(kill_id);
  return kill_all;
}

// The posted group rights of the two group tabs.
void ApplyGroupRights(THTMLBuffer& page, TNodUser* user, int32_t arg) {
  // The pairs and their order must be the same as in WriteUserTab, or the posted boxes would land
  // in a different set from the one they were drawn from. Other tabs post no group rights.
  TNod* groups = TNodAttribFolderGroup::Instance();
  if (arg == kArgGroupsOperation)
    HtmlGroupRightsPost(page, groups, user->PropertyNode(kUserPropGroupView),
                        user->PropertyNode(kUserPropGroupCmd));
  else if (arg == kArgGroupsLog)
    HtmlGroupRightsPost(page, groups, user->PropertyNode(kUserPropGroupJrnl),
                        user->PropertyNode(kUserPropGroupDiff));
}

// The form's head and the account panel: enabled, level, identity,
// password and mail.
void WriteUserAccountPanel(THTMLBuffer& page, TNodUser* user, int32_t arg, bool editable,
                           const TUserPageState& state) {
  const uint8_t account = user->AccountKind();
  std::string title(GetLangText(user->LabelID()));
  // The anonymous account shows no identity, here or in the fields below.
  if (account != kAccountAnonymous) title += " \"" + user->Identity() + "\"";
  page.Clear();
  // From here on the page carries the tab really shown, which differs from the requested one after
  // a fallback.
  page.Arg = arg;
  // The same condition on the account kind guards the command in ApplyUserCommand.
  if (account == kAccountOrdinary && editable) page.AddTitleSubmitButton(kPicDelete, {}, kCmdDeleteUser);
  // "Valider" posts what was typed: a form of several inputs has no
  // submission by Enter.
  page.BeginForm(title, user->IconID(), false, true, editable ? ActionBit(kActionEnable) : 0, arg,
                 user);
  page.BeginIconPanel(kPicPanel);
  page.BeginTitledFrame(kTextAccount, kPicAccount);
  page.WriteMarkup("<table>");
  if (state.refused) {
    page.WriteMarkup("<tr><td colspan=\"2\" style=\"color:#FF0000;\">");
    page.WriteLibImage(kPicWarning);
    page.WriteText(Lang(kTextIdentityUsed) + ": \"" + state.refused_identity + "\"");
    page.WriteMarkup("</td></tr>");
  }
  // Enabled.
  page.WriteMarkup("<tr><td><b>");
  page.WriteText(Lang(kTextEnabled));
  page.WriteMarkup("</b></td><td>");
  // The principal account's box is shown but locked, in line with ApplyPostedValues, which ignores
  // a value posted for it.
  page.WriteCheckBox(user->FullPath(), {}, editable && account != kAccountPrincipal,
                     user->Enabled());
  page.WriteMarkup("</td></tr>");
  // Level.
  page.WriteMarkup("<tr><td><b>");
  page.WriteText(Lang(kTextAuthorization));
  page.WriteMarkup("</b></td><td>");
  if (editable && account != kAccountPrincipal && MayChangeRights(page, user)) {
    page.WriteMarkup("<select name=\"" + HtmlEscapeText(PropPath(user, kUserPropKind)) + "\">");
    // Offers the range that ApplyPostedValues accepts: a viewer of level 3 sees the levels from
    // guest to 3. The bound of 4 holds the list there even for a higher viewer level.
    for (int level = kUserLevelGuest; level <= page.UserLevel && level <= 4; ++level)
      page.WriteOption(IntToText(level), GetLangText(UserLevelTextId(level)), {},
                       level == user->Kind());
    page.WriteMarkup("</select>");
  } else {
    page.WriteText(LevelText(user));
  }
  page.WriteMarkup("</td></tr>");
  if (account != kAccountAnonymous) {
    // The identity goes under FieldKey(1, 1) and not under its property's path, since that key is
    // the one ApplyPostedValues checks for duplicates before storing.
    WriteTextInputRow(page, kTextIdentity, FieldKey(1, 1), user->Identity(), 40, editable, false,
                      "off");
    // Write-only: the input never carries the password.
    if (editable)
      WriteTextInputRow(page, kTextPassword, PropPath(user, kUserPropPSW), {}, 15, true, true,
                        "new-password");
    if (account != kAccountSystem)
      WriteTextInputRow(page, kTextMailAddress, PropPath(user, kUserPropMail), user->Mail(), 65,
                        editable, false, "email");
  }
  page.WriteMarkup("</table>");
  page.EndTitledFrame();
  page.EndIconPanel();
}

void WriteUserTabBar(THTMLBuffer& page, TNodUser* user, bool built_in_page) {
  page.BeginTabBar();
  // The conditions here follow UserPageTab. A tab offered here but not accepted there would open
  // the account's first tab instead.
  if (!built_in_page) {
    page.WriteTabId(kTextPreferences, user, kArgPreferences, 0, {});
    page.WriteTabId(kTextBroadcast, user, kArgBroadcast, 0, {});
    if (user->DiffType() == 1) page.WriteTabId(kTextPlanning, user, kArgPlanning, 0, {});
    page.WriteTabId(kTextMailTab, user, kArgActions, 0, {});
  }
  page.WriteTabId(kTextOperationGroups, user, kArgGroupsOperation, 0, {});
  page.WriteTabId(kTextLogGroups, user, kArgGroupsLog, 0, {});
  page.WriteTabId(kTextLog, user, kArgUserJournal, 0, {});
  if (TerminalOf(user) != nullptr) page.WriteTabId(kTextTerminal, user, kArgTerminal, 0, {});
  page.EndTabBar();
}

// The content of the selected tab.
void WriteUserTab(THTMLBuffer& page, TNodUser* user, int32_t arg, bool editable, bool kill_all) {
  TNod* groups = TNodAttribFolderGroup::Instance();
  // The group matrices take this value and not editable: a viewer below administrator sees the
  // groups of his own account but cannot change them, even while the rest of his page is open to
  // him.
  const bool rights = MayChangeRights(page, user);
  if (arg == kArgGroupsOperation) {
    HtmlGroupRightsMatrix(page, groups, user->PropertyNode(kUserPropGroupView),
                          user->PropertyNode(kUserPropGroupCmd),
                          {kPicConsultation, kPicCommand, kTextConsultation, kTextCommand},
                          rights);
  } else if (arg == kArgGroupsLog) {
    HtmlGroupRightsMatrix(page, groups, user->PropertyNode(kUserPropGroupJrnl),
                          user->PropertyNode(kUserPropGroupDiff),
                          {kPicVisualization, kPicBroadcast, kTextVisualization, kTextBroadcast},
                          rights);
  } else if (arg == kArgUserJournal) {
    WriteUserJournalTab(page, user, kill_all);
  } else if (arg == kArgPlanning) {
    WriteUserPlanningTab(page, user, editable);
  } else if (arg == kArgActions) {
    // Without the alarm layer's parts the tab is left empty.
    if (g_alarm_parts != nullptr) g_alarm_parts->WriteActionsTab(page, *user, editable);
  } else if (arg == kArgTerminal) {
    if (g_terminal_page != nullptr)
      g_terminal_page->WriteTerminalTab(page, *user, editable);
    else if (TNod* terminal = TerminalOf(user))
      page.WriteNodLink(terminal, 0, {}, terminal->GetCaption(), {}, terminal->IconID(), 0);
  } else if (arg == kArgBroadcast) {
    WriteUserBroadcastTab(page, user, editable);
  } else {
    // Only the preferences are left for this branch, since UserPageTab and WriteUserPage have
    // already replaced unknown tabs and the duplicate request.
    WriteUserPreferencesTab(page, user, editable);
  }
}

}  // namespace

// The request's commands and posted values first, then the form: the account
// panel, the tab bar and the selected tab.
void WriteUserPage(TNod& node, THTMLBuffer& page) {
  TNodUser* user = AsUser(&node);
  if (user == nullptr) return;
  TNodFolderUser* folder = FolderOf(user);
  const uint8_t account = user->AccountKind();
  const bool built_in_page = account == kAccountAnonymous || account == kAccountSystem;
  int32_t arg = UserPageTab(page, user, built_in_page);
  // If no copy was made, arg still holds 9, which is no tab, so the account's first tab is shown.
  if (page.Arg == kArgDuplicate) {
    if (DuplicateUser(page, folder)) return;
    arg = built_in_page ? kArgGroupsOperation : kArgPreferences;
  }

  TUserPageState state;
  const bool tokened = page.PostValid && ChangeAllowed(page, 0);
  // A post without the token gives command 0: nothing is deleted or stored, and the page is simply
  // displayed.
  const uint8_t cmd = tokened ? LastPostedCommand(page) : 0;
  // Commands come before the posted fields, so back and delete throw away what was typed in the
  // form.
  if (ApplyUserCommand(page, user, folder, cmd)) return;
  if (tokened) ApplyUserPost(page, user, arg, state);
  // Called without a token as well, because it also clears the journal parameters from the
  // request; it tests the token itself before changing anything.
  const bool kill_all = ApplyJournalRequest(page, arg);
  if (tokened && MayChangeRights(page, user)) ApplyGroupRights(page, user, arg);

  // Asked after the post has been applied, so the form offers what the viewer may do with the
  // account as it is now.
  const bool editable = MayEdit(page, user);
  WriteUserAccountPanel(page, user, arg, editable, state);
  WriteUserTabBar(page, user, built_in_page);
  WriteUserTab(page, user, arg, editable, kill_all);
}

// The setters only store the pointer; passing null brings the fallbacks back.
void SetUserAlarmParts(TUserAlarmParts* parts) { g_alarm_parts = parts; }
TUserAlarmParts* UserAlarmParts() { return g_alarm_parts; }
void SetUserTerminalPage(TUserTerminalPage* page) { g_terminal_page = page; }
void SetUserPlanningPage(const TUserPlanningPage* page) { g_planning_page = page; }
const TUserPlanningPage* UserPlanningPage() { return g_planning_page; }
TUserTerminalPage* UserTerminalPage() { return g_terminal_page; }

// ---- the users' navigation tree ------------------------------------------------

std::string WriteUserTreePage(TNod& node, THTMLBuffer& page) {
  TNodFolderUser* folder = NodCast<TNodFolderUser>(&node);
  if (folder == nullptr) return {};
  // "ITEM" is read from the folder when the request names no page node.
  TNod* const page_node = page.PageNode;
  // ItemNod works from the page's node, so the folder is lent to it for this one call. The old
  // value is put back at once, before links and trees are written.
  if (page.PageNode == nullptr) page.PageNode = folder;
  TNodUser* selected = AsUser(page.ItemNod(TNodUser::StaticClass()));
  page.PageNode = page_node;
  // A user of another folder is not in this tree, so nothing is highlighted for it but the top
  // entry.
  if (selected != nullptr && selected->Parent() != folder) selected = nullptr;
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlide(kTextUsers, kPicUsers, true, 0, true);
  if (page.UserLevel >= kUserLevelAdministrator) {
    // The sessions entry needs an administrator, a served root and a session node; if one of them
    // is missing, the users' tree follows directly.
    TNod* sessions = page.ServedRoot ? page.ServedRoot->FindByPath(":System.Session") : nullptr;
    if (sessions != nullptr) {
      auto* tree = new THTMLTree(&page, &node, nullptr, "Sess1", "WMain", false, false);
      tree->AddItem(nullptr, Lang(kTextSessionLabel), NodPathURL(page, sessions, 2),
                    THTMLTree::IconOf(sessions), false, false, sessions->FullPath(), 0);
      tree->Render();
    }
  }
  auto* tree = new THTMLTree(&page, &node, nullptr, "Usr1", "WMain", false, false);
  // The folder's entry is the selected one when no user is, so the tree has a highlighted line in
  // both cases.
  TTreeItem* top = tree->AddItem(nullptr, Lang(kTextUsers), NodPathURL(page, folder, 0), kPicUsers,
                                 selected == nullptr, true, folder->FullPath(), 0);
  TNod* cursor = nullptr;
  while (folder->NextChildOfClass(cursor, TNodUser::StaticClass())) {
    TNodUser* user = AsUser(cursor);
    if (user == nullptr) continue;
    // The links open the same tabs as the rows of the user grid: the operation groups for built-in
    // accounts, the broadcast tab for the rest.
    const bool built_in =
        user->AccountKind() == kAccountAnonymous || user->AccountKind() == kAccountSystem;
    tree->AddItem(top, UserDisplayName(user, true),
                  NodPathURL(page, user, built_in ? kArgGroupsOperation : kArgBroadcast),
                  user->IconID(), user == selected, false, user->FullPath(), 0);
  }
  tree->Render();
  page.EndSlide();
  page.EndSlidePanel();
  // Tells the caller whether a user was highlighted: "#" if so, else empty.
  return selected != nullptr ? "#" : std::string();
}

void RegisterUserPages() {
  RegisterNodePage(TNodFolderUser::StaticClass(), WriteUserFolderPage);
  RegisterNodePage(TNodUser::StaticClass(), WriteUserPage);
  // The tree page belongs to the folder class. A class derived from it inherits the page unless it
  // registers one of its own.
  RegisterNodeTreePage(TNodFolderUser::StaticClass(), WriteUserTreePage);
}
