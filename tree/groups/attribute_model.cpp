/*
 * Keeps three families of attributes (groups, equipment, classes), each a folder whose value is
 * its member count and whose member nodes are made or freed to match. A member reads its number
 * from that count while it is created, so members are appended one by one. The enclosing folder
 * set declares the families and, on its cycle, turns the resources' alarm sets into member states.
 * Class colors live in the class folder; its members only show and write them. The rest runs bulk
 * commands over users and resources and exchanges the families as TAB and CR separated text.
 */
#include "tree/groups/attribute_model.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodAttribFolder, TNodPropSet)
BRIXY_NOD_CLASS_DEFINE(TNodAttribFolderGrpEquip, TNodAttribFolder)
BRIXY_NOD_CLASS_DEFINE(TNodAttribFolderGroup, TNodAttribFolderGrpEquip)
BRIXY_NOD_CLASS_DEFINE(TNodAttribFolderEquipment, TNodAttribFolderGrpEquip)
BRIXY_NOD_CLASS_DEFINE(TNodAttribFolderClass, TNodAttribFolder)
BRIXY_NOD_CLASS_DEFINE(TNodAttrib, TNodPropBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodAttribGrpEquip, TNodAttrib)
BRIXY_NOD_CLASS_DEFINE(TNodAttribGroup, TNodAttribGrpEquip)
BRIXY_NOD_CLASS_DEFINE(TNodAttribEquipment, TNodAttribGrpEquip)
BRIXY_NOD_CLASS_DEFINE(TNodAttribClass, TNodAttrib)
BRIXY_NOD_CLASS_DEFINE(TNodAttribFolderSet, TNodFolder)

namespace {

// The first folder created of each kind takes its pointer, and only that folder's release, or the
// release of the whole set, clears it. Helpers that get no folder argument work through these, so
// they must cope with null.
TNodAttribFolderSet* g_attrib_folder = nullptr;
TNodAttribFolderGroup* g_group_folder = nullptr;
TNodAttribFolderClass* g_class_folder = nullptr;
TNodAttribFolderEquipment* g_equipment_folder = nullptr;

// Largest color that six hex digits can hold, 0xFFFFFF.
constexpr int32_t kColorMax = 16777215;

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return std::min(std::max(v, low), high); }

// The members of a folder in child order.
std::vector<TNodAttrib*> MembersOf(const TNodAttribFolder* folder) {
  std::vector<TNodAttrib*> members;
  const TNodClass& cls = folder->MemberClass();
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // Children of other classes are passed over, which is what makes the static cast valid.
    if (c->IsA(cls)) members.push_back(static_cast<TNodAttrib*>(c));
  }
  return members;
}

}  // namespace

// ---------------------------------------------------------------------------
// Family folders

void TNodAttribFolder::Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 0); }

// m counts from 0. A node that is no attribute folder falls back to the letter 'A', and the result
// is cut to the longest name a node may have.
std::string TNodAttribFolder::MemberName(const TNod* folder, int32_t m) {
  const auto* family = NodCast<TNodAttribFolder>(const_cast<TNod*>(folder));
  std::string name(1, family != nullptr ? family->MemberLetter() : 'A');
  name += IntToTextPadded(m, 3);
  return Cut(name, kVODNameMax);
}

void TNodAttribFolder::Action(int action) {
  TNodPropSet::Action(action);
}

std::string TNodAttribFolder::GetCaption() const { return NodClassLabel(Class()); }

TNodName TNodAttribFolder::PropertyName(int32_t index) const {
  // Property indexes start at 1 and members at 0, so index 1 names member 0 and index
  // kAttribMemberCount names the last possible one.
  if (index >= 1 && index <= kAttribMemberCount) return TNodName(MemberName(this, index - 1));
  return TNodPropSet::PropertyName(index);
}

const TNodClass& TNodAttribFolder::MemberClass() const { return TNodAttrib::StaticClass(); }

int32_t TNodAttribFolder::ClampCount(int32_t n) const { return Clamp(n, 0, Capacity()); }

// A count out of range is brought into range, not refused: -5 stores 0 in a family without a
// minimum. The answer is therefore true for whatever comes in.
bool TNodAttribFolder::SetValue(const TVODRecord& rec) {
  StoreCount(ClampCount(ValueAsLong(rec)));
  return true;
}

// The members are matched even when the count stays the same, so a folder whose nodes had fallen
// out of step with its value is repaired by storing the same count again. Listeners are told
// before the members are added or freed.
void TNodAttribFolder::StoreCount(int32_t n) {
  if (n != value_) {
    value_ = n;
    NotifyChange();
  }
  SyncMembers();
}

// Makes the member nodes agree with value_: surplus ones are freed, missing ones appended. With
// value_ 5 and three nodes, value_ drops to 3 and AddMember runs for members 3 and 4, which brings
// it back to 5.
void TNodAttribFolder::SyncMembers() {
  const int32_t n = value_;
  // The set is built anew as bits 0 to n - 1, so bits left from a larger count cannot survive.
  AttribSetClear(defined_);
  for (int32_t m = 0; m < n; ++m) AttribSetInclude(defined_, m, true);
  std::vector<TNodAttrib*> members = MembersOf(this);
  // Freed from the last; collected first so that a member whose freeing
  // must wait (its code runs) cannot hold the loop.
  for (size_t i = members.size(); i > size_t(std::max(n, 0)); --i) TNod::Free(members[i - 1]);
  if (int32_t(members.size()) < n) {
    // AddMember takes value_ as the next free number, and the new node reads it as its own. Left
    // at n, the first node added would get the wrong index.
    value_ = int32_t(members.size());
    while (value_ < n) {
      // At a refusal value_ stays at the number of members really reached, not at the count asked
      // for.
      if (AddMember() == nullptr) break;
    }
  }
}

