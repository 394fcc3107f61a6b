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
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace set_pages;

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
  const uint8_t cmd = PostedCommand(page);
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
  // The delete cells post "KILL" with the set's path: freeing, as arg 3.
  const std::string item = TakeListItem(page, 3);
  if (page.Arg >= 1 && page.Arg <= 4) {
    if (TNodSet* set = NodCast<TNodSet>(
            ChangeableItem(page, *folder, item, TNodSet::StaticClass(), false))) {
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
  const uint8_t cmd = MayChange(page, *folder) ? PostedCommand(page) : 0;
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
      WritePostImage(page, kPicDuplicate, Lang(kTextDuplicate), url, {});
      page.WriteMarkup("</td>");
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

}  // namespace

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
    return shown == nullptr;
  });
  if (shown != nullptr) {
    page.WriteRedirect(shown, shown_arg, {});
    return;
  }
  if (may_change) {
    std::string name, value;
    page.Seek(0);
    while (page.NextPair(name, value)) {
      uint16_t a = 0, b = 0;
      if (!ParseFieldKey(name, a, b) || a != 1) continue;
      member->RunCommand(b, page.GetSessVarStr("AttribSite", {}), int8_t(page.UserLevel));
    }
    page.Seek(0);
  }

  page.Clear();
  page.BeginForm(ObjectTitle(*member), member->IconID(), false, true, 0, page.Arg, member);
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
  const std::string item = TakeListItem(page, 3);
  if (page.Arg >= 1 && page.Arg <= 3) {
    if (TNod* zone = ChangeableItem(page, *folder, item, TNodAttribZone::StaticClass(), true)) {
      if (page.Arg == 1) zone->MoveAmongSiblings(1);
      if (page.Arg == 2) zone->MoveAmongSiblings(2);
      if (page.Arg == 3) zone->DeleteLater(true);
    }
    page.Arg = 0;
  }
  const uint8_t cmd = MayChange(page, *folder) ? PostedCommand(page) : 0;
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
  const bool may_change = MayChange(page, node) && page.UserLevel >= kUserLevelInstaller;
  TNod* shown = nullptr;
  ForEachPostedCommand(page, [&](uint8_t code, const std::string&) {
    shown = code == kCmdBack ? TNodFolderAttribZone::Instance()
                             : NeighbourOfClass(*zone, TNodAttribZone::StaticClass(), code);
    if ((code == kCmdRemoveLinks || code == kCmdAddLinks) && may_change)
      TNodAttribZone::SetServiceLinks(zone, code == kCmdRemoveLinks);
    return shown == nullptr;
  });
  if (shown != nullptr) {
    page.WriteRedirect(shown, 0, {});
    return;
  }
  page.Clear();
  page.BeginForm(ObjectTitle(*zone), zone->IconID(), false, true, 0, page.Arg, zone);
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
