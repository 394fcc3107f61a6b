// TNod: the base of every object of the station tree, and its standard
// descendants TNodProperty, TNodPropVirtual, TNodMajor and TNodFolder.
//
// Classes. A node class is named at run time by its TNodClass (StaticClass()),
// which carries its name, its parent class, its descriptor (value type,
// persistent class id, icon, label, fixed) and a maker. Every node of every
// class is made by TNod::Create and sets itself up in its create action
// (Action(kActCreate)), where it declares its property children; classes
// have no constructor of their own beyond field defaults. A class declares
// itself with BRIXY_NOD_CLASS inside its body and BRIXY_NOD_CLASS_DEFINE in
// its .cpp; a class without its own static Describe inherits its parent's.
//
// Ownership and lifetime. A node owns its children; the caller of
// TNodRoot::CreateRoot owns the root (TNodRootPtr frees it). A node is never
// deleted directly: TNod::Free runs the stop, notice and release sequence and
// then deletes it. A node is never freed while its own code runs: freeing a
// node whose subtree holds a node whose action, cyclic run or change notices
// are on the stack marks it for deletion instead, and the root's next
// scheduler pass frees it (as TNod::DeleteLater does).
//
// Lifecycle. States 0 new .. 6 delegated; the seven actions reach the class
// through the one virtual Action. Start runs a node's own action before its
// children's; stop runs the children's first (ApplyAction).
//
// Names are at most 19 characters and compare without ASCII case, in their
// cleaned form (CleanNodName): a property named by a dictionary text with a
// blank is found under the name with "_". "~" in a name shows as ".".
//
// Node references in texts and files are node ids (FindByID), never
// addresses.
//
// Only the main thread touches nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/clock.h"
#include "kernel/lib/obj_queue.h"
#include "kernel/lib/ptr_list.h"
#include "kernel/lib/vod_record.h"

class TBuffer;
class TVOD;
class TVZ4;
class TNod;
class TNodRoot;
struct TNodPropertyEntry;
// The page writer and its grid cell belong to the web layer, which fills the
// page operations in.
class THTMLBuffer;
struct THTMLGridCell;
// The call context of a node-bound actor (web layer).
struct TActCallCtx;

// ---------------------------------------------------------------------------
// Constants

// Flag byte.
inline constexpr uint8_t kNodSaved = 0x01;       // node and subtree go to the structure file
inline constexpr uint8_t kNodDeclared = 0x02;    // declared by its class; not moved among siblings
inline constexpr uint8_t kNodFlagBit2 = 0x04;    // kept and saved with the node
inline constexpr uint8_t kNodRefresh = 0x08;     // refresh on read
inline constexpr uint8_t kNodReadable = 0x10;    // value may be read
inline constexpr uint8_t kNodSettable = 0x20;    // value may be written, saved and restored
inline constexpr uint8_t kNodPublished = 0x40;   // published
inline constexpr uint8_t kNodAlwaysSet = 0x80;   // always reported set by Flags()
inline constexpr uint8_t kNodDefaultFlags = 0xB5;

// States.
enum : uint8_t {
  kNodNew = 0,
  kNodBuilt = 1,
  kNodStarting = 2,
  kNodRunning = 3,
  kNodStopped = 4,
  kNodReleased = 5,
  kNodDelegated = 6,
};

// Actions.
enum : int {
  kActCreate = 1,
  kActStart = 2,
  kActCycle = 3,
  kActStop = 4,
  kActRelease = 5,
  kActDelegate = 6,
  kActClockChanged = 7,
};

// Subscriber notice codes.
enum : int {
  kNoticeSubscribed = 0,
  kNoticeUnsubscribed = 1,  // also: the node is going away
  kNoticeChanged = 2,
  kNoticeChildAdded = 3,
  kNoticeChildRemoved = 4,
};

// Codes reported to the user change log (users folder).
enum : int {
  kChangeLogCreate = 1,
  kChangeLogDelete = 2,
  kChangeLogModify = 9,
};

// Event codes given to the root's event callback for delegated nodes.
enum : uint8_t {
  kNodEventChanged = 9,
  kNodEventPublish = 17,
  kNodEventUnpublish = 18,
};

// Built-in pictures and texts of this file's classes.
inline constexpr uint32_t kIconNode = 4201;
inline constexpr uint32_t kIconFolder = 4272;
inline constexpr uint32_t kTextFolder = 18684;  // "Dossier" / "Folder"

inline constexpr uint32_t kCycleCountMax = 4000000000u;
inline constexpr int8_t kLevelTop = 4;
inline constexpr size_t kNodCaptionMax = 63;