// Appends one member at position value_, so value_ must equal the number of members present.
// Answers null, with value_ unchanged, when the folder is full or the node cannot be made.
TNodAttrib* TNodAttribFolder::AddMember() {
  if (value_ >= Capacity()) return nullptr;
  const std::string name = MemberName(this, value_);
  // A stray node holding the name (an older file) gives way to the member.
  TNod* stray = ChildByName(name);
  // Only a node of another class is removed; one that is already a proper member keeps its place.
  if (stray != nullptr && !stray->IsA(MemberClass())) TNod::Free(stray);
  // The node's create action runs in here and reads value_ through Folder(), so the count may go
  // up only afterwards. With value_ 3 the node gets property index 4 and number 3.
  auto* member = NodCast<TNodAttrib>(DeclareProperty(value_ + 1, MemberClass(), kPropFlagsStored, 0));
  if (member == nullptr) return nullptr;
  AttribSetInclude(defined_, value_, true);
  ++value_;
  return member;
}

// ---- Groups, equipment, classes

void TNodAttribFolderGroup::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 0, kIconGroupFolder, kTextGroups);
}

TNodAttribFolderGroup* TNodAttribFolderGroup::Instance() { return g_group_folder; }

// The base action runs first in every case. At creation the count is written straight to value_
// and matched with SyncMembers, so no change is announced for the starting members.
void TNodAttribFolderGroup::Action(int action) {
  TNodAttribFolderGrpEquip::Action(action);
  if (action == kActCreate) {
    if (g_group_folder == nullptr) g_group_folder = this;
    SetUpperBound(kAttribGroupCapacity);
    value_ = kAttribGroupMin;
    SyncMembers();
  } else if (action == kActRelease && g_group_folder == this) {
    g_group_folder = nullptr;
  }
}

const TNodClass& TNodAttribFolderGroup::MemberClass() const {
  return TNodAttribGroup::StaticClass();
}

// Groups have a floor: a request for 0 ends as kAttribGroupMin members, where the general rule
// would empty the folder.
int32_t TNodAttribFolderGroup::ClampCount(int32_t n) const {
  return Clamp(n, kAttribGroupMin, Capacity());
}

void TNodAttribFolderEquipment::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 0, kIconEquipmentFolder, kTextEquipments);
}

TNodAttribFolderEquipment* TNodAttribFolderEquipment::Instance() { return g_equipment_folder; }

void TNodAttribFolderEquipment::Action(int action) {
  TNodAttribFolderGrpEquip::Action(action);
  if (action == kActCreate) {
    if (g_equipment_folder == nullptr) g_equipment_folder = this;
    SetUpperBound(kAttribEquipmentCapacity);
    // Unlike groups and classes, equipment starts with no members; they come from a stored count
    // or from imported text.
    value_ = 0;
    SyncMembers();
  } else if (action == kActRelease && g_equipment_folder == this) {
    g_equipment_folder = nullptr;
  }
}

const TNodClass& TNodAttribFolderEquipment::MemberClass() const {
  return TNodAttribEquipment::StaticClass();
}

void TNodAttribFolderClass::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 0, kIconClassFolder, kTextClasses);
}

TNodAttribFolderClass* TNodAttribFolderClass::Instance() { return g_class_folder; }

// The number of classes is fixed. Members are made at creation, and the start action puts the
// count back if something changed it in between.
void TNodAttribFolderClass::Action(int action) {
  TNodAttribFolder::Action(action);
  switch (action) {
    case kActCreate:
      if (g_class_folder == nullptr) g_class_folder = this;
      SetUpperBound(kAttribClassCount);
      value_ = kAttribClassCount;
      SyncMembers();
      break;
    case kActStart:
      // Goes through StoreCount, so a count that differs is announced and the members are matched
      // again, while the right count only gets its nodes checked.
      StoreCount(kAttribClassCount);
      break;
    case kActRelease:
      if (g_class_folder == this) g_class_folder = nullptr;
      break;
    default:
      break;
  }
}

const TNodClass& TNodAttribFolderClass::MemberClass() const {
  return TNodAttribClass::StaticClass();
}

int32_t TNodAttribFolderClass::Color(int32_t k, int index) const {
  // A class number out of range reads the nearest class (-3 reads class 0), so the array is never
  // indexed outside its bounds.
  const TClassColors& c = colors_[size_t(Clamp(k, 0, kAttribClassCount - 1))];
  switch (index) {
    case kClassColorPulse:
      return c.Pulse;
    case kClassColorAppearance:
      return c.Appearance;
    case kClassColorDisappearance:
      return c.Disappearance;
    default:
      return 0;
  }
}

