#include "web/pages/set_pages.h"

#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kTextSet = 22271;
constexpr uint32_t kTextSets = 22310;
constexpr uint32_t kTextEmptySet = 106351;
constexpr uint32_t kTextKind = 9458;
constexpr uint32_t kTextLegend = 6981;
constexpr uint32_t kTextAddress = 15659;
constexpr uint32_t kTextValue = 9578;
constexpr uint32_t kTextExport = 22012;
constexpr uint32_t kTextImport = 3751;
constexpr uint32_t kTextFile = 19501;
constexpr uint32_t kTextDuplicate = 16692;
constexpr uint32_t kPicExport = 22012;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicNew = 2222830;

constexpr int32_t kArgMembers = 0;
constexpr int32_t kArgEmpty = 5;
constexpr int32_t kArgImportForm = 8;
constexpr int32_t kArgImport = 9;
constexpr uint8_t kCmdBack = 19;
constexpr uint8_t kCmdExport = 25;
constexpr uint8_t kCmdNewSet = 13;

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }

bool Tokened(THTMLBuffer& page) {
  return page.Method == kHttpPost && page.SessionId != 0 && page.CheckSessionToken();
}

// A change of the node by this request: tokened POST and edit level.
bool MayChange(THTMLBuffer& page, const TNod& node) {
  return page.CanEdit && page.UserLevel >= node.EditLevel() && Tokened(page);
}

// The node a path of the query names, within the served root and visible
// to the viewer; nil otherwise.
TNod* VisibleNode(THTMLBuffer& page, std::string_view path) {
  if (page.ServedRoot == nullptr || path.empty()) return nullptr;
  TNod* node = page.ServedRoot->FindByPath(path);
  if (node == nullptr || !node->IsWithin(page.ServedRoot) || page.UserLevel < node->ViewLevel())
    return nullptr;
  return node;
}

void WriteExport(THTMLBuffer& page, TNodSet& set) {
  TBuffer text;
  set.ExportCsv(text);
  page.Clear();
  page.BeginRaw();
  page.SetDownloadName(kContentTextPlain, Lang(kTextSet), true, "csv");
  page.AppendStr(text.View());
  page.EndRaw();
}

bool EndsWithCsv(std::string_view name) {
  return name.size() >= 4 && StrSameText(name.substr(name.size() - 4), ".csv");
}

void WriteMembers(THTMLBuffer& page, TNodSet& set) {
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th>ID</th><th></th><th>");
  page.WriteText(Lang(kTextKind));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextAddress));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextValue));
  page.WriteMarkup("</th>");
  if (page.CanEdit) page.WriteMarkup("<th></th>");
  page.WriteMarkup("</tr>");
  const int32_t count = set.MemberCount();
  const int digits = int(IntToText(count).size());
  int32_t row = 0;
  for (int32_t n = 1; n <= count; ++n) {
    TNod* member = set.Member(n);
    if (member == nullptr) continue;
    ++row;
    page.WriteMarkup("<tr><td align=\"center\" nowrap>");
    page.WriteText(IntToTextPadded(row, digits));
    page.WriteMarkup("</td><td>");
    page.WriteLibImage(member->IconID());
    page.WriteMarkup("</td><td>");
    page.WriteText(GetLangText(member->LabelID()));
    page.WriteMarkup("</td><td>");
    page.WriteText(member->GetCaption());
    page.WriteMarkup("</td><td>");
    page.WriteText(member->FullPath());
    page.WriteMarkup("</td><td>");
    std::string value = page.UserLevel >= member->ViewLevel() ? member->AsText() : std::string();
    page.WriteText(StrRemoveCtrlChars(value));
    page.WriteMarkup("</td>");
    if (page.CanEdit) page.WriteKillCell(member, &set, kArgMembers);
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
}

}  // namespace

