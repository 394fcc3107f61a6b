/*
 * Serves the page of a set of nodes and the page of the folder that holds the sets. Both page
 * functions work in two phases: they first carry out what the request asks for, then clear the
 * buffer and write the page from the resulting state. The page argument names either a view or an
 * operation, and operations are turned back into a view before anything is shown. The two grid
 * classes list the members of a set and the sets of the folder; their links and fields come back
 * to the same page functions as query keys, arguments and posted codes.
 */
#include "web/pages/set_pages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/node_set.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/pages/zone_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

using namespace set_pages;

namespace {

constexpr uint32_t kTextEmptySet = 106351;
constexpr uint32_t kTextImportTitle = 3751;  // "Import" (kTextImport is "Importer")
constexpr int32_t kFieldCaption = 1;
constexpr int32_t kFieldName = 2;
constexpr uint16_t kFolderRowHeight = 30;

constexpr uint32_t kTextItems = 6506;
constexpr uint32_t kTextObjectSearch = 105785;
constexpr uint32_t kTextResourceSearch = 106100;
constexpr uint32_t kTextSetUse = 106512;
constexpr uint32_t kTextDisplayInStatusMenu = 106601;  // labels of UseIE, UsePPC, UseProcess
constexpr uint32_t kTextDisplayOnPocketPC = 106746;
constexpr uint32_t kTextUsedByScript = 106885;
constexpr uint32_t kTextObjectFilter = 105706;
constexpr uint32_t kTextRootObject = 105945;
constexpr uint32_t kTextObjectType = 105872;
constexpr uint32_t kTextResourceFilter = 106012;
constexpr uint32_t kTextRootResource = 106278;
constexpr uint32_t kTextResourceType = 106197;
constexpr uint32_t kTextDisabled = 17157;
constexpr uint32_t kTextRunningAction = 106434;
constexpr uint32_t kPicImport = 2258091;
constexpr uint32_t kPicExplorer = 158810;
constexpr uint32_t kPicStop = 162197;
constexpr uint32_t kPicUp = 11574;
constexpr uint32_t kPicDown = 11650;

// The resource title, property 3 of every resource.
constexpr int32_t kRessPropTitle = 3;
// Class ids offered by the class choice of the searches.
constexpr int32_t kClassIdsListed = 1024;
constexpr int32_t kMembersPerPage = 20;

// Values of page.Arg on the set page. 0 to 4 and 8 are views; 5, 6, 7 and 9 are operations that
// WriteSetPage carries out before it shows anything. The posted command codes below are a separate
// number range: argument 2 is the object search, command 2 adds the matches of a filter.
constexpr int32_t kArgMembers = 0;
constexpr int32_t kArgParameters = 1;
constexpr int32_t kArgObjectSearch = 2;
constexpr int32_t kArgResourceSearch = 3;
constexpr int32_t kArgRunning = 4;
constexpr int32_t kArgEmpty = 5;
constexpr int32_t kArgMoveUp = 6;
constexpr int32_t kArgMoveDown = 7;
constexpr uint8_t kCmdStopAction = 1;
constexpr uint8_t kCmdFilterAdd = 2;
constexpr uint8_t kCmdFilterRemove = 3;
constexpr int32_t kArgImportForm = 8;
constexpr int32_t kArgImport = 9;
constexpr uint8_t kCmdNewSet = 13;

// Builds the export in a memory buffer and sends it as a csv download in place of a page, so the
// caller must return right after it.
void WriteExport(THTMLBuffer& page, TNodSet& set) {
  TBuffer text;
  set.ExportCsv(text);
  WriteTextDownload(page, Lang(kTextSet), true, "csv", text.View());
}

bool EndsWithCsv(std::string_view name) {
  // The size test has to come first: for a name of three characters, size() - 4 would wrap to a
  // huge position and substr would throw.
  return name.size() >= 4 && StrSameText(name.substr(name.size() - 4), ".csv");
}

// The row a node is dropped on: the dropped path goes as "NOD" in a POST
// that carries the session's token.
void WriteDropRow(THTMLBuffer& page, TNodSet& set) {
  HtmlDropPostRow(page, page.NodURL(&set, kArgMembers, "NOD="), 9);
}

// A posted member title (field code 7, the member's node id in eight
// digits): only for a resource that is a member of the set, with the
// member's edit level.
void ApplyMemberTitle(THTMLBuffer& page, TNodSet& set, const std::string& value) {
  // The eight digits arrive as two halves. The member grid names the field of node 12345
  // "C_00012345", and 1 * 10000 + 2345 gives 12345 again.
  const int32_t id = int32_t(page.FieldCodeA) * 10000 + int32_t(page.FieldCodeB);
  if (id < 1 || page.ServedRoot == nullptr) return;
  TNod* member = page.ServedRoot->FindByID(id);
  // The id comes from the request, so it could name any node of the tree; these tests narrow it to
  // resources in this set that the user's level may edit.
  if (member == nullptr || !IsResource(member) || !set.HasMember(member) ||
      page.UserLevel < member->EditLevel())
    return;
  if (TNod* title = member->PropertyNode(kRessPropTitle))
    title->SetText(StrLeft(value, kSetTitleMax));
}

// Moves a member one place in the member list (arguments 6 and 7).
void MoveMember(TNodSet& set, TNod* member, bool up) {
  TObjList* list = set.MemberList();
  // The membership test matters because the member was looked up by a path from the request and
  // may exist without being in this set.
  if (list == nullptr || member == nullptr || !set.HasMember(member)) return;
  if (up)
    list->MoveUp(member);
  else
    list->MoveDown(member);
}

// A class choice of FilterVODClass: every registered class, or the
// resource classes only.
void WriteClassPickerRow(THTMLBuffer& page, TNodSet& set, uint32_t label_id, bool resources) {
  TNod* prop = set.PropertyNode(kSetPropFilterVODClass);
  if (prop == nullptr) return;
  page.BeginLabelRow(Lang(label_id), 0);
  const bool edit = page.CanEdit && page_access::MayChange(page, *prop);
  page.BeginSelect(1, 0, !edit, {}, false, prop->FullPath());
  page.WriteOption("0", "---", {}, set.FilterVODClass() == 0);
  // If the resource class cannot be found, the resource-only choice skips every class and offers
  // just "---".
  const TNodClass* ress = ResourceClass();
  std::vector<const TNodClass*> seen;
  for (int32_t id = 1; id < kClassIdsListed; ++id) {
    const TNodClass& cls = NodClassByID(id);
    // Ids that lead to the plain base class, and classes without a label, have nothing to offer as
    // a choice.
    if (&cls == &TNod::StaticClass() || cls.Descriptor().Label == 0) continue;
    if (resources && (ress == nullptr || !cls.InheritsFrom(*ress))) continue;
    // Several ids can lead to the same class; the class is listed once, under its lowest id.
    if (std::find(seen.begin(), seen.end(), &cls) != seen.end()) continue;
    seen.push_back(&cls);
    page.WriteOption(IntToText(id), GetLangText(cls.Descriptor().Label), {},
                     set.FilterVODClass() == id);
  }
  page.EndSelect();
  page.EndLabelRow();
}

// These buttons post commands 2 and 3, which WriteSetPage obeys only when the page argument is one
// of the two searches.
void WriteFilterButtons(THTMLBuffer& page) {
  page.WriteRuleRow();
  page.WriteTwoButtonRow({}, 120, kCmdFilterAdd, Lang(kTextAdd), kCmdFilterRemove,
                         Lang(kTextDelete));
}

void WriteParameters(THTMLBuffer& page, TNodSet& set) {
  page.BeginTitledFrame(kTextSet, 0);
  page.WritePropInputRowId(kTextLegend, kSetPropTitle, 63);
  page.EndTitledFrame();
  page.BeginTitledFrame(kTextSetUse, 0);
  const bool edit = page.CanEdit;
  page.WriteNodCheckBoxRow(Lang(kTextDisplayInStatusMenu), edit, set.PropertyNode(kSetPropUseIE));
  page.WriteNodCheckBoxRow(Lang(kTextDisplayOnPocketPC), edit, set.PropertyNode(kSetPropUsePPC));
  page.WriteNodCheckBoxRow(Lang(kTextUsedByScript), edit, set.PropertyNode(kSetPropUseProcess));
  page.EndTitledFrame();
}

// Root, class and legend are the same set properties as on the resource search tab, so a value
// entered on one tab also shows on the other.
void WriteObjectSearch(THTMLBuffer& page, TNodSet& set) {
  page.BeginTitledFrame(kTextObjectFilter, 0);
  page.WritePathPropRowId(kTextRootObject, kSetPropFilterRoot, 50);
  WriteClassPickerRow(page, set, kTextObjectType, false);
  page.WritePropInputRowId(kTextLegend, kSetPropFilterLibelle, 50);
  WriteFilterButtons(page);
  page.EndTitledFrame();
}

// Extends the object search with filters that suit resources: the enabled state and the attribute
// families. The class list is limited to resource classes.
void WriteResourceSearch(THTMLBuffer& page, TNodSet& set) {
  page.BeginTitledFrame(kTextResourceFilter, 0);
  page.WritePathPropRowId(kTextRootResource, kSetPropFilterRoot, 50);
  WriteClassPickerRow(page, set, kTextResourceType, true);
  page.WritePropInputRowId(kTextLegend, kSetPropFilterLibelle, 50);
  HtmlEnabledFilterRow(page, kTextEnabled, set.PropertyNode(kSetPropFilterRessEnabled));
  const bool edit = page.CanEdit;
  auto row = [&](uint8_t family, int32_t n, uint32_t label) {
    HtmlAttribSetRow(page, AttribFamilyFolder(family),
                     NodCast<TNodPropAttribSet>(set.PropertyNode(n)), edit, label, label, &set);
  };
  row(kAttribFamilyGroup, kSetPropFilterGroup, kTextGroups);
  row(kAttribFamilyClass, kSetPropFilterClass, kTextClasses);
  // The equipment row appears only if that family has members and a folder; the group and class
  // rows are written without such a test.
  if (AttribFamilyMemberCount(kAttribFamilyEquipment) > 0 &&
      AttribFamilyFolder(kAttribFamilyEquipment) != nullptr)
    row(kAttribFamilyEquipment, kSetPropFilterEquipment, kTextEquipments);
  WriteFilterButtons(page);
  page.EndTitledFrame();
}

// Stands in for the other tabs while an action runs on the set. The stop button follows CanEdit,
// but WriteSetPage also asks for the installer level before it stops the action.
void WriteRunningAction(THTMLBuffer& page) {
  page.BeginFormTable(0, 0);
  page.WriteMarkup("<tr><td>");
  page.WriteText(Lang(kTextRunningAction) + "...");
  page.WriteMarkup("</td><td>");
  page.WriteImageButton(kCmdStopAction, kPicStop, page.CanEdit, 0);
  page.WriteMarkup("</td></tr>");
  page.EndTable();
}

}  // namespace

