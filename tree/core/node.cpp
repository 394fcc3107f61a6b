// Node base: classes, names, the constructor, the lifecycle, subscribers and
// the default virtual operations.
#include "tree/core/node.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

// ---------------------------------------------------------------------------
// Names

TNodName::TNodName(std::string_view text) {
  // Longer texts are cut, not refused. The length is kept in one byte, so kVODNameMax must not
  // exceed 255.
  len_ = uint8_t(std::min(text.size(), kVODNameMax));
  if (len_ > 0) std::memcpy(chars_, text.data(), len_);
}

namespace {

// A character a name keeps wherever it stands.
bool IsNameLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '~';
}

// Walks a text as CleanNodName would clean it, one kept character at a time.
class TNameCleaner {
 public:
  // Only a view is held, so the text must outlive the cleaner.
  explicit TNameCleaner(std::string_view text) : text_(text) {}
  // The next kept character in upper case; 0 at the end.
  char Next() {
    // The limit counts kept characters, not characters read, so dropped ones use up none of the
    // length.
    while (out_ < kVODNameMax && pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (IsNameLetter(c)) {
        ++out_;
        return CharUpper(c);
      }
      if (c >= '0' && c <= '9') {
        // Digits and spaces count only once something has been kept. For example " 1A b2" loses
        // its leading space and 1 and comes out as "A_B2".
        if (out_ > 0) {
          ++out_;
          return c;
        }
      } else if (c == ' ') {
        if (out_ > 0) {
          ++out_;
          return '_';
        }
      }
    }
    return 0;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  size_t out_ = 0;
};

}  // namespace

bool SameNodName(std::string_view a, std::string_view b) {
  // Path look-ups compare a name with every sibling. Letters are always
  // kept, so over a run of letters at the start of both the names compare
  // as they stand: most differ there at once.
  const size_t run = std::min({a.size(), b.size(), kVODNameMax});
  size_t i = 0;
  while (i < run && IsNameLetter(a[i]) && IsNameLetter(b[i])) {
    if (CharUpper(a[i]) != CharUpper(b[i])) return false;
    ++i;
  }
  // Either the length limit is reached or both names ended together, all letters and all equal.
  // Any other stop needs the full cleaning from the start, since the rest may be dropped: "Pump-"
  // equals "PUMP".
  if (i == kVODNameMax || (i == a.size() && i == b.size())) return true;
  TNameCleaner ca(a), cb(b);
  for (;;) {
    const char x = ca.Next();
    if (x != cb.Next()) return false;
    if (x == 0) return true;
  }
}

// Two names that SameNodName accepts as equal give the same key. The key is empty when no
// character is kept.
std::string NodNameKey(std::string_view name) {
  std::string key;
  TNameCleaner c(name);
  for (char x = c.Next(); x != 0; x = c.Next()) key.push_back(x);
  return key;
}

// Hashes the cleaned characters, so names equal under SameNodName hash alike. Different names can
// still collide, so a match has to be confirmed by comparing.
uint64_t NodNameHash(std::string_view name) {
  uint64_t h = 1469598103934665603ull;
  TNameCleaner c(name);
  for (char x = c.Next(); x != 0; x = c.Next()) h = (h ^ uint8_t(x)) * 1099511628211ull;
  return h;
}

// ---------------------------------------------------------------------------
// Classes

void NodDescribe(TNodDescriptor& d, uint8_t type, int32_t class_id) {
  // The whole descriptor is reset first, so the variants that add icon, label or Fixed must set
  // them after this call.
  d = TNodDescriptor{};
  d.ValueType = type;
  d.ClassId = class_id;
}

void NodDescribeEx(TNodDescriptor& d, uint8_t type, int32_t class_id, uint32_t icon,
                   uint32_t label) {
  NodDescribe(d, type, class_id);
  d.Icon = icon;
  d.Label = label;
}

void NodDescribeFixed(TNodDescriptor& d, uint8_t type, int32_t class_id, uint32_t icon,
                      uint32_t label) {
  NodDescribeEx(d, type, class_id, icon, label);
  d.Fixed = 1;
}

TNodClass::TNodClass(std::string_view name, const TNodClass* parent, Maker maker,
                     Describer describer)
    : name_(name), parent_(parent), maker_(maker) {
  describer(descriptor_);
}