// Answers true only when the stored color really changed; the caller uses that to decide whether
// to notify. An unknown color index changes nothing and answers false.
bool TNodAttribFolderClass::SetColor(int32_t k, int index, int32_t color) {
  TClassColors& c = colors_[size_t(Clamp(k, 0, kAttribClassCount - 1))];
  int32_t* field = index == kClassColorPulse        ? &c.Pulse
                   : index == kClassColorAppearance ? &c.Appearance
                   : index == kClassColorDisappearance ? &c.Disappearance
                                                       : nullptr;
  if (field == nullptr) return false;
  // -1 stands for no color, shown as "---". Anything lower becomes -1 and anything above 0xFFFFFF
  // becomes 0xFFFFFF, so the comparison below sees the value as it would be stored.
  color = Clamp(color, -1, kColorMax);
  if (*field == color) return false;
  *field = color;
  return true;
}

// ---------------------------------------------------------------------------
// Members

void TNodAttrib::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 17); }

TNodAttribFolder* TNodAttrib::Folder() const { return NodCast<TNodAttribFolder>(Parent()); }

std::string TNodAttrib::DefaultTitle() const {
  return std::string(GetLangText(kTextGroup)) + " " + std::to_string(number_);
}

// Everything of its own happens at creation, in a fixed order: number, then whether the caption is
// derived, then the title. Each step reads what the one before it set.
void TNodAttrib::Action(int action) {
  TNodPropBoolean::Action(action);
  if (action != kActCreate) return;
  // The folder's count when the member is made: its property index - 1.
  const TNodAttribFolder* folder = Folder();
  number_ = int16_t(folder != nullptr ? Clamp(folder->Value(), 0, kAttribMemberMax) : 0);
  // Must follow the number, since a group decides by its number whether it stands for a class.
  derived_caption_ = DerivesCaption();
  value_ = true;
  TNod* title = DeclareProperty(kAttribPropTitle, TNodPropStr31::StaticClass(), kPropFlagsStored,
                                kTextPropTitle);
  // A member with a derived caption still gets its title property, but no default text, because
  // GetCaption does not read it.
  if (title != nullptr && !derived_caption_) title->SetText(DefaultTitle());
}

namespace {

// Class member k's node when the class folder has it.
TNod* ClassMember(int32_t k) {
  return AttribMemberNode(TNodAttribFolderClass::Instance(), k);
}

}  // namespace

// A group standing for a class builds its caption at each call, so a renamed class shows at once.
// For number kAttribClassGroupFirst + 2 the text is "C2:" and the caption of class 2, or plain
// "C2" when that class node cannot be found.
std::string TNodAttrib::GetCaption() const {
  if (derived_caption_) {
    const int32_t k = number_ - kAttribClassGroupFirst;
    std::string text = "C" + std::to_string(k);
    if (TNod* cls = ClassMember(k)) text += ":" + cls->GetCaption();
    return Cut(text, kNodCaptionMax);
  }
  TNod* title = PropertyNode(kAttribPropTitle);
  return Cut(title != nullptr ? title->AsText() : std::string(), kNodCaptionMax);
}

// For a derived caption this is the caption node of the class, not the group's own title: a
// caption written through it renames the class, and with it the group. Null when the class member
// is missing.
TNod* TNodAttrib::CaptionNode() const {
  if (derived_caption_) {
    TNod* cls = ClassMember(number_ - kAttribClassGroupFirst);
    return cls != nullptr ? cls->CaptionNode() : nullptr;
  }
  return PropertyNode(kAttribPropTitle);
}

// ---- Groups and equipment

void TNodAttribGrpEquip::Action(int action) {
  TNodAttrib::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      break;
    case kActStart:
      SetPublic(true);
      NoteInService(Value());
      break;
    case kActStop:
    case kActRelease:
      NoteInService(false);
      break;
    default:
      break;
  }
}

void TNodAttribGrpEquip::NoteInService(bool on) {
  // Does nothing when the parent is not a group or equipment folder.
  if (auto* folder = NodCast<TNodAttribFolderGrpEquip>(Parent())) folder->SetInService(number_, on);
}

uint32_t TNodAttribGrpEquip::IconID() const {
  static constexpr uint32_t kGroupIcons[6] = {kIconGroupState0, kIconGroupState1,
                                              kIconGroupState2, kIconGroupState3,
                                              kIconGroupState4, kIconGroupState5};
  static constexpr uint32_t kEquipmentIcons[6] = {
      kIconEquipmentState0, kIconEquipmentState1, kIconEquipmentState2,
      kIconEquipmentState3, kIconEquipmentState4, kIconEquipmentState5};
  // There are six icons; a state above 5 shows the last one instead of reading past the table.
  // LabelID holds to the same limit.
  const size_t s = std::min<size_t>(state_, 5);
  return IsGroup() ? kGroupIcons[s] : kEquipmentIcons[s];
}

uint32_t TNodAttribGrpEquip::LabelID() const {
  const size_t s = std::min<size_t>(state_, 5);
  return IsGroup() ? kTextGroupStates[s] : kTextEquipmentStates[s];
}