// ---- the member grid ----------------------------------------------------------

THTMLGridSet::THTMLGridSet(THTMLBuffer* page, TNod* list_node, int32_t page_size)
    : THTMLGrid(page, list_node, nullptr, page_size, false, 0, kFieldKind), ListNode(list_node) {
  // Fixed once here, because the headings and the cells of WriteRow must agree: eight columns when
  // editing, six otherwise. The extra two are the move arrows and the remove cell.
  Editing = page != nullptr && page->CanEdit && page->UserLevel >= kUserLevelInstaller;
  AddColumn(-1, 2, "ID", false, false, kFieldId);
  if (Editing) AddColumn(-1, 2, "", false, false, 100);
  AddColumn(-1, 2, "", false, false, 101);
  AddColumn(-25, 1, Lang(kTextKind), true, true, kFieldKind);
  AddColumn(-25, 1, Lang(kTextLegend), true, true, kFieldLegend);
  AddColumn(-20, 1, Lang(kTextAddress), false, false, kFieldAddress);
  AddColumn(-10, 1, Lang(kTextValue), false, false, kFieldValue);
  if (Editing) AddColumn(-1, 2, "", false, false, 102);
}

// Digits is the width of the largest row number: with 120 members it is 3, so WriteRow pads the
// seventh row to "007". Members are counted from 1.
void THTMLGridSet::Fill() {
  TNodSet* set = NodCast<TNodSet>(ListNode);
  if (set == nullptr) return;
  const int32_t count = set->MemberCount();
  Digits = int(IntToText(count).size());
  NeedRowList(count);
  for (int32_t n = 1; n <= count; ++n) AddRow(set->Member(n));
}