bool TNodClass::InheritsFrom(const TNodClass& other) const {
  // The walk begins at the class itself, so a class inherits from itself. Classes are compared by
  // address, which relies on one TNodClass object per class.
  for (const TNodClass* c = this; c != nullptr; c = c->parent_) {
    if (c == &other) return true;
  }
  return false;
}

std::string NodClassLabel(const TNodClass& cls) {
  const uint32_t label = cls.Descriptor().Label;
  if (label == 0) return {};
  const std::string_view text = GetLangText(label);
  return std::string(text.substr(0, kNodCaptionMax));
}

uint8_t NodClassValueKind(const TNodClass& cls) { return ValueKind(cls.Descriptor().ValueType); }

// ---------------------------------------------------------------------------
// TNod: class and life

const TNodClass& TNod::StaticClass() {
  // Built on first use. The null parent is what ends the walk in InheritsFrom.
  static const TNodClass cls("TNod", nullptr, []() -> TNod* { return new TNod(); },
                             &TNod::Describe);
  return cls;
}

void TNod::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

TNod::~TNod() = default;

// Makes a node, gives it root, id and name, links it behind its siblings, tells the parent, and
// runs the create action last. Null is returned when the class and parent do not fit or nothing
// can be made.
TNod* TNod::Create(const TNodClass& cls, std::string_view name, TNod* parent) {
  const bool is_root_class = cls.InheritsFrom(TNodRoot::StaticClass());
  // A root stands only at the top, and the top is always a root.
  if ((parent != nullptr) == is_root_class) return nullptr;
  // A node being freed takes no new children, so stop or release code cannot add to the subtree
  // that Destroy is emptying.
  if (parent != nullptr && (parent->internal_ & kInFreeing)) return nullptr;
  TNod* node = cls.Make();
  // An abstract class makes nothing.
  if (node == nullptr) return nullptr;
  if (parent != nullptr) {
    TNodRoot* root = parent->root_;
    node->root_ = root;
    // While a file loads, and before the first load, ids come later.
    if (!root->Loading() && root->next_id_ > 1 && root->next_id_ <= kVODNodIdMax) {
      // Each id given here moves next_id_ on by one. Once it has passed kVODNodIdMax, new nodes
      // are still made but get no id here.
      node->nod_id_ = root->next_id_++;
    }
  } else {
    auto* root = static_cast<TNodRoot*>(node);
    node->root_ = root;
    node->nod_id_ = 0;
    // The value 1 holds back ids for children: the test above wants next_id_ greater than 1.
    root->next_id_ = 1;
  }
  // Named before it is linked, so that its parent's name indexes see one
  // change only.
  node->SetName(name);
  // Set after SetName, so NameChanged finds no parent and leaves the child epoch alone. Linking
  // then raises it once.
  node->parent_ = parent;
  node->change_stamp_ = node->root_->LocalTime();
  ++node->root_->live_nodes_;
  ++node->root_->structure_changes_;
  if (parent != nullptr) {
    node->LinkAsLastChild(parent);
    // While the parent is marked busy, a Free of it from one of these callbacks is deferred,
    // unless it is the root. The callbacks see the child linked but before its create action.
    TNodBusyScope busy(parent);
    parent->ChildNamed(node, name);
    parent->ChildAdded(node);
    parent->CallSubscribers(kNoticeChildAdded, parent);
  }
  node->ApplyAction(kActCreate);
  return node;
}

// Frees a node and its subtree, or hands it to the root for later when code of the node or its
// subtree is running. Null and a node already being freed are ignored. The root itself is not
// deferred.
void TNod::Free(TNod* node) {
  if (node == nullptr || (node->internal_ & kInFreeing)) return;
  TNodRoot* root = node->root_;
  if (root != node && root->IsBusyWithin(node)) {
    root->DeferFree(node);
    return;
  }
  // A cyclic action that threw leaves its node as the current one for the
  // fatal-error text; it must not outlive the node.
  if (root != node && root->current_ != nullptr && root->current_->IsWithin(node)) {
    root->current_ = nullptr;
  }
  node->Destroy();
  delete node;
}