// Status and activity have no storage of their own; both are worked out from state_ when read.
// SetState must therefore announce them itself.
const TPropTable<TNodAttribGrpEquip>& TNodAttribGrpEquip::Props() {
  using P = TProps<TNodAttribGrpEquip>;
  using T = TNodAttribGrpEquip;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kAttribPropLink, &TNodLinkR::StaticClass, kPropFlagsStored, kTextPropLink}),
      P::Computed({kAttribPropStatusID, &TNodPropVirtualSmall::StaticClass, kPropFlagsShown,
                   kTextPropStatusID},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.state_));
                    return true;
                  }),
      P::Computed({kAttribPropActivity, &TNodPropVirtualBoolean::StaticClass,
                   kPropFlagsReadOnlyPublished, kTextActivity},
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.state_ == kAttribStateActive);
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAttribGrpEquip::GetProperty(int32_t index, TVODRecord& rec) {
  // The class's own table answers first; an index it does not serve goes on to the base class. The
  // other GetProperty and SetProperty methods here follow the same pattern.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAttrib::GetProperty(index, rec);
}

void TNodAttribGrpEquip::Changed(TNod* node) {
  TNodAttrib::Changed(node);
  // Only a running member passes its value on. Before the start the start action will do it, and
  // after the stop a late change would put back the bit that was just withdrawn.
  if (node == this && State() == kNodRunning) NoteInService(Value());
}

// Announces only real changes, so the regular refresh stays silent while nothing happens. Going
// from active to acknowledged announces both properties, from standby to fault the status alone.
void TNodAttribGrpEquip::SetState(uint8_t state) {
  const uint8_t old = state_;
  if (state == old) return;
  state_ = state;
  NotifyChildChange(kAttribPropStatusID);
  // Activity is true for kAttribStateActive alone, so it changes only when one of the two states
  // is that one and the other is not.
  if ((old == kAttribStateActive) != (state == kAttribStateActive)) {
    NotifyChildChange(kAttribPropActivity);
  }
}

void TNodAttribGroup::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 17, kIconGroupState0, kTextGroup);
}

// Both ends of the range belong to it. The result is kept in derived_caption_ at creation and not
// asked again by GetCaption.
bool TNodAttribGroup::DerivesCaption() const {
  return number_ >= kAttribClassGroupFirst && number_ <= kAttribClassGroupLast;
}

void TNodAttribGroup::Action(int action) {
  TNodAttribGrpEquip::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodAttribGroup>& TNodAttribGroup::Props() {
  using P = TProps<TNodAttribGroup>;
  using T = TNodAttribGroup;
  // Read-only for writers from outside; StartPulse and SetState set the flag directly.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kAttribPropBdgPulse, &TNodPropVirtualBoolean::StaticClass,
               kPropFlagsReadOnlyPublished, kTextBdgPulse},
              &T::bdg_pulse_)
          .ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAttribGroup::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAttribGrpEquip::GetProperty(index, rec);
}

// Also serves as the clock of the pulse. The base method returns early for an unchanged state, but
// the check below still runs, so a repeated call with the same state can end the pulse.
void TNodAttribGroup::SetState(uint8_t state) {
  TNodAttribGrpEquip::SetState(state);
  // The flag falls at the first call made when the uptime has reached pulse_end_, so a pulse can
  // last longer than kAttribPulseSecs but is not cut short here.
  if (bdg_pulse_) StoreBoolean(kAttribPropBdgPulse, UptimeSecs() < pulse_end_, bdg_pulse_);
}

// A new pulse during a running one moves the end: started at uptime 100 and again at 102, it ends
// at the first check from 102 + kAttribPulseSecs on.
void TNodAttribGroup::StartPulse() {
  StoreBoolean(kAttribPropBdgPulse, true, bdg_pulse_);
  pulse_end_ = UptimeSecs() + kAttribPulseSecs;
}

std::string TNodAttribGroup::DefaultTitle() const {
  return std::string(GetLangText(kTextGroup)) + " " + std::to_string(number_);
}

void TNodAttribEquipment::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 17, kIconEquipmentState0, kTextEquipment);
}

std::string TNodAttribEquipment::DefaultTitle() const {
  return std::string(GetLangText(kTextEquipment)) + " " + std::to_string(number_);
}

// ---- Classes

void TNodAttribClass::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 17, kIconClassMember, kTextClass);
}

std::string TNodAttribClass::DefaultTitle() const {
  // The number is limited to the valid classes for the text only; number_ itself stays as it is.
  return std::string(GetLangText(kTextClass)) + " " +
         std::to_string(Clamp(number_, 0, kAttribClassCount - 1));
}

void TNodAttribClass::Action(int action) {
  TNodAttrib::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
  } else if (action == kActStart) {
    // A class has no value of its own to show or set.
    SetFlags(uint8_t(RawFlags() & ~(kNodReadable | kNodSettable)));
  }
}

namespace {

// The color of a class member as text.
bool ClassColorValue(int16_t number, int color, TVODRecord& rec) {
  // The color comes from the class folder, not from the member. Without a folder AttribClassColor
  // gives 0, which reads as "#000000" and not as "---".
  MakeValueString(rec, AttribColorText(AttribClassColor(TNodAttribFolderClass::Instance(),
                                                        number, color)));
  return true;
}

// Ties the property names to the folder's color indexes: begin is the appearance color, end the
// disappearance color and one-shot the pulse color. Reader, writer and text export must agree on
// this.
int ColorIndexOf(int32_t property) {
  switch (property) {
    case kAttribPropColorBegin:
      return kClassColorAppearance;
    case kAttribPropColorEnd:
      return kClassColorDisappearance;
    case kAttribPropColorOneShot:
      return kClassColorPulse;
    default:
      return 0;
  }
}

}  // namespace

