/*
 * Keeps a list of tree nodes that is filled by single additions, from a written text or by a
 * filter that walks the tree. Nodes enter the list by subscription: AddMember subscribes the set's
 * listener to a node, and the notice reaching MemberEvent updates members_ and index_ together.
 * Written lists and filter actions are worked off by LoadList on the cyclic runs, the list before
 * the action. A long filter walk is cut into time slices and carries its position in resume_id_
 * and resume_path_. The set folder at the end creates and copies such sets.
 */
#include "tree/groups/node_set.h"

#include <cstdlib>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_ids.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodSet, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodFolderSet, TNodMajor)

namespace {

TNodFolderSet* g_set_folder = nullptr;

constexpr uint8_t kFlagsWriteOnly = 0xA7;

// A void pointer has to be cast back to the type it was made from, so both helpers go through
// TObject. Leaving that step out of one of them could give a wrong address.
TNod* AsNod(void* p) { return p != nullptr ? static_cast<TNod*>(static_cast<TObject*>(p)) : nullptr; }
void* AsEntry(TNod* node) { return static_cast<void*>(static_cast<TObject*>(node)); }

// The host's monotonic milliseconds, read now: a slice is measured inside
// one scheduler pass, while the tick's shared clock stands still.
int64_t SliceNowMs() { return KernelClock().Source().Read().monotonicMs; }

// Works byte by byte, so the text keeps its length. The filter label and the captions both pass
// through here, which makes the label search ignore case.
std::string Upper1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = CharUpper1252(c);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life and properties

void TNodSet::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtLong, kClassIdSet, kIconSet, kTextSet); }

void TNodSet::Action(int action) {
  TNodMajor::Action(action);
  switch (action) {
    case kActCreate: {
      members_ = CreateMemberList();
      pending_.reset();
      expand_sets_ = true;
      // -1 switches the enabled test off; FilterPass tests only for 0 and 1.
      enabled_filter_ = -1;
      Props().Declare(*this);
      for (int32_t index : {kSetPropFilterClass, kSetPropFilterEquipment}) {
        if (auto* set = NodCast<TNodPropAttribSet>(PropertyNode(index))) set->ClearAll();
      }
      break;
    }
    case kActStart:
      // Runs on every pass: pending lists and filter slices.
      SetScheduled(true);
      break;
    case kActCycle:
      LoadList();
      break;
    case kActStop:
      Clear();
      break;
    case kActRelease:
      // A set that never ran holds subscriptions all the same.
      Clear();
      members_.reset();
      pending_.reset();
      break;
    default:
      break;
  }
}

std::string TNodSet::GetCaption() const {
  return Cut(title_.empty() ? GetName().View() : std::string_view(title_), kNodCaptionMax);
}

TNod* TNodSet::CaptionNode() const { return PropertyNode(kSetPropTitle); }

bool TNodSet::GetValue(TVODRecord& rec) {
  // Counts list entries, so an empty place in the list counts too, while ListValue writes no line
  // for it.
  MakeValueLong(rec, MemberCount());
  return true;
}