// Takes the node out of the tree in a fixed order: stop, end subscriptions, destroy children,
// release, unlink. The caller deletes the object afterwards. The freeing bit is set first so that
// a Free from any of the code called here returns at once.
void TNod::Destroy() {
  internal_ |= kInFreeing;
  SetScheduled(false);
  ApplyAction(kActStop);
  // The list is moved out before the walk, so a subscriber that calls Unsubscribe on the node
  // finds no list and cannot disturb the loop.
  if (std::unique_ptr<TMethodeList> list = std::move(listeners_)) {
    for (int32_t i = 1; i <= list->Count(); ++i) {
      TMethode m;
      if (list->GetAt(i, m) && !m.IsNil()) m.Invoke<void, TNod*, int>(this, kNoticeUnsubscribed);
    }
  }
  // The subtree was checked when freeing began: free it outright.
  while (TNod* child = first_child_) {
    // Destroy unlinks the child, which moves first_child_ on and lets the loop end.
    child->Destroy();
    delete child;
  }
  // Runs after the children are gone, so release code cannot count on them. Stop code still can.
  ApplyAction(kActRelease);
  if (TNod* parent = parent_) {
    {
      TNodBusyScope busy(parent);
      // The parent's ChildRemoved sees the child still linked, while the parent's subscribers are
      // called only after it is unlinked.
      parent->ChildRemoved(this);
    }
    UnlinkFromParent();
    parent_ = nullptr;
    parent->CallSubscribers(kNoticeChildRemoved, parent);
  }
  if (root_->live_nodes_ > 0) --root_->live_nodes_;
  ++root_->structure_changes_;
  // The scheduler may have entered the node again from its own stop or
  // release code; it is gone now.
  if (task_slot_ != 0 && root_ != this) root_->LeaveTask(this);
}

void TNod::LinkAsLastChild(TNod* parent) {
  if (parent->last_child_ == nullptr) {
    Link(nullptr, true);
    parent->first_child_ = this;
  } else {
    // Linking behind the last child needs no walk.
    Link(parent->last_child_, true);
  }
  parent->last_child_ = this;
  // Each link and unlink raises the epoch by one. FreeAndNext depends on this exact step.
  ++parent->child_epoch_;
  ++root_->structure_changes_;
}

void TNod::UnlinkFromParent() {
  TNod* parent = parent_;
  if (parent == nullptr) return;
  // Read before Unlink, which takes the node out of the chain. It becomes the new last child when
  // this node was the last.
  TNod* prev = PrevSibling();
  parent->first_child_ = static_cast<TNod*>(Unlink(parent->first_child_));
  if (parent->last_child_ == this) parent->last_child_ = prev;
  ++parent->child_epoch_;
  ++root_->structure_changes_;
}

void TNod::SetChildHead(TObjQueue* head) {
  first_child_ = static_cast<TNod*>(head);
  // The caller hands over a chain already linked, and the tail is looked up again because
  // LinkAsLastChild appends behind it.
  last_child_ = first_child_ != nullptr ? static_cast<TNod*>(first_child_->Last()) : nullptr;
  ++child_epoch_;
  ++root_->structure_changes_;
}

void TNod::NameChanged() {
  // A rename counts as a change among the parent's children, even though their order stays the
  // same.
  if (parent_ != nullptr) ++parent_->child_epoch_;
}

namespace {

// Runs a node's own action with the node marked busy.
void RunAction(TNod* node, int action) {
  // Lets an action free its own node: Free sees the busy mark and defers the deletion until later.
  TNodBusyScope busy(node);
  node->Action(action);
}

}  // namespace