const TPropTable<TNodAttribClass>& TNodAttribClass::Props() {
  using P = TProps<TNodAttribClass>;
  using T = TNodAttribClass;
  using namespace virtual_prop_classes;
  // Shared writer of the three color properties; the property index picks the color. It answers
  // false only without a class folder; a text that is no color still counts as served and leaves
  // the color alone.
  constexpr auto write_color = [](T& n, int32_t index, const TVODRecord& rec) {
    TNodAttribFolderClass* folder = TNodAttribFolderClass::Instance();
    if (folder == nullptr) return false;
    const int color = ColorIndexOf(index);
    const int32_t current = folder->Color(n.number_, color);
    // Text is parsed with the current color as the fallback for unreadable input. Any other value
    // is taken as the number itself and limited by SetColor.
    const int32_t next = rec.ValueType == kVtString || rec.ValueType == kVtBLOB
                             ? AttribColorFromText(ValueAsText(rec), current)
                             : ValueAsLong(rec);
    // Writing the same color again sends no notification.
    if (folder->SetColor(n.number_, color, next)) n.NotifyChildChange(index);
    return true;
  };
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kAttribPropColorBegin, kVString, kPropFlagsStored, kTextColorBegin},
                  [](T& n, TVODRecord& rec) {
                    return ClassColorValue(n.number_, kClassColorAppearance, rec);
                  },
                  write_color),
      P::Computed({kAttribPropColorEnd, kVString, kPropFlagsStored, kTextColorEnd},
                  [](T& n, TVODRecord& rec) {
                    return ClassColorValue(n.number_, kClassColorDisappearance, rec);
                  },
                  write_color),
      P::Computed({kAttribPropColorOneShot, kVString, kPropFlagsStored, kTextColorOneShot},
                  [](T& n, TVODRecord& rec) {
                    return ClassColorValue(n.number_, kClassColorPulse, rec);
                  },
                  write_color),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAttribClass::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAttrib::GetProperty(index, rec);
}

bool TNodAttribClass::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAttrib::SetProperty(index, rec);
}

// ---------------------------------------------------------------------------
// Bulk commands of a member

namespace {

// The user commands come in pairs, odd to add and even to remove, one pair for each of four
// neighboring group properties of a user.
enum : int {
  kCmdFirstUserCommand = 1,
  kCmdLastUserCommand = 8,
  kCmdGroupAddRess = 9,
  kCmdGroupRemoveRess = 10,
  kCmdClassSetRess = 11,
  kCmdClassClearRess = 12,
};

// Adds or removes member m in the node's attribute-set property; the bits
// that the family hides stay as stored.
void ChangeMember(TNod* node, int32_t index, int32_t m, bool add) {
  auto* property = NodCast<TNodPropAttribSet>(node->PropertyNode(index));
  // A node without this property, or with one of another class, is skipped silently.
  if (property == nullptr) return;
  TAttribSet set = property->RawSet();
  AttribSetInclude(set, m, add);
  property->StoreSet(set);
}

// The first site resource of the tree whose title is the text (ASCII
// letters without case).
TNod* SiteByTitle(TNodRoot* root, std::string_view title) {
  const TNodClass* site = SiteClass();
  // Without a site class no title can match.
  if (site == nullptr) return nullptr;
  for (TNod* n = root->NextInTreeOfClass(root, *site); n != nullptr;
       n = n->NextInTreeOfClass(root, *site)) {
    TNod* t = n->PropertyNode(3);
    if (t != nullptr && StrSameText(t->AsText(), title)) return n;
  }
  return nullptr;
}

}  // namespace