// ---------------------------------------------------------------------------
// Node names

// A node name: at most 19 characters, held in place (no heap).
class TNodName {
 public:
  TNodName() = default;
  TNodName(std::string_view text);  // cut to 19 characters
  TNodName(const char* text) : TNodName(std::string_view(text)) {}
  TNodName(const std::string& text) : TNodName(std::string_view(text)) {}

  std::string_view View() const { return {chars_, len_}; }
  std::string Str() const { return std::string(View()); }
  size_t Size() const { return len_; }
  bool Empty() const { return len_ == 0; }
  operator std::string_view() const { return View(); }
  friend bool operator==(const TNodName& a, const TNodName& b) { return a.View() == b.View(); }

 private:
  uint8_t len_ = 0;
  char chars_[kVODNameMax] = {};
};

// True when the two names are the same once cleaned (CleanNodName), ASCII
// letters compared without case. No allocation.
bool SameNodName(std::string_view a, std::string_view b);
// The cleaned name in ASCII upper case: the key under which SameNodName
// names are equal.
std::string NodNameKey(std::string_view name);
// A hash of NodNameKey(name), made without allocating.
uint64_t NodNameHash(std::string_view name);

// ---------------------------------------------------------------------------
// Classes

struct TNodDescriptor {
  uint8_t ValueType = kVtNone;
  int32_t ClassId = 0;
  uint32_t Icon = kIconNode;
  uint32_t Label = 0;  // dictionary text id of the class's name; 0 = none
  uint8_t Fixed = 0;
};

// Descriptor fillers: icon 4201, no label, not fixed; with icon and label;
// the same with fixed set.
void NodDescribe(TNodDescriptor& d, uint8_t type, int32_t class_id);
void NodDescribeEx(TNodDescriptor& d, uint8_t type, int32_t class_id, uint32_t icon,
                   uint32_t label);
void NodDescribeFixed(TNodDescriptor& d, uint8_t type, int32_t class_id, uint32_t icon,
                      uint32_t label);

// The run-time name of a node class. One static object per class, made on
// first use (StaticClass()).
class TNodClass {
 public:
  using Maker = TNod* (*)();
  using Describer = void (*)(TNodDescriptor&);

  TNodClass(std::string_view name, const TNodClass* parent, Maker maker, Describer describer);
  TNodClass(const TNodClass&) = delete;
  TNodClass& operator=(const TNodClass&) = delete;

  std::string_view Name() const { return name_; }
  const TNodClass* Parent() const { return parent_; }
  const TNodDescriptor& Descriptor() const { return descriptor_; }
  // True for this class and every class derived from other.
  bool InheritsFrom(const TNodClass& other) const;
  // A new, unlinked instance; only TNod::Create calls it.
  TNod* Make() const { return maker_(); }

 private:
  std::string_view name_;
  const TNodClass* parent_;
  Maker maker_;
  TNodDescriptor descriptor_;
};

// The class label in the current language, cut to 63; empty without label.
std::string NodClassLabel(const TNodClass& cls);
inline int32_t NodClassID(const TNodClass& cls) { return cls.Descriptor().ClassId; }
uint8_t NodClassValueKind(const TNodClass& cls);
inline bool NodClassIsFixed(const TNodClass& cls) { return cls.Descriptor().Fixed != 0; }

#define BRIXY_NOD_CLASS(Self)                                         \
 public:                                                              \
  static const TNodClass& StaticClass();                              \
  const TNodClass& Class() const override { return StaticClass(); } \
                                                                      \
 private:

#define BRIXY_NOD_CLASS_DEFINE(Self, Base)                                              \
  const TNodClass& Self::StaticClass() {                                                \
    static const TNodClass cls(#Self, &Base::StaticClass(),                             \
                               []() -> TNod* { return new Self(); }, &Self::Describe);  \
    return cls;                                                                         \
  }

// An abstract node class: a lower layer's typed seam that a higher layer's
// class derives from. It has a class (for IsA and NodCast) but no maker, so
// TNod::Create never makes one of its own.
#define BRIXY_NOD_ABSTRACT_CLASS_DEFINE(Self, Base)                                       \
  const TNodClass& Self::StaticClass() {                                                  \
    static const TNodClass cls(#Self, &Base::StaticClass(), []() -> TNod* { return nullptr; }, \
                               &Self::Describe);                                          \
    return cls;                                                                           \
  }

// ---------------------------------------------------------------------------
// Subscribers
//
// A subscriber is a method and its owner: its code is called as
// code(owner, node, notice). The owner is a TObject (or nil), so that
// NextSubscriberOfClass can ask its class. NodNoticeMethod<&C::M>(owner)
// binds a member function void C::M(TNod* node, int notice).