// Drives the life of a node from built through starting and running to stopped and released. An
// action that does not fit the present state mostly returns without effect, so callers may repeat
// one. The state is changed before the node's own code runs, so a nested call sees the new state.
void TNod::ApplyAction(int action) {
  switch (action) {
    case kActCreate:
      if (state_ != kNodNew) return;
      // Taken before the create action, because that action may create nodes of its own.
      creation_mark_ = root_->TakePendingCreationMark();
      state_ = kNodBuilt;
      RunAction(this, kActCreate);
      return;
    case kActStart: {
      if (state_ == kNodBuilt) {
        ReportChangeLog(kChangeLogCreate);
        state_ = kNodStarting;
        RunAction(this, kActStart);
      }
      // A node already starting or running skips its own start action but still walks its
      // children, so a repeated start reaches children added since.
      if (state_ != kNodStarting && state_ != kNodRunning) return;
      const bool delegated = parent_ != nullptr && parent_->state_ == kNodDelegated;
      // Set before the loop, because each child looks at its parent's state to learn whether it is
      // delegated too.
      if (delegated) state_ = kNodDelegated;
      // The next sibling is read after each start: a start may add children
      // at the end (they are started too) or free later siblings.
      for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) c->ApplyAction(kActStart);
      // Running is reached only after the children have started. Until then NotifyChange returns
      // false and cycles are skipped.
      if (!delegated) state_ = kNodRunning;
      return;
    }
    case kActCycle:
      if (state_ == kNodRunning) RunAction(this, kActCycle);
      return;
    case kActStop:
      if (state_ != kNodStarting && state_ != kNodRunning && state_ != kNodDelegated) return;
      state_ = kNodStopped;
      // Children stop before the node's own stop action, the reverse of starting.
      for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) c->ApplyAction(kActStop);
      RunAction(this, kActStop);
      return;
    case kActRelease:
      // A node that was built but never started is still released, though it gets no stop action.
      // Children are not visited here, as Destroy handles them first.
      if (state_ == kNodNew || state_ == kNodReleased) return;
      ReportChangeLog(kChangeLogDelete);
      state_ = kNodReleased;
      RunAction(this, kActRelease);
      return;
    case kActDelegate:
      // A node that is only built gets its start action first. The delegated state then goes down
      // the subtree without Action being called for kActDelegate.
      ApplyAction(kActStart);
      state_ = kNodDelegated;
      for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
        c->ApplyAction(kActDelegate);
      }
      return;
    case kActClockChanged:
      // A node that is not running also shields its whole subtree from the notice.
      if (state_ != kNodRunning) return;
      RunAction(this, kActClockChanged);
      for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
        c->ApplyAction(kActClockChanged);
      }
      return;
    default:
      return;
  }
}

void TNod::ReportChangeLog(int code) {
  // Declared nodes come and go with their class: only made ones are logged.
  if (creation_mark_ != 0) return;
  root_->ReportChange(this, code);
}

// Returns true only when the published flag changed. In a delegated subtree the flag stays as it
// is, and the request goes out as an event of the root.
bool TNod::SetPublic(bool on) {
  if (IsDelegated()) {
    root_->RaiseEvent(on ? kNodEventPublish : kNodEventUnpublish, this);
    return false;
  }
  if (on) {
    if ((internal_ & kInNeverPublished) || (flags_ & kNodPublished)) return false;
    flags_ |= kNodPublished;
    return true;
  }
  if (!(flags_ & kNodPublished)) return false;
  flags_ &= uint8_t(~kNodPublished);
  return true;
}

void TNod::SetNeverPublished(bool on) {
  if (on) {
    // Blocks later publishing but does not withdraw a node already published.
    internal_ |= kInNeverPublished;
  } else {
    internal_ &= uint8_t(~kInNeverPublished);
  }
}

void TNod::MuteNotify(bool on) {
  if (on) {
    // Changes notified while muted are dropped, not collected for later.
    internal_ |= kInMuted;
  } else {
    internal_ &= uint8_t(~kInMuted);
  }
}

bool TNod::IsDelegated() const {
  for (const TNod* n = this; n != nullptr; n = n->parent_) {
    if (n->state_ == kNodDelegated) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Deleting

void TNod::DeleteLater(bool on) {
  // Only marks the node and does not free it here. Switching the mark off again leaves the node
  // scheduled.
  if (internal_ & kInFreeing) return;
  if (on) {
    SetScheduled(true);
    // A stopped node is kept out of the scheduling, not out of deletion.
    if (task_slot_ == 0 && root_ != this) root_->EnterTask(this);
  }
  delete_pending_ = on ? 1 : 0;
}

bool TNod::MarkChildrenForDeletion(const TNodClass& cls) {
  bool any = false;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->IsA(cls)) {
      c->DeleteLater(true);
      any = true;
    }
  }
  return any;
}

bool TNod::DeleteChild(TNod* child) {
  if (child != nullptr) {
    // A node that is not a direct child is refused. Passing null instead means all children, and a
    // deferred deletion also returns true.
    if (child->parent_ != this) return false;
    Free(child);
    return true;
  }
  FreeChildren(nullptr);
  return true;
}

bool TNod::DeleteChildrenOfClass(const TNodClass& cls) { return FreeChildren(&cls); }

