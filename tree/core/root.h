// TNodRoot: the top of the station tree and its scheduler.
//
// The root owns the task list in which nodes enter themselves to be run
// (TNod::SetScheduled), runs one scheduler pass per tick (RunTasks), frees
// nodes marked for deletion, keeps per-node and per-pass run statistics,
// the current second and local time of the tree, hands out node ids, and
// loads and saves the tree as the structure file.
//
// A pass walks the task list in registration order. Each node decides when it
// runs: it arms its own 16-bit millisecond timer (TNod::ScheduleIn); the pass
// only tests that timer. Nodes entered during a pass wait for the next one;
// emptied slots stay in place during a pass and the list is packed at most
// once every 10 s.
//
// Times. Timers and the per-pass figures follow the kernel clock, which is
// read once per tick (the pass ends with ClockTick). A node's own run time is
// measured on the clock source's monotonic reading, since the tick's shared
// time stands still during a pass; tests with a manual clock source advance
// it inside a node's action to simulate a long run.
//
// Storage. The tree reaches the structure file only through the
// TStructureStore its creator installs (the host layer's storage); without
// one there is no file to load and a save fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/result_codes.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/ptr_list.h"
#include "tree/core/node.h"

class TVZ4;

// Event given to the root's event callback about delegated nodes.
struct TNodEvent {
  uint8_t Code = 0;  // kNodEventChanged, kNodEventPublish, kNodEventUnpublish
  TNod* Node = nullptr;
  int32_t Value = 0;
  std::string Text;
};

// Load hook codes (see node_stream.h).
enum : int {
  kLoadBeforeContainer = 0,
  kLoadBeforeChild = 1,
  kLoadAfterRecord = 2,
  kLoadPass2Record = 3,
  kLoadAfterContainer = 4,
};

using TNodLoadHook = std::function<void(TNod* node, TVODRecord& rec, int code)>;
using TNodEventCallback = std::function<void(const TNodEvent& event)>;
// The users folder's change log: called with a node and code 1, 2 or 9.
using TNodChangeLog = std::function<void(TNod* node, int code)>;

// Where the structure file lives: the host layer's storage. Both operations
// answer whether they worked; SetConfigState records the shared result code
// of the structure file (kComErrorUnknown while a save runs, kComOk saved,
// kComErrorMedia failed).
// The buffer given to SaveConfig is the shared scratch container, released
// as soon as SaveConfig returns: a store that writes later takes its own copy
// first.
class TStructureStore {
 public:
  virtual ~TStructureStore() = default;
  // Fills the buffer with the structure file; false when there is none.
  virtual bool LoadConfig(TBuffer& buffer) = 0;
  // Stores the buffer as the structure file, keeping the previous one.
  virtual bool SaveConfig(TBuffer& buffer) = 0;
  virtual void SetConfigState(TComResult state) = 0;
};

class TNodRoot;
using TNodRootPtr = std::unique_ptr<TNodRoot, TNodFree>;

class TNodRoot : public TNodFolder {
  BRIXY_NOD_CLASS(TNodRoot)

 public:
  // Value type 0, class id 1, icon 4201, no label.
  static void Describe(TNodDescriptor& d);

  // Makes a root named ":" (id 0, next id 1) with an empty task list.
  static TNodRootPtr CreateRoot(TNodLoadHook load_hook = nullptr,
                                TNodEventCallback event_callback = nullptr);

  TNodName GetName() const override { return TNodName(":"); }
  void Action(int action) override;

  // ---- Scheduler ---------------------------------------------------------