using TNodNoticeProc = void (*)(void* owner, TNod* node, int notice);

namespace nod_detail {
template <auto M>
struct NoticeTrampoline;
template <class C, void (C::*M)(TNod*, int)>
struct NoticeTrampoline<M> {
  static void Call(void* owner, TNod* node, int notice) {
    (static_cast<C*>(static_cast<TObject*>(owner))->*M)(node, notice);
  }
};
}  // namespace nod_detail

template <auto M, class C>
TMethode NodNoticeMethod(C* owner) {
  return TMethode::Of(&nod_detail::NoticeTrampoline<M>::Call,
                      static_cast<void*>(static_cast<TObject*>(owner)));
}
inline TMethode NodNoticeProc(TNodNoticeProc proc, TObject* owner) {
  return TMethode::Of(proc, static_cast<void*>(owner));
}

// ---------------------------------------------------------------------------
// TNod

class TNod : public TObjQueue {
 public:
  static const TNodClass& StaticClass();
  virtual const TNodClass& Class() const { return StaticClass(); }
  // Class operation: value type 0, class id 0, icon 4201, no label.
  static void Describe(TNodDescriptor& d);

  // ---- Life (node.cpp) ---------------------------------------------------

  // Makes a node of the class below parent (nil: a root) named name, links it
  // as the parent's last child and applies the create action. Nil when the
  // class cannot be made there (a root class below a parent).
  static TNod* Create(const TNodClass& cls, std::string_view name, TNod* parent);
  // Stops, releases and deletes the node and its subtree (see the file
  // comment for nodes whose code is running). Nil does nothing.
  static void Free(TNod* node);
  // The state machine: see the file comment.
  void ApplyAction(int action);

  TNodRoot* Root() const { return root_; }
  TNod* Parent() const { return parent_; }
  TNod* FirstChild() const { return first_child_; }
  TNod* LastChild() const { return last_child_; }
  TNod* NextSibling() const { return static_cast<TNod*>(Next()); }
  TNod* PrevSibling() const { return static_cast<TNod*>(Prev()); }
  bool IsA(const TNodClass& cls) const { return Class().InheritsFrom(cls); }

