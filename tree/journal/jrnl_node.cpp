/*
 * Takes events from writers, completes each record from its node and hands it to the storage
 * virtuals, while a one-second cycle loads the journal file first and serves save requests
 * afterwards. Until that load, AddEvent parks records in a queue; FlushQueue then sends them
 * through the same StoreFilled path as later ones, so the duplicate test, counters and export
 * apply equally. Sites, identity and files are reached through JrnlLinks(), which falls back to a
 * default object. The journal accessor, links, preference class and actor control are process-wide
 * slots, and the preference class counts only when set before a journal's create action.
 */
#include "tree/journal/jrnl_node.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_links.h"
#include "tree/values/typed_props.h"

namespace {

TNodJrnl*& Singleton() {
  static TNodJrnl* journal = nullptr;
  return journal;
}

// Built on first use, so it is ready even when another file's static initialiser asks for the
// links.
TJrnlLinks& DefaultLinks() {
  static TJrnlLinks links;
  return links;
}

TJrnlLinks*& InstalledLinks() {
  static TJrnlLinks* links = nullptr;
  return links;
}

const TNodClass*& InstalledPrefClass() {
  static const TNodClass* cls = nullptr;
  return cls;
}

// Property names (declared with text id 0: the journal names them).
constexpr std::string_view kPropNames[] = {
    "",         "BackUp",   "EventClear", "DateRecGMT", "DateRecLast",
    "EventOld", "EventMax", "EventCount", "Export",   "PrefJrnl",
};

constexpr uint8_t kFlagsCommand = 0xA7;  // settable, not readable
constexpr uint8_t kFlagsRefresh = 0xBF;  // stored, refreshed on read

// Early events are kept up to the largest ring; older ones give way.
constexpr size_t kQueueMax = size_t(kJrnlCapacityMax);
// Seconds before a failed backup is tried again.
constexpr int32_t kBackUpRetrySecs = 10;

}  // namespace

// ---- Links ------------------------------------------------------------------

// The file store is the hardware object's.
bool TJrnlLinks::FileRead(std::string_view name, TBuffer& out) {
  THard* hard = Hard();
  return hard != nullptr && hard->FileRead(name, &out);
}
bool TJrnlLinks::FileWrite(std::string_view name, const TBuffer& data) {
  THard* hard = Hard();
  return hard != nullptr && hard->FileWrite(name, &data);
}
bool TJrnlLinks::FileDelete(std::string_view name) {
  THard* hard = Hard();
  return hard != nullptr && hard->FileDelete(name);
}
bool TJrnlLinks::StorageBusy() {
  THard* hard = Hard();
  return hard != nullptr && hard->StorageBusy();
}

TJrnlLinks& JrnlLinks() {
  TJrnlLinks* links = InstalledLinks();
  return links != nullptr ? *links : DefaultLinks();
}

// JrnlLinks() reads the slot at each call, so a change takes effect at the next one. The object
// must outlive its installation; pass nil before destroying it.
void SetJrnlLinks(TJrnlLinks* links) {
  InstalledLinks() = links;
}

void SetJrnlPrefClass(const TNodClass* cls) { InstalledPrefClass() = cls; }
const TNodClass* JrnlPrefClass() { return InstalledPrefClass(); }

// ---- Class ------------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodJrnl, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodJrnlRAM, TNodJrnl)

void TNodJrnl::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kJrnlClassId, kIconJrnl, kTextLog);
}

TNodJrnl* TNodJrnl::Instance() {
  return Singleton();
}

// The storing subclass is registered under the id that the base class describes, so creating class
// 304 gives a journal that really keeps events.
void RegisterTreeJournalClasses() {
  RegisterNodClassAs(kJrnlClassId, TNodJrnlRAM::StaticClass());
}

TNodJrnl::~TNodJrnl() {
  // Only the journal still in the accessor clears it; deleting one that has been replaced must not
  // hide its successor.
  if (Singleton() == this) Singleton() = nullptr;
}

// ---- Lifecycle ----------------------------------------------------------------

void TNodJrnl::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      // A second journal takes over the accessor; the first stays owned by
      // its parent.
      Singleton() = this;
      value_ = true;
      event_old_ = true;
      capacity_ = kJrnlCapacityDefault;
      loaded_ = false;
      Props().Declare(*this, kJrnlPropBackUp, kJrnlPropEventCount);
      // Its value is generated from the events at each read, so there is nothing to save with the
      // tree.
      if (TNod* exported = Props().Declare(*this, kJrnlPropExport)) exported->MarkNotSaved();
      if (const TNodClass* pref = JrnlPrefClass())
        DeclareProperty(kJrnlPropPrefJrnl, *pref, kFlagsRefresh, 0);
      break;
    case kActStart:
      if (JrnlLinks().HasRemoteSites()) site_column_ = 1;
      prev_capacity_ = capacity_;
      SetScheduled(true);
      ResetFilters();
      break;
    case kActCycle:
      if (!loaded_) {
        // The file must be in before the queue is flushed, so that queued events are tested for
        // duplicates against the stored ones and come after them. With loaded_ already true, an
        // event added during the flush is stored directly instead of being queued.
        LoadJournal();
        loaded_ = true;
        FlushQueue();
      } else {
        RunBackUp();
      }
      ScheduleIn(1000);
      break;
    case kActStop:
      SaveAtStop();
      break;
    case kActRelease:
      if (Singleton() == this) Singleton() = nullptr;
      break;
    default:
      break;
  }
}