bool TNod::FreeChildren(const TNodClass* cls) {
  bool any = false;
  TNod* c = first_child_;
  while (c != nullptr) {
    if (cls != nullptr && !c->IsA(*cls)) {
      c = c->NextSibling();
      continue;
    }
    any = true;
    c = FreeAndNext(c);
  }
  return any;
}

TNod* TNod::FreeAndNext(TNod* child) {
  if (root_->IsBusyWithin(child)) {
    // Its code runs: only marked, and passed.
    Free(child);
    return child->NextSibling();
  }
  // The stop and release code of the child may free other children too: the
  // next sibling is trusted only when the child's unlinking was the only
  // change.
  const uint32_t epoch = child_epoch_;
  TNod* next = child->NextSibling();
  Free(child);
  // With epoch 7 before, a plain free leaves 8 and the saved sibling is still good. If the child's
  // code freed another one too, it is 9, the saved pointer may be dangling, and the walk restarts
  // at the first child.
  return child_epoch_ == epoch + 1 ? next : first_child_;
}

// ---------------------------------------------------------------------------
// Subscribers

namespace {

// Set in internal_ while CallSubscribers walks the list. It must not overlap the other bits kept
// there.
constexpr uint8_t kInCalling = 0x08;

}  // namespace

bool TNod::Subscribe(const TMethode& method) {
  if (method.IsNil() || state_ == kNodStopped || state_ == kNodReleased ||
      (internal_ & kInFreeing)) {
    return false;
  }
  if (!listeners_) listeners_ = std::make_unique<TMethodeList>();
  // A method is held at most once, so Unsubscribe has a single entry to take out.
  if (listeners_->Contains(method)) return false;
  if (!listeners_->Add(method)) {
    // Drops the list again if it was made just for this method.
    FreeListenersIfEmpty();
    return false;
  }
  method.Invoke<void, TNod*, int>(this, kNoticeSubscribed);
  return true;
}

bool TNod::Unsubscribe(const TMethode& method) {
  if (!listeners_ || method.IsNil() || !listeners_->Contains(method)) return false;
  // While notices run, the entry becomes a hole so that the walk keeps its
  // place; it is packed away afterwards.
  if (internal_ & kInCalling) {
    listeners_->Unset(method);
  } else {
    listeners_->Remove(method, true);
  }
  // Sent after the entry has left the list, and only to the subscriber concerned.
  method.Invoke<void, TNod*, int>(this, kNoticeUnsubscribed);
  FreeListenersIfEmpty();
  return true;
}

int32_t TNod::SubscriberCount() const {
  if (!listeners_) return 0;
  int32_t n = 0;
  for (int32_t i = 1; i <= listeners_->Count(); ++i) {
    TMethode m;
    // Holes are skipped, so the result may be lower than the length of the list.
    if (listeners_->GetAt(i, m) && !m.IsNil()) ++n;
  }
  return n;
}

void TNod::FreeListenersIfEmpty() {
  if (!listeners_ || (internal_ & kInCalling)) return;
  int32_t live = 0;
  const int32_t count = listeners_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    TMethode m;
    if (listeners_->GetAt(i, m) && !m.IsNil()) ++live;
  }
  if (live == 0) {
    listeners_.reset();
    // Dropping or packing the list shifts positions, so the cursor of NextSubscriberOfClass starts
    // over.
    subscriber_cursor_ = 0;
    return;
  }
  if (live == count) return;
  // Holes left by unsubscribing during notices.
  auto packed = std::make_unique<TMethodeList>();
  for (int32_t i = 1; i <= count; ++i) {
    TMethode m;
    // If the new list cannot take an entry, the old one stays with its holes, which the walks skip
    // anyway.
    if (listeners_->GetAt(i, m) && !m.IsNil() && !packed->Add(m)) return;
  }
  listeners_ = std::move(packed);
  subscriber_cursor_ = 0;
}

void TNod::CallSubscribers(int notice, TNod* node) {
  if (!listeners_) return;
  TNodBusyScope busy(this);
  // A notice can set off another on the same node. Only the outermost call clears the bit and
  // packs the list, so the outer walk keeps its positions.
  const bool outer = !(internal_ & kInCalling);
  internal_ |= kInCalling;
  // The count is read again at each step: a subscriber may add another.
  for (int32_t i = 1; listeners_ && i <= listeners_->Count(); ++i) {
    TMethode m;
    if (!listeners_->GetAt(i, m) || m.IsNil()) continue;
    m.Invoke<void, TNod*, int>(node, notice);
  }
  if (outer) {
    internal_ &= uint8_t(~kInCalling);
    FreeListenersIfEmpty();
  }
}