void WriteSetPage(TNod& node, THTMLBuffer& page) {
  TNodSet* set = NodCast<TNodSet>(&node);
  if (set == nullptr) return;
  const bool may_change = MayChange(page, node);
  // Members by query keys: remove "KILL", add "NOD".
  std::string path;
  if (page.GetQueryParam("KILL", path)) {
    page.DeleteQueryParam("KILL");
    if (may_change && page.ServedRoot != nullptr)
      if (TNod* member = page.ServedRoot->FindByPath(path)) set->RemoveMember(member);
  }
  if (page.GetQueryParam("NOD", path)) {
    page.DeleteQueryParam("NOD");
    if (may_change)
      if (TNod* added = VisibleNode(page, path)) set->AddMember(added);
  }
  if (page.Arg == kArgEmpty) {
    if (may_change) set->Clear();
    page.Arg = kArgMembers;
  }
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
  const uint8_t cmd = page.PostValid && Tokened(page) ? page.LastCommand() : 0;
  if (cmd == kCmdBack && set->Parent() != nullptr) {
    page.WriteRedirect(set->Parent(), 0, {});
    return;
  }
  if (cmd == kCmdExport && page.UserLevel >= kUserLevelAdministrator) {
    WriteExport(page, *set);
    return;
  }

  page.Clear();
  if (page.Arg == kArgImportForm) {
    page.BeginForm(Lang(kTextImport), 0, false, false, 0, page.Arg, set);
    if (page.CanEdit && page.UserLevel >= kUserLevelAdministrator)
      page.WriteUploadForm(kTextFile, set, kArgImport, "position: absolute; top: 45px;", 220,
                           false, 0, 0, 0, 0);
    return;
  }
  if (page.UserLevel >= kUserLevelAdministrator) {
    page.AddTitleSubmitButton(kPicExport, Lang(kTextExport), kCmdExport);
    page.AddTitleWindowButton(kPicExport, kTextImport, 150, 750, "WMain", set, kArgImportForm);
  }
  if (page.CanEdit) {
    page.AddTitleConfirmButton(0, Lang(kTextEmptySet), Lang(kTextEmptySet) + " ?", {}, kArgEmpty,
                               set);
  }
  std::string title = Lang(kTextSet) + " \"" + set->GetCaption() + "\"";
  if (set->MemberCount() > 0)
    title += StrLeft("  (" + IntToText(set->MemberCount()) + ")", 15);
  page.BeginForm(title, set->IconID(), false, true, 0, page.Arg, set);
  WriteMembers(page, *set);
}