const TPropTable<TNodSet>& TNodSet::Props() {
  using P = TProps<TNodSet>;
  using T = TNodSet;
  using namespace virtual_prop_classes;
  // Paths added or removed are not kept: reads give an empty text.
  constexpr auto no_path = [](T&, TVODRecord& rec) {
    MakeValueString(rec, "");
    return true;
  };
  constexpr auto add_or_remove = [](T& n, int32_t index, const TVODRecord& rec) {
    // Both Add and Sub look the path up from the Add property node, or from the set itself when
    // that property is absent. A path that finds nothing changes nothing, and the write still
    // counts as served.
    TNod* from = n.PropertyNode(kSetPropAdd);
    TNod* node = (from != nullptr ? from : &n)->FindByPath(ValueAsText(rec));
    if (node != nullptr) {
      if (index == kSetPropAdd) {
        n.AddMember(node);
      } else {
        n.RemoveMember(node);
      }
    }
    return true;
  };
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSetPropTitle, kVString, kPropFlagsStored, kTextPropTitle}, &T::title_, kSetTitleMax),
      P::Bool({kSetPropUseIE, kVBool, kPropFlagsStored, kTextUseIE}, &T::use_ie_),
      P::Bool({kSetPropUsePPC, kVBool, kPropFlagsStored, kTextUsePPC}, &T::use_ppc_),
      P::Bool({kSetPropUseProcess, kVBool, kPropFlagsStored, kTextUseProcess}, &T::use_process_),
      P::Computed({kSetPropList, &TNodPropVirtualBLOB::StaticClass, kPropFlagsStored, kTextPropList},
                  [](T& n, TVODRecord& rec) { return n.ListValue(rec); },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // A written list replaces the members and is not added to them. A BLOB record
                    // without a buffer therefore only empties the set and leaves nothing pending.
                    n.Clear();
                    // Kept until the next cyclic run, when the rest of the tree is there.
                    if (rec.ValueType == kVtBLOB) {
                      // Cloned because the text is read in a later run, when the caller's record
                      // may be gone.
                      n.pending_ = rec.Blob != nullptr ? rec.Blob->Clone() : nullptr;
                    } else {
                      n.pending_ = std::make_unique<TBuffer>();
                      n.pending_->AppendStr(ValueAsText(rec));
                    }
                    return true;
                  }),
      P::Computed({kSetPropAdd, kVPath, kFlagsWriteOnly, kTextPropAdd}, no_path, add_or_remove),
      P::Computed({kSetPropSub, kVPath, kFlagsWriteOnly, kTextPropSub}, no_path, add_or_remove),
      P::Declared({kSetPropClear, &TNodPropProcedure::StaticClass, kFlagsWriteOnly,
                   kTextPropClear}),
      P::Computed({kSetPropAction, kVSmall, kPropFlagsStored, kTextAction},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.action_));
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    const int32_t v = ValueAsSmall(rec);
                    // The sign chooses the pace: -3 starts action 3 at once, 3 starts it in
                    // slices. A number of size 5 or more starts nothing, and the write still
                    // returns true.
                    if (std::abs(v) < 5) n.StartAction(std::abs(v), v < 0, n.ress_only_);
                    return true;
                  }),
      P::Text({kSetPropFilterRoot, kVPath, kPropFlagsStored, kTextFilterRoot}, &T::filter_root_,
              kVODPathMax),
      P::Long({kSetPropFilterVODClass, &TNodPropVirtualLong::StaticClass, kPropFlagsStored,
               kTextFilterVODClass},
              &T::filter_class_),
      P::Text({kSetPropFilterLibelle, kVString, kPropFlagsStored, kTextFilterLibelle},
              &T::filter_label_, kSetFilterLabelMax),
      P::Bool({kSetPropFilterRessOnly, kVBool, kPropFlagsStored, kTextFilterRessOnly}, &T::ress_only_),
      P::Small({kSetPropFilterRessEnabled, kVSmall, kPropFlagsStored, kTextFilterRessEnabled},
               &T::enabled_filter_, -1, 1),
      P::Declared({kSetPropFilterGroup, &TNodPropAttribSetGroupe::StaticClass, kPropFlagsStored,
                   kTextFilterGroup}),
      P::Declared({kSetPropFilterClass, &TNodPropAttribSetClass::StaticClass, kPropFlagsStored,
                   kTextFilterClass}),
      P::Declared({kSetPropFilterEquipment, &TNodPropAttribSetEquipment::StaticClass,
                   kPropFlagsStored, kTextFilterEquipment}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// The members' paths, each followed by its data, one to a line.
bool TNodSet::ListValue(TVODRecord& rec) {
  TBuffer* text = ScratchBuffer();
  if (text == nullptr || !ResetScratchBuffer()) return false;
  for (int32_t n = 1; n <= MemberCount(); ++n) {
    TNod* node = Member(n);
    if (node == nullptr) continue;
    text->AppendStr(node->FullPath());
    // ReadPendingList takes the path up to the first tab and the line up to '\r'. Member data must
    // therefore begin with a tab and hold no '\r', or the list cannot be read back.
    WriteMemberData(node, *text);
    text->AppendByte('\r');
    LoopHook();
  }
  MakeValueBLOB(rec, text);
  return true;
}

bool TNodSet::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no answer for this index, and the base class is
  // asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodMajor::GetProperty(index, rec);
}