// False means refused: too low a level, an unknown command, or a command that does not fit this
// kind of member. True means accepted, even if nothing was there to change. Only the two group and
// resource commands read site_title.
bool TNodAttrib::RunCommand(int command, std::string_view site_title, int8_t caller_level) {
  // Every user's rights or every resource change: editors only, and only
  // what the caller could change one by one.
  if (caller_level < kUserLevelInstaller) return false;
  TNodRoot* root = Root();
  const bool group = IsA(TNodAttribGroup::StaticClass());
  if (command >= kCmdFirstUserCommand && command <= kCmdLastUserCommand) {
    if (!group) return false;
    // Integer division maps a pair to one property: commands 5 and 6 both give kUserPropGroupView
    // + 2, and the odd 5 adds while the even 6 removes.
    const int32_t index = kUserPropGroupView + (command - 1) / 2;
    const bool add = command % 2 == 1;
    const TNodClass& user_class = TNodUser::StaticClass();
    for (TNod* n = root->NextInTreeOfClass(root, user_class); n != nullptr;
         n = n->NextInTreeOfClass(root, user_class)) {
      // Users ranking above the caller keep their rights; the walk goes on with the next one.
      if (static_cast<TNodUser*>(n)->Kind() > caller_level) continue;
      ChangeMember(n, index, number_, add);
    }
    return true;
  }
  const TNodClass* ress = ResourceClass();
  if (command == kCmdGroupAddRess || command == kCmdGroupRemoveRess) {
    if (!group) return false;
    if (ress == nullptr) return true;
    TNod* top = root;
    bool include_top = false;
    if (!site_title.empty()) {
      top = SiteByTitle(root, site_title);
      // An unknown title ends the command with nothing changed. Going on with the root as top
      // would change every resource in reach instead of one site's.
      if (top == nullptr) return true;
      include_top = true;
    }
    const bool add = command == kCmdGroupAddRess;
    // With a site given, the walk starts at the site node itself, which may be a resource too;
    // otherwise it starts with the first resource below the root.
    for (TNod* n = include_top ? top : top->NextInTreeOfClass(top, *ress); n != nullptr;
         n = n->NextInTreeOfClass(top, *ress)) {
      // The class test matters for the first node: a site is taken as it is, while later nodes
      // were already picked by class.
      if (n->IsA(*ress) && n->EditLevel() <= caller_level) {
        ChangeMember(n, kRessPropGroup, number_, add);
      }
    }
    return true;
  }
  if (command == kCmdClassSetRess || command == kCmdClassClearRess) {
    if (!IsA(TNodAttribClass::StaticClass())) return false;
    TNod* folder = GroupsResourcesFolder();
    if (ress == nullptr || folder == nullptr) return true;
    // The class commands walk only what lies below the resources folder, not the whole tree as the
    // group commands do.
    for (TNod* n = folder->NextInTreeOfClass(folder, *ress); n != nullptr;
         n = n->NextInTreeOfClass(folder, *ress)) {
      if (n->EditLevel() > caller_level) continue;
      TNod* cls = n->PropertyNode(kRessPropClass);
      if (cls == nullptr) continue;
      // Setting overwrites whatever class the resource had. Clearing touches only resources of
      // this very class, so those of other classes keep theirs.
      if (command == kCmdClassSetRess) {
        cls->SetShort(number_);
      } else if (cls->AsShort() == number_) {
        cls->SetShort(-1);
      }
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The attribute folder

TNodAttribFolderSet* TNodAttribFolderSet::Instance() { return g_attrib_folder; }

// Declares the three families and the zones at creation, then lives on its cycle, each pass of
// which refreshes the states.
void TNodAttribFolderSet::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      if (g_attrib_folder == nullptr) g_attrib_folder = this;
      // Groups may be made before the classes they stand for, because a derived caption looks its
      // class up when read, not when created.
      DeclareProperty(kAttribChildGroup, TNodAttribFolderGroup::StaticClass(), kPropFlagsStored,
                      kTextPropGroup);
      DeclareProperty(kAttribChildClass, TNodAttribFolderClass::StaticClass(), kPropFlagsStored,
                      kTextPropClass);
      DeclareProperty(kAttribChildEquipment, TNodAttribFolderEquipment::StaticClass(),
                      kPropFlagsStored, kTextPropEquipment);
      DeclareNamedChild(kAttribChildZone, TNodFolderAttribZone::StaticClass(), kPropFlagsShown,
                        GetDictText(kTextPropZone));
      break;
    case kActStart:
      SetScheduled(true);
      break;
    case kActCycle:
      // Each cycle asks for the next one; without this call the refreshing would stop.
      ScheduleIn(1000);
      RefreshStates();
      break;
    case kActRelease:
      // Clears the family pointers along with its own, even if those folders are still to be
      // released. From here on their Instance() gives null, and their own release finds nothing
      // left to clear.
      if (g_attrib_folder == this) {
        g_attrib_folder = nullptr;
        g_group_folder = nullptr;
        g_class_folder = nullptr;
        g_equipment_folder = nullptr;
        TNodFolderAttribZone::Forget();
      }
      break;
    default:
      break;
  }
}

namespace {

// A member out of service is disabled whatever its alarms say. Otherwise the first state in the
// list below whose set holds bit m wins, and with no hit the member is on standby.
uint8_t StateOf(const TNodAttrib* member, int32_t m, const TAttribSet (&sets)[kAlarmStateCount]) {
  if (!member->InService()) return kAttribStateDisabled;
  // The order is the priority: a member found in both the active and the fault set shows active.
  // The state values also index the sets, so they must match the numbers given to StateSets.
  for (uint8_t s : {kAttribStateActive, kAttribStateActiveAck, kAttribStateInactiveNotAck,
                    kAttribStateFault}) {
    if (AttribSetHas(sets[s], m)) return s;
  }
  return kAttribStateStandby;
}

void RefreshFolder(TNodAttribFolder* folder, const TAttribSet (&sets)[kAlarmStateCount]) {
  if (folder == nullptr) return;
  int32_t m = 0;
  for (TNodAttrib* member : MembersOf(folder)) {
    // The position in child order serves as the bit number, so m goes up even for a member that
    // the cast refuses.
    if (auto* ge = NodCast<TNodAttribGrpEquip>(member)) ge->SetState(StateOf(member, m, sets));
    ++m;
  }
}

}  // namespace

void TNodAttribFolderSet::RefreshStates() {
  // Without the resources folder the members keep the states they had.
  if (GroupsResourcesFolder() == nullptr) return;
  TAttribSet groups[kAlarmStateCount];
  TAttribSet equipment[kAlarmStateCount];
  if (TGroupsResources* resources = GroupsResources()) {
    // One call per alarm state fills the sets of both families.
    for (int s = 0; s < kAlarmStateCount; ++s) resources->StateSets(s, groups[s], equipment[s]);
  }
  RefreshFolder(TNodAttribFolderGroup::Instance(), groups);
  RefreshFolder(TNodAttribFolderEquipment::Instance(), equipment);
  if (TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance()) {
    const TNodClass& zone_class = TNodAttribZone::StaticClass();
    for (TNod* c = zones->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (!c->IsA(zone_class)) continue;
      bool alarm = false;
      bool appeared = false;
      ZoneRefresh(static_cast<TNodAttribZone*>(c), alarm, appeared);
    }
  }
}

// ---------------------------------------------------------------------------
// Helpers

TNod* AttribMemberNode(const TNod* folder, int32_t m) {
  if (folder == nullptr || m < 0 || m > kAttribMemberMax) return nullptr;
  return folder->PropertyNode(m + 1);
}

std::string AttribMemberCaption(const TNod* folder, int32_t m) {
  TNod* member = AttribMemberNode(folder, m);
  // The attribute folder set has family folders as properties, so asking it instead of a family
  // could find one of them. That is no member and gives an empty text.
  if (member == nullptr || member->IsA(TNodAttribFolder::StaticClass())) return {};
  std::string caption = member->GetCaption();
  // A member without a caption shows its node name, so an empty result means that there is no
  // member.
  return caption.empty() ? member->GetName().Str() : caption;
}

void AttribGroupsPulse(TNodAttribFolderGroup* folder, const TAttribSet& set) {
  if (folder == nullptr) return;
  // Bits of the set at or above the member count are ignored.
  for (int32_t m = 0; m < folder->MemberCount(); ++m) {
    if (!AttribSetHas(set, m)) continue;
    if (auto* group = NodCast<TNodAttribGroup>(AttribMemberNode(folder, m))) group->StartPulse();
  }
}

int32_t AttribClassColor(const TNodAttribFolderClass* folder, int32_t k, int index) {
  return folder != nullptr ? folder->Color(k, index) : 0;
}

// Writes six digits, highest first, shifting by 20 down to 0: 65408 (0x00FF80) gives "#00FF80".
// Every negative color gives "---", which AttribColorFromText reads back as -1.
std::string AttribColorText(int32_t color) {
  if (color < 0) return "---";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(color >> shift) & 0xF];
  return text;
}

