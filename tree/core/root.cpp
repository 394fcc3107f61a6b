// The root node: scheduler, task list, clock, ids and hooks.
#include "tree/core/root.h"

#include <chrono>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/vz4.h"
#include "tree/core/structure_save.h"

BRIXY_NOD_CLASS_DEFINE(TNodRoot, TNodFolder)

namespace {

// "The structure file could not be read (container status %s): ..."
constexpr uint32_t kTextStructureNotRead = 176201;
constexpr uint16_t kStatsPeriodMs = 10000;
constexpr uint32_t kTaskListGranule = 4096;
// Configuration state while a save runs ("Error Unknown" until the store
// reports).
constexpr TComResult kSaveInProgress = kComErrorUnknown;

TNod* NodOfEntry(void* p) { return static_cast<TNod*>(static_cast<TObject*>(p)); }



// Clears a flag on every way out of a scope, exceptions included.
class TFlagScope {
 public:
  explicit TFlagScope(uint8_t& flag) : flag_(flag) { flag_ = 1; }
  ~TFlagScope() { flag_ = 0; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  uint8_t& flag_;
};

}  // namespace

void TNodRoot::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 1); }

TNodRootPtr TNodRoot::CreateRoot(TNodLoadHook load_hook, TNodEventCallback event_callback) {
  auto* root = static_cast<TNodRoot*>(TNod::Create(TNodRoot::StaticClass(), ":", nullptr));
  root->live_nodes_ = 1;
  root->tasks_ = std::make_unique<TObjList>();
  root->tasks_->SetGranule(kTaskListGranule);
  root->load_hook_ = std::move(load_hook);
  root->event_callback_ = std::move(event_callback);
  // Each tree starts with a fresh structure container.
  CreateScratchVZ4();
  return TNodRootPtr(root);
}

void TNodRoot::Action(int action) {
  TNodFolder::Action(action);
  if (action == kActCreate) RefreshClock();
  if (action == kActRelease) {
    CancelStructureSave(*this);
    tasks_.reset();
  }
}

// ---------------------------------------------------------------------------
// Task list

int32_t TNodRoot::TaskCount() const { return tasks_ ? tasks_->Count() : 0; }

TNod* TNodRoot::TaskAt(int32_t slot) const {
  if (!tasks_ || slot < 1 || slot > tasks_->Count()) return nullptr;
  return NodOfEntry(tasks_->Item(slot));
}

void TNodRoot::EnterTask(TNod* node) {
  if (!tasks_ || node->task_slot_ != 0) return;
  if (!tasks_->Add(static_cast<TObject*>(node))) return;
  node->task_slot_ = tasks_->Count();
}

void TNodRoot::LeaveTask(TNod* node) {
  const int32_t slot = node->task_slot_;
  node->task_slot_ = 0;
  if (!tasks_ || slot <= 0 || slot > tasks_->Count()) return;
  // The slot is emptied in place: a pass in progress keeps its positions.
  void* none = nullptr;
  std::memcpy(tasks_->EntryAt(slot), &none, sizeof none);
  ++task_holes_;
}

void TNodRoot::PackTasks() {
  if (!tasks_) return;
  tasks_->Pack();
  const int32_t n = tasks_->Count();
  for (int32_t i = 1; i <= n; ++i) {
    if (TNod* node = NodOfEntry(tasks_->Item(i))) node->task_slot_ = i;
  }
  task_holes_ = 0;
}

void TNodRoot::DeferFree(TNod* node) {
  node->delete_pending_ = 1;
  EnterTask(node);
}

int64_t TNodRoot::MonotonicMs(bool host_clock) const {
  // The host's monotonic clock directly when that is the source: reading the
  // source would read the real-time clock too, twice per node run.
  TClockSource& source = KernelClock().Source();
  if (host_clock) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  return source.Read().monotonicMs;
}

void TNod::SetScheduled(bool on) {
  TNodRoot* root = root_;
  if (!root->tasks_) return;
  if (on && state_ != kNodStopped && state_ != kNodReleased && !(internal_ & kInFreeing)) {
    longest_run_ = 0;
    cycle_count_ = 0;
    root->EnterTask(this);
    task_timer_ = kMsTimerStopped;
  } else if (task_slot_ != 0) {
    root->LeaveTask(this);
  }
}

void TNod::ScheduleIn(uint16_t ms) {
  if (ms == 0) {
    task_timer_ = kMsTimerStopped;
  } else {
    MsTimerStart(task_timer_, ms);
  }
}

// ---------------------------------------------------------------------------
// The pass

