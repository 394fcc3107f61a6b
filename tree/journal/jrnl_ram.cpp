// TNodJrnlRAM: the journal's events in a ring in memory.
#include "tree/core/root.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"

// The ring is made at start unless it exists already, so a repeated start keeps its events.
// Release drops the files and the slots together.
void TNodJrnlRAM::Action(int action) {
  TNodJrnl::Action(action);
  switch (action) {
    case kActStart:
      if (!ring_.Allocated()) ring_.Allocate(capacity_);
      break;
    case kActRelease:
      files_.clear();
      ring_.Free();
      break;
    default:
      break;
  }
}

bool TNodJrnlRAM::Resize(int32_t n) {
  if (!ring_.Allocated()) {
    // Not started yet: the ring is made at start with this capacity.
    capacity_ = n;
    // Both values agree, so no change of capacity is pending.
    prev_capacity_ = n;
    return true;
  }
  // When the memory cannot be had, the old ring and its events are left as they were.
  if (!ring_.Allocate(n)) return false;
  // The capacity is read back because the ring may have clamped it: a request for 5 gives 10.
  capacity_ = ring_.Capacity();
  // The held events went with the old ring, and so do their files.
  files_.clear();
  // Skipped while loading, so that a size read from a file neither moves the user cursors nor
  // marks the journal dirty.
  if (!Root()->Loading()) ClearEvents();
  prev_capacity_ = capacity_;
  return true;
}

// ---- Slots ------------------------------------------------------------------------

int32_t TNodJrnlRAM::StoreEvent(JrnlEvent& rec) {
  int32_t overwritten = 0;
  const int32_t id = ring_.Store(rec, overwritten);
  // The old event is gone from its slot by now, so its files are found by the id that Store handed
  // back.
  if (overwritten != 0) FreeFilesOf(overwritten);
  if (id == 0) return 0;
  rec.EventID = id;
  MarkDirty();
  return id;
}

bool TNodJrnlRAM::GetEvent(JrnlEvent& out, int32_t id) {
  const JrnlEvent* ev = ring_.Find(id);
  if (ev == nullptr) return false;
  out = *ev;
  return true;
}

bool TNodJrnlRAM::PutEvent(const JrnlEvent& rec, int32_t id) {
  if (!ring_.Put(id, rec)) return false;
  MarkDirty();
  return true;
}

bool TNodJrnlRAM::IsDuplicate(uint32_t origin, TNod* node, std::string_view site,
                              std::string_view url, std::string_view status) {
  // A null node becomes id 0, which makes the ring compare without regard to the node.
  return ring_.IsDuplicate(origin, node != nullptr ? node->NodId() : 0, site, url, status);
}

bool TNodJrnlRAM::KillEvent(int32_t id) {
  if (!ring_.Kill(id)) return false;
  FreeFilesOf(id);
  MarkDirty();
  return true;
}

void TNodJrnlRAM::ClearEvents() {
  // KillAll leaves the running id alone, so events added later have ids above these cursors.
  JrnlLinks().ResetUserCursors(ring_.LastId());
  site_column_ = 0;
  ring_.KillAll();
  files_.clear();
  MarkDirty();
}

void TNodJrnlRAM::KillNodeEvents(TNod* node) {
  if (node == nullptr || node->NodId() == 0 || !ring_.Allocated()) return;
  const int32_t node_id = node->NodId();
  for (int32_t i = 1; i <= ring_.Capacity(); ++i) {
    const JrnlEvent& ev = ring_.At(i);
    // Killing inside the loop is possible because it only empties the slot; no event moves.
    if (ev.EventID != 0 && ev.SourceNod == node_id) KillEvent(ev.EventID);
  }
}

// ---- Scans --------------------------------------------------------------------------

bool TNodJrnlRAM::FirstEvent(bool ongoing_only, TNod* node, uint32_t from, uint32_t to,
                             bool newest_first) {
  TNodJrnl::FirstEvent(ongoing_only, node, from, to, newest_first);
  if (!ring_.Allocated()) return false;
  // With 10 slots and 12 events stored the write index is 3: newest first visits slots 2, 1, 10
  // and so on down to 3, that is ids 12, 11, 10 to 3.
  const int32_t w = ring_.WriteIndex();
  if (newest_first) {
    // From the newest back to the slot at the write index, the oldest.
    int32_t i = w;
    // The test comes last because the walk starts and ends at the same slot.
    do {
      i = ring_.Prev(i);
      if (MatchEvent(ring_.At(i))) return true;
    } while (i != w);
  } else {
    int32_t i = w;
    do {
      if (MatchEvent(ring_.At(i))) return true;
      i = ring_.Next(i);
    } while (i != w);
  }
  JrnlEventClear(current_);
  return false;
}

// Goes on after the given slot, which is not tested again. Newest first still tests the slot at
// the write index; oldest first stops before it.
bool TNodJrnlRAM::ScanOnFrom(int32_t slot) {
  const int32_t w = ring_.WriteIndex();
  if (filters_.NewestFirst) {
    for (int32_t i = slot; i != w;) {
      i = ring_.Prev(i);
      if (MatchEvent(ring_.At(i))) return true;
    }
  } else {
    for (int32_t i = ring_.Next(slot); i != w; i = ring_.Next(i)) {
      if (MatchEvent(ring_.At(i))) return true;
    }
  }
  JrnlEventClear(current_);
  return false;
}

bool TNodJrnlRAM::NextEvent() {
  const int32_t id = current_.EventID;
  // If the current event was killed or overwritten since the last step, its place is lost and the
  // scan ends.
  if (id == 0 || !ring_.Exists(id)) {
    JrnlEventClear(current_);
    return false;
  }
  return ScanOnFrom(ring_.SlotOfId(id));
}

bool TNodJrnlRAM::PrevEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) {
  SetScanFilter(node, from, to, true);
  if (!ring_.Exists(id)) return false;
  return ScanOnFrom(ring_.SlotOfId(id));
}

bool TNodJrnlRAM::NextEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) {
  // Id 0 names no event to step from, so the oldest match is itself the answer.
  if (id == 0) return FindOldestEvent(node, from, to);
  SetScanFilter(node, from, to, false);
  if (!ring_.Exists(id)) return false;
  return ScanOnFrom(ring_.SlotOfId(id));
}