bool TNodSet::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodMajor::SetProperty(index, rec);
}

void TNodSet::Changed(TNod* node) {
  // The Clear procedure announces only when it ran.
  if (node != nullptr && node == PropertyNode(kSetPropClear)) {
    Clear();
    return;
  }
  TNodMajor::Changed(node);
}

// ---------------------------------------------------------------------------
// Members

void TNodSet::MemberChanged(TNod* node) { (void)node; }

std::unique_ptr<TObjList> TNodSet::CreateMemberList() { return std::make_unique<TObjList>(); }

void TNodSet::WriteMemberData(TNod* node, TBuffer& buffer) { (void)node, (void)buffer; }

void TNodSet::ReadMemberData(TNod* node, std::string_view line) { (void)node, (void)line; }

int32_t TNodSet::MemberCount() const { return members_ != nullptr ? members_->Count() : 0; }

// Positions run from 1 to MemberCount(). The result can be nil inside that range, since the list
// may have holes, so callers test it.
TNod* TNodSet::Member(int32_t n) const {
  return members_ != nullptr ? AsNod(members_->Item(n)) : nullptr;
}

bool TNodSet::HasMember(const TNod* node) const { return node != nullptr && index_.count(node) != 0; }

void TNodSet::MemberEvent(TNod* node, int notice) {
  switch (notice) {
    case kNoticeSubscribed:
      // A node already in index_ is passed over, which keeps each member in the list once however
      // often it is added.
      if (members_ == nullptr || index_.count(node) != 0) return;
      // The index takes the node only after the list did, so HasMember never reports a node that
      // the list failed to store.
      if (members_->Add(AsEntry(node))) index_.insert(node);
      break;
    case kNoticeUnsubscribed:
      ForgetEntry(node);
      break;
    case kNoticeChanged:
      MemberChanged(node);
      break;
    default:
      break;
  }
}

void TNodSet::ForgetEntry(TNod* node) {
  // The index decides first: a node that is no member costs one lookup and no walk through the
  // list.
  if (index_.erase(node) == 0 || members_ == nullptr) return;
  // From the end: Clear takes members from there, so this stays short.
  void* entry = AsEntry(node);
  for (int32_t n = members_->Count(); n >= 1; --n) {
    if (members_->Item(n) == entry) {
      members_->RemoveAt(n, true);
      return;
    }
  }
}

bool TNodSet::AddMember(TNod* node) {
  if (node == nullptr) return false;
  // A nested set gives its present members and does not become a member itself. Its later changes
  // are not followed. The expansion goes one level deep: a set found among those members is
  // subscribed as a plain node.
  if (expand_sets_ && node->IsA(TNodSet::StaticClass())) {
    auto* nested = static_cast<TNodSet*>(node);
    for (int32_t n = 1; n <= nested->MemberCount(); ++n) {
      if (TNod* m = nested->Member(n)) m->Subscribe(Listener());
      LoopHook();
    }
    return true;
  }
  node->Subscribe(Listener());
  // True says only that a node was given, not that the list grew.
  return true;
}

bool TNodSet::RemoveMember(TNod* node) {
  if (node == nullptr) return false;
  if (expand_sets_ && node->IsA(TNodSet::StaticClass())) {
    // A copy: the nested set may be this one, whose list shrinks meanwhile.
    auto* nested = static_cast<TNodSet*>(node);
    std::vector<TNod*> nodes;
    for (int32_t n = 1; n <= nested->MemberCount(); ++n) {
      if (TNod* m = nested->Member(n)) nodes.push_back(m);
    }
    for (TNod* m : nodes) {
      m->Unsubscribe(Listener());
      LoopHook();
    }
    return true;
  }
  node->Unsubscribe(Listener());
  return true;
}

