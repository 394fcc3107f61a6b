// Node sets: named selections of nodes of the tree.
//
// A set (TNodSet) holds an ordered list of other nodes, its members. The
// members are not copies: the set subscribes its member listener
// (MemberEvent) to each member, and the listener keeps the member list in
// step. A member that is freed tells its subscribers that it goes, so a
// deleted node leaves every set by itself. The set owns its member list,
// none of its members.
//
// Sets are filled by hand (Add, Sub, Clear), from the text of property
// "List" (how membership is saved in the structure file and copied with a
// set), by a filter walk (Action), and by importing a text; they are
// exported as a ';'-separated text.
//
// Filter walks. Writing Action 3 (add) or 4 (remove) starts a walk over the
// subtree of FilterRoot that adds or removes every node passing the
// filters: class (FilterVODClass), caption (FilterLibelle) and, with
// FilterRessOnly, the resource filters (enabled state, groups, classes,
// equipment). Unless started at once (a negative Action), the walk runs in
// slices: a slice ends after the first node at which kSetSliceMs have
// passed, measured on the host's monotonic clock (the tick's shared clock
// stands still during a scheduler pass), and the set's next cyclic run goes
// on where it stopped. The slice is short (3 ms) so that a walk over a large
// tree delays no 10 ms tick by more than a few milliseconds; the walk then
// takes more passes, with the same result. The place is held as the next
// node's path and id, never as an address, and looked up again at the next
// slice inside the walk root, by its path (a few steps) and, when that names
// another node or none, by its id: when that node was deleted meanwhile the
// walk starts again from the first node.
// An Action written while the tree loads, or before the set runs, starts
// at the set's first cyclic run, once every filter property is in place.
//
// All sets live in the set folder (TNodFolderSet), the process node's
// property 17 "Set".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "kernel/lib/ptr_list.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

class TBuffer;

// Properties of a set.
enum : int32_t {
  kSetPropTitle = 1,
  kSetPropUseIE = 2,
  kSetPropUsePPC = 3,
  kSetPropUseProcess = 4,
  kSetPropList = 5,
  kSetPropAdd = 6,
  kSetPropSub = 7,
  kSetPropClear = 8,
  kSetPropAction = 9,
  kSetPropFilterRoot = 10,
  kSetPropFilterVODClass = 11,
  kSetPropFilterLibelle = 12,
  kSetPropFilterRessOnly = 13,
  kSetPropFilterRessEnabled = 14,
  kSetPropFilterGroup = 15,
  kSetPropFilterClass = 16,
  kSetPropFilterEquipment = 17,
};

// Actions of a set.
enum : uint8_t {
  kSetActionIdle = 0,
  kSetActionRefused = 1,
  kSetActionClear = 2,
  kSetActionAdd = 3,
  kSetActionRemove = 4,
};

inline constexpr int64_t kSetSliceMs = 3;
inline constexpr size_t kSetTitleMax = 63;
inline constexpr size_t kSetFilterLabelMax = 255;

class TNodSet : public TNodMajor {
  BRIXY_NOD_CLASS(TNodSet)

 public:
  // Long (the member count), class id 5, the set icon, label "Set".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // The Title, or the name when it is empty; 63 characters.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  // The number of entries of the member list, read-only.
  bool GetValue(TVODRecord& rec) override;
  bool IsCatalogued() const override { return true; }

  // ---- Operations of set classes ------------------------------------------

  // A member announced a change; nothing here.
  virtual void MemberChanged(TNod* node);
  // The member list; a subclass may use entries with a payload.
  virtual std::unique_ptr<TObjList> CreateMemberList();
  // Appends a member's own data to its line of the List text (after the
  // path; TAB-separated fields); nothing here.
  virtual void WriteMemberData(TNod* node, TBuffer& buffer);
  // Reads back what WriteMemberData wrote, from the member's whole line.
  virtual void ReadMemberData(TNod* node, std::string_view line);

  // ---- Members --------------------------------------------------------------

