/*
 * Writes the web pages with which viewers browse and change the attribute model: groups,
 * equipment, classes and zones. Each page writer first applies what was posted and only then
 * writes its output, so the reply shows the new state. The set editor travels in a loop: a set row
 * links to the folder page with the property's path, the matrix names its boxes by member number,
 * and the post is read back into a copy of the set. The editor's sort order lives in a session
 * variable, so it holds across requests. Rights are tested here before a change, since the matrix
 * post reader makes no such test itself.
 */
#include "web/pages/attrib_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_event.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/pages/journal_texts.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/pages/tree_page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"

using namespace set_pages;

namespace {

constexpr uint32_t kTextId = 18637;
constexpr uint32_t kTextSortByLabel = 54309;
constexpr uint32_t kTextSortById = 54250;
constexpr uint32_t kTextGroupCount = 50259;
constexpr uint32_t kTextEquipmentCount = 50358;
constexpr uint32_t kPicSelectAll = 2904097;
constexpr uint32_t kPicUnselectAll = 162197;
constexpr uint32_t kPicSort = 26442;
constexpr uint32_t kPicAdd = 2222830;
constexpr uint32_t kPicRemove = 13896;

// WriteSetEditor puts these codes on its buttons and HtmlAttribSetPost acts on them, so both
// depend on the same values. The folder's list pages use codes 1 and 2 with another meaning, to
// add and to remove a member.
constexpr uint8_t kCmdClearAll = 1;
constexpr uint8_t kCmdSelectAll = 2;
constexpr uint8_t kCmdToggleSort = 3;
constexpr uint8_t kCmdStore = 12;
constexpr uint8_t kCmdClose = 19;
// HtmlAttribSetRow puts this page argument in its link, and WriteAttribFolderPage answers it with
// the set editor instead of a list.
constexpr int32_t kArgSetEditor = 1;
// Row counts, paging and cell positions derive from this value, but the 20% column widths in
// WriteMemberMatrix are fixed text and must be changed along with it.
constexpr int32_t kMatrixColumns = 5;
constexpr int32_t kEditorRowsPerPage = 20;
// True sorts the matrix by number, false by caption. Each read must give the same default, true,
// or the first toggle in a session would not match the order on screen.
constexpr const char* kSortVar = "GrpSort_ById";

// The family is told by the type of the parent folder, not by the member. A parent that is neither
// the class nor the equipment folder gives the group picture. The const_cast only serves NodCast;
// nothing is changed through it.
uint32_t FamilyPicture(const TNod& member) {
  const TNod* folder = member.Parent();
  if (NodCast<TNodAttribFolderClass>(const_cast<TNod*>(folder)) != nullptr)
    return kPictureClassFamily;
  if (NodCast<TNodAttribFolderEquipment>(const_cast<TNod*>(folder)) != nullptr)
    return kPictureEquipmentFamily;
  return kPictureGroupFamily;
}

// The members of a folder in child order, or sorted by caption.
std::vector<TNodAttrib*> FolderMembers(TNodAttribFolder* folder, bool by_number) {
  std::vector<TNodAttrib*> out;
  if (folder == nullptr) return out;
  // Positions without a TNodAttrib are skipped, so the result can be shorter than MemberCount.
  // Callers must use member->Number() and not the index in the list.
  for (int32_t m = 0; m < folder->MemberCount(); ++m)
    if (TNodAttrib* member = NodCast<TNodAttrib>(AttribMemberNode(folder, m)))
      out.push_back(member);
  if (!by_number)
    std::stable_sort(out.begin(), out.end(), [](TNodAttrib* a, TNodAttrib* b) {
      // Captions are compared in upper case so that case does not affect the order. The sort is
      // stable, so members with equal captions stay in child order.
      return StrUpper(a->GetCaption()) < StrUpper(b->GetCaption());
    });
  return out;
}

// The set property a set editor names by "LINK", when the viewer may change
// it: its edit level, and for a user's rights a user not above the viewer.
TNodPropAttribSet* EditableSetProperty(THTMLBuffer& page, const std::string& path) {
  TNodPropAttribSet* property = NodCast<TNodPropAttribSet>(VisibleNode(page, path));
  if (property == nullptr || !page_access::MayChange(page, *property)) return nullptr;
  // Equal levels pass: a viewer of level 2 may change the rights of a user of kind 2, but not
  // those of a user of kind 3.
  if (TNodUser* user = NodCast<TNodUser>(property->Parent()))
    if (user->Kind() > page.UserLevel) return nullptr;
  return property;
}

void WriteSetEditor(THTMLBuffer& page, TNodAttribFolder& folder) {
  const std::string link = page.GetQueryParamStr("LINK");
  // The property is looked up apart from the right to change it. A viewer without that right still
  // gets the matrix, with its boxes disabled and without the clear, select and store buttons.
  TNodPropAttribSet* property = NodCast<TNodPropAttribSet>(VisibleNode(page, link));
  TNodPropAttribSet* editable = page.CanEdit ? EditableSetProperty(page, link) : nullptr;
  if (page_access::IsGenuinePost(page)) {
    // Closing is tested before the matrix is read, so ticks posted together with the close command
    // are not stored.
    if (page.LastCommand() == kCmdClose) {
      page.Clear();
      page.WriteCloseWindowPage();
      return;
    }
    // This test is the guard for the store, because HtmlAttribSetPost changes whatever property it
    // is given.
    if (editable != nullptr) HtmlAttribSetPost(page, editable);
  }
  std::string title = page.GetQueryParamStr("PROMPT");
  if (title.empty()) title = folder.GetCaption();
  // Read after the post, since a toggle command may just have changed the session variable.
  const bool by_number = page.GetSessVarBool(kSortVar, true);
  page.Clear();
  page.SetCompact();
  if (editable != nullptr) {
    page.AddTitleSubmitButton(kPicUnselectAll, Lang(kTextUnselectAll), kCmdClearAll);
    page.AddTitleSubmitButton(kPicSelectAll, Lang(kTextSelectAll), kCmdSelectAll);
  }
  // The button names the order it switches to, not the current one.
  page.AddTitleSubmitButton(kPicSort, Lang(by_number ? kTextSortByLabel : kTextSortById),
                            kCmdToggleSort);
  page.BeginForm(title, folder.IconID(), false, true, 0, page.Arg, &folder);
  HtmlMemberMatrix(page, &folder, property, title, kEditorRowsPerPage, editable != nullptr, true);
  if (editable != nullptr) page.WriteSubmitButton(kCmdStore, 17104);
}

// The member table of a family folder: number, link, title (an input for
// level 2 and more); for groups and equipment also the in-service box and
// the state icon.
void WriteMemberList(THTMLBuffer& page, TNodAttribFolder& folder) {
  const bool grp_equip = NodCast<TNodAttribFolderGrpEquip>(&folder) != nullptr;
  // The level is tested once for the table; the right to change a given title is tested again for
  // each row.
  const bool edit = page.CanEdit && page.UserLevel >= kUserLevelUser;
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th>");
  page.WriteText(Lang(kTextId));
  page.WriteMarkup("</th><th></th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th>");
  if (grp_equip) {
    page.WriteMarkup("<th width=\"4%\">");
    page.WriteText(Lang(kTextEnabled));
    page.WriteMarkup("</th><th></th>");
  }
  page.WriteMarkup("</tr>\r");
  // This list stays in number order; the session's sort choice applies to the set editor's matrix
  // only.
  const std::vector<TNodAttrib*> members = FolderMembers(&folder, true);
  // 78 units are kept for the parts around the table and each row counts as 22. A window height of
  // 78 or less, such as 0, would leave no room to divide, so 20 rows are taken instead.
  int32_t rows = page.WindowHeight > 78 ? THTMLBuffer::RowsForHeight(page.WindowHeight - 78, 22) : 20;
  // The lower bound of 1 keeps the page size from becoming zero. The item count is the list's
  // size, because the loop below asks ItemOnPage once for each member of that list.
  page.SetupPaging(int32_t(members.size()), rows < 1 ? 1 : rows);
  for (TNodAttrib* member : members) {
    if (!page.ItemOnPage()) continue;
    page.WriteMarkup("<tr><td align=\"center\">");
    page.WriteText(IntToTextPadded(member->Number(), grp_equip ? 3 : 1));
    page.WriteMarkup("</td>");
    page.WriteToolLinkCell(member, 0, {}, member->IconID(), member->LabelID(), {});
    page.WriteMarkup("<td>");
    TNod* title = member->PropertyNode(kAttribPropTitle);
    // The caption of a class group is shown as plain text even to a viewer who may edit, as is
    // that of a member without a title node.
    if (member->IsClassGroup() || title == nullptr)
      page.WriteText(member->GetCaption());
    else if (edit && page_access::MayChange(page, *title))
      page.WriteNodInput(kAttribTitleMax, false, {}, false, {}, {}, title);
    else
      page.WriteText(member->GetCaption());
    page.WriteMarkup("</td>");
    if (grp_equip) {
      page.WriteMarkup("<td align=\"center\">");
      page.WriteNodCheckBox(page.CanEdit && page_access::MayChange(page, *member), member);
      page.WriteMarkup("</td><td>");
      page.WriteLibImageHint(member->IconID(), GetLangText(member->LabelID()));
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("</tr>\r");
  }
  page.WritePagerRow();
  page.WriteMarkup("</table>");
}

void WriteSummary(THTMLBuffer& page, TNodAttribFolder& folder) {
  page.BeginForm(Lang(kTextAttributes), folder.IconID(), false, true, 0, page.Arg, &folder);
  page.BeginTitledFrame(kTextParameters, 0);
  // The folder node itself is the value being shown or edited: its text is its member count, which
  // WriteAttribFolderPage also sets through SetText. A family without a folder gets no row.
  auto row = [&](uint32_t label, TNod* counted) {
    if (counted == nullptr) return;
    const bool edit = page.CanEdit && page_access::MayChange(page, *counted);
    page.BeginLabelRow(Lang(label), 0);
    if (edit)
      page.WriteNodInput(5, false, {}, false, {}, {}, counted);
    else
      page.WriteText(counted->AsText());
    page.EndLabelRow();
  };
  row(kTextGroupCount, TNodAttribFolderGroup::Instance());
  row(kTextEquipmentCount, TNodAttribFolderEquipment::Instance());
  page.EndTitledFrame();
}

}  // namespace

// Leaves an inner table, row and cell open for the caller's content. EndChoiceRow must follow with
// the same as_label_row, or the tags and the label row will not match.
void BeginChoiceRow(THTMLBuffer& page, std::string_view label, bool as_label_row) {
  if (as_label_row) {
    page.BeginLabelRow(label, 0);
  } else {
    // Without a label row, the caller must already be inside a table row. The second cell opened
    // here stays open after EndChoiceRow, so that the caller can add to it and close it.
    page.WriteMarkup("<td><b>");
    page.WriteText(label);
    page.WriteMarkup("</b>&nbsp;</td><td>");
  }
  page.WriteMarkup("<table><tr><td>");
}

void EndChoiceRow(THTMLBuffer& page, bool as_label_row, bool close_row) {
  page.WriteMarkup("</td></tr></table>");
  // With as_label_row but not close_row, the label row stays open so that another choice can stand
  // beside this one. The caller then has to call EndLabelRow.
  if (as_label_row && close_row)
    page.EndLabelRow();
  else
    page.WriteMarkup("&nbsp;&nbsp;&nbsp;&nbsp;");
}

// An empty URL from MenuChoiceURL is the sign that the menu has no entry for the node, and the
// plain node link is used. A null node writes nothing.
void WriteMenuNodeLink(THTMLBuffer& page, const TNod* menu_folder, const TNod* node) {
  if (node == nullptr) return;
  const std::string url = MenuChoiceURL(page, menu_folder, node);
  if (!url.empty())
    page.WriteLink(url, {}, "WChoice", node->IconID(), node->LabelID(), false, 0);
  else
    page.WriteNodLink(node, 0, {}, {}, {}, node->IconID(), node->LabelID());
}

void HtmlAttribMemberSelectRow(THTMLBuffer& page, TNodAttribFolder* folder, TNod* value_node,
                               TNodPropAttribSet* filter, bool editable, bool offer_none,
                               uint32_t label_id, bool as_label_row, bool close_row) {
  if (value_node == nullptr) return;
  const std::string label =
      label_id != 0 ? Lang(label_id) : folder != nullptr ? folder->GetCaption() : std::string();
  const int32_t value = TextToIntLoose(value_node->AsText());
  // Zero is a valid member number; only negative values mean that no member is chosen.
  TNod* chosen = value >= 0 && folder != nullptr ? AttribMemberNode(folder, value) : nullptr;
  // A node of another type counts as no choice, so the last cell shows the folder icon instead of
  // a link.
  if (chosen != nullptr && NodCast<TNodAttrib>(chosen) == nullptr) chosen = nullptr;
  // The choice is offered only where the value may be written.
  const bool edit = editable && page.CanEdit && page_access::MayChange(page, *value_node);
  BeginChoiceRow(page, label, as_label_row);
  if (edit) {
    TAttribSet allowed;
    // The set is filled and consulted only with a filter. A filter holding 2 and 5, for example,
    // reduces the options to those two members, besides the "---" entry.
    if (filter != nullptr) filter->GetSet(allowed);
    page.BeginSelect(1, 0, false, {}, false, value_node->FullPath());
    if (offer_none) page.WriteOption("-1", "---", {}, value < 0);
    for (TNodAttrib* member : FolderMembers(folder, true)) {
      if (filter != nullptr && !AttribSetHas(allowed, member->Number())) continue;
      page.WriteOption(IntToText(member->Number()), member->GetCaption(), {},
                       member->Number() == value);
    }
    page.EndSelect();
  } else if (chosen != nullptr) {
    page.WriteText(chosen->GetCaption());
  }
  page.WriteMarkup("</td><td>");
  if (chosen != nullptr)
    WriteMenuNodeLink(page, TNodAttribFolderSet::Instance(), chosen);
  else
    page.WriteLibImage(folder != nullptr ? folder->IconID() : kIconGroupFolder);
  EndChoiceRow(page, as_label_row, close_row);
}


void HtmlAttribSetRow(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                      bool editable, uint32_t label_id, uint32_t prompt_id, const TNod* owner) {
  if (property == nullptr) return;
  const std::string label =
      label_id != 0 ? Lang(label_id) : folder != nullptr ? folder->GetCaption() : std::string();
  page.BeginLabelRow(label, 0);
  page.WriteMarkup("<table><tr><td>");
  const uint32_t icon = folder != nullptr ? folder->IconID() : kIconGroupFolder;
  if (editable && folder != nullptr) {
    // Without an owner the prompt stays empty, and WriteSetEditor then uses the folder's caption
    // as its title.
    const std::string prompt =
        owner != nullptr ? Lang(prompt_id) + " \"" + owner->GetCaption() + "\"" : std::string();
    const int32_t members = AttribFamilyMemberCount(AttribSetFamily(property));
    // Rounds up to whole rows to size the window: 12 members give (12 + 4) / 5 = 3 rows and a
    // height of 22 * 3 + 50 = 116. The cap at 20 rows matches the editor's page size, so the
    // height does not pass 490.
    int32_t rows = (members + kMatrixColumns - 1) / kMatrixColumns;
    rows = rows > kEditorRowsPerPage ? kEditorRowsPerPage : rows;
    // The link carries only the property's path. The editor resolves it again and tests the
    // viewer's rights itself, so the editable argument here decides no more than whether the link
    // is offered.
    page.WriteNodPopupLink(folder, kArgSetEditor,
                           QueryPair("LINK", property->FullPath()) + QueryPair("PROMPT", prompt),
                           {}, "WAttribSet", icon, 0, 1000, 22 * rows + 50, false, false);
  } else {
    page.WriteLibImage(icon);
  }
  page.WriteMarkup("</td><td><i>");
  TAttribSet set;
  property->GetSet(set);
  page.WriteText(AttribSetCaptionText(folder, set, 100));
  page.WriteMarkup("</i></td></tr></table>");
  page.EndLabelRow();
}

// Writes only the inside of a table, so the caller supplies the table tags. SetupPaging must have
// been called with the number of matrix rows, as HtmlMemberMatrix does, because paging here counts
// rows and not members.
void WriteMemberMatrix(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                       bool editable, bool allow_class_groups, bool by_number) {
  page.WriteMarkup("<colgroup>");
  for (int k = 0; k < kMatrixColumns; ++k) page.WriteMarkup("<col width=\"20%\">");
  page.WriteMarkup("</colgroup>");
  // The column group is already written at this point, so a null property leaves an empty table
  // with its column layout.
  if (property == nullptr) return;
  TAttribSet set;
  property->GetSet(set);
  const std::vector<TNodAttrib*> members = FolderMembers(folder, by_number);
  const int32_t rows = (int32_t(members.size()) + kMatrixColumns - 1) / kMatrixColumns;
  for (int32_t r = 0; r < rows; ++r) {
    if (!page.ItemOnPage()) continue;
    page.WriteMarkup(by_number ? "<tr height=\"20px\">" : "<tr height=\"5px\">");
    for (int32_t c = 0; c < kMatrixColumns; ++c) {
      // Members fill the matrix row by row: row 2, column 3 holds index 2 * 5 + 3 = 13, the
      // fourteenth member.
      const size_t i = size_t(r * kMatrixColumns + c);
      if (by_number)
        page.WriteMarkup(
            "<td style=\"white-space: normal; word-break: break-all; text-overflow: ellipsis; "
            "max-width: 20%; overflow: hidden;\">");
      else
        page.WriteMarkup("<td>");
      // The last row may be partly filled. With 12 members there are 15 cells, and the last three
      // are written empty to keep the columns aligned.
      if (i < members.size()) {
        TNodAttrib* member = members[i];
        // Class groups are still shown with their state when they are not allowed to be changed;
        // only their boxes are disabled.
        const bool enabled = editable && (allow_class_groups || !member->IsClassGroup());
        // The key holds the member's number and not its position, so a posted box reaches the
        // right member whatever the sort order or page.
        page.WriteCheckBox(FieldKey(uint16_t(member->Number()), 0), member->GetCaption(), enabled,
                           AttribSetHas(set, member->Number()));
      }
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("</tr>\r");
  }
  page.WritePagerRow();
}

void HtmlMemberMatrix(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                      std::string_view title, int32_t rows_per_page, bool editable,
                      bool allow_class_groups) {
  const int32_t members = folder != nullptr ? folder->MemberCount() : 0;
  // Must come before WriteMemberMatrix, which asks ItemOnPage for each row. The rounding up is the
  // same in both places: 101 members make 21 rows, so with 20 rows a page the last member falls on
  // page two.
  page.SetupPaging((members + kMatrixColumns - 1) / kMatrixColumns,
                   rows_per_page < 1 ? 1 : rows_per_page);
  page.WriteMarkup("<table width=\"100%\" height=\"100%\"><tr><td>");
  if (folder != nullptr) page.WriteLibImage(folder->IconID());
  page.WriteMarkup("&nbsp;&nbsp;<b>");
  // The view of the caption is made inside the call on purpose. If GetCaption returns a string by
  // value, that string lives only until the end of this statement, so the view must not be kept in
  // a variable.
  page.WriteText(title.empty() && folder != nullptr ? std::string_view(folder->GetCaption())
                                                    : title);
  page.WriteMarkup("</b></td></tr><tr><td height=\"100%\" valign=\"top\"><table width=\"100%\">");
  WriteMemberMatrix(page, folder, property, editable, allow_class_groups,
                    page.GetSessVarBool(kSortVar, true));
  page.WriteMarkup("</table></td></tr></table>");
}

void HtmlAttribSetPost(THTMLBuffer& page, TNod* node) {
  TNodPropAttribSet* property = NodCast<TNodPropAttribSet>(node);
  TAttribSet copy;
  AttribSetClear(copy);
  // The copy starts from the stored set, so a member for which no field is posted, such as one on
  // another page of the matrix, keeps its state.
  if (property != nullptr) property->GetSet(copy);
  bool store = false;
  std::string value;
  uint8_t code = 0;
  // The post is read from the start whatever was read before, and rewound again after the loop for
  // later readers.
  page.Seek(0);
  while (page.NextCommand(value, 255, code)) {
    // These two change the property directly. Leaving the loop with store false keeps the ticks
    // read so far from overwriting that result.
    if (code == kCmdClearAll || code == kCmdSelectAll) {
      if (property != nullptr) {
        if (code == kCmdClearAll)
          property->ClearAll();
        else
          property->SelectAll();
      }
      store = false;
      break;
    }
    // Toggling the sort drops ticks that were not yet stored. It needs no property, as it changes
    // only the session.
    if (code == kCmdToggleSort) {
      page.SetSessVarBool(kSortVar, !page.GetSessVarBool(kSortVar, true));
      store = false;
      break;
    }
    if (code == kCmdFieldKey) AttribSetInclude(copy, page.FieldCodeA, TextToBoolLoose(value));
    // Only noted here, as box fields may still follow the button in the post; the set is stored
    // once, after the loop.
    if (code == kCmdStore) store = true;
  }
  page.Seek(0);
  if (store && property != nullptr) property->StoreSet(copy);
}

void WriteAttribFolderPage(TNod& node, THTMLBuffer& page) {
  TNodAttribFolder* folder = NodCast<TNodAttribFolder>(&node);
  if (folder == nullptr) return;
  if (page.Arg == kArgSetEditor) {
    WriteSetEditor(page, *folder);
    return;
  }
  const bool grp_equip = NodCast<TNodAttribFolderGrpEquip>(folder) != nullptr;
  // Members can be added and removed only on the group and equipment lists, so a code 1 or 2
  // posted to another view of the folder changes no count.
  const bool counts = grp_equip && (page.Arg == 2 || page.Arg == 3);
  // Posted titles, in-service boxes and counts are applied on the way.
  ForEachPostedCommand(page, [&](uint8_t code, const std::string&) {
    if (counts && MayChange(page, *folder) && (code == 1 || code == 2)) {
      // The family grows or shrinks by writing a new count as the folder's text: with 12 members,
      // code 1 writes 13 and code 2 writes 11.
      const int32_t n = folder->MemberCount() + (code == 1 ? 1 : -1);
      folder->SetText(IntToText(n));
    }
    return true;
  });
  page.Clear();
  // Arguments outside 2 to 5 show the summary; the editor's argument 1 has already been handled
  // above.
  if (page.Arg < 2 || page.Arg > 5) {
    WriteSummary(page, *folder);
    return;
  }
  page.SetCompact();
  if (counts && page.CanEdit) {
    page.AddTitleSubmitButton(kPicAdd, Lang(kTextAdd), 1);
    page.AddTitleSubmitButton(kPicRemove, Lang(kTextDelete), 2);
  }
  page.BeginForm(folder->GetCaption(), folder->IconID(), false, true, 0, page.Arg, folder);
  WriteMemberList(page, *folder);
}

namespace {

constexpr uint32_t kTextGroupsUsers = 50611;
constexpr uint32_t kTextAddGroupUsers = 50833;
constexpr uint32_t kTextRemoveGroupUsers = 51103;
constexpr uint32_t kTextGroupsRess = 50724;
constexpr uint32_t kTextAddGroupRess = 51376;
constexpr uint32_t kTextRemoveGroupRess = 51613;
constexpr uint32_t kTextClassRess = 52350;
constexpr uint32_t kTextAddClassRess = 51858;
constexpr uint32_t kTextRemoveClassRess = 52101;
// The position counts: entry k labels the member page's commands 1 + 2k and 2 + 2k, so reordering
// the texts would put them on the wrong commands.
constexpr uint32_t kTextRightKinds[4] = {3313, 11579, 15850, 8076};
// The value posted with this code is kept in the session as "AttribSite" and handed to RunCommand
// with each bulk command.
constexpr uint8_t kCmdSiteName = 25;

// A bulk-command button: the field code 7 key with first number 1.
void WriteCommandButton(THTMLBuffer& page, int command, std::string_view caption) {
  // The caption goes into raw markup as an attribute value and therefore has to be escaped.
  // WriteAttribMemberPage parses the key back into 1 and the command number.
  page.WriteMarkup("<input type=\"submit\" name=\"" + FieldKey(1, uint16_t(command)) +
                   "\" value=\"" + HtmlEscapeText(caption) + "\">");
}

}  // namespace

// Reads the post twice: first for navigation and the "AttribSite" value, then for bulk commands.
// The page itself is written only when no navigation was asked for.
void WriteAttribMemberPage(TNod& node, THTMLBuffer& page) {
  TNodAttrib* member = NodCast<TNodAttrib>(&node);
  if (member == nullptr) return;
  const bool may_change = MayChange(page, node);
  TNod* shown = nullptr;
  int32_t shown_arg = 0;
  ForEachPostedCommand(page, [&](uint8_t code, const std::string& value) {
    if (code == kCmdBack) {
      shown = member->Parent();
      shown_arg = 2;
    } else {
      shown = NeighbourOfClass(*member, TNodAttrib::StaticClass(), code);
    }
    if (code == kCmdSiteName) page.SetSessVarStr("AttribSite", value);
    // Ends the reading as soon as a node to show is found.
    return shown == nullptr;
  });
  if (shown != nullptr) {
    // Returning here means that a post which navigates away runs no bulk command.
    page.WriteRedirect(shown, shown_arg, {});
    return;
  }
  if (may_change) {
    std::string name, value;
    // The first pass has moved through the post, so it is rewound before the names are read again.
    page.Seek(0);
    while (page.NextPair(name, value)) {
      uint16_t a = 0, b = 0;
      // Only keys with first number 1 are command buttons; the second number is the command, so a
      // key made from 1 and 11 runs command 11.
      if (!ParseFieldKey(name, a, b) || a != 1) continue;
      // The first pass has already stored a posted "AttribSite" value, so a command in the same
      // request works with the new one.
      member->RunCommand(b, page.GetSessVarStr("AttribSite", {}), int8_t(page.UserLevel));
    }
    page.Seek(0);
  }

  page.Clear();
  page.BeginForm(ObjectTitle(*member), member->IconID(), false, true, 0, page.Arg, member);
  const bool is_class = NodCast<TNodAttribClass>(member) != nullptr;
  page.BeginIconPanel(FamilyPicture(*member));
  page.BeginTitledFrame(kTextParameters, 0);
  if (page.CanEdit && !is_class)
    page.WriteNodCheckBoxRow(Lang(kTextInService), true, member);
  // The title: read-only for a class group, whose caption is the class's.
  if (member->IsClassGroup())
    page.WriteTextRowId(kTextLegend, member->GetCaption());
  else
    page.WritePropInputRowId(kTextLegend, kAttribPropTitle, kAttribTitleMax);
  page.WriteTextRowId(kTextId, IntToTextPadded(member->Number(), is_class ? 1 : 3));
  page.EndTitledFrame();
  if (is_class) {
    page.BeginTitledFrame(kTextEventsColour, 0);
    page.WriteColorPickerId(kAttribPropColorBegin, kTextJrnlAppear, true, false, 1, true);
    page.WriteColorPickerId(kAttribPropColorEnd, kTextJrnlDisappear, false, false, 1, true);
    page.WriteColorPickerId(kAttribPropColorOneShot, kTextJrnlPulse, false, true, 1, true);
    page.EndTitledFrame();
  }
  page.EndIconPanel();
  if (!page.CanEdit) return;
  // Equipment is neither a class nor in the group folder, so its page ends without bulk buttons.
  const bool is_group = !is_class && member->Folder() != nullptr &&
                        NodCast<TNodAttribFolderGroup>(member->Folder()) != nullptr;
  if (is_class) {
    page.BeginFieldset(Lang(kTextClassRess), 0);
    WriteCommandButton(page, 11, Lang(kTextAddClassRess));
    WriteCommandButton(page, 12, Lang(kTextRemoveClassRess));
    page.EndFieldset();
  } else if (is_group) {
    page.BeginFieldset(Lang(kTextGroupsUsers), 0);
    page.WriteText(Lang(kTextAddGroupUsers));
    // The add buttons take the odd commands 1, 3, 5 and 7, and the remove buttons below take 2, 4,
    // 6 and 8. Commands 9 to 12 belong to the other button pairs, so a fifth kind would collide
    // with them.
    for (int k = 0; k < 4; ++k) WriteCommandButton(page, 1 + 2 * k, Lang(kTextRightKinds[k]));
    page.WriteMarkup("<br>");
    page.WriteText(Lang(kTextRemoveGroupUsers));
    for (int k = 0; k < 4; ++k) WriteCommandButton(page, 2 + 2 * k, Lang(kTextRightKinds[k]));
    page.EndFieldset();
    page.BeginFieldset(Lang(kTextGroupsRess), 0);
    WriteCommandButton(page, 9, Lang(kTextAddGroupRess));
    WriteCommandButton(page, 10, Lang(kTextRemoveGroupRess));
    page.EndFieldset();
  }
}


// ---- the attribute tree page ------------------------------------------------------

namespace {

// The tree's links pass these to WriteAttribFolderPage, where 2 and 3 also offer adding and
// removing members.
constexpr int32_t kArgGroupList = 2;
constexpr int32_t kArgEquipmentList = 3;
constexpr int32_t kArgClassList = 4;
// The field key a tree drop posts: field code 7 with the numbers 2 and 1.
constexpr uint16_t kDropFieldA = 2;
// The zone tree is named by the key built from these two numbers, and the post handler looks for
// the same pair. If they differed, a drop would go unnoticed.
constexpr uint16_t kDropFieldB = 1;

// A zone dropped on the zone folder or on another zone moves under it;
// anything else (a node outside the zones, a zone dropped into its own
// subtree) is refused. The toolkit's move checks the token and the levels.
TNodAttribZone* MoveDroppedZone(THTMLBuffer& page, TNodFolderAttribZone& zones,
                                std::string_view text) {
  // The posted text is the dragged path, '^' and the target path; StrField counts its fields from
  // 1.
  const std::string from = StrField(text, 1, '^');
  const std::string to = StrField(text, 2, '^');
  if (page.ServedRoot == nullptr || from.empty() || to.empty()) return nullptr;
  TNodAttribZone* zone = NodCast<TNodAttribZone>(page.ServedRoot->FindByPath(from));
  TNod* target = page.ServedRoot->FindByPath(to);
  if (zone == nullptr || target == nullptr || !zone->IsWithin(&zones)) return nullptr;
  if (target != &zones && NodCast<TNodAttribZone>(target) == nullptr) return nullptr;
  // A zone placed under itself or one of its descendants would form a loop cut off from the
  // folder.
  if (!target->IsWithin(&zones) || target == zone || target->IsWithin(zone)) return nullptr;
  // A drop on the present parent changes nothing, so it is not passed on as a move.
  if (!MayChange(page, *zone) || target == zone->Parent()) return nullptr;
  TreeDropMoveNod(page, text);
  // The parent is looked at again after the move, so a move that did not take place returns null
  // and the zone is not selected as moved.
  return zone->Parent() == target ? zone : nullptr;
}

void AddZoneItems(const THTMLBuffer& page, THTMLTree& tree, TTreeItem* parent, TNod* under,
                  const TNod* selected, int8_t level) {
  TNod* cursor = nullptr;
  while (under->NextChildOfClass(cursor, TNodAttribZone::StaticClass())) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(cursor);
    // A zone above the viewer's level is left out together with everything below it, because the
    // recursion is skipped too.
    if (zone == nullptr || level < zone->ViewLevel()) continue;
    const std::string caption = zone->Title().empty() ? zone->DisplayName() : zone->Title();
    // The last flag but one of the item is set on the ancestors of the selected zone, not on the
    // zone itself, so that the path down to it can be shown open.
    TTreeItem* item = tree.AddItem(
        parent, caption, NodPathURL(page, zone, 0), THTMLTree::IconOf(zone), zone == selected,
        selected != nullptr && selected != zone && selected->IsWithin(zone), zone->FullPath(), 0);
    AddZoneItems(page, tree, item, zone, selected, level);
  }
}

}  // namespace

std::string WriteAttribTreePage(TNod& node, THTMLBuffer& page) {
  if (NodCast<TNodAttribFolderSet>(&node) == nullptr) return {};
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  TNod* selected = nullptr;
  if (zones != nullptr) {
    const std::string drop_key = FieldKey(kDropFieldA, kDropFieldB);
    ForEachPostedCommand(page, [&](uint8_t code, const std::string& value) {
      // Other fields can share the same code, so both numbers are compared. With several drops in
      // one post, the last zone moved becomes the selection.
      if (code == kCmdFieldKey && page.FieldCodeA == kDropFieldA &&
          page.FieldCodeB == kDropFieldB)
        if (TNod* moved = MoveDroppedZone(page, *zones, value)) selected = moved;
      return true;
    });
  }
  // "ITEM" is read from the attribute folder when the request names no
  // page node.
  if (selected == nullptr) {
    // ItemNod works from the page node, so the attribute folder stands in for a missing one during
    // the two lookups and the old value is then put back.
    TNod* const page_node = page.PageNode;
    if (page.PageNode == nullptr) page.PageNode = &node;
    selected = page.ItemNod(TNodAttrib::StaticClass());
    if (selected == nullptr) selected = page.ItemNod(TNodAttribZone::StaticClass());
    page.PageNode = page_node;
    // "ITEM" comes from the request, so a node outside this folder or one the viewer may not see
    // is dropped as if nothing had been selected.
    if (selected != nullptr &&
        (!selected->IsWithin(&node) || !page_access::MayView(page, *selected)))
      selected = nullptr;
  }
  const int8_t level = int8_t(page.UserLevel);
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlide(kTextAttributes, node.IconID(), true, 0, true);
  auto* tree = new THTMLTree(&page, &node, nullptr, "Att", "WMain", false, false);
  auto family = [&](TNodAttribFolder* folder, uint32_t title, int32_t arg) {
    if (folder == nullptr || !page_access::MayView(page, *folder)) return;
    // A family is opened only when the selected node is its direct child; a selected zone leaves
    // these branches closed.
    const bool open = selected != nullptr && selected->Parent() == folder;
    TTreeItem* top = tree->AddItem(nullptr, Lang(title), NodPathURL(page, folder, arg),
                                   THTMLTree::IconOf(folder), false, open, folder->FullPath(), 0);
    for (TNodAttrib* member : FolderMembers(folder, true)) {
      if (level < member->ViewLevel()) continue;
      tree->AddItem(top, member->GetCaption(), NodPathURL(page, member, 0),
                    THTMLTree::IconOf(member), member == selected, false, member->FullPath(), 0);
    }
  };
  family(TNodAttribFolderGroup::Instance(), kTextGroups, kArgGroupList);
  // An installation without equipment gets no empty branch, while groups and classes are listed
  // even when they have no members.
  if (TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
      equipment != nullptr && equipment->MemberCount() > 0)
    family(equipment, kTextEquipments, kArgEquipmentList);
  family(TNodAttribFolderClass::Instance(), kTextClasses, kArgClassList);
  tree->Render();
  if (zones != nullptr && page_access::MayView(page, *zones)) {
    // Zones are dragged onto one another (or the folder) in this tree.
    auto* zone_tree = new THTMLTree(&page, &node, nullptr, FieldKey(kDropFieldA, kDropFieldB),
                                    "WMain", false, page.CanEdit);
    TTreeItem* top =
        zone_tree->AddItem(nullptr, zones->GetCaption(), NodPathURL(page, zones, 0),
                           THTMLTree::IconOf(zones), false, true, zones->FullPath(), 0);
    AddZoneItems(page, *zone_tree, top, zones, selected, level);
    zone_tree->Render();
  }
  page.EndSlide();
  page.EndSlidePanel();
  return selected != nullptr ? "#" : std::string();
}

namespace {

void RegisterAttribFolderMenuEntries(TNod& folder) {
  RegisterGUIMenuItem(0x0200, 3, 1, kTextAttributes, &folder, 0, false, nullptr);
}

}  // namespace

// The three page writers cast their node again and write nothing for another type, so each must be
// registered for the class it expects or its page stays empty.
void RegisterAttribPages() {
  AddGUIMenuEntries(TNodAttribFolderSet::StaticClass(), &RegisterAttribFolderMenuEntries);
  RegisterNodePage(TNodAttrib::StaticClass(), WriteAttribMemberPage);
  RegisterNodePage(TNodAttribFolder::StaticClass(), WriteAttribFolderPage);
  RegisterNodeTreePage(TNodAttribFolderSet::StaticClass(), WriteAttribTreePage);
}