  uint8_t State() const { return state_; }
  // The flag byte with bit 7 set.
  uint8_t Flags() const { return uint8_t(flags_ | kNodAlwaysSet); }
  uint8_t RawFlags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }
  void MarkNotSaved() { flags_ &= uint8_t(~kNodSaved); }
  bool IsSaved() const { return flags_ & kNodSaved; }
  bool IsDeclared() const { return flags_ & kNodDeclared; }
  bool IsReadable() const { return flags_ & kNodReadable; }
  bool IsSettable() const { return flags_ & kNodSettable; }
  bool IsPublished() const { return flags_ & kNodPublished; }
  // Bit 6; a delegated node passes the request to the root's event callback
  // (codes 17 and 18). True when the bit changed.
  bool SetPublic(bool on);
  void SetNeverPublished(bool on);
  void MuteNotify(bool on);
  bool IsMuted() const { return internal_ & kInMuted; }
  // The node or an ancestor is delegated (state 6).
  bool IsDelegated() const;

  int32_t PropertyIndex() const { return property_index_; }
  void SetPropertyIndex(int32_t index) { property_index_ = index; }
  int32_t CreationMark() const { return creation_mark_; }
  void SetCreationMark(int32_t mark) { creation_mark_ = mark; }
  int32_t NodId() const { return nod_id_; }
  void SetNodId(int32_t id) { nod_id_ = id; }
  int32_t UnitCode() const { return unit_code_; }
  void SetUnitCode(int32_t code) { unit_code_ = code; }
  int16_t ExtraWord() const { return extra_; }
  void SetExtraWord(int16_t word) { extra_ = word; }
  int32_t ChangeStamp() const { return change_stamp_; }
  int8_t OwnViewLevel() const { return view_level_; }
  int8_t OwnEditLevel() const { return edit_level_; }
  void SetViewLevel(int8_t level) { view_level_ = level; }
  void SetEditLevel(int8_t level) { edit_level_ = level; }

  // Deletion and children.
  bool DeletePending() const { return delete_pending_ != 0; }
  // With on, enters the task list; the next scheduler pass frees the node.
  void DeleteLater(bool on);
  bool MarkChildrenForDeletion(const TNodClass& cls);
  // Frees child (true when it is a child of this node) or, for nil, every
  // child, first child first.
  bool DeleteChild(TNod* child);
  bool DeleteChildrenOfClass(const TNodClass& cls);

  // Subscribers (see above). Subscribe refuses the nil method and a stopped
  // node, calls the method with code 0 when added, and answers whether it was
  // added. Unsubscribe calls it with code 1.
  bool Subscribe(const TMethode& method);
  bool Unsubscribe(const TMethode& method);
  int32_t SubscriberCount() const;
  // Announces a change of a running or delegated node (see the file comment
  // of node.cpp). False when nothing was announced.
  bool NotifyChange();
  // NotifyChange even from within the node's own notices.
  bool NotifyChangeAgain();
  void RestartSubscriberScan() { subscriber_cursor_ = 0; }
  // Next subscriber whose owner is a node of the class; false at the end.
  bool NextSubscriberOfClass(const TNodClass& cls, TMethode& method);
  // The subscriber at a 1-based position; the nil method when absent.
  TMethode SubscriberAt(int32_t position) const;

  // Sets the text of the caption node; false without one.
  bool SetCaption(std::string_view text);
  // The class the factory gives for this node's class id.
  const TNodClass& PersistentClass() const;

  // ---- Virtual operations ------------------------------------------------

  virtual int32_t ClassID() const { return Class().Descriptor().ClassId; }
  virtual TNodName GetName() const { return {}; }
  virtual void SetName(std::string_view name) { (void)name; }
  virtual void Action(int action) { (void)action; }
  virtual std::string GetNote() const { return {}; }
  virtual bool IsFixed() const;
  virtual uint32_t IconID() const { return Class().Descriptor().Icon; }
  virtual uint32_t LabelID() const { return Class().Descriptor().Label; }
  // The caption node's text when there is one, else the full path; 63.
  virtual std::string GetCaption() const;
  virtual TNod* CaptionNode() const { return nullptr; }
  virtual bool IsIdle() const { return true; }
  virtual void ChildAdded(TNod* child) { (void)child; }
  virtual void ChildRemoved(TNod* child) { (void)child; }
  // This node, or one above it, was moved to another parent (MoveToParent
  // tells every node of the moved branch, top first, once the branch is in
  // place): a node that keeps something it found above itself looks again.
  virtual void Moved() {}
  // A child was made here under name; a child that keeps no name of its
  // own (a minor property) is named by its owner's PropertyName, and an
  // owner that names such children by what they were made under keeps it.
  virtual void ChildNamed(TNod* child, std::string_view name) {
    (void)child;
    (void)name;
  }
  virtual TNodName PropertyName(int32_t index) const;
  // Own caption, ".", the property's name; "?" without property N.
  virtual std::string PropertyCaption(int32_t index) const;
  virtual bool GetProperty(int32_t index, TVODRecord& rec);
  virtual bool SetProperty(int32_t index, const TVODRecord& rec);
  virtual void AfterCopy(TNod* from) { (void)from; }
  virtual void Changed(TNod* node) { (void)node; }
  virtual bool PeekValue(TVODRecord& rec) { return GetValueIfReadable(rec); }
  virtual bool GetValue(TVODRecord& rec) { (void)rec; return false; }
  // With set, SetValue of the record; true otherwise.
  virtual bool LinkInput(bool set, TNod* source, const TVODRecord& rec);
  virtual bool SetValue(const TVODRecord& rec) { (void)rec; return false; }
  virtual int8_t ViewLevel() const;
  virtual int8_t EditLevel() const;
  // Page operations: the web layer's classes fill them in. The default page
  // is the one installed by SetDefaultNodePage (nothing until then).
  virtual void HtmlPage(THTMLBuffer& page);
  virtual bool HtmlEditValue(THTMLBuffer& page, bool editable) {
    (void)page, (void)editable;
    return false;
  }
  // The navigation-tree page beside the main page; the default is the one
  // installed by SetDefaultNodeTreePage (nothing until then).
  virtual std::string HtmlTreePage(THTMLBuffer& page);
  // Answers a node-bound actor; the default is the one installed by
  // SetDefaultActorControl (nothing until then).
  virtual void ActorControl(TActCallCtx& ctx);
  virtual void HtmlPropertyCell(THTMLBuffer& page, THTMLGridCell* cell) { (void)page, (void)cell; }
  virtual bool InfoLink(std::string& label, std::string& link);
  // Bytes of the readable value (0 for Boolean and when unreadable).
  virtual uint32_t ValueSize();
  virtual bool IsCatalogued() const { return false; }

  // ---- Names, paths and lookup (node_paths.cpp) --------------------------

  // Own name with every "~" shown as ".".
  std::string DisplayName() const;
  // Absolute tree path (":" for the root), 127 characters.
  std::string FullPath() const;
  std::string PathBetween(const TNod* top, bool include_top) const;
  std::string WebPath() const;
  // The station URL (set by the System node) followed by the web path.
  std::string PrefixedWebPath() const;
  std::string RelativePathTo(const TNod* target) const;

  TNod* FindByPath(std::string_view path) const;
  TNod* FindByPathOfClass(std::string_view path, const TNodClass& cls) const;
  TNod* ChildByName(std::string_view name) const;
  TNod* ChildByNameOfClass(std::string_view name, const TNodClass& cls) const;
  TNod* ChildByNameAndID(std::string_view name, int32_t class_id) const;
  // The node itself for 0, else child n (1-based); nil past the end.
  TNod* ChildAt(int32_t n) const;
  TNod* NthChildOfClass(int32_t n, const TNodClass& cls) const;
  TNod* FirstChildOfClass(const TNodClass& cls) const;
  TNod* LastChildOfClass(const TNodClass& cls) const;
  int32_t CountChildren() const;
  int32_t CountChildrenOfClass(const TNodClass& cls) const;
  // Cursors: nil stands before the first (after the last) child.
  bool NextChild(TNod*& cursor) const;
  bool NextChildOfClass(TNod*& cursor, const TNodClass& cls) const;
  bool PrevChildOfClass(TNod*& cursor, const TNodClass& cls) const;
  TNod* FirstSiblingOfClass(const TNodClass& cls) const;
  TNod* PrevSiblingOfClass(const TNodClass& cls) const;
  TNod* NextSiblingOfClass(const TNodClass& cls) const;
  TNod* LastSiblingOfClass(const TNodClass& cls) const;
  // Depth-first pre-order inside top's subtree; nil at the end.
  TNod* NextInTree(const TNod* top, bool skip_children) const;
  TNod* NextInTreeOfClass(const TNod* top, const TNodClass& cls) const;
  int32_t CountInTreeOfClass(const TNodClass& cls) const;
  TNod* NthInTreeOfClass(const TNodClass& cls, int32_t n) const;
  bool IsWithin(const TNod* other) const;
  TNod* AncestorOfClass(const TNodClass& cls) const;
  int32_t LevelsBelow(const TNod* ancestor) const;

  TNod* AddChild(const TNodClass& cls, std::string_view name, bool start);
  TNod* AddFixedChild(const TNodClass& cls, std::string_view name, bool start, int32_t mark);
  TNod* ForcePath(std::string_view path, const TNodClass& cls);
  bool Rename(std::string_view name);
  std::string UniqueChildName(std::string_view prefix) const;
  std::string NumberedChildName(std::string_view prefix, int digits, int32_t& counter) const;
  std::string NumberedChildName(std::string_view prefix, int digits) const;
  std::string UniqueTreeName(std::string_view prefix, int width, bool reset,
                             const TNodClass& cls) const;

  // how: 0 to the front (after declared leading siblings), 1 one up,
  // 2 one down, 3 to the end.
  bool MoveAmongSiblings(int how);
  bool MoveAmongSiblingsTimes(int how, int count);
  bool MoveToPositionOf(TNod* other);
  bool MoveAfter(TNod* other);
  bool MoveToParent(TNod* new_parent, bool keep_place, std::string_view prefix);
  bool MoveByPath(std::string_view path, std::string_view new_parent_path, bool keep_place);

  // ---- Properties and typed values (node_props.cpp) ----------------------

  TNod* DeclareProperty(int32_t index, const TNodClass& cls, uint8_t flags, uint32_t text_id);
  TNod* DeclarePropertyAndUnit(int32_t index, const TNodClass& cls, int32_t unit,
                               uint8_t flags, uint32_t text_id);
  // Declares the entries in order, at most 100 (see node_props.h); the last
  // property declared, nil for none.
  TNod* DeclarePropertyTable(const TNodPropertyEntry* entries, size_t count);
  TNod* DeclareNamedChild(int32_t index, const TNodClass& cls, uint8_t flags,
                          std::string_view name);
  TNod* FindDeclaredProperty(int32_t index, const TNodClass& cls, uint32_t text_id) const;
  TNod* PropertyNode(int32_t index) const;
  TNod* PropertyNodeOfClass(int32_t index, const TNodClass& cls) const;
  bool DeleteProperty(int32_t index, const TNodClass& cls);
  void CallChanged(int32_t index);
  bool NotifyChildChange(int32_t index);
  void SetValueSettable(int32_t index, bool on);

  bool GetValueIfReadable(TVODRecord& rec);
  bool SetValueIfSettable(const TVODRecord& rec);

  bool AsBoolean();
  int8_t AsSmall();
  int16_t AsShort();
  int32_t AsLong();
  float AsSingle();
  double AsDouble();
  std::string AsText();
  // The node's own buffer for a BLOB, else its value as text in the shared
  // scratch buffer; not owned by the caller.
  TBuffer* AsBLOB();
  bool SetBoolean(bool value);
  bool SetSmall(int8_t value);
  bool SetShort(int16_t value);
  bool SetLong(int32_t value);
  bool SetDouble(double value);
  bool SetText(std::string_view value);
  bool SetBLOB(TBuffer* value);

  bool ChildBoolean(int32_t index);
  bool SetChildBoolean(int32_t index, bool value);
  int8_t ChildSmall(int32_t index);
  bool SetChildSmall(int32_t index, int8_t value);
  int16_t ChildShort(int32_t index);
  bool SetChildShort(int32_t index, int16_t value);
  int32_t ChildLong(int32_t index);
  bool SetChildLong(int32_t index, int32_t value);
  double ChildDouble(int32_t index);
  bool SetChildDouble(int32_t index, double value);
  std::string ChildText(int32_t index);
  bool SetChildText(int32_t index, std::string_view value);
  TBuffer* ChildBLOB(int32_t index);
  bool SetChildBLOB(int32_t index, TBuffer* value);

  // Serving fields from a written record: convert, compare, store on a
  // difference and announce property index (the node itself when that is
  // missing); true when the field changed. The Assign forms announce the
  // given node (nil: this one).
  bool AssignBoolean(TNod* announce, const TVODRecord& rec, bool& field);
  bool AssignSmall(TNod* announce, const TVODRecord& rec, int8_t& field);
  bool AssignShort(TNod* announce, const TVODRecord& rec, int16_t& field);
  bool AssignLong(TNod* announce, const TVODRecord& rec, int32_t& field);
  bool AssignSingle(TNod* announce, const TVODRecord& rec, float& field);
  bool AssignDouble(TNod* announce, const TVODRecord& rec, double& field);
  // Compared uncut, stored cut to length.
  bool AssignString(TNod* announce, const TVODRecord& rec, std::string& field, size_t length);
  // Cut to length (0: 255) before comparing.
  bool AssignStringTrunc(TNod* announce, const TVODRecord& rec, std::string& field,
                         size_t length);
  bool AssignName(TNod* announce, const TVODRecord& rec, std::string& field);
  bool AssignBLOB(TNod* announce, const TVODRecord& rec, std::unique_ptr<TBuffer>& field);
  // Bounds highest first.
  bool AssignSmallClamped(TNod* announce, const TVODRecord& rec, int8_t& field, int32_t high,
                          int32_t low);
  bool AssignShortClamped(TNod* announce, const TVODRecord& rec, int16_t& field, int32_t high,
                          int32_t low);
  bool AssignLongClamped(TNod* announce, const TVODRecord& rec, int32_t& field, int32_t high,
                         int32_t low);
  bool AssignSingleClamped(TNod* announce, const TVODRecord& rec, float& field, double high,
                           double low);
  bool AssignDoubleClamped(TNod* announce, const TVODRecord& rec, double& field, double high,
                           double low);
  // Clamped when the bounds differ; rounded to decimals unless its bit 7 is set.
  bool AssignDoubleRounded(TNod* announce, const TVODRecord& rec, double& field, double high,
                           double low, uint8_t decimals);

  bool PutBoolean(int32_t index, const TVODRecord& rec, bool& field);
  bool PutSmall(int32_t index, const TVODRecord& rec, int8_t& field);
  bool PutShort(int32_t index, const TVODRecord& rec, int16_t& field);
  bool PutLong(int32_t index, const TVODRecord& rec, int32_t& field);
  bool PutSingle(int32_t index, const TVODRecord& rec, float& field);
  bool PutDouble(int32_t index, const TVODRecord& rec, double& field);
  bool PutString(int32_t index, const TVODRecord& rec, std::string& field, size_t length);
  bool PutStringTrunc(int32_t index, const TVODRecord& rec, std::string& field, size_t length);
  bool PutName(int32_t index, const TVODRecord& rec, std::string& field);
  bool PutBLOB(int32_t index, const TVODRecord& rec, std::unique_ptr<TBuffer>& field);
  bool PutSmallClamped(int32_t index, const TVODRecord& rec, int8_t& field, int32_t high,
                       int32_t low);
  bool PutShortClamped(int32_t index, const TVODRecord& rec, int16_t& field, int32_t high,
                       int32_t low);
  bool PutLongClamped(int32_t index, const TVODRecord& rec, int32_t& field, int32_t high,
                      int32_t low);
  bool PutSingleClamped(int32_t index, const TVODRecord& rec, float& field, double high,
                        double low);
  bool PutDoubleClamped(int32_t index, const TVODRecord& rec, double& field, double high,
                        double low);
  bool PutDoubleRounded(int32_t index, const TVODRecord& rec, double& field, double high,
                        double low, uint8_t decimals);
  // The record's text read as a date and time (format 8); announced only
  // when property index exists.
  bool PutDateText(int32_t index, const TVODRecord& rec, int32_t& field);
  // "#" put in front when missing, cut to 7; announced only when property
  // index exists.
  bool PutColor(int32_t index, const TVODRecord& rec, std::string& field);

  // Fields the class changes itself: stored on a difference, then property
  // index announced.
  bool StoreBoolean(int32_t index, bool value, bool& field);
  bool StoreByte(int32_t index, uint8_t value, uint8_t& field);
  bool StoreShort(int32_t index, int16_t value, int16_t& field);
  bool StoreLong(int32_t index, int32_t value, int32_t& field);
  bool StoreSingle(int32_t index, float value, float& field);
  bool StoreDouble(int32_t index, double value, double& field);
  bool StoreString(int32_t index, std::string_view value, std::string& field, size_t length);
  bool StoreStringLeft(int32_t index, std::string_view value, std::string& field, size_t length);
  bool StoreDateText(int32_t index, std::string_view text, int32_t& field);

  // ---- Structure streams (node_stream.cpp) -------------------------------

  // Fills a node record: value (or an empty value of the class's type), the
  // marks among (saved) siblings and, when full, the node fields.
  void RecordOf(bool full, bool saved_siblings_only, TVODRecord& rec);
  // Writes the subtree in pre-order; false when the stream refuses a record.
  bool WriteRecords(TVOD& stream, bool saved_only);
  // WriteRecords into the container, then TVZ4::Pack.
  bool SaveToVZ4(TVZ4& container, bool saved_only);
  // Unpacks the container and reads it (LoadFromStream); the root's load
  // hook sees codes 0 and 4 around it while the root loads.
  bool LoadFromVZ4(TVZ4* container);
  // Reads a stream into this node's subtree: pass 1, pass 2, then start.
  bool LoadFromStream(TVOD& stream);
  // Pass 1 on this node (structure, flags, names, values).
  bool ReadRecords(TVOD& stream, TVODRecord& rec, bool by_value_type);
  // Pass 2 on this node (ids while loading, values again).
  bool ReadIDs(TVOD& stream);
  // A new child made from a stream; nil when refused.
  TNod* InsertFromStream(TVOD& stream, std::string_view name, int32_t creation_mark,
                         bool replace);
  // A started copy of the subtree next to this node; nil when refused.
  TNod* Duplicate(std::string_view name);

  // ---- Scheduling (root.cpp) ---------------------------------------------

  // With on (unless stopped or released): stats cleared, entered in the task
  // list when not there, timer stopped (runs on every pass). Off: out of it.
  void SetScheduled(bool on);
  bool IsScheduled() const { return task_slot_ != 0; }
  // Arms the task timer (capped at 40,000 ms); 0 stops it.
  void ScheduleIn(uint16_t ms);
  uint16_t TaskTimer() const { return task_timer_; }
  uint16_t LongestRun() const { return longest_run_; }
  uint32_t CycleCount() const { return cycle_count_; }
  // The node with that id in this subtree, depth first; nil for 0.
  TNod* FindByID(int32_t id) const;
  // Asks the station clock to adopt the time; when it changed, action 7 is
  // applied to the whole tree.
  bool AdoptClock(int32_t utc, uint16_t tolerance_secs);
  bool AdoptClock(const TDateRec& utc, uint16_t tolerance_secs);

 protected:
  TNod() = default;
  virtual ~TNod();

  // Internal flag bits.
  static constexpr uint8_t kInNeverPublished = 0x01;
  static constexpr uint8_t kInNotifying = 0x02;
  static constexpr uint8_t kInMuted = 0x04;
  static constexpr uint8_t kInFreeing = 0x80;

  // Tells the parent that this child's name changed (cleaned form), so that
  // name indexes kept during a load stay true.
  void NameChanged();

 private:
  friend class TNodRoot;
  friend class TNodChildIndex;

  void Destroy();
  bool FreeChildren(const TNodClass* cls);
  void LinkAsLastChild(TNod* parent);
  void UnlinkFromParent();
  void ReportChangeLog(int code);
  void CallSubscribers(int notice, TNod* node);
  void FreeListenersIfEmpty();
  void SetChildHead(TObjQueue* head);
  TNod* SeekChildPath(std::string_view upath, size_t pos) const;
  TNod* ResolvePathAt(std::string_view upath, size_t pos) const;
  TNod* MatchPathName(std::string_view upath, size_t pos) const;
  // The record is already read (by the parent's child loop) when have_record.
  bool ReadRecordsAt(TVOD& stream, TVODRecord& rec, bool by_value_type, int depth,
                     bool have_record);
  bool ReadIDsAt(TVOD& stream, TVODRecord& rec, int depth, bool have_record);
  void FillRecord(bool full, uint8_t marks, TVODRecord& rec);
  TNod* FreeAndNext(TNod* child);

  // Hot fields first: the scheduler looks at these on every pass.
  uint8_t delete_pending_ = 0;
  uint8_t state_ = kNodNew;
  uint16_t task_timer_ = 0;
  int32_t task_slot_ = 0;  // 1-based position in the root's task list; 0 = none
  TNodRoot* root_ = nullptr;
  uint16_t longest_run_ = 0;
  uint8_t flags_ = kNodDefaultFlags;
  uint8_t internal_ = 0;
  uint32_t cycle_count_ = 0;
  TNod* parent_ = nullptr;
  TNod* first_child_ = nullptr;
  TNod* last_child_ = nullptr;
  int32_t property_index_ = -1;
  int32_t creation_mark_ = 0;
  int32_t nod_id_ = 0;
  int32_t unit_code_ = 0;
  int32_t change_stamp_ = 0;
  int16_t extra_ = 0;
  int8_t view_level_ = -1;
  int8_t edit_level_ = -1;
  // Goes up whenever a child is linked, unlinked, moved or renamed.
  uint32_t child_epoch_ = 0;
  int32_t subscriber_cursor_ = 0;
  std::unique_ptr<TMethodeList> listeners_;
};