// Gives the text of the kind, legend and address columns. The value is not among them: WriteRow
// reads it, behind a check of the view right.
std::string THTMLGridSet::GetCellText(void* row, int32_t field_id) {
  const TNod* member = static_cast<const TNod*>(row);
  switch (field_id) {
    case kFieldKind: return std::string(GetLangText(member->LabelID()));
    case kFieldLegend: return member->GetCaption();
    case kFieldAddress: return member->FullPath();
    default: return {};
  }
}

int THTMLGridSet::CompareRows(void* a, void* b, int32_t field_id) {
  return CompareRowText(a, b, field_id);
}

void THTMLGridSet::WriteRows(int flag) {
  // The drop row comes first, as on every list that takes dropped nodes.
  if (THTMLBuffer* page = Buffer(); page != nullptr && Editing)
    if (TNodSet* set = NodCast<TNodSet>(ListNode)) WriteDropRow(*page, *set);
  THTMLGrid::WriteRows(flag);
}

// Writes one member as a table row. The cells must keep the order and number of the columns added
// in the constructor, so a cell with nothing to show is still written empty.
void THTMLGridSet::WriteRow(void* row, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* member = static_cast<TNod*>(row);
  if (page == nullptr || member == nullptr) return;
  TNodSet* set = NodCast<TNodSet>(ListNode);
  WriteRowStart();
  page->WriteMarkup("<td align=\"center\" nowrap>");
  page->WriteText(IntToTextPadded(pos, Digits));
  page->WriteMarkup("</td>");
  if (Editing) {
    if (set != nullptr) {
      // WriteSetPage reads this key back for arguments 6 and 7 to find the member to move.
      const std::string item = QueryPair("ITEM", member->FullPath());
      page->WriteMarkup("<td style=\"width:1%;padding:0 5px;\"><NoBR>");
      WritePostImage(*page, kPicUp, {}, page->NodURL(set, kArgMoveUp, item), {});
      WritePostImage(*page, kPicDown, {}, page->NodURL(set, kArgMoveDown, item), {});
      page->WriteMarkup("</NoBR></td>");
    } else {
      page->WriteMarkup("<td></td>");
    }
  }
  const bool resource = IsResource(member);
  // For an editor, a resource gets a link to its own page; other members, and all members for a
  // reader, get the bare icon with the kind as its hint.
  if (resource && Editing) {
    page->WriteToolLinkCell(member, 0, {}, member->IconID(), member->LabelID(), {});
  } else {
    page->WriteMarkup("<td>");
    page->WriteLibImageHint(member->IconID(), GetLangText(member->LabelID()));
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("<td>");
  page->WriteText(GetLangText(member->LabelID()));
  page->WriteMarkup("</td><td>");
  // The title can be typed only for a resource with a positive id: the id is what the field name
  // carries, and ApplyMemberTitle turns away anything below 1. That function also checks the
  // member's own edit level when the title comes back.
  if (resource && Editing && member->NodId() > 0) {
    page->WriteMarkup("<input type=\"text\" size=\"63\" maxlength=\"63\"");
    HtmlNameAttr(*page, "C_" + IntToTextPadded(member->NodId(), 8));
    HtmlAttr(*page, "value", member->GetCaption());
    page->WriteMarkup(">");
  } else {
    page->WriteText(member->GetCaption());
  }
  page->WriteMarkup("</td><td>");
  page->WriteText(member->FullPath());
  page->WriteMarkup("</td><td>");
  // A member the user may not view stays in the list, but its value cell is empty.
  const std::string value = page_access::MayView(*page, *member) ? member->AsText() : std::string();
  page->WriteText(StrRemoveCtrlChars(value));
  page->WriteMarkup("</td>");
  if (Editing) {
    if (set != nullptr)
      page->WriteKillCell(member, set, kArgMembers);
    else
      page->WriteMarkup("<td></td>");
  }
  page->WriteMarkup("</tr>");
}

// ---- the set folder grid ------------------------------------------------------

THTMLGridFolderSet::THTMLGridFolderSet(THTMLBuffer* page, TNodFolderSet* folder)
    : THTMLGrid(page, folder, nullptr, 0, true, 0, 0), folder_(folder) {
  // Depends on the level alone, not on CanEdit. An installer on a page that cannot be edited thus
  // still has the seven columns, and WriteRow fills the last two with empty cells.
  editor_ = page != nullptr && page->UserLevel >= kUserLevelInstaller;
  RowHeight = kFolderRowHeight;
  if (editor_) {
    AddColumn(-1, 2, "", false, false, 100);
    AddColumn(-1, 2, "", false, false, 101);
    AddColumn(0, 1, Lang(kTextLegend), false, false, kFieldCaption);
    AddColumn(-10, 1, Lang(kTextLabel), false, false, kFieldName);
    AddColumn(-1, 2, Lang(kTextItems), false, false, 102);
    AddColumn(-1, 2, "", false, false, 103);
    AddColumn(-1, 2, "", false, false, 104);
  } else {
    AddColumn(-1, 2, "", false, false, 100);
    AddColumn(0, 1, Lang(kTextLegend), false, false, kFieldCaption);
  }
  SearchCols = Lang(kTextLegend) + ", " + Lang(kTextLabel);
}

// Collects the sets the user may view and, during a search, those whose caption or display name
// contains the text. The count given to NeedRowList includes the sets skipped later, so it is an
// upper bound.
void THTMLGridFolderSet::Fill() {
  if (folder_ == nullptr) return;
  const THTMLBuffer* page = Buffer();
  const std::string search = ShowSearch ? SearchText() : std::string();
  NeedRowList(folder_->CountChildrenOfClass(TNodSet::StaticClass()));
  // A null cursor starts the walk at the first set; the loop moves the cursor on by itself.
  TNod* cursor = nullptr;
  while (folder_->NextChildOfClass(cursor, TNodSet::StaticClass())) {
    TNodSet* set = NodCast<TNodSet>(cursor);
    if (set == nullptr || (page != nullptr && !page_access::MayView(*page, *set))) continue;
    if (!search.empty() && !StrContainsText(search, set->GetCaption()) &&
        !StrContainsText(search, set->DisplayName()))
      continue;
    AddRow(set);
  }
}

std::string THTMLGridFolderSet::GetCellText(void* row, int32_t field_id) {
  const TNodSet* set = static_cast<const TNodSet*>(row);
  if (field_id == kFieldCaption) return set->GetCaption();
  if (field_id == kFieldName) return set->DisplayName();
  return {};
}

void THTMLGridFolderSet::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNodSet* set = static_cast<TNodSet*>(row);
  if (page == nullptr || set == nullptr) return;
  WriteRowStart();
  // The standard leading cells: the set's icon linking to its page, the
  // tool link (level 3 and more) and the caption.
  HtmlNodRowCells(*page, uint16_t(pos), 1, set, false, {}, 0, kArgParameters, 0, 0, nullptr,
                  set->GetCaption());
  // A reader's table has just the icon and caption columns, which the leading cells have filled
  // already.
  if (!editor_) {
    page->WriteMarkup("</tr>");
    return;
  }
  page->WriteMarkup("<td>");
  page->WriteText(set->DisplayName());
  page->WriteMarkup("</td><td align=\"center\">");
  page->WriteText(IntToText(set->MemberCount()));
  page->WriteMarkup("</td>");
  if (page->CanEdit) {
    // Argument 4 duplicates and argument 3 deletes on the folder page, both with the set's path as
    // the item.
    const std::string url = page->NodURL(folder_, 4, QueryPair("ITEM", set->FullPath()));
    page->WriteMarkup("<td align=\"center\">");
    WritePostImage(*page, kPicDuplicate, Lang(kTextDuplicate), url, {});
    page->WriteMarkup("</td>");
    page->WriteKillCell(set, folder_, 3);
  } else {
    page->WriteMarkup("<td></td><td></td>");
  }
  page->WriteMarkup("</tr>");
}