// Reads what AttribColorText writes; the '#' may be missing and the letters may have either case.
// An empty text, a "." or anything malformed keeps the current color: "#12" changes nothing, while
// "#00ff80" gives 65408.
int32_t AttribColorFromText(std::string_view text, int32_t current) {
  if (text.empty() || text == ".") return current;
  if (text == "---") return -1;
  if (text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 || !IsHexText(text)) return current;
  int32_t color = 0;
  for (char c : text) {
    // Setting bit 0x20 turns a capital letter into a small one: 'F' becomes 'f', and 'f' - 'a' +
    // 10 is 15. This holds only for hex digits, which the check above ensures.
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    color = color << 4 | d;
  }
  return color;
}

// ---- Text exchange

namespace {

// Every field ends with a TAB, the last one too, so TextLines finds one more, empty field at the
// end of an exported line. Readers pick fields by position and are not disturbed by it.
void AppendField(TBuffer& buffer, std::string_view field) {
  buffer.AppendStr(field);
  buffer.AppendByte('\t');
}

std::string_view ValueWord(bool value) { return value ? "True" : "False"; }

// Writes number, in-service word and caption for each member. The text is whole or empty: a
// missing member clears what was written so far. An empty folder answers false as well.
bool GrpEquipToText(const TNodAttribFolder* folder, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  buffer->Clear();
  if (folder == nullptr) return false;
  bool wrote = false;
  for (int32_t m = 0; m < folder->MemberCount(); ++m) {
    auto* member = NodCast<TNodAttrib>(AttribMemberNode(folder, m));
    if (member == nullptr) {
      buffer->Clear();
      return false;
    }
    AppendField(*buffer, std::to_string(m));
    AppendField(*buffer, ValueWord(member->InService()));
    AppendField(*buffer, member->GetCaption());
    buffer->AppendByte('\r');
    wrote = true;
  }
  return wrote;
}

// The lines of a text (up to each CR; a last line without CR counts),
// split at TAB.
std::vector<std::vector<std::string>> TextLines(const TBuffer* buffer) {
  std::vector<std::vector<std::string>> lines;
  if (buffer == nullptr) return lines;
  const std::string_view text = buffer->View();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> fields;
    const std::string_view line = text.substr(start, end - start);
    size_t f = 0;
    // Runs at least once per line, so even an empty line yields one field and callers may use
    // fields[0] without a check.
    for (;;) {
      const size_t tab = line.find('\t', f);
      fields.emplace_back(line.substr(f, tab == std::string_view::npos ? line.npos : tab - f));
      if (tab == std::string_view::npos) break;
      f = tab + 1;
    }
    lines.push_back(std::move(fields));
    // Only the CR is skipped. In a text with CR LF the LF stays at the head of the next line's
    // first field, where MemberNumberField drops it.
    start = end + 1;
  }
  return lines;
}

// A member number: decimal digits only (control characters such as the LF
// of a CR LF pair dropped); -1 otherwise.
int32_t MemberNumberField(const std::string& field) {
  const std::string digits = StrRemoveCtrlChars(field);
  // Nine digits at most give 999999999, which fits in 32 bits, so the conversion cannot overflow.
  // "\n12" gives 12, "1a" gives -1.
  if (!IsDigitText(digits) || digits.size() > 9) return -1;
  const int32_t m = TextToIntLoose(digits);
  return m <= kAttribMemberMax ? m : -1;
}