void TNodSet::Clear() {
  if (members_ == nullptr) return;
  while (members_->Count() > 0) {
    const int32_t last = members_->Count();
    TNod* node = AsNod(members_->Item(last));
    if (node == nullptr) {
      members_->RemoveAt(last, true);  // a hole at the end is packed away
      continue;
    }
    // The member itself, even when it is a set: expanding here would leave
    // it in the list for ever.
    node->Unsubscribe(Listener());
    // Normally the unsubscribe notice has already taken the entry out through ForgetEntry: with 3
    // members the count is now 2 and this test fails. If no notice came, the entry is dropped
    // here, since otherwise the count would never fall and the loop would not end.
    if (members_->Count() == last && AsNod(members_->Item(last)) == node) {
      index_.erase(node);
      members_->RemoveAt(last, true);
    }
    LoopHook();
  }
  index_.clear();
}

void TNodSet::AddList(TPtrList* list) {
  if (list == nullptr) return;
  for (int32_t n = 1; n <= list->Count(); ++n) {
    // Subscribes directly and not through AddMember, so a set in the list becomes a member itself
    // and is not expanded.
    if (TNod* node = AsNod(list->Item(n))) node->Subscribe(Listener());
    LoopHook();
  }
}

void TNodSet::ReadPendingList() {
  // Needs a non-nil pending_, which LoadList checks. Moving the text out first means that it is
  // read once, and that a list written meanwhile lands in a fresh pending_ without pulling this
  // text away.
  const std::unique_ptr<TBuffer> text = std::move(pending_);
  const std::string_view all = text->View();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\r', start);
    // The last line needs no '\r'. For "A\tx\rB" the first line ends at 3 and the next starts at
    // 4; there the search fails, end becomes 5, start becomes 6 and the loop ends.
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;
    const std::string path = StrRemoveCtrlChars(line.substr(0, line.find('\t')));
    // A path that finds no node now is skipped and not kept for a later run.
    if (TNod* node = path.empty() ? nullptr : FindByPath(path)) {
      AddMember(node);
      ReadMemberData(node, line);
    }
    LoopHook();
  }
}

void TNodSet::LoadList() {
  // The list comes first, so that a remove or clear action waiting beside it works on the members
  // just read.
  if (pending_ != nullptr) ReadPendingList();
  if (action_ > kSetActionRefused) RunAction(false);
}

// ---------------------------------------------------------------------------
// Filter actions

void TNodSet::StopAction() {
  // Leaves early when already idle, so watchers of the Action property hear only of real changes.
  // A refused action does go back to idle here.
  if (action_ == kSetActionIdle) return;
  action_ = kSetActionIdle;
  NotifyChildChange(kSetPropAction);
}

void TNodSet::StartAction(int action, bool at_once, bool resources_only) {
  // Tested before the check for a running action, so a stop request gets through at any time while
  // a new action has to wait for idle or refused.
  if (action < kSetActionClear) {
    StopAction();
    return;
  }
  // A running action is never replaced.
  if (action_ > kSetActionRefused) return;
  action_ = uint8_t(action);
  NotifyChildChange(kSetPropAction);
  StoreBoolean(kSetPropFilterRessOnly, resources_only, ress_only_);
  // Forgets where an earlier walk stopped, so that the new action begins at the first node.
  resume_id_ = 0;
  resume_path_.clear();
  // While the tree loads (or the set is being made) the filter properties
  // that follow Action are not in place yet: the first cyclic run starts it.
  if (State() != kNodRunning || Root()->Loading()) return;
  RunAction(at_once);
}

void TNodSet::RunAction(bool at_once) {
  switch (action_) {
    case kSetActionClear:
      Clear();
      StopAction();
      break;
    case kSetActionAdd:
      FilterPass(at_once, false);
      break;
    case kSetActionRemove:
      FilterPass(at_once, true);
      break;
    default:
      // A number that StartAction let through but that names no action here ends as idle, so it is
      // not tried again on each run.
      StopAction();
      break;
  }
}

// What the filter asks of a resource, filled anew for each slice. A test whose flag is off lets
// every resource through; those that are on must all pass.
struct TNodSet::TResourceTests {
  bool enabled_test = false;
  bool want_enabled = false;
  bool group_test = false;
  TAttribSet groups;
  bool class_test = false;
  TAttribSet classes;
  bool equipment_test = false;
  TAttribSet equipment;
};

