// TNodFolderRessource: the resource folder "RESS" of the process node, the
// one place where the station's resources live, and TNodRessFolder, the
// sub-folder an operator makes inside it.
//
// The first folder made becomes the process-wide resource folder
// (Instance()) and keeps the Index: the resources and sub-folders that
// registered when they started, in registration order (a stop leaves a
// hole, packed away at the folder's next pass). It names new resources
// "R" + five digits, creates resources and sub-folders by class or class
// id, keeps the table of VumNet numbers 0..999, and on every scheduler pass
// gathers the alarm states of the registered resources into per-state sets
// of groups and equipment (which the attribute folder reads once a second)
// and tells each resource whether its equipment is in service. It also
// selects resources for status lists and terminals, and saves the traces
// of every trace block below it on request, one per pass.
//
// A second folder gets no Index: it registers nothing and answers as a
// station without resource folder (false, empty names, nil).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/ptr_list.h"
#include "resources/ress_ids.h"
#include "tree/core/prop_table.h"
#include "tree/users/rights_set.h"
#include "tree/values/variables.h"

class TBuffer;
class TNodRess;
class TNodRessFolder;

// Folder properties.
enum : int32_t {
  kRessFolderPropPrefGRS = 1,
  kRessFolderPropVNLibRess = 2,
  kRessFolderPropClearIOLib = 3,
  kRessFolderPropTraceBackUp = 4,
};

// Trace backup walk.
enum : uint8_t {
  kTraceBackupIdle = 0,
  kTraceBackupStart = 1,
  kTraceBackupWalk = 2,
};

// Filter word of a selection: each set bit rejects.
enum : uint16_t {
  kSelectNoFolders = 1u << 0,
  kSelectNotRunning = 1u << 1,  // rejects running resources
  kSelectRunning = 1u << 2,     // rejects resources that are not running
  kSelectWitnessOff = 1u << 3,  // rejects witness on
  kSelectWitnessOn = 1u << 4,   // rejects witness off
  kSelectNoFault = 1u << 5,     // rejects resources in fault
  kSelectFault = 1u << 6,       // rejects resources not in fault
  kSelectNoStateFlag = 1u << 7,
  kSelectStateFlag = 1u << 8,
  kSelectNoWAlarm = 1u << 9,
  kSelectWAlarm = 1u << 10,
  kSelectNoActive = 1u << 11,     // rejects states 1 and 2
  kSelectNoInactive = 1u << 12,   // rejects states 0 and 3
  kSelectNoAcknowledged = 1u << 13,  // rejects states 0 and 2
  kSelectNoUnacknowledged = 1u << 14,  // rejects states 1 and 3
};

// The arguments of a selection (TNodFolderRessource::SelectRessources).
struct TRessSelection {
  uint16_t Filter = 0;
  size_t CaptionMax = 255;
  // The folder itself, a node set, or any other node.
  TNod* Root = nullptr;
  bool DirectChildren = false;
  int32_t ClassId = kClassIdRessBase;
  bool ExactClass = false;
  TAttribSet Groups;  // a resource is taken when its groups overlap these
  TNod* ZoneNode = nullptr;
  int32_t Equipment = -1;  // -1: any
  bool Sites = false;
  bool Single = false;
};