void WriteSetFolderPage(TNod& node, THTMLBuffer& page) {
  TNodFolderSet* folder = NodCast<TNodFolderSet>(&node);
  if (folder == nullptr) return;
  const bool may_change = MayChange(page, node);
  // The delete cells post "KILL" with the set's path: freeing, as arg 3.
  std::string item;
  if (page.GetQueryParam("KILL", item)) {
    page.DeleteQueryParam("KILL");
    page.Arg = 3;
  } else {
    page.GetQueryParam("ITEM", item);
  }
  if (page.Arg >= 1 && page.Arg <= 4) {
    TNodSet* set = NodCast<TNodSet>(page.ServedRoot ? page.ServedRoot->FindByPath(item) : nullptr);
    if (may_change && set != nullptr && set->Parent() == folder &&
        page.UserLevel >= set->EditLevel()) {
      int32_t steps = page.GetQueryParamInt("UpDown");
      if (steps < 1) steps = 1;
      switch (page.Arg) {
        case 1:
        case 2:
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
  const uint8_t cmd = page.PostValid && may_change ? page.LastCommand() : 0;
  if (cmd == kCmdNewSet) folder->CreateSet({}, nullptr, false);

  page.Clear();
  if (page.CanEdit) page.AddTitleSubmitButton(kPicNew, {}, kCmdNewSet);
  page.BeginForm(Lang(kTextSets), folder->IconID(), false, true, 0, page.Arg, folder);
  page.WriteMarkup("<table class=\"grid\" width=\"100%\">");
  TNod* cursor = nullptr;
  while (folder->NextChildOfClass(cursor, TNodSet::StaticClass())) {
    TNodSet* set = NodCast<TNodSet>(cursor);
    if (set == nullptr || page.UserLevel < set->ViewLevel()) continue;
    page.WriteMarkup("<tr>");
    page.WriteToolLinkCell(set, 0, {}, set->IconID(), set->LabelID(), {});
    page.WriteMarkup("<td>");
    page.WriteText(set->GetCaption());
    page.WriteMarkup("</td><td>");
    page.WriteText(set->DisplayName());
    page.WriteMarkup("</td><td align=\"center\">");
    page.WriteText(IntToText(set->MemberCount()));
    page.WriteMarkup("</td>");
    if (page.UserLevel >= kUserLevelInstaller && page.CanEdit) {
      const std::string url = page.NodURL(folder, 4, QueryPair("ITEM", set->FullPath()));
      page.WriteMarkup("<td align=\"center\">");
      page.BeginImageTag(kPicDuplicate);
      page.WriteMarkup(
          " title=\"" + HtmlEscapeText(Lang(kTextDuplicate)) +
          "\" style=\"cursor:pointer;\" onclick=\"" +
          HtmlEscapeText(
              "var f=document.createElement('form');f.method='post';f.action='" +
              JSEscape(url, false) +
              "';var i=document.createElement('input');i.type='hidden';i.name='" +
              JSEscape(kSessionTokenKey, false) + "';i.value='" +
              JSEscape(page.SessionToken(), false) +
              "';f.appendChild(i);document.body.appendChild(f);f.submit();") +
          "\"></td>");
      page.WriteKillCell(set, folder, 3);
    }
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
}

namespace {

constexpr uint32_t kTextParameters = 10179;
constexpr uint32_t kTextGroupsUsers = 50611;
constexpr uint32_t kTextAddGroupUsers = 50833;
constexpr uint32_t kTextRemoveGroupUsers = 51103;
constexpr uint32_t kTextGroupsRess = 50724;
constexpr uint32_t kTextAddGroupRess = 51376;
constexpr uint32_t kTextRemoveGroupRess = 51613;
constexpr uint32_t kTextClassRess = 52350;
constexpr uint32_t kTextAddClassRess = 51858;
constexpr uint32_t kTextRemoveClassRess = 52101;
constexpr uint32_t kTextRightKinds[4] = {3313, 11579, 15850, 8076};
constexpr uint8_t kCmdSiteName = 25;

// A bulk-command button: the field code 7 key with first number 1.
void WriteCommandButton(THTMLBuffer& page, int command, std::string_view caption) {
  page.WriteMarkup("<input type=\"submit\" name=\"" + FieldKey(1, uint16_t(command)) +
                   "\" value=\"" + HtmlEscapeText(caption) + "\">");
}

// The neighbour member of the same folder for the navigation commands.
TNod* NavigateMember(TNodAttrib& member, uint8_t cmd) {
  TNod* parent = member.Parent();
  if (parent == nullptr) return nullptr;
  const TNodClass& cls = TNodAttrib::StaticClass();
  switch (cmd) {
    case 1: return parent->FirstChildOfClass(cls);
    case 2: return member.PrevSiblingOfClass(cls);
    case 3: return member.NextSiblingOfClass(cls);
    case 4: return parent->LastChildOfClass(cls);
    default: return nullptr;
  }
}

}  // namespace

void WriteAttribMemberPage(TNod& node, THTMLBuffer& page) {
  TNodAttrib* member = NodCast<TNodAttrib>(&node);
  if (member == nullptr) return;
  const bool may_change = MayChange(page, node);
  if (page.PostValid && Tokened(page)) {
    std::string value;
    uint8_t code = 0;
    page.Seek(0);
    while (page.NextCommand(value, 255, code)) {
      if (code >= 1 && code <= 4) {
        if (TNod* other = NavigateMember(*member, code)) {
          page.WriteRedirect(other, 0, {});
          return;
        }
      } else if (code == kCmdBack && member->Parent() != nullptr) {
        page.WriteRedirect(member->Parent(), 2, {});
        return;
      } else if (code == kCmdSiteName) {
        page.SetSessVarStr("AttribSite", value);
      }
    }
    std::string name;
    page.Seek(0);
    while (page.NextPair(name, value)) {
      uint16_t a = 0, b = 0;
      if (!may_change || !ParseFieldKey(name, a, b) || a != 1) continue;
      member->RunCommand(b, page.GetSessVarStr("AttribSite", {}), int8_t(page.UserLevel));
    }
    page.Seek(0);
  }

  page.Clear();
  std::string title = std::string(GetLangText(member->LabelID())) + " \"" +
                      member->GetCaption() + "\"";
  page.BeginForm(title, member->IconID(), false, true, 0, page.Arg, member);
  page.BeginFieldset(Lang(kTextParameters), 0);
  page.WriteMarkup("<table><tr><td><b>ID</b></td><td>");
  page.WriteText(IntToText(member->Number()));
  page.WriteMarkup("</td></tr><tr><td><b>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</b></td><td>");
  page.WriteText(member->GetCaption());
  page.WriteMarkup("</td></tr></table>");
  page.EndFieldset();
  if (!page.CanEdit) return;
  const bool is_class = NodCast<TNodAttribClass>(member) != nullptr;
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

namespace {

constexpr uint32_t kTextZones = 14954;
constexpr uint32_t kTextPath = 54630;
constexpr uint32_t kTextStatus = 8132;
constexpr uint32_t kTextLinks = 17643;
constexpr uint32_t kTextRemoveLinks = 56696;
constexpr uint32_t kTextAddLink = 56864;
constexpr uint32_t kTextDelete = 16749;
constexpr uint32_t kTextAdd = 16846;
constexpr uint8_t kCmdRemoveLinks = 5;
constexpr uint8_t kCmdAddLinks = 6;

}  // namespace

void WriteZoneFolderPage(TNod& node, THTMLBuffer& page) {
  TNodFolderAttribZone* folder = NodCast<TNodFolderAttribZone>(&node);
  if (folder == nullptr) return;
  const bool may_change = MayChange(page, node);
  std::string item;
  if (page.GetQueryParam("KILL", item)) {
    page.DeleteQueryParam("KILL");
    page.Arg = 3;
  } else {
    page.GetQueryParam("ITEM", item);
  }
  if (page.Arg >= 1 && page.Arg <= 3) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(
        page.ServedRoot && !item.empty() ? page.ServedRoot->FindByPath(item) : nullptr);
    if (may_change && zone != nullptr && zone->IsWithin(folder) &&
        page.UserLevel >= zone->EditLevel()) {
      if (page.Arg == 1) zone->MoveAmongSiblings(1);
      if (page.Arg == 2) zone->MoveAmongSiblings(2);
      if (page.Arg == 3) zone->DeleteLater(true);
    }
    page.Arg = 0;
  }
  const uint8_t cmd = page.PostValid && may_change ? page.LastCommand() : 0;
  if (cmd == kCmdNewSet)
    folder->AddChild(TNodAttribZone::StaticClass(),
                     folder->UniqueTreeName("Z_", 0, false, TNodAttribZone::StaticClass()), true);

  page.Clear();
  page.SetCompact();
  const bool editor = page.CanEdit && page.UserLevel >= kUserLevelInstaller;
  if (editor) page.AddTitleSubmitButton(kPicNew, {}, kCmdNewSet);
  page.BeginForm(Lang(kTextZones), folder->IconID(), false, true, 0, page.Arg, folder);
  page.WriteMarkup("<table class=\"grid\" width=\"100%\"><tr><th></th><th>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextPath));
  page.WriteMarkup("</th><th>");
  page.WriteText(Lang(kTextStatus));
  page.WriteMarkup("</th>");
  if (editor) page.WriteMarkup("<th></th>");
  page.WriteMarkup("</tr>\r");
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodAttribZone::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodAttribZone::StaticClass())) {
    TNodAttribZone* zone = NodCast<TNodAttribZone>(n);
    if (zone == nullptr || page.UserLevel < zone->ViewLevel()) continue;
    page.WriteMarkup("<tr>");
    page.WriteToolLinkCell(zone, 0, {}, zone->IconID(), zone->LabelID(), {});
    page.WriteMarkup("<td>");
    page.WriteText(zone->Title());
    page.WriteMarkup("</td><td>");
    page.WriteText(zone->GetCaption());
    page.WriteMarkup("</td><td>");
    page.WriteLibImageHint(zone->IconID(), GetLangText(zone->LabelID()));
    page.WriteMarkup("</td>");
    if (editor) page.WriteKillCell(zone, folder, 3);
    page.WriteMarkup("</tr>\r");
  }
  page.WriteMarkup("</table>");
}

void WriteZonePage(TNod& node, THTMLBuffer& page) {
  TNodAttribZone* zone = NodCast<TNodAttribZone>(&node);
  if (zone == nullptr) return;
  const bool may_change = MayChange(page, node);
  if (page.PostValid && Tokened(page)) {
    std::string value;
    uint8_t code = 0;
    page.Seek(0);
    while (page.NextCommand(value, 255, code)) {
      TNod* parent = zone->Parent();
      const TNodClass& cls = TNodAttribZone::StaticClass();
      TNod* other = nullptr;
      if (parent != nullptr) {
        if (code == 1) other = parent->FirstChildOfClass(cls);
        if (code == 2) other = zone->PrevSiblingOfClass(cls);
        if (code == 3) other = zone->NextSiblingOfClass(cls);
        if (code == 4) other = parent->LastChildOfClass(cls);
        if (code == kCmdBack) other = TNodFolderAttribZone::Instance();
      }
      if (other != nullptr) {
        page.WriteRedirect(other, 0, {});
        return;
      }
      if ((code == kCmdRemoveLinks || code == kCmdAddLinks) && may_change &&
          page.UserLevel >= kUserLevelInstaller)
        TNodAttribZone::SetServiceLinks(zone, code == kCmdRemoveLinks);
    }
    page.Seek(0);
  }
  page.Clear();
  page.BeginForm(std::string(GetLangText(zone->LabelID())) + " \"" + zone->GetCaption() + "\"",
                 zone->IconID(), false, true, 0, page.Arg, zone);
  page.WriteMarkup("<table><tr><td><b>");
  page.WriteText(Lang(kTextLegend));
  page.WriteMarkup("</b></td><td>");
  page.WriteText(zone->Title());
  page.WriteMarkup("</td></tr></table>");
  if (page.CanEdit && page.UserLevel >= kUserLevelInstaller) {
    page.BeginFieldset(Lang(kTextLinks), 0);
    page.WriteText(Lang(kTextRemoveLinks));
    page.WriteSubmitButtonStr(kCmdRemoveLinks, Lang(kTextDelete), {}, 0, 1);
    page.WriteMarkup("<br>");
    page.WriteText(Lang(kTextAddLink));
    page.WriteSubmitButtonStr(kCmdAddLinks, Lang(kTextAdd), {}, 0, 1);
    page.EndFieldset();
  }
}

void RegisterSetPages() {
  RegisterNodePage(TNodFolderAttribZone::StaticClass(), WriteZoneFolderPage);
  RegisterNodePage(TNodAttribZone::StaticClass(), WriteZonePage);
  RegisterNodePage(TNodAttrib::StaticClass(), WriteAttribMemberPage);
  RegisterNodePage(TNodSet::StaticClass(), WriteSetPage);
  RegisterNodePage(TNodFolderSet::StaticClass(), WriteSetFolderPage);
}