// The label must already be in upper case, because only the caption is converted here: "DOOR"
// finds "Front door 2". Groups pass when one is shared, while class and equipment must be in their
// sets. Without tests the label alone decides, and an empty label accepts every node.
bool TNodSet::Passes(TNod* node, const TResourceTests* tests, const std::string& label) {
  if (tests != nullptr) {
    if (tests->enabled_test && node->AsBoolean() != tests->want_enabled) return false;
    if (tests->group_test) {
      TAttribSet groups;
      ResourceGroups(node, groups);
      if (!AttribSetOverlaps(groups, tests->groups)) return false;
    }
    if (tests->class_test && !AttribSetHas(tests->classes, ResourceClassNumber(node))) {
      return false;
    }
    if (tests->equipment_test && !AttribSetHas(tests->equipment, ResourceEquipment(node))) {
      return false;
    }
  }
  return label.empty() || Upper1252(node->GetCaption()).find(label) != std::string::npos;
}

// Does one slice of the walk, or all of it with at_once. Class, root and tests are read from the
// filter properties each time, so a change made between two slices applies to the nodes still to
// come.
void TNodSet::FilterPass(bool at_once, bool removing) {
  const int64_t slice_end = SliceNowMs() + kSetSliceMs;
  // The class to walk.
  const TNodClass* ress = ResourceClass();
  const TNodClass* cls = &TNod::StaticClass();
  if (filter_class_ != 0) {
    cls = &NodClassByID(filter_class_);
    // With resources only, a class outside the resource classes is refused and the class filter
    // goes back to 0. LoadList does not run a refused action again; it takes a new StartAction.
    if (ress_only_ && (ress == nullptr || !cls->InheritsFrom(*ress))) {
      StoreLong(kSetPropFilterVODClass, 0, filter_class_);
      action_ = kSetActionRefused;
      return;
    }
  } else if (ress_only_) {
    cls = ress;
  }
  // Happens when only resources are wanted and no resource class is registered. There is nothing
  // to walk, so the action ends as idle and not as refused.
  if (cls == nullptr) {
    StopAction();
    return;
  }
  // The walk root.
  TNod* ress_folder = GroupsResourcesFolder();
  TNod* root = filter_root_.empty() ? nullptr : FindByPath(filter_root_);
  if (ress_only_ && root != nullptr && (ress_folder == nullptr || !root->IsWithin(ress_folder))) {
    StoreString(kSetPropFilterRoot, "", filter_root_, kVODPathMax);
    action_ = kSetActionRefused;
    return;
  }
  // An empty path, or one that finds no node, gives the default: the resources folder when only
  // resources are wanted, else the whole tree.
  if (root == nullptr) root = ress_only_ ? ress_folder : static_cast<TNod*>(Root());
  if (root == nullptr) {
    StopAction();
    return;
  }
  const std::string label = Upper1252(filter_label_);
  // The first node: where the last slice stopped, else the first of the walk.
  TNod* node = nullptr;
  if (!resume_path_.empty()) {
    // The path finds the node by names, a few steps; only when it names
    // another node or none (the node was renamed, moved or freed) is the
    // id looked for in the whole walk root.
    node = FindByPath(resume_path_);
    // A node found by its path must still lie within the walk root and carry the remembered id.
    // When that id is 0, the path alone decides.
    if (node != nullptr && (!node->IsWithin(root) || (resume_id_ != 0 && node->NodId() != resume_id_))) {
      node = nullptr;
    }
    if (node == nullptr && resume_id_ != 0) node = root->FindByID(resume_id_);
  }
  // The walk root itself is never tested. If the resume node is lost or no longer fits the class,
  // the walk begins again at the first node; members met a second time are not added twice,
  // because MemberEvent passes them over.
  if (node == root || (node != nullptr && !node->IsA(*cls))) node = nullptr;
  if (node == nullptr) node = root->NextInTreeOfClass(root, *cls);
  if (node == nullptr) {
    StopAction();
    return;
  }
  TResourceTests tests;
  if (ress_only_) {
    // The cast folds the range check into one comparison: -1 becomes 255 and switches the test
    // off, 0 asks for disabled resources and 1 for enabled ones.
    tests.enabled_test = uint8_t(enabled_filter_) < 2;
    tests.want_enabled = enabled_filter_ == 1;
    AttribPropertySet(NodCast<TNodPropAttribSet>(PropertyNode(kSetPropFilterGroup)), tests.groups);
    tests.group_test = !AttribSetIsEmpty(tests.groups);
    AttribPropertySet(NodCast<TNodPropAttribSet>(PropertyNode(kSetPropFilterClass)), tests.classes);
    tests.class_test = !AttribSetIsEmpty(tests.classes);
    AttribPropertySet(NodCast<TNodPropAttribSet>(PropertyNode(kSetPropFilterEquipment)),
                      tests.equipment);
    const TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
    // The equipment filter counts only while the equipment folder exists and has members;
    // otherwise resources pass whatever their equipment number.
    tests.equipment_test = equipment != nullptr && equipment->MemberCount() > 0 &&
                           !AttribSetIsEmpty(tests.equipment);
  }
  for (;;) {
    if (Passes(node, ress_only_ ? &tests : nullptr, label)) {
      if (removing) {
        RemoveMember(node);
      } else {
        AddMember(node);
      }
    }
    LoopHook();
    TNod* next = node->NextInTreeOfClass(root, *cls);
    if (next == nullptr) {
      resume_id_ = 0;
      resume_path_.clear();
      StopAction();
      return;
    }
    // The time is checked after a node was handled, so even a slow slice moves on by one node. The
    // position kept is the next, untested node, by id and path and not by pointer, since it may be
    // freed before the next run.
    if (!at_once && SliceNowMs() >= slice_end) {
      resume_id_ = next->NodId();
      resume_path_ = next->FullPath();
      return;
    }
    node = next;
  }
}