// The page every node shows unless its class writes its own (TNod::HtmlPage).
// The web layer installs it at start; nil writes nothing.
using TNodPageProc = void (*)(TNod& node, THTMLBuffer& page);
void SetDefaultNodePage(TNodPageProc proc);
// A tree page writer: the address the main frame should show ("#": keep it;
// empty: the default).
using TNodTreePageProc = std::string (*)(TNod& node, THTMLBuffer& page);
void SetDefaultNodeTreePage(TNodTreePageProc proc);

// The answer every node gives a node-bound actor unless its class answers
// itself (TNod::ActorControl). The web layer installs it; nil does nothing.
using TNodActorControlProc = void (*)(TNod& node, TActCallCtx& ctx);
void SetDefaultActorControl(TNodActorControlProc proc);

// Frees a node held by a smart pointer (the root).
struct TNodFree {
  void operator()(TNod* node) const { TNod::Free(node); }
};

// The node when it is of class T (or derived), else nil.
template <class T>
T* NodCast(TNod* node) {
  return node != nullptr && node->IsA(T::StaticClass()) ? static_cast<T*>(node) : nullptr;
}

// ---------------------------------------------------------------------------
// Standard descendants

// A numbered property child, named by a dictionary text (its French text)
// or, for text id 0, by its parent's PropertyName.
class TNodProperty : public TNod {
  BRIXY_NOD_CLASS(TNodProperty)