// Tells the node itself, then its parent, then the subscribers, then the root's change log.
// Returns false when muted, when already notifying, or when the node is neither running nor
// delegated.
bool TNod::NotifyChange() {
  if (internal_ & (kInNotifying | kInMuted)) return false;
  if (state_ == kNodRunning) {
    TNodBusyScope busy(this);
    internal_ |= kInNotifying;
    change_stamp_ = root_->LocalTime();
    const int32_t index = property_index_;
    // The node's own Changed sees property index 0 for a change of itself. The index is put back
    // before the parent is told, so the parent can see which property changed.
    property_index_ = 0;
    Changed(this);
    property_index_ = index;
    if (parent_ != nullptr) parent_->Changed(this);
    CallSubscribers(kNoticeChanged, this);
    root_->ReportChange(this, kChangeLogModify);
    internal_ &= uint8_t(~kInNotifying);
    return true;
  }
  if (state_ == kNodDelegated) {
    TNodBusyScope busy(this);
    // A delegated node calls no Changed and writes no change log: the root's event and the
    // subscribers carry the news.
    change_stamp_ = LocalNow();
    root_->RaiseEvent(kNodEventChanged, this);
    CallSubscribers(kNoticeChanged, this);
    return true;
  }
  return false;
}

bool TNod::NotifyChangeAgain() {
  const bool was = internal_ & kInNotifying;
  // Lifts the guard so that a change made during the node's own notice is notified too. Nothing
  // here limits the nesting, so the caller must make sure it ends.
  internal_ &= uint8_t(~kInNotifying);
  const bool result = NotifyChange();
  if (was) internal_ |= kInNotifying;
  return result;
}

// Each call goes on from where the last one stopped. At the end it returns false with an empty
// method and leaves the cursor there.
bool TNod::NextSubscriberOfClass(const TNodClass& cls, TMethode& method) {
  method = TMethode{};
  if (!listeners_) return false;
  while (subscriber_cursor_ < listeners_->Count()) {
    ++subscriber_cursor_;
    TMethode m;
    if (!listeners_->GetAt(subscriber_cursor_, m) || m.IsNil() || m.data == nullptr) continue;
    // The data pointer is read back as a TObject, so it must have been stored as one. Owners that
    // are not nodes are then passed over.
    auto* owner = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
    if (owner != nullptr && owner->IsA(cls)) {
      method = m;
      return true;
    }
  }
  return false;
}

TMethode TNod::SubscriberAt(int32_t position) const {
  TMethode m;
  // Positions start at 1. A hole, or a node without subscribers, gives an empty method.
  if (listeners_) listeners_->GetAt(position, m);
  return m;
}

// ---------------------------------------------------------------------------
// Default virtual operations

bool TNod::IsFixed() const { return creation_mark_ != 0 || Class().Descriptor().Fixed != 0; }

namespace {
// Shared by all nodes. Until a procedure is set, the matching default operation does nothing or
// returns an empty text.
TNodPageProc g_default_page = nullptr;
TNodTreePageProc g_default_tree_page = nullptr;
TNodActorControlProc g_default_actor_control = nullptr;
}  // namespace

void SetDefaultNodePage(TNodPageProc proc) { g_default_page = proc; }
void SetDefaultNodeTreePage(TNodTreePageProc proc) { g_default_tree_page = proc; }
void SetDefaultActorControl(TNodActorControlProc proc) { g_default_actor_control = proc; }

void TNod::ActorControl(TActCallCtx& ctx) {
  if (g_default_actor_control != nullptr) g_default_actor_control(*this, ctx);
}

void TNod::HtmlPage(THTMLBuffer& page) {
  if (g_default_page != nullptr) g_default_page(*this, page);
}

std::string TNod::HtmlTreePage(THTMLBuffer& page) {
  return g_default_tree_page != nullptr ? g_default_tree_page(*this, page) : std::string();
}

std::string TNod::GetCaption() const {
  std::string text;
  if (TNod* caption = CaptionNode()) {
    text = caption->AsText();
  } else {
    text = FullPath();
  }
  // The cut is made in bytes.
  if (text.size() > kNodCaptionMax) text.resize(kNodCaptionMax);
  return text;
}

