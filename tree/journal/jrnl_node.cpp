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

struct TPropDecl {
  int32_t Index;
  const TNodClass& (*Class)();
  uint8_t Flags;
};
const TPropDecl kProps[] = {
    {kJrnlPropBackUp, &TNodPropProcedure::StaticClass, 0xA7},
    {kJrnlPropEventClear, &TNodPropProcedure::StaticClass, 0xA7},
    {kJrnlPropDateRecGMT, &TNodPropVirtualBoolean::StaticClass, 0xBF},
    {kJrnlPropDateRecLast, &TNodPropVirtualString::StaticClass, 0x97},
    {kJrnlPropEventOld, &TNodPropVirtualBoolean::StaticClass, 0xB7},
    {kJrnlPropEventMax, &TNodPropVirtualLong::StaticClass, 0xBF},
    {kJrnlPropEventCount, &TNodPropVirtualLong::StaticClass, 0x97},
    {kJrnlPropExport, &TNodPropVirtualBLOB::StaticClass, 0x9F},
};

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

void RegisterTreeJournalClasses() {
  RegisterNodClassAs(kJrnlClassId, TNodJrnlRAM::StaticClass());
}

TNodJrnl::~TNodJrnl() {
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
      for (const TPropDecl& p : kProps) {
        TNod* prop = DeclareProperty(p.Index, p.Class(), p.Flags, 0);
        if (prop != nullptr && p.Index == kJrnlPropExport) prop->MarkNotSaved();
      }
      if (const TNodClass* pref = JrnlPrefClass())
        DeclareProperty(kJrnlPropPrefJrnl, *pref, 0xBF, 0);
      break;
    case kActStart:
      if (JrnlLinks().HasRemoteSites()) site_column_ = 1;
      prev_capacity_ = capacity_;
      SetScheduled(true);
      ResetFilters();
      break;
    case kActCycle:
      if (!loaded_) {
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
  if (!loaded_ || !dirty_) return false;
  return SaveFile();
}

// ---- Properties ---------------------------------------------------------------

TNodName TNodJrnl::PropertyName(int32_t index) const {
  if (index >= 1 && index < int32_t(std::size(kPropNames))) return TNodName(kPropNames[index]);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodJrnl::GetProperty(int32_t index, TVODRecord& rec) {
  switch (index) {
    case kJrnlPropDateRecGMT:
      MakeValueBoolean(rec, date_rec_gmt_);
      return true;
    case kJrnlPropDateRecLast:
      MakeValueString(rec, FormatSecs(int32_t(date_rec_last_), 8));
      return true;
    case kJrnlPropEventOld:
      MakeValueBoolean(rec, event_old_);
      return true;
    case kJrnlPropEventMax:
      MakeValueLong(rec, capacity_);
      return true;
    case kJrnlPropEventCount:
      MakeValueLong(rec, event_count_);
      return true;
    case kJrnlPropExport: {
      if (!ResetScratchBuffer()) return false;
      TBuffer* scratch = ScratchBuffer();
      ExportText(*scratch, nullptr, 0, 0);
      MakeValueBLOB(rec, scratch);
      return true;
    }
    default:
      return TNodVarBoolean::GetProperty(index, rec);
  }
}

bool TNodJrnl::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kJrnlPropDateRecGMT:
      PutBoolean(index, rec, date_rec_gmt_);
      return true;
    case kJrnlPropEventOld:
      PutBoolean(index, rec, event_old_);
      return true;
    case kJrnlPropEventMax:
      if (PutLongClamped(index, rec, capacity_, kJrnlCapacityMax, kJrnlCapacityMin)) {
        if (!Resize(capacity_)) capacity_ = prev_capacity_;
      }
      return true;
    case kJrnlPropDateRecLast:
    case kJrnlPropEventCount:
    case kJrnlPropExport:
      return false;
    default:
      return TNodVarBoolean::SetProperty(index, rec);
  }
}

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
  const uint64_t epoch = (uint64_t(root->StructureChanges()) << 32) | uint32_t(root->NextNodId());
  if (!node_ids_built_ || epoch != node_ids_epoch_) {
    node_ids_.clear();
    for (TNod* n = root->NextInTree(root, false); n != nullptr; n = n->NextInTree(root, false)) {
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
  if (IsDuplicate(rec.OriginDate, node, rec.OriginSite.View(), rec.SourceURL.View(),
                  rec.StatusText.View())) {
    return 0;
  }
  const int32_t id = StoreEvent(rec);
  if (id == 0) return 0;
  if (node != nullptr) links.SetLastAppearanceId(node, rec.EventType == kJrnlAppear ? id : 0);
  date_rec_last_ = rec.DateRec;
  NotifyChildChange(kJrnlPropDateRecLast);
  ++event_count_;
  NotifyChildChange(kJrnlPropEventCount);
  if (site_column_ == 0 && !StrSameText(rec.OriginSite.View(), links.StationIdentity())) {
    site_column_ = 1;
  }
  if (node != nullptr && links.ExportEnabled()) {
    links.PostExportLine(JrnlExportLine(node, rec), rec.Groups);
  }
  return id;
}