// The request is cleared before the write and set again only when the store refused the file; a
// SaveFile that fails without save_failed_ is not retried. A busy store leaves the request
// standing for the next cycle. After a refusal at uptime 500, cycles pass without writing until
// 510, and a new RequestBackUp does not shorten that wait.
void TNodJrnl::RunBackUp() {
  if (!backup_requested_ || JrnlLinks().StorageBusy()) return;
  if (backup_retry_at_ != 0 && UptimeSecs() < backup_retry_at_) return;
  backup_requested_ = false;
  backup_retry_at_ = 0;
  save_failed_ = false;
  if (!SaveFile() && save_failed_) {
    // The store refused the file: ask again a little later.
    backup_requested_ = true;
    backup_retry_at_ = UptimeSecs() + kBackUpRetrySecs;
  }
}

bool TNodJrnl::SaveAtStop() {
  // Before the file is loaded the journal does not hold its events, so a save then would replace
  // them with less.
  if (!loaded_ || !dirty_) return false;
  return SaveFile();
}

// ---- Properties ---------------------------------------------------------------

TNodName TNodJrnl::PropertyName(int32_t index) const {
  // The property number is the index into the table: 3 gives "DateRecGMT", while 0 and 10 go to
  // the base class.
  if (index >= 1 && index < int32_t(std::size(kPropNames))) return TNodName(kPropNames[index]);
  return TNodVarBoolean::PropertyName(index);
}