TNodName TNod::PropertyName(int32_t index) const {
  (void)index;
  return {};
}

std::string TNod::PropertyCaption(int32_t index) const {
  TNod* property = PropertyNode(index);
  if (property == nullptr) return "?";
  // For an owner captioned "Tank" and a property "Label" this gives "Tank.Label".
  std::string text = GetCaption();
  text += '.';
  text += property->GetName().View();
  return text;
}

bool TNod::GetProperty(int32_t index, TVODRecord& rec) {
  (void)index, (void)rec;
  return false;
}

bool TNod::SetProperty(int32_t index, const TVODRecord& rec) {
  (void)index, (void)rec;
  return false;
}

bool TNod::LinkInput(bool set, TNod* source, const TVODRecord& rec) {
  (void)source;
  // By default linking just writes the value and ignores the source, and unlinking succeeds
  // without doing anything.
  return set ? SetValue(rec) : true;
}

int8_t TNod::ViewLevel() const {
  // A negative level means inherit: with -1 here and 3 at the parent the result is 3. If no node
  // up to the top sets one, kLevelTop applies.
  if (view_level_ >= 0) return view_level_;
  return parent_ != nullptr ? parent_->ViewLevel() : kLevelTop;
}

int8_t TNod::EditLevel() const {
  if (edit_level_ >= 0) return edit_level_;
  return parent_ != nullptr ? parent_->EditLevel() : kLevelTop;
}

bool TNod::InfoLink(std::string& label, std::string& link) {
  label.clear();
  link.clear();
  return false;
}

uint32_t TNod::ValueSize() {
  TVODRecord rec;
  if (!GetValueIfReadable(rec)) return 0;
  return ValueByteSize(rec);
}

bool TNod::SetCaption(std::string_view text) {
  TNod* caption = CaptionNode();
  return caption != nullptr && caption->SetText(text);
}

// Looked up by id, so it may differ from Class(), and it is TNod when the id has no registered
// class.
const TNodClass& TNod::PersistentClass() const { return NodClassByID(ClassID()); }

// ---------------------------------------------------------------------------
// Standard descendants

BRIXY_NOD_CLASS_DEFINE(TNodProperty, TNod)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtual, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodMajor, TNod)
BRIXY_NOD_CLASS_DEFINE(TNodFolder, TNodMajor)

TNodName TNodProperty::GetName() const {
  // A dictionary text wins over the name the parent gives for the property's index.
  if (name_text_id_ != 0) return TNodName(GetDictText(name_text_id_));
  if (Parent() != nullptr) return Parent()->PropertyName(PropertyIndex());
  return {};
}

void TNodProperty::Action(int action) {
  // Runs after ApplyAction has taken the pending mark. A nonzero mark makes IsFixed true and keeps
  // the node out of the change log.
  if (action == kActCreate) SetCreationMark(-1);
}

bool TNodPropVirtual::GetValue(TVODRecord& rec) {
  // The property stores nothing itself: the parent serves the value by index, and without a parent
  // the read fails.
  return Parent() != nullptr && Parent()->GetProperty(PropertyIndex(), rec);
}

bool TNodPropVirtual::SetValue(const TVODRecord& rec) {
  return Parent() != nullptr && Parent()->SetProperty(PropertyIndex(), rec);
}

std::string TNodPropVirtual::GetCaption() const {
  if (Parent() == nullptr) return TNod::GetCaption();
  std::string text = Parent()->PropertyCaption(PropertyIndex());
  // Cut again, because PropertyCaption adds the property name to a caption that may already be at
  // the limit.
  if (text.size() > kNodCaptionMax) text.resize(kNodCaptionMax);
  return text;
}

void TNodMajor::SetName(std::string_view name) {
  const TNodName next(name);
  // Names are compared as cleaned, so going from "pump" to "PUMP" stores the new spelling without
  // raising the parent's child epoch.
  if (!SameNodName(name_.View(), next.View())) NameChanged();
  name_ = next;
}

void TNodMajor::Action(int action) {
  // An override of Action must pass kActCreate on to this one, or class_id_ is not filled from the
  // descriptor.
  if (action == kActCreate) class_id_ = Class().Descriptor().ClassId;
}

void TNodFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 2, kIconFolder, kTextFolder);
}