class TNodFolderRessource : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFolderRessource)

 public:
  // The station's resource folder; nil when there is none.
  static TNodFolderRessource* Instance();

  void Action(int action) override;
  void Changed(TNod* node) override;
  TNodName PropertyName(int32_t index) const override;
  int8_t EditLevel() const override { return 2; }
  // A synoptic widget bound to the folder: the answer the folder's pages
  // install (SetRessFolderActorControl), else the default one.
  void ActorControl(TActCallCtx& ctx) override;

  // ---- Registry -------------------------------------------------------------

  // Adds the node to the Index (once) and counts it; false without Index.
  bool Register(TNod* node);
  // Takes it out (a hole), undoes its counts and restarts the name search.
  void Unregister(TNod* node);
  // Entries are TObject pointers of the nodes; holes are nil.
  TObjList* Index() const { return index_.get(); }
  bool IsRegistered(const TNod* node) const;

  // ---- Names and creation ---------------------------------------------------

  // The next free "R" name; empty without Index.
  std::string NextRessourceName();
  // parent nil: this folder.
  TNod* CreateRessource(const TNodClass& cls, TNod* parent);
  TNod* GetOrCreateChild(const TNodClass& cls, TNod* parent, std::string_view name);
  TNod* CreateByClassID(int32_t class_id, TNod* parent);
  TNodRessFolder* CreateFolder(TNod* parent);
  // An empty name becomes "RO" + the number on four digits; the number is
  // the creation mark.
  TNod* CreateNamedRessource(const TNodClass& cls, TNod* parent, int32_t number,
                             std::string_view name);

  // ---- Counts ------------------------------------------------------------------

  uint32_t ResourceCount() const { return resource_count_; }
  uint32_t SiteCount() const { return site_count_; }
  uint32_t TotalCount();
  int32_t CountOfClass(const TNodClass& cls) const;
  int32_t CountScripts() const;
  int32_t CountSites() const;
  bool HasSites() const { return site_count_ > 0; }
  // The sums the VEP customer reads: counters 1 + 3 and 2 + 4 (nothing
  // counts in them yet).
  uint32_t MirrorSum1() const { return mirror_counts_[0] + mirror_counts_[2]; }
  uint32_t MirrorSum2() const { return mirror_counts_[1] + mirror_counts_[3]; }

  // ---- VumNet numbers ------------------------------------------------------

  bool ClaimVNNumber(TNodRess* resource, int32_t number);
  bool ReleaseVNNumber(TNodRess* resource, int32_t number);
  TNodRess* FindByVNNumber(int32_t number) const;
  TNodRess* VNHolder(int32_t number) const;

  // ---- Sites -----------------------------------------------------------------

  // The caption of the node's site (itself or its nearest site ancestor),
  // else the station's identity; empty for nil.
  std::string SiteCaptionOf(TNod* node) const;
  TNod* FindSiteByTitle(std::string_view title) const;
  TNod* FindSiteByCaption(std::string_view caption, const TNodClass& cls) const;

  // ---- Selections and reports ----------------------------------------------

  // Fills the list (made when nil; no entry twice) and gives its caption.
  std::string SelectRessources(std::unique_ptr<TObjList>& list, const TRessSelection& sel);
  // The report of VumNet trace numbering, appended to the buffer; false
  // without Index.
  bool TraceNumberingReport(TBuffer& buffer);

  // ---- The pass --------------------------------------------------------------

  // The cyclic work: per-state sets, equipment verdicts, the trace backup.
  void Pass();
  const TAttribSet& GroupsByState(int state) const { return groups_by_state_[size_t(state) % 6]; }
  const TAttribSet& EquipmentsByState(int state) const {
    return equipments_by_state_[size_t(state) % 6];
  }
  uint8_t TraceBackupStep() const { return trace_step_; }
  const std::string& TraceBackupPath() const { return trace_path_; }
  uint32_t NameCounter() const { return name_counter_; }
  void SetNameCounter(uint32_t n) { name_counter_ = n; }

 protected:
  TNodFolderRessource() = default;
  ~TNodFolderRessource() override;

 private:
  static const TPropTable<TNodFolderRessource>& Props();
  void TraceBackupStepRun();
  bool Inside(const TNod* node, const TRessSelection& sel, bool set_root) const;
  bool PassesFilter(TNodRess* resource, uint16_t filter) const;
  void TestCandidate(TNod* node, const TRessSelection& sel, bool set_root, TObjList& list);

  uint8_t trace_step_ = kTraceBackupIdle;
  std::string trace_path_;
  std::array<TAttribSet, kRessStateCount> groups_by_state_{};
  std::array<TAttribSet, kRessStateCount> equipments_by_state_{};
  uint32_t resource_count_ = 0;
  uint32_t site_count_ = 0;
  std::array<uint32_t, 4> mirror_counts_{};
  std::unique_ptr<TObjList> index_;
  uint32_t name_counter_ = 0;
  TNod* vep_customer_ = nullptr;
  TNod* bshare_ = nullptr;
  std::array<TNodRess*, kRessVNMax + 1> vn_table_{};
};

// The folder's answer to the widgets bound to it; nil: the default answer.
using TRessFolderActorControl = void (*)(TNodFolderRessource& folder, TActCallCtx& ctx);
void SetRessFolderActorControl(TRessFolderActorControl control);

// A sub-folder of the resource folder: its value is its label (63).
class TNodRessFolder : public TNodVarStr63 {
  BRIXY_NOD_CLASS(TNodRessFolder)

 public:
  // String, class id 651, the folder icon, label "Resource folder".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override { return value_; }
  TNod* CaptionNode() const override { return const_cast<TNodRessFolder*>(this); }
  // The label of the source with "+", placed right after it.
  void AfterCopy(TNod* from) override;

 protected:
  TNodRessFolder() = default;

 private:
  bool registered_ = false;
};