// Declared with text id 0: PropertyName names them.
const TPropTable<TNodJrnl>& TNodJrnl::Props() {
  using P = TProps<TNodJrnl>;
  using T = TNodJrnl;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kJrnlPropBackUp, &TNodPropProcedure::StaticClass, kFlagsCommand, 0}),
      P::Declared({kJrnlPropEventClear, &TNodPropProcedure::StaticClass, kFlagsCommand, 0}),
      P::Bool({kJrnlPropDateRecGMT, kVBool, kFlagsRefresh, 0}, &T::date_rec_gmt_),
      P::Computed({kJrnlPropDateRecLast, &TNodPropVirtualString::StaticClass, kPropFlagsShown, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecs(int32_t(n.date_rec_last_), 8));
                    return true;
                  }),
      P::Bool({kJrnlPropEventOld, kVBool, kPropFlagsStored, 0}, &T::event_old_),
      P::Long({kJrnlPropEventMax, kVLong, kFlagsRefresh, 0}, &T::capacity_, kJrnlCapacityMin,
              kJrnlCapacityMax)
          .OnChange([](T& n) {
            // The new count is already in capacity_ when this runs, so a refused Resize is undone
            // from prev_capacity_.
            if (!n.Resize(n.capacity_)) n.capacity_ = n.prev_capacity_;
          }),
      P::Long({kJrnlPropEventCount, kVLong, kPropFlagsShown, 0}, &T::event_count_).ReadOnly(),
      P::Computed({kJrnlPropExport, &TNodPropVirtualBLOB::StaticClass, kPropFlagsShownRefresh, 0},
                  [](T& n, TVODRecord& rec) {
                    if (!ResetScratchBuffer()) return false;
                    TBuffer* scratch = ScratchBuffer();
                    // No node and open dates mean all events. A false result is ignored: without a
                    // match the value is simply empty.
                    n.ExportText(*scratch, nullptr, 0, 0);
                    MakeValueBLOB(rec, scratch);
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodJrnl::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such property and the base class is asked; a served
  // false is a final answer.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodJrnl::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

namespace {
TNodActorControlProc g_jrnl_actor_control = nullptr;
}  // namespace

void SetJrnlActorControl(TNodActorControlProc proc) { g_jrnl_actor_control = proc; }

void TNodJrnl::ActorControl(TActCallCtx& ctx) {
  if (g_jrnl_actor_control != nullptr)
    g_jrnl_actor_control(*this, ctx);
  else
    TNodVarBoolean::ActorControl(ctx);
}

// BackUp only leaves a request for a later cycle, whereas EventClear empties the journal within
// this call.
void TNodJrnl::Changed(TNod* node) {
  // The command properties report a firing as a change reading true.
  if (node == nullptr || node == this || State() != kNodRunning) return;
  if (node->PropertyIndex() == kJrnlPropBackUp && node->AsBoolean()) {
    RequestBackUp();
  } else if (node->PropertyIndex() == kJrnlPropEventClear && node->AsBoolean()) {
    ClearEvents();
  }
}

// ---- Node lookup ----------------------------------------------------------------

TNod* TNodJrnl::NodeOfId(int32_t id) {
  if (id == 0) return nullptr;
  TNodRoot* root = Root();
  // Structure count in the high half, next node id in the low half: 3 changes and next id 57 give
  // 0x0000000300000039. A change in either half rebuilds the map, so a node added or removed is
  // noticed.
  const uint64_t epoch = (uint64_t(root->StructureChanges()) << 32) | uint32_t(root->NextNodId());
  if (!node_ids_built_ || epoch != node_ids_epoch_) {
    node_ids_.clear();
    for (TNod* n = root->NextInTree(root, false); n != nullptr; n = n->NextInTree(root, false)) {
      // Id 0 means no id and is left out; should two nodes share an id, emplace keeps the first in
      // tree order.
      if (n->NodId() != 0) node_ids_.emplace(n->NodId(), n);
    }
    node_ids_epoch_ = epoch;
    node_ids_built_ = true;
  }
  const auto it = node_ids_.find(id);
  if (it == node_ids_.end()) return nullptr;
  if (it->second->NodId() != id) {
    // An id changed without a structure change: look again next time.
    node_ids_built_ = false;
    return root->FindByID(id);
  }
  return it->second;
}

// ---- Adding ---------------------------------------------------------------------

int32_t TNodJrnl::AddEvent(TNod* node, JrnlEvent& rec) {
  if (node == nullptr) return 0;
  TJrnlLinks& links = JrnlLinks();
  if (rec.OriginDate == 0) rec.OriginDate = uint32_t(LocalNow());
  if (rec.SourceURL.Empty()) rec.SourceURL = StrLeft(node->PrefixedWebPath(), 190);
  TNod* site = links.RemoteSiteOf(node);
  rec.SiteNod = site != nullptr ? site->NodId() : 0;
  if (rec.OriginSite.Empty()) {
    rec.OriginSite = site != nullptr ? StrTrim(links.SiteLabel(site)) : links.StationIdentity();
  }
  rec.SourceNod = node->NodId();
  rec.DateRec = uint32_t(date_rec_gmt_ ? UTCNow() : LocalNow());
  if (!loaded_) {
    // Not dropped: stored once the file has been read, in arrival order.
    // The node is kept by path, as its id may still be given later.
    if (queue_.size() >= kQueueMax) queue_.pop_front();
    queue_.push_back(TQueued{node->FullPath(), rec});
    return 0;
  }
  return StoreFilled(node, rec);
}

void TNodJrnl::FlushQueue() {
  while (!queue_.empty()) {
    TQueued q = std::move(queue_.front());
    queue_.pop_front();
    // The path comes first because ids may have been given since queueing. If neither path nor id
    // finds the node, the event is still stored with the ids it was queued with, but no resource
    // is told and no export line is posted. DateRec stays the time of arrival.
    TNod* node = FindByPath(q.Path);
    if (node == nullptr) node = NodeOfId(q.Rec.SourceNod);
    if (node != nullptr) {
      TNod* site = JrnlLinks().RemoteSiteOf(node);
      q.Rec.SiteNod = site != nullptr ? site->NodId() : 0;
      q.Rec.SourceNod = node->NodId();
    }
    StoreFilled(node, q.Rec);
  }
}

int32_t TNodJrnl::StoreFilled(TNod* node, JrnlEvent& rec) {
  TJrnlLinks& links = JrnlLinks();
  // Tested before StoreEvent, so a duplicate uses up no id and leaves the counters and the
  // resource untouched.
  if (IsDuplicate(rec.OriginDate, node, rec.OriginSite.View(), rec.SourceURL.View(),
                  rec.StatusText.View())) {
    return 0;
  }
  const int32_t id = StoreEvent(rec);
  if (id == 0) return 0;
  // An appearance stored as id 120 leaves 120 on the resource; any other event type sets it back
  // to 0, meaning no appearance is current.
  if (node != nullptr) links.SetLastAppearanceId(node, rec.EventType == kJrnlAppear ? id : 0);
  date_rec_last_ = rec.DateRec;
  NotifyChildChange(kJrnlPropDateRecLast);
  ++event_count_;
  NotifyChildChange(kJrnlPropEventCount);
  // One event from another site is enough to turn the site column on; after that the comparison is
  // skipped.
  if (site_column_ == 0 && !StrSameText(rec.OriginSite.View(), links.StationIdentity())) {
    site_column_ = 1;
  }
  if (node != nullptr && links.ExportEnabled()) {
    links.PostExportLine(JrnlExportLine(node, rec), rec.Groups);
  }
  return id;
}