  // Subscribes the member listener to the node, or, for a set while nested
  // sets are expanded, to each of that set's current members. False only
  // for nil.
  bool AddMember(TNod* node);
  // The mirror of AddMember.
  bool RemoveMember(TNod* node);
  // Nested sets are expanded (on by default) or held as members themselves
  // (a list of sets, such as a panel's lists of states).
  void SetExpandSets(bool on) { expand_sets_ = on; }
  bool ExpandSets() const { return expand_sets_; }
  bool HasMember(const TNod* node) const;
  // Removes the members one by one from the end.
  void Clear();
  // Subscribes to every node of the list, in order, without expanding sets.
  void AddList(TPtrList* list);
  // Entries of the member list; entry n (1-based), nil for a hole or past
  // the end.
  int32_t MemberCount() const;
  TNod* Member(int32_t n) const;
  TObjList* MemberList() const { return members_.get(); }
  // The member listener: 0 subscribed (appended once), 1 unsubscribed or
  // going away (taken out), 2 changed (MemberChanged).
  void MemberEvent(TNod* node, int notice);

  // Resolves a pending List text, then lets a running filter action go on
  // for one slice (the cyclic run).
  void LoadList();
  bool HasPendingList() const { return pending_ != nullptr; }

  // ---- Filter actions -------------------------------------------------------

  uint8_t CurrentAction() const { return action_; }
  // Below 2: StopAction. Otherwise, only from 0 or 1: the action becomes a,
  // the resources-only flag is stored and the walk starts (its first slice
  // at once, or the whole walk when at_once).
  void StartAction(int action, bool at_once, bool resources_only);
  void StopAction();

  const std::string& Title() const { return title_; }
  bool UseIE() const { return use_ie_; }
  bool UsePPC() const { return use_ppc_; }
  bool UseProcess() const { return use_process_; }
  const std::string& FilterRoot() const { return filter_root_; }
  int32_t FilterVODClass() const { return filter_class_; }
  const std::string& FilterLibelle() const { return filter_label_; }
  bool FilterRessOnly() const { return ress_only_; }
  int8_t FilterRessEnabled() const { return enabled_filter_; }

  // ---- Texts ----------------------------------------------------------------

  // The ';'-separated export (see node_set_text.cpp); empty for an empty
  // set. True when something was written.
  bool ExportCsv(TBuffer& buffer);
  // Reads an exported text (';' when semicolon, else TAB): adds the nodes
  // named by id and sets the values of their columns. Only nodes that are
  // settable and whose edit level the user's level reaches get a value.
  // Nothing while the tree loads. True when a line followed the header.
  bool ImportText(const TBuffer& buffer, bool semicolon, int8_t user_level);

 protected:
  TNodSet() = default;

  void RunAction(bool at_once);
  void FilterPass(bool at_once, bool removing);

 private:
  struct TResourceTests;

  TMethode Listener() { return NodNoticeMethod<&TNodSet::MemberEvent>(this); }
  void ForgetEntry(TNod* node);
  bool Passes(TNod* node, const TResourceTests* tests, const std::string& label);
  void ReadPendingList();

  std::unique_ptr<TObjList> members_;
  std::unordered_set<const TNod*> index_;
  std::unique_ptr<TBuffer> pending_;
  std::string title_;
  bool use_ie_ = false;
  bool use_ppc_ = false;
  bool use_process_ = false;
  uint8_t action_ = kSetActionIdle;
  std::string filter_root_;
  int32_t filter_class_ = 0;
  std::string filter_label_;
  bool ress_only_ = false;
  int8_t enabled_filter_ = -1;
  // Where an interrupted walk goes on: the node's id, or its path for a
  // node without id.
  int32_t resume_id_ = 0;
  std::string resume_path_;
  bool expand_sets_ = true;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSet>& Props();
  // The value of the list property.
  bool ListValue(TVODRecord& rec);
};

// The folder of all sets, the process node's property 17 "Set".
class TNodFolderSet : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFolderSet)

 public:
  // No value, class id 0, the set-folder icon, label "File of sets".
  static void Describe(TNodDescriptor& d);
  // The station's set folder; nil when none.
  static TNodFolderSet* Instance();

  void Action(int action) override;

  // A new public set named "SET" and the first free number, with the title
  // (63 characters), UseIE and the nodes of the list; nil when it cannot be
  // made.
  TNodSet* CreateSet(std::string_view title, TPtrList* nodes, bool use_ie);
  // A copy of the set under a free "SET" name, titled by the set's caption
  // and "+", placed right after it, its members resolved at once.
  TNodSet* DuplicateSet(TNodSet* set);

 protected:
  TNodFolderSet() = default;
};

// Enters TNodSet under its class id.
void RegisterNodeSetClasses();