// Writes a three-way choice: -1 for no filter, 0 for disabled, 1 for enabled. A null node writes
// no row.
void HtmlEnabledFilterRow(THTMLBuffer& page, uint32_t text_id, TNod* node) {
  if (node == nullptr) return;
  int32_t value = TextToIntLoose(node->AsText());
  // Brings odd stored values into the three choices, so that one entry is marked: 5 counts as 1
  // and -7 as -1.
  value = value < -1 ? -1 : value > 1 ? 1 : value;
  page.BeginLabelRow(Lang(text_id), 0);
  const bool edit = page.CanEdit && page_access::MayChange(page, *node);
  page.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
  page.WriteOption("-1", "---", {}, value == -1);
  page.WriteOption("0", Lang(kTextDisabled), {}, value == 0);
  page.WriteOption("1", Lang(kTextEnabled), {}, value == 1);
  page.EndSelect();
  page.EndLabelRow();
}

// Handles a request for one set. The steps depend on their order: query keys and operation
// arguments first, then posted commands, then the check for a running action, and only then the
// output. Import, back and export end the function early, as they send something other than the
// set's page.
void WriteSetPage(TNod& node, THTMLBuffer& page) {
  TNodSet* set = NodCast<TNodSet>(&node);
  if (set == nullptr) return;
  const bool may_change = MayChange(page, node);
  // Members by query keys: remove "KILL", add "NOD".
  std::string path;
  if (page.GetQueryParam("KILL", path)) {
    // The key is taken out even when the change was refused, so that it does not stay with the
    // page for what is written later.
    page.DeleteQueryParam("KILL");
    if (may_change && page.ServedRoot != nullptr)
      if (TNod* member = page.ServedRoot->FindByPath(path)) set->RemoveMember(member);
  }
  if (page.GetQueryParam("NOD", path)) {
    page.DeleteQueryParam("NOD");
    if (may_change)
      if (TNod* added = VisibleNode(page, path)) set->AddMember(added);
  }
  // Operations fall back to the member list whether or not they were allowed, so a refused request
  // simply shows the unchanged members.
  if (page.Arg == kArgEmpty) {
    if (may_change) set->Clear();
    page.Arg = kArgMembers;
  }
  if (page.Arg == kArgMoveUp || page.Arg == kArgMoveDown) {
    if (may_change && page.GetQueryParam("ITEM", path) && page.ServedRoot != nullptr)
      MoveMember(*set, page.ServedRoot->FindByPath(path), page.Arg == kArgMoveUp);
    page.DeleteQueryParam("ITEM");
    page.Arg = kArgMembers;
  }
  // The upload comes from the import form in its own window. The file is imported for
  // administrators with the change right; the answer in either case is a small page whose script
  // reloads the parent, where the outcome can be seen.
  if (page.Arg == kArgImport) {
    if (may_change && page.UserLevel >= kUserLevelAdministrator) {
      std::string name;
      if (std::unique_ptr<TBuffer> file = page.ExtractUpload(name))
        set->ImportText(*file, EndsWithCsv(name), int8_t(page.UserLevel));
    }
    page.Clear();
    page.BeginPage("", 0, false, 0);
    page.AddOnLoadLine("VUMO.H.reload(parent);");
    return;
  }
  // Posted commands; the posted property values are applied on the way.
  uint8_t cmd = 0;
  ForEachPostedCommand(page, [&](uint8_t code, const std::string& value) {
    // Member titles are fields, not buttons: they are applied as they are met and must not
    // overwrite cmd. Among the remaining codes, the last one posted wins.
    if (code == kCmdFieldKey) {
      if (may_change) ApplyMemberTitle(page, *set, value);
    } else {
      cmd = code;
    }
    return true;
  });
  // A set without a parent has nowhere to go back to, so the command is passed over and the page
  // is shown as usual.
  if (cmd == kCmdBack && set->Parent() != nullptr) {
    page.WriteRedirect(set->Parent(), 0, {});
    return;
  }
  // Export only reads the set, so it asks for the administrator level but not for the change
  // right.
  if (cmd == kCmdExport && page.UserLevel >= kUserLevelAdministrator) {
    WriteExport(page, *set);
    return;
  }
  if (may_change && page.UserLevel >= kUserLevelInstaller) {
    if (cmd == kCmdStopAction) set->StopAction();
    // Command codes 2 and 3 mean "add" and "remove" only on the search tabs; the tab also decides
    // whether the action looks for resources or for objects.
    const bool search = page.Arg == kArgObjectSearch || page.Arg == kArgResourceSearch;
    if (search && (cmd == kCmdFilterAdd || cmd == kCmdFilterRemove))
      set->StartAction(cmd == kCmdFilterAdd ? kSetActionAdd : kSetActionRemove, false,
                       page.Arg == kArgResourceSearch);
  }
  // Values above kSetActionRefused count as a running action. It takes over any requested view,
  // including a search tab that has just started one; once no action runs, a request still asking
  // for the running view gets the member list.
  if (set->CurrentAction() > kSetActionRefused)
    page.Arg = kArgRunning;
  else if (page.Arg == kArgRunning)
    page.Arg = kArgMembers;

  // The posted commands have been read by now, so the buffer can be reused for the answer.
  page.Clear();
  if (page.Arg == kArgImportForm) {
    // The upload form stands alone on its page: inside the page's own form
    // a browser would drop it, and the file would go with the other one,
    // never as an upload.
    page.BeginPage(Lang(kTextImportTitle), 18, false, 3);
    page.WriteCaptionRow(Lang(kTextImportTitle));
    if (page.CanEdit && page.UserLevel >= kUserLevelAdministrator) {
      page.WriteUploadForm(kTextFile, set, kArgImport, {}, 220, false, 0, 0, 0, 0);
      page.WriteMarkup("</form>");
    }
    page.EndPage();
    return;
  }
  if (page.Arg == kArgMembers) {
    if (page.ServedRoot != nullptr)
      page.AddTitleButton(kPicExplorer, Lang(kTextVariableExplorer),
                          page.WindowOpenScript(page.ServedRoot, 0, true, 400, 800,
                                                "WFExplorateur", "Explore=1&"));
    if (page.UserLevel >= kUserLevelAdministrator) {
      page.AddTitleSubmitButton(kPicExport, Lang(kTextExport), kCmdExport);
      page.AddTitleWindowButton(kPicImport, kTextImport, 150, 750, "WMain", set,
                                kArgImportForm);
    }
  }
  if (page.CanEdit) {
    // Emptying is a change: the button posts the token after the question.
    page.AddTitleButton(
        0, Lang(kTextEmptySet),
        PostScript(page, NodPathURL(page, set, kArgEmpty), Lang(kTextEmptySet) + " ?"));
  }
  // A count above zero is added to the title: 12 members give "  (12)". The limit of 15 characters
  // leaves room for a ten-digit count, which makes 14.
  std::string title = Lang(kTextSet) + " \"" + set->GetCaption() + "\"";
  if (set->MemberCount() > 0)
    title += StrLeft("  (" + IntToText(set->MemberCount()) + ")", 15);
  page.BeginForm(title, set->IconID(), false, true, 0, page.Arg, set);
  const bool installer = page.UserLevel >= kUserLevelInstaller;
  page.BeginTabBar();
  page.WriteTabId(kTextItems, set, kArgMembers, 0, {});
  if (installer) {
    page.WriteTabId(kTextParameters, set, kArgParameters, 0, {});
    page.WriteTabId(kTextObjectSearch, set, kArgObjectSearch, 0, {});
    page.WriteTabId(kTextResourceSearch, set, kArgResourceSearch, 0, {});
  }
  page.EndTabBar();
  // The installer level is tested again here because the argument comes from the request: leaving
  // out a tab does not keep someone from asking for it. A lower level then gets the tab bar with
  // nothing below it. Arguments without a case of their own show the member grid.
  switch (page.Arg) {
    case kArgParameters:
      if (installer) WriteParameters(page, *set);
      break;
    case kArgObjectSearch:
      if (installer) WriteObjectSearch(page, *set);
      break;
    case kArgResourceSearch:
      if (installer) WriteResourceSearch(page, *set);
      break;
    case kArgRunning: WriteRunningAction(page); break;
    default: {
      // Freed with the page's controls.
      auto* grid = new THTMLGridSet(&page, set, kMembersPerPage);
      grid->Prepare();
      grid->Render();
      break;
    }
  }
}