// One pass: the due nodes' cyclic actions and the pending frees over the
// task list, the clock's tick, then the pass figures.
void TNodRoot::RunTasks() {
  if (running_) return;
  TFlagScope running(running_);
  if (!started_) {
    started_ = 1;
    ApplyAction(kActStart);
    stats_reset_pending_ = 1;
    return;
  }
  ResetScratchBuffer();
  if (tasks_) {
    RefreshClock();
    MsTimerLap(pass_stopwatch_);
    RunTaskSlots();
    if (StructureSaveRunning(*this)) StepStructureSave(*this);
    ClockTick();
    if (!stats_reset_pending_) RecordPassFigures();
  }
  if (stats_reset_pending_) RestartPassFigures();
}

// One clock reading closes a run and opens the next; a free in between
// calls for a fresh one.
struct TNodRoot::TPassStamp {
  bool host_clock = false;
  bool valid = false;
  int64_t ms = 0;
};

void TNodRoot::RunTaskSlots() {
  const int32_t n = tasks_->Count();
  const uint16_t now = MsOfMinute();
  TPassStamp stamp;
  stamp.host_clock = dynamic_cast<TSystemClockSource*>(&KernelClock().Source()) != nullptr;
  const uint32_t entry_size = tasks_->EntrySize();
  for (int32_t i = 1; i <= n && tasks_; ++i) {
    // Read in place: the block moves only when node code enters a node.
    void* entry;
    std::memcpy(&entry, tasks_->Data() + size_t(i - 1) * entry_size, sizeof entry);
    if (entry == nullptr) continue;
    TNod* node = NodOfEntry(entry);
    if (node->delete_pending_) {
      current_ = node;
      if (node != this) {
        FreeScheduledNode(node, stamp);
        continue;
      }
      node->delete_pending_ = 0;
    } else if (NodTaskTimerDone(node->task_timer_, now) && node->state_ == kNodRunning) {
      current_ = node;
      RunNodeCycle(node, stamp);
    }
    if (stats_reset_pending_) {
      node->longest_run_ = 0;
      node->cycle_count_ = 0;
    }
    current_ = nullptr;
  }
}

void TNodRoot::FreeScheduledNode(TNod* node, TPassStamp& stamp) {
  TNod::Free(node);
  stamp.valid = false;
  current_ = nullptr;
}

// The node's cyclic action, counted and timed into its figures.
void TNodRoot::RunNodeCycle(TNod* node, TPassStamp& stamp) {
  const int64_t start = stamp.valid ? stamp.ms : MonotonicMs(stamp.host_clock);
  {
    TNodBusyScope busy(node);
    node->Action(kActCycle);
  }
  if (node->cycle_count_ < kCycleCountMax) ++node->cycle_count_;
  stamp.ms = MonotonicMs(stamp.host_clock);
  stamp.valid = true;
  const int64_t d = stamp.ms - start;
  const uint16_t run = d >= 40000 ? 0xFFFF : uint16_t(d < 0 ? 0 : d);
  if (node->longest_run_ < run) node->longest_run_ = run;
}

// The pass's length into the figures; every statistics period, the average
// period and a packing of the task list.
void TNodRoot::RecordPassFigures() {
  const int32_t lap = MsTimerLap(pass_stopwatch_);
  const uint16_t d = lap < 0 ? 0xFFFF : uint16_t(lap);
  last_pass_ = d;
  if (d < shortest_pass_) shortest_pass_ = d;
  if (d > longest_pass_) longest_pass_ = d;
  ++pass_count_;
  if (MsTimerDone(stats_timer_)) {
    if (task_holes_ > 0) PackTasks();
    average_period_ = uint16_t(kStatsPeriodMs / pass_count_);
    pass_count_ = 0;
    MsTimerStart(stats_timer_, kStatsPeriodMs);
  }
}

void TNodRoot::RestartPassFigures() {
  stats_reset_pending_ = 0;
  shortest_pass_ = kStatsPeriodMs;
  longest_pass_ = 0;
  pass_count_ = 0;
  average_period_ = 0;
  MsTimerLap(pass_stopwatch_);
  MsTimerStart(stats_timer_, kStatsPeriodMs);
}

// ---------------------------------------------------------------------------
// Clock, ids and hooks

void TNodRoot::RefreshClock() {
  const int32_t now = UTCNow();
  if (now == current_second_) return;
  current_second_ = now;
  local_time_ = UTCToLocal(now);
  local_date_ = SecsToDateRec(local_time_);
}

int32_t TNodRoot::AssignMissingIDs() {
  int32_t count = 0;
  for (TNod* n = FirstChild(); n != nullptr; n = n->NextInTree(this, false)) {
    if (n->nod_id_ != 0 || next_id_ > kVODNodIdMax) continue;
    n->nod_id_ = next_id_++;
    ++count;
  }
  return count;
}