 public:
  uint32_t NameTextId() const { return name_text_id_; }
  void SetNameTextId(uint32_t id) { name_text_id_ = id; }
  TNodName GetName() const override;
  void Action(int action) override;

 protected:
  TNodProperty() = default;

 private:
  uint32_t name_text_id_ = 0;
};

// A property whose value its parent serves (GetProperty / SetProperty).
class TNodPropVirtual : public TNodProperty {
  BRIXY_NOD_CLASS(TNodPropVirtual)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  std::string GetCaption() const override;

 protected:
  TNodPropVirtual() = default;
};

// A node that stores its own name and caches its class id at creation. The
// loader keeps the class id of a record whose class it does not know here,
// so the node is written back as it was read (SetCachedClassId).
class TNodMajor : public TNod {
  BRIXY_NOD_CLASS(TNodMajor)

 public:
  int32_t ClassID() const override { return class_id_; }
  TNodName GetName() const override { return name_; }
  void SetName(std::string_view name) override;
  void Action(int action) override;
  void SetCachedClassId(int32_t id) { class_id_ = id; }

 protected:
  TNodMajor() = default;

 private:
  int32_t class_id_ = 0;
  TNodName name_;
};

class TNodFolder : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFolder)

 public:
  // Value type 0, class id 2, icon 4272, label "Folder".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodFolder() = default;
};
