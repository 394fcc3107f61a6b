/*
 * Holds two user levels on a folder and serves them as properties through one table, which gives
 * each level its index, name and range. Name, read and write requests try that table first and
 * fall back to TNodFolder for other indexes. HtmlPage draws the level choices for users of the top
 * level and the child links for everyone, but assigns no level itself.
 */
#include "web/server/firewall.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int kButtonBack = 19;

// The choice text of the levels 0 up to the user's own: "n=name" items
// separated by '|', '#' before the current one.
std::string LevelChoiceText(int user_level, int current) {
  std::string text;
  // The list stops at the user's own level, so nobody is offered a higher one. For user level 4
  // and current level 2 the items are 0, 1, #2, 3 and 4; a current level above the user's leaves
  // no item marked.
  for (int level = 0; level <= user_level && level <= kLevelTop; ++level) {
    if (!text.empty()) text += '|';
    if (level == current) text += '#';
    text += std::to_string(level) + "=" + std::string(GetLangText(UserLevelTextId(level)));
  }
  return text;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderFireWall, TNodFolder)

void TNodFolderFireWall::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtNone, kClassIdFolderFireWall);
}

void TNodFolderFireWall::Action(int action) {
  TNodFolder::Action(action);
  if (action != kActCreate) return;
  // A new folder starts closed to everyone below the top level until a level is lowered.
  read_level_ = kLevelTop;
  write_level_ = kLevelTop;
  // Done on create only. HtmlPage later finds the two property nodes through PropertyNode.
  Props().Declare(*this);
}

// Declared with text id 0: PropertyName names them.
const TPropTable<TNodFolderFireWall>& TNodFolderFireWall::Props() {
  using P = TProps<TNodFolderFireWall>;
  using T = TNodFolderFireWall;
  constexpr auto kKind = &TNodPropUserKind::StaticClass;
  // Each row binds an index to its field with the range 0..kLevelTop, so storing 7 gives 4 and
  // storing -3 gives 0. The rows and the table are static because a reference to the table is
  // returned.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kFireWallPropRead, kKind, kPropFlagsStored, 0}, &T::read_level_, 0, kLevelTop)
          .Named("ReadAcces"),
      P::Small({kFireWallPropWrite, kKind, kPropFlagsStored, 0}, &T::write_level_, 0, kLevelTop)
          .Named("WriteAcces"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodFolderFireWall::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodFolder::PropertyName(index);
}

bool TNodFolderFireWall::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the index is not in the table and the base class is asked. A result
  // that holds false is final and does not fall through.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFolder::GetProperty(index, rec);
}

bool TNodFolderFireWall::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFolder::SetProperty(index, rec);
}

void TNodFolderFireWall::HtmlPage(THTMLBuffer& page) {
  // Back draws the parent's page within the same request, and before Clear, so the parent gets the
  // buffer as it was received. A folder without parent shows its own page.
  if (page.LastCommand() == kButtonBack && Parent() != nullptr) {
    Parent()->HtmlPage(page);
    return;
  }
  page.Clear();
  const std::string name(GetName().View());
  // Below the top level the form has neither choice rows nor an enable or cancel button.
  if (page.UserLevel >= kLevelTop) {
    page.BeginFormPage(GetLangText(kTextAuthorization), 0, false, true, 0, 0,
                       ActionBit(kActionRefresh) | ActionBit(kActionCancel) |
                           ActionBit(kActionEnable) | ActionBit(kActionBack),
                       0, this);
    page.BeginFormTable(0, 0);
    page.WriteChoiceRow(PropertyName(kFireWallPropRead).View(),
                        LevelChoiceText(page.UserLevel, read_level_),
                        PropertyNode(kFireWallPropRead), 0);
    page.WriteChoiceRow(PropertyName(kFireWallPropWrite).View(),
                        LevelChoiceText(page.UserLevel, write_level_),
                        PropertyNode(kFireWallPropWrite), 0);
    page.EndTable();
    page.EndFieldset();
    page.BeginFieldset(name, 0);
  } else {
    page.BeginFormPage(name, 0, false, false, 0, 0,
                       ActionBit(kActionRefresh) | ActionBit(kActionBack), 0, this);
  }
  page.BeginTable(0, 0, 0, "");
  for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    // The property nodes are children too; they are skipped by identity, so a child is never
    // hidden because of its name.
    if (child == PropertyNode(kFireWallPropRead) || child == PropertyNode(kFireWallPropWrite))
      continue;
    page.WriteNodLink(child, 0, "", child->GetName().View(), "", child->IconID(), 0);
    HtmlBr(page);
  }
  page.EndTable();
}

void RegisterFireWallClasses() { RegisterNodClass(TNodFolderFireWall::StaticClass()); }