  // One scheduler pass (see the file comment). The first pass only starts
  // the tree. A pass asked for from within a pass does nothing.
  void RunTasks();
  // Slots of the task list, holes included.
  int32_t TaskCount() const;
  // The node in a slot (1-based) of the task list; nil for a hole or a
  // slot out of range (the console's task list reads it).
  TNod* TaskAt(int32_t slot) const;
  // The node whose cyclic action runs now; nil between nodes.
  TNod* CurrentNode() const { return current_; }
  bool Started() const { return started_ != 0; }
  // The console's statistics-clear command: the next pass zeroes every
  // scheduled node's figures and the pass figures restart.
  void ResetStatistics() { stats_reset_pending_ = 1; }
  bool StatisticsResetPending() const { return stats_reset_pending_ != 0; }
  uint16_t LastPass() const { return last_pass_; }
  uint16_t ShortestPass() const { return shortest_pass_; }
  uint16_t LongestPass() const { return longest_pass_; }
  uint16_t AveragePeriod() const { return average_period_; }
  uint32_t PassCount() const { return pass_count_; }

  // ---- Time --------------------------------------------------------------

  void RefreshClock();
  int32_t CurrentSecond() const { return current_second_; }
  int32_t LocalTime() const { return local_time_; }
  const TDateRec& LocalDate() const { return local_date_; }

  // ---- Counts and ids ----------------------------------------------------

  uint32_t LiveNodes() const { return live_nodes_; }
  // Counts every creation, removal and move of a node (among its siblings
  // or to another parent): a cache of what a subtree holds is current
  // while the count has not moved.
  uint32_t StructureChanges() const { return structure_changes_; }
  int32_t NextNodId() const { return next_id_; }
  void SetNextNodId(int32_t id) { next_id_ = id; }
  // Gives an id to every node without one, depth first; how many.
  int32_t AssignMissingIDs();
  // The node of the path; with write, SetValueIfSettable, else
  // GetValueIfReadable. False without such node.
  bool AccessByPath(std::string_view path, TVODRecord& rec, bool write);

  // The mark given to the next node created or found by AddChild.
  int32_t PendingCreationMark() const { return pending_mark_; }
  void SetPendingCreationMark(int32_t mark) { pending_mark_ = mark; }
  int32_t TakePendingCreationMark();

  // ---- Structure file ----------------------------------------------------

  void SetStructureStore(TStructureStore* store) { store_ = store; }
  TStructureStore* StructureStore() const { return store_; }
  // Reads the structure file into the tree; true when read.
  bool LoadStructure();
  // Writes the saved nodes to the structure file; true when stored.
  bool SaveStructure();
  bool Loading() const { return loading_ != 0; }
  bool Saving() const { return saving_ != 0; }
  void SetLoading(bool on) { loading_ = on ? 1 : 0; }
  void SetSaving(bool on) { saving_ = on ? 1 : 0; }
  uint32_t StructureSize() const { return structure_size_; }
  int32_t FileDate() const { return file_date_; }
  int32_t FileVersion() const { return file_version_; }
  void SetFileVersion(int32_t date, int32_t version) {
    file_date_ = date;
    file_version_ = version;
  }
  const std::string& StationText4() const { return station_text4_; }
  const std::string& StationText1() const { return station_text1_; }
  void SetStationText4(std::string_view text);
  void SetStationText1(std::string_view text);
  // The station URL (the System node's "URL"), put before web paths.
  const std::string& StationURL() const { return station_url_; }
  void SetStationURL(std::string_view url) { station_url_.assign(url.substr(0, 63)); }
  TVZ4* CurrentContainer() const { return current_container_; }
  void SetCurrentContainer(TVZ4* container) { current_container_ = container; }

  // ---- Hooks -------------------------------------------------------------

  // Called during a load only (root's loading flag set).
  void CallLoadHook(TNod* node, TVODRecord& rec, int code);
  void SetLoadHook(TNodLoadHook hook) { load_hook_ = std::move(hook); }
  void RaiseEvent(uint8_t code, TNod* node, int32_t value = 0, std::string_view text = {});
  void SetEventCallback(TNodEventCallback callback) { event_callback_ = std::move(callback); }
  // Installed by the users folder while its change log is on.
  void SetChangeLog(TNodChangeLog log) { change_log_ = std::move(log); }
  bool HasChangeLog() const { return static_cast<bool>(change_log_); }
  void ReportChange(TNod* node, int code);