// Handles the folder's list: first a change to one set (1 up, 2 down, 3 delete, 4 duplicate), then
// a posted "new set" command, then the output.
void WriteSetFolderPage(TNod& node, THTMLBuffer& page) {
  TNodFolderSet* folder = NodCast<TNodFolderSet>(&node);
  if (folder == nullptr) return;
  // The delete cells post "KILL" with the set's path: freeing, as arg 3.
  const std::string item = TakeListItem(page, 3);
  if (page.Arg >= 1 && page.Arg <= 4) {
    // Nothing is done unless the item is a set of this folder that ChangeableItem lets through;
    // the argument is reset below in either case.
    if (TNodSet* set = NodCast<TNodSet>(
            ChangeableItem(page, *folder, item, TNodSet::StaticClass(), false))) {
      int32_t steps = page.GetQueryParamInt("UpDown");
      // A missing or non-positive step count means one place.
      if (steps < 1) steps = 1;
      switch (page.Arg) {
        case 1:
        case 2:
          // The neighbour is looked up again for each step, as the set has moved meanwhile. The
          // walk ends at the edge of the list: five steps down with two sets below leave it last
          // after two moves.
          for (int32_t i = 0; i < steps; ++i) {
            TNod* other = page.Arg == 1 ? set->PrevSiblingOfClass(TNodSet::StaticClass())
                                        : set->NextSiblingOfClass(TNodSet::StaticClass());
            if (other == nullptr) break;
            if (page.Arg == 1)
              set->MoveToPositionOf(other);
            else
              set->MoveAfter(other);
          }
          break;
        case 3: set->DeleteLater(true); break;
        case 4: folder->DuplicateSet(set); break;
      }
    }
    page.Arg = 0;
  }
  const uint8_t cmd = MayChange(page, *folder) ? PostedCommand(page) : 0;
  // Done before the grid is made, so that its rows include the new set.
  if (cmd == kCmdNewSet) folder->CreateSet({}, nullptr, false);
  // The search text is read from the posted body before the page empties it.
  auto* grid = new THTMLGridFolderSet(&page, folder);  // freed with the page's controls
  grid->EnableSearch();

  page.Clear();
  if (page.CanEdit) page.AddTitleSubmitButton(kPicNew, {}, kCmdNewSet);
  page.BeginForm(Lang(kTextSets), folder->IconID(), false, true, 0, page.Arg, folder);
  grid->Prepare();
  grid->Render();
}

namespace {

void RegisterSetFolderMenuEntries(TNod& folder) {
  RegisterGUIMenuItem(0x0200, 3, 0, kTextSets, &folder, 0, false, nullptr);
}

}  // namespace

// Registers the pages for sets and their folder together with the folder's menu entry, and passes
// on to the zone and attribute pages, so one call covers the whole group.
void RegisterSetPages() {
  AddGUIMenuEntries(TNodFolderSet::StaticClass(), &RegisterSetFolderMenuEntries);
  RegisterZonePages();
  RegisterAttribPages();
  RegisterNodePage(TNodSet::StaticClass(), WriteSetPage);
  RegisterNodePage(TNodFolderSet::StaticClass(), WriteSetFolderPage);
}