// A field missing at the end of a short line reads as empty, so a line holding only a number still
// sets value and caption, both from empty texts.
std::string FieldAt(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? fields[i] : std::string();
}

// Applies value and caption to member m, appending members up to it when
// it is missing; false when the folder cannot hold it.
bool ApplyMemberLine(TNodAttribFolder* folder, int32_t m, const std::vector<std::string>& fields) {
  while (AttribMemberNode(folder, m) == nullptr) {
    // If the count already exceeds m and the node is still not found, appending more can never
    // produce it, so the loop must give up here.
    if (folder->MemberCount() > m || folder->AddMember() == nullptr) return false;
  }
  TNod* member = AttribMemberNode(folder, m);
  member->SetText(FieldAt(fields, 1));
  member->SetCaption(FieldAt(fields, 2));
  return true;
}

// Applies the lines in the order given, then drops the members above the highest number seen.
// Lines without a valid number are skipped; the first line that cannot be applied ends the
// reading, and what was applied before it stands.
bool GrpEquipFromText(TNodAttribFolder* folder, const TBuffer* buffer, int32_t minimum) {
  if (folder == nullptr) return false;
  bool applied = false;
  int32_t highest = -1;
  for (const auto& fields : TextLines(buffer)) {
    const int32_t m = MemberNumberField(fields[0]);
    if (m < 0) continue;
    if (!ApplyMemberLine(folder, m, fields)) break;
    applied = true;
    highest = std::max(highest, m);
  }
  const int32_t count = highest + 1;
  // With ten members and lines for 0, 1 and 4, count is 5: members 5 to 9 go, while 2 and 3 stay
  // untouched. Nothing is removed when no line was applied or when count is below the family's
  // minimum.
  if (applied && count >= minimum && count < folder->MemberCount()) {
    TVODRecord rec;
    MakeValueLong(rec, count);
    // Shrinking through SetValue gives the usual limits, change notice and freeing of nodes.
    folder->SetValue(rec);
  }
  return applied;
}

}  // namespace

bool AttribGroupsToText(const TNodAttribFolderGroup* folder, TBuffer* buffer) {
  return GrpEquipToText(folder, buffer);
}

bool AttribEquipmentToText(const TNodAttribFolderEquipment* folder, TBuffer* buffer) {
  return GrpEquipToText(folder, buffer);
}

// Like the other families' export, whole or empty, but it always covers all kAttribClassCount
// classes and adds three colors per line.
bool AttribClassesToText(const TNodAttribFolderClass* folder, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  buffer->Clear();
  if (folder == nullptr) return false;
  for (int32_t k = 0; k < kAttribClassCount; ++k) {
    auto* member = NodCast<TNodAttribClass>(AttribMemberNode(folder, k));
    if (member == nullptr) {
      buffer->Clear();
      return false;
    }
    AppendField(*buffer, std::to_string(k));
    AppendField(*buffer, ValueWord(member->InService()));
    AppendField(*buffer, member->GetCaption());
    // The order begin, end, one-shot is part of the format: AttribClassesFromText reads these
    // fields as 3, 4 and 5.
    AppendField(*buffer, AttribColorText(folder->Color(k, kClassColorAppearance)));
    AppendField(*buffer, AttribColorText(folder->Color(k, kClassColorDisappearance)));
    AppendField(*buffer, AttribColorText(folder->Color(k, kClassColorPulse)));
    buffer->AppendByte('\r');
  }
  return true;
}

bool AttribGroupsFromText(const TBuffer* buffer) {
  // The minimum keeps a short text from shrinking the groups: when its highest number gives fewer
  // than kAttribGroupMin members, the count stays as it is.
  return GrpEquipFromText(TNodAttribFolderGroup::Instance(), buffer, kAttribGroupMin);
}

bool AttribEquipmentFromText(const TBuffer* buffer) {
  return GrpEquipFromText(TNodAttribFolderEquipment::Instance(), buffer, 0);
}

// Changes existing classes only; it neither adds nor removes members, since their number is fixed.
// Lines with a number outside the classes are skipped.
bool AttribClassesFromText(const TBuffer* buffer) {
  TNodAttribFolderClass* folder = TNodAttribFolderClass::Instance();
  if (folder == nullptr) return false;
  bool applied = false;
  for (const auto& fields : TextLines(buffer)) {
    const int32_t k = MemberNumberField(fields[0]);
    if (k < 0 || k >= kAttribClassCount) continue;
    TNod* member = AttribMemberNode(folder, k);
    if (member == nullptr) break;
    member->SetText(FieldAt(fields, 1));
    member->SetCaption(FieldAt(fields, 2));
    // A line with only number, value and caption gives empty color texts here, which
    // AttribColorFromText takes as keeping the current colors.
    member->SetChildText(kAttribPropColorBegin, FieldAt(fields, 3));
    member->SetChildText(kAttribPropColorEnd, FieldAt(fields, 4));
    member->SetChildText(kAttribPropColorOneShot, FieldAt(fields, 5));
    applied = true;
  }
  return applied;
}

void RegisterAttributeModelClasses() { RegisterAttributeSetClasses(); }