  // ---- Nodes whose code runs ---------------------------------------------

  // True when a node whose code is on the stack lies within node.
  bool IsBusyWithin(const TNod* node) const;

 protected:
  TNodRoot() = default;

 private:
  friend class TNod;
  friend class TNodBusyScope;

  void PushBusy(TNod* node) { busy_.push_back(node); }
  void PopBusy() { busy_.pop_back(); }
  // Task list slots (1-based) without the scheduling rules.
  void EnterTask(TNod* node);
  void LeaveTask(TNod* node);
  void PackTasks();
  // Marks the node for deletion and enters it whatever its state.
  void DeferFree(TNod* node);
  int64_t MonotonicMs(bool host_clock) const;
  // The steps of RunTasks (root.cpp).
  struct TPassStamp;
  void RunTaskSlots();
  void FreeScheduledNode(TNod* node, TPassStamp& stamp);
  void RunNodeCycle(TNod* node, TPassStamp& stamp);
  void RecordPassFigures();
  void RestartPassFigures();

  uint8_t started_ = 0;
  uint8_t running_ = 0;
  uint8_t stats_reset_pending_ = 0;
  uint8_t loading_ = 0;
  uint8_t saving_ = 0;
  uint32_t live_nodes_ = 0;
  uint32_t structure_changes_ = 0;
  std::unique_ptr<TObjList> tasks_;
  int32_t task_holes_ = 0;
  TNodEventCallback event_callback_;
  TNodLoadHook load_hook_;
  TNodChangeLog change_log_;
  uint16_t stats_timer_ = kMsTimerStopped;
  uint32_t pass_count_ = 0;
  uint16_t pass_stopwatch_ = 0;
  uint16_t last_pass_ = 0;
  uint16_t shortest_pass_ = 10000;
  uint16_t average_period_ = 0;
  uint16_t longest_pass_ = 0;
  int32_t current_second_ = 0;
  int32_t local_time_ = 0;
  TDateRec local_date_;
  uint32_t structure_size_ = 0;
  int32_t file_date_ = 0;
  int32_t file_version_ = 0;
  std::string station_text4_;
  std::string station_text1_;
  std::string station_url_;
  TVZ4* current_container_ = nullptr;
  int32_t pending_mark_ = 0;
  int32_t next_id_ = 1;
  TNod* current_ = nullptr;
  TStructureStore* store_ = nullptr;
  std::vector<TNod*> busy_;
};

// MsTimerDone with the pass's millisecond of the minute read once: the same
// rule as TKernelClock::MsTimerLeft (root_test holds them to each other),
// without two calls per scheduled node. A timer is done when stopped, or when
// it fell due less than 20 s ago; it is then marked stopped.
inline bool NodTaskTimerDone(uint16_t& timer, uint16_t now) {
  if (timer == kMsTimerStopped) return true;
  const int due = timer;
  const int left = due > now ? due - now : 60000 - (now - due);
  if (left <= kMsTimerMaxDelay) return false;
  timer = kMsTimerStopped;
  return true;
}

// "Object:" and the full path of the root's current node (127 characters),
// "Object:?" when no node runs: the text the fatal-error question shows.
std::string CurrentNodeText(const TNodRoot* root);

// Marks a node's code as running for the life of a scope, so that the node
// and its ancestors are not freed under it.
class TNodBusyScope {
 public:
  explicit TNodBusyScope(TNod* node) : root_(node->Root()) { root_->PushBusy(node); }
  ~TNodBusyScope() { root_->PopBusy(); }
  TNodBusyScope(const TNodBusyScope&) = delete;
  TNodBusyScope& operator=(const TNodBusyScope&) = delete;

 private:
  TNodRoot* root_;
};