bool TNodRoot::AccessByPath(std::string_view path, TVODRecord& rec, bool write) {
  TNod* node = FindByPath(path);
  if (node == nullptr) return false;
  return write ? node->SetValueIfSettable(rec) : node->GetValueIfReadable(rec);
}

int32_t TNodRoot::TakePendingCreationMark() {
  const int32_t mark = pending_mark_;
  pending_mark_ = 0;
  return mark;
}

void TNodRoot::SetStationText4(std::string_view text) {
  station_text4_.assign(text.substr(0, 63));
}

void TNodRoot::SetStationText1(std::string_view text) {
  station_text1_.assign(text.substr(0, kValueTextMax));
}

void TNodRoot::CallLoadHook(TNod* node, TVODRecord& rec, int code) {
  if (loading_ && load_hook_) load_hook_(node, rec, code);
}

void TNodRoot::RaiseEvent(uint8_t code, TNod* node, int32_t value, std::string_view text) {
  if (!event_callback_) return;
  TNodEvent event;
  event.Code = code;
  event.Node = node;
  event.Value = value;
  event.Text.assign(text);
  event_callback_(event);
}

void TNodRoot::ReportChange(TNod* node, int code) {
  if (change_log_) change_log_(node, code);
}

bool TNodRoot::IsBusyWithin(const TNod* node) const {
  for (const TNod* busy : busy_) {
    if (busy->IsWithin(node)) return true;
  }
  return false;
}

TNod* TNod::FindByID(int32_t id) const {
  if (id == 0) return nullptr;
  for (const TNod* n = this; n != nullptr; n = n->NextInTree(this, false)) {
    if (n->nod_id_ == id) return const_cast<TNod*>(n);
  }
  return nullptr;
}

bool TNod::AdoptClock(int32_t utc, uint16_t tolerance_secs) {
  if (!ClockAdopt(utc, tolerance_secs)) return false;
  root_->ApplyAction(kActClockChanged);
  return true;
}

bool TNod::AdoptClock(const TDateRec& utc, uint16_t tolerance_secs) {
  return AdoptClock(DateRecToSecs(utc), tolerance_secs);
}

std::string CurrentNodeText(const TNodRoot* root) {
  if (root == nullptr || root->CurrentNode() == nullptr) return "Object:?";
  std::string text = "Object:" + root->CurrentNode()->FullPath();
  if (text.size() > kVODPathMax) text.resize(kVODPathMax);
  return text;
}

// ---------------------------------------------------------------------------
// Structure file

bool TNodRoot::LoadStructure() {
  structure_size_ = 0;
  ShrinkAllBuffers();
  bool read = false;
  TVZ4* container = AcquireScratchVZ4(nullptr, false, true);
  if (container != nullptr && store_ != nullptr && store_->LoadConfig(*container)) {
    container->Seek(0);
    const uint32_t file_size = container->Count();
    // The side fields as the header holds them, before the body is opened.
    std::string text;
    container->ReadHeader(true);
    container->GetTagText(kVZ4TagLabel, text, 63);
    SetStationText4(text);
    container->GetTagText(kVZ4TagComment, text, 255);
    SetStationText1(text);
    {
      TFlagScope loading(loading_);
      read = LoadFromVZ4(container);
    }
    AssignMissingIDs();
    if (read) {
      structure_size_ = file_size;
    } else {
      // The file passed its check but its records did not read: what was
      // read stays, and the operator is told.
      NoteLoadFault(FaultText(kTextStructureNotRead,
                              {FaultLiteral(std::to_string(container->Status()))}));
    }
  } else {
    AssignMissingIDs();
  }
  ShrinkAllBuffers();
  return read;
}

bool TNodRoot::SaveStructure() {
  // A whole save now supersedes a sliced one under way.
  CancelStructureSave(*this);
  if (store_ != nullptr) store_->SetConfigState(kSaveInProgress);
  structure_size_ = 0;
  TVZ4* container = AcquireScratchVZ4(nullptr, true, true);
  if (container == nullptr) return false;
  if (!station_text4_.empty()) container->SetTagText(kVZ4TagLabel, station_text4_, true);
  if (!station_text1_.empty()) container->SetTagText(kVZ4TagComment, station_text1_, true);
  bool written;
  {
    TFlagScope saving(saving_);
    written = SaveToVZ4(*container, true);
  }
  bool stored = false;
  if (written && store_ != nullptr) {
    stored = store_->SaveConfig(*container);
    if (stored) structure_size_ = container->Count();
  }
  // Released on failure too: a failed save must not hold the container.
  ReleaseScratchVZ4();
  return stored;
}