// ---------------------------------------------------------------------------
// The set folder

void TNodFolderSet::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 0, kIconSetFolder, kTextSetFolder);
}

TNodFolderSet* TNodFolderSet::Instance() { return g_set_folder; }

void TNodFolderSet::Action(int action) {
  TNodMajor::Action(action);
  if (action == kActCreate) {
    // The first folder created stays the instance; a second one does not replace it, and its stop
    // or release leaves the pointer alone.
    if (g_set_folder == nullptr) g_set_folder = this;
  } else if ((action == kActStop || action == kActRelease) && g_set_folder == this) {
    g_set_folder = nullptr;
  }
}

TNodSet* TNodFolderSet::CreateSet(std::string_view title, TPtrList* nodes, bool use_ie) {
  const std::string name = UniqueChildName("SET");
  auto* set = NodCast<TNodSet>(AddChild(TNodSet::StaticClass(), name, State() == kNodRunning));
  if (set == nullptr) return nullptr;
  set->SetPublic(true);
  set->SetChildText(kSetPropTitle, Cut(title, kSetTitleMax));
  set->SetChildBoolean(kSetPropUseIE, use_ie);
  // nodes may be nil, which gives an empty set. The list itself is only read and stays with the
  // caller.
  set->AddList(nodes);
  return set;
}

TNodSet* TNodFolderSet::DuplicateSet(TNodSet* set) {
  // Only a set directly in this folder can be copied, because the copy is placed right behind it.
  if (set == nullptr || set->Parent() != this) return nullptr;
  // A set titled "Pumps" gives "Pumps+"; without a title the node name is used.
  const std::string caption = set->GetCaption() + "+";
  auto* copy = NodCast<TNodSet>(set->Duplicate(UniqueChildName("SET")));
  if (copy == nullptr) return nullptr;
  copy->SetChildText(kSetPropTitle, caption);
  copy->MoveAfter(set);
  // Reads a list still pending in the copy now, so that its members need not wait for the next
  // cyclic run.
  copy->LoadList();
  return copy;
}

// TNodFolderSet is left out, as it describes itself with class id 0.
void RegisterNodeSetClasses() { RegisterNodClass(TNodSet::StaticClass()); }
