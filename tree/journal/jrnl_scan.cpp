// TNodJrnl: filters, scans, the event feed, grid ids and acknowledgement.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"

namespace {

// Scan steps of CollectEventIds before it gives up.
constexpr int64_t kCollectStepsMax = 2000000000;

int CompareUnsigned(uint32_t a, uint32_t b) {
  return a == b ? kCompareEqual : (a > b ? kCompareGreater : kCompareSmaller);
}

}  // namespace

// ---- Filters ------------------------------------------------------------------

void TNodJrnl::ResetFilters() {
  filters_ = TFilters{};
}

// A null node means any node, and a to of 0 stands for kJrnlDateMax. A reversed range shrinks to
// one time: from 500, to 300 becomes 300..300. OngoingOnly is cleared, so FirstEvent sets it
// afterwards.
void TNodJrnl::SetScanFilter(TNod* node, uint32_t from, uint32_t to, bool newest_first) {
  filters_.HasNode = node != nullptr;
  filters_.NodeId = node != nullptr ? node->NodId() : 0;
  if (to == 0) to = kJrnlDateMax;
  if (from > to) from = to;
  filters_.From = from;
  filters_.To = to;
  filters_.NewestFirst = newest_first;
  filters_.OngoingOnly = false;
  // A group filter given to SetGroupFilter takes effect only here, so it has to be set before the
  // scan starts.
  if (filters_.GroupPending) {
    filters_.GroupActive = true;
    filters_.GroupPending = false;
  }
  JrnlEventClear(current_);
}

void TNodJrnl::SetGroupFilter(const TJrnlMemberSet& set) {
  // A set that holds all groups is stored as no filter, so events without any group pass too. A
  // smaller set waits for the next SetScanFilter.
  if (JrnlSetHasAll(set, JrnlLinks().GroupCount())) {
    filters_.Groups = JrnlSetFull();
    filters_.GroupPending = false;
    filters_.GroupActive = false;
    return;
  }
  filters_.Groups = set;
  filters_.GroupPending = true;
}

void TNodJrnl::SetSetFilter(std::string_view path) {
  TNod* set = FindByPath(path);
  filters_.SetId = set != nullptr && JrnlLinks().IsNodeSet(set) ? set->NodId() : 0;
}

bool TNodJrnl::PassesFilters(const JrnlEvent& ev) {
  if (ev.EventID == 0) return false;
  const TFilters& f = filters_;
  TJrnlLinks& links = JrnlLinks();
  if (f.OngoingOnly) {
    int32_t last = 0;
    TNod* node = NodeOfId(ev.SourceNod);
    // An ongoing event is the last appearance of its source node: if that node last appeared with
    // id 40, its event 35 fails.
    if (node == nullptr || !links.LastAppearanceId(node, last) || last != ev.EventID) {
      return false;
    }
  }
  // HasNode with id 0 is a filter for a node that has no id; it must match nothing, not the events
  // whose SourceNod is 0.
  if (f.HasNode && (f.NodeId == 0 || ev.SourceNod != f.NodeId)) return false;
  if (ev.OriginDate < f.From || ev.OriginDate > f.To) return false;
  if (f.GroupActive && !JrnlSetOverlaps(ev.Groups, f.Groups)) return false;
  if (f.Equipment != -1 && ev.Equipment != f.Equipment) return false;
  if (!f.SitePath.empty()) {
    std::string path = ":";
    if (ev.SiteNod != 0) {
      TNod* site = NodeOfId(ev.SiteNod);
      path = site != nullptr ? site->FullPath() : std::string();
    }
    if (!StrSameText(path, f.SitePath)) return false;
  }
  if (!f.Zone.empty() && !StrSameText(ev.ZonePath.View(), f.Zone)) return false;
  // Legend and status are alternatives: with both set, one match is enough. An empty filter text
  // counts as no match here, so that it does not let every event through.
  if (!f.Legend.empty() || !f.Status.empty()) {
    const bool in_legend = !f.Legend.empty() && StrContainsText(f.Legend, ev.SourceLegend.View());
    const bool in_status = !f.Status.empty() && StrContainsText(f.Status, ev.StatusText.View());
    if (!in_legend && !in_status) return false;
  }
  if (f.Broadcast == 1 && ev.Diffuse == 0) return false;
  if (f.Broadcast == 2 && ev.Diffuse != 0) return false;
  if (f.Files == 1 && AttachedFileCount(ev.EventID) < 1) return false;
  if (f.Files == 2 && AttachedFileCount(ev.EventID) != 0) return false;
  if (f.SetId != 0) {
    TNod* set = NodeOfId(f.SetId);
    TNod* node = NodeOfId(ev.SourceNod);
    if (set == nullptr || node == nullptr || !links.SetHolds(set, node)) return false;
  }
  return true;
}

// ---- Scans ----------------------------------------------------------------------

bool TNodJrnl::FirstEvent(bool ongoing_only, TNod* node, uint32_t from, uint32_t to,
                          bool newest_first) {
  // SetScanFilter clears OngoingOnly, so the flag must be set after it. This version only prepares
  // the filters; it looks for no event and returns false.
  SetScanFilter(node, from, to, newest_first);
  filters_.OngoingOnly = ongoing_only;
  return false;
}

bool TNodJrnl::EndScan() {
  ResetFilters();
  JrnlEventClear(current_);
  return false;
}

bool TNodJrnl::MatchEvent(const JrnlEvent& rec) {
  if (!PassesFilters(rec)) return false;
  current_ = rec;
  return true;
}

bool TNodJrnl::FindOldestEvent(TNod* node, uint32_t from, uint32_t to) {
  filters_.Broadcast = 0;
  const bool found = FirstEvent(false, node, from, to, false);
  // ResetFilters leaves current_ alone, so an event that was found can still be read there.
  ResetFilters();
  return found;
}

bool TNodJrnl::FindNewestEvent(TNod* node, uint32_t from, uint32_t to) {
  const bool found = FirstEvent(false, node, from, to, true);
  ResetFilters();
  return found;
}

// Replaces only the node filter; dates, groups and the rest set earlier still apply. On a match
// the filters stay in force, on a miss they are all reset, so a caller must set them again before
// trying another id.
bool TNodJrnl::MatchEventById(TNod* node, int32_t id) {
  filters_.HasNode = node != nullptr;
  filters_.NodeId = node != nullptr ? node->NodId() : 0;
  JrnlEvent ev;
  if (GetEvent(ev, id) && MatchEvent(ev)) return true;
  ResetFilters();
  return false;
}

// Feeds one reader, event by event, from the cursor on. On success the cursor is not moved to the
// event returned, so the caller continues with out.EventID. On false it may have moved past events
// that did not fit.
bool TNodJrnl::NextEventForGroups(const TJrnlMemberSet& groups, int32_t& cursor, JrnlEvent& out,
                                  bool broadcast_only, int32_t age) {
  JrnlEventClear(out);
  if (!loaded_) return false;
  int64_t start = 0;
  if (age > 0) start = std::max<int64_t>(0, int64_t(LocalNow()) - age);
  // The feed's own filters are set again before every step: a step that
  // resets the filters (finding the oldest event) must not widen the next.
  auto feed_filters = [&] {
    ResetFilters();
    SetGroupFilter(groups);
    filters_.Broadcast = broadcast_only ? 1 : 0;
  };
  auto next_after = [&](int32_t id) {
    feed_filters();
    return NextEventOf(nullptr, id, uint32_t(start), 0);
  };

  bool found = next_after(cursor);
  if (!found) {
    const int32_t last = LastId();
    if (cursor > last) {
      cursor = last;
      ResetFilters();
      return false;
    }
    // The cursor's event is gone: resume at the oldest held event after it.
    const int64_t first = std::max<int64_t>(int64_t(cursor) + 1, int64_t(last) - capacity_ + 1);
    // With last 25, capacity 10 and cursor 3 the search starts at 16, as older ids are
    // overwritten. The 64-bit counter lets the loop end even when last is the greatest int32_t.
    for (int64_t i = first; i <= last; ++i) {
      const int32_t id = int32_t(i);
      if (!EventExists(id)) continue;
      feed_filters();
      SetScanFilter(nullptr, uint32_t(start), 0, false);
      // Only the first held event is tried. If it fails, the cursor moves onto it, so the next
      // call goes on behind it.
      if (!MatchEventById(nullptr, id)) {
        cursor = id;
        ResetFilters();
        return false;
      }
      found = true;
      break;
    }
    if (!found) {
      ResetFilters();
      return false;
    }
  }
  while (current_.EventID != 0) {
    if (!broadcast_only || current_.Diffuse != 0) {
      out = current_;
      ResetFilters();
      return true;
    }
    cursor = current_.EventID;
    if (!next_after(cursor)) {
      // No later event fits, so the cursor jumps to the last id and the next call looks at newer
      // events only.
      cursor = LastId();
      ResetFilters();
      return false;
    }
  }
  ResetFilters();
  return false;
}

// ---- Grid ids ---------------------------------------------------------------------

void TNodJrnl::CollectEventIds(std::vector<int32_t>& ids, uint32_t from, uint32_t to, TNod* node,
                               int8_t sort_column, bool descending, int32_t id_floor, bool pulses,
                               bool appearances, bool disappearances, bool system, int ack_view,
                               bool ongoing_only) {
  if (event_count_ < 1) return;
  ids.reserve(size_t(std::min(event_count_, capacity_)));
  TJrnlLinks& links = JrnlLinks();
  // Starting at 99 makes the hook run on the first event, then on the 101st, the 201st and so on.
  int64_t steps = 99;
  for (bool found = FirstEvent(ongoing_only, node, from, to, descending);
       found && steps < kCollectStepsMax; found = NextEvent()) {
    if (++steps % 100 == 0) links.LoopHook();
    const JrnlEvent& ev = current_;
    if (id_floor != 0 && (ev.EventID <= id_floor || ev.Diffuse == 0)) continue;
    const bool type_ok = (ev.EventType == kJrnlPulse && pulses) ||
                         (ev.EventType == kJrnlAppear && appearances) ||
                         (ev.EventType == kJrnlDisappear && disappearances) ||
                         (ev.EventType == kJrnlSystem && system);
    if (!type_ok) continue;
    // IsUnacknowledged reads current_ and the active group filter, so this test has to run before
    // EndScan clears both.
    if (ack_view == 1 && !IsUnacknowledged()) continue;
    if (ack_view == 2 && IsUnacknowledged()) continue;
    ids.push_back(ev.EventID);
  }
  EndScan();
  links.LoopHook();
  if (sort_column < 0) return;
  const int column = sort_column;
  // The sort is stable, so events with equal keys keep the order of the scan: newest first when
  // descending, oldest first otherwise.
  std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    return CompareEvents(a, b, column) == (descending ? kCompareGreater : kCompareSmaller);
  });
}

int TNodJrnl::CompareEvents(int32_t a, int32_t b, int column) {
  JrnlEvent ea;
  JrnlEvent eb;
  if (!GetEvent(ea, a) || !GetEvent(eb, b)) return kCompareEqual;
  TJrnlLinks& links = JrnlLinks();
  auto member_caption = [&](int kind, int16_t m, std::string& out) {
    if (m < 0) {  // bit 15 set: no caption
      out.clear();
      return true;
    }
    return links.MemberCaption(kind, m, out);
  };
  // Zones are compared by the caption of the node at the path, not by the path; a path without a
  // node counts as an empty caption.
  auto zone_caption = [&](const JrnlEvent& ev) {
    TNod* zone = ev.ZonePath.Empty() ? nullptr : FindByPath(ev.ZonePath.View());
    return zone != nullptr ? zone->GetCaption() : std::string();
  };
  switch (column & 0x7F) {
    case 1:
      return CompareInt(ea.EventID, eb.EventID);
    case 2:
      return CompareUnsigned(ea.DateRec, eb.DateRec);
    case 3:
      return CompareUnsigned(ea.OriginDate, eb.OriginDate);
    case 4:
      return CompareTextLocale(ea.SourceURL.View(), eb.SourceURL.View());
    case 5:
      return CompareTextLocale(ea.OriginSite.View(), eb.OriginSite.View());
    case 6:
      return CompareTextLocale(ea.SourceLegend.View(), eb.SourceLegend.View());
    case 7:
      return CompareTextLocale(ea.StatusText.View(), eb.StatusText.View());
    case 10:
    case 12: {
      const int kind = (column & 0x7F) == 10 ? 0 : 1;
      const int16_t ma = kind == 0 ? ea.Equipment : ea.ClassMember;
      const int16_t mb = kind == 0 ? eb.Equipment : eb.ClassMember;
      std::string ca;
      std::string cb;
      if (!member_caption(kind, ma, ca) || !member_caption(kind, mb, cb)) return kCompareEqual;
      return CompareTextLocale(ca, cb);
    }
    case 11:
      return CompareTextLocale(zone_caption(ea), zone_caption(eb));
    case 13:
      return CompareInt(ea.Diffuse, eb.Diffuse);
    case 14:
      return CompareTextLocale(ea.StateLetters.View(), eb.StateLetters.View());
    default:
      return kCompareEqual;
  }
}

// ---- Acknowledgement ----------------------------------------------------------------

bool TNodJrnl::IsUnacknowledged() const {
  // An event for groups 1 and 2 that only group 1 acknowledged counts as unacknowledged. With an
  // active filter on group 1 alone both sides are {1}, and it counts as acknowledged.
  if (!filters_.GroupActive) return current_.Groups != current_.AckGroups;
  return JrnlSetIntersect(current_.Groups, filters_.Groups) !=
         JrnlSetIntersect(current_.AckGroups, filters_.Groups);
}

bool TNodJrnl::AcknowledgeEvent(int32_t id, const TJrnlMemberSet& groups, std::string_view entry) {
  JrnlEvent ev;
  if (!GetEvent(ev, id)) return false;
  const TJrnlMemberSet concerned = JrnlSetIntersect(groups, ev.Groups);
  // Nothing is written when none of the groups belongs to the event, or when all that do have
  // acknowledged it already.
  if (JrnlSetIsEmpty(concerned) || concerned == JrnlSetIntersect(groups, ev.AckGroups)) {
    return false;
  }
  JrnlSetUnion(ev.AckGroups, concerned);
  // One place is kept for the '|': a log of 200 takes an entry of 54 and ends at 255. An entry
  // that does not fit is left out, but the groups are still marked as acknowledged.
  if (ev.AckLog.Size() + entry.size() < 255) {
    std::string log = ev.AckLog.Str();
    log.append(entry);
    log += '|';
    ev.AckLog = log;
  }
  return PutEvent(ev, id);
}

namespace {

// The acknowledgement entry of a user: login, ":", the time now (format 8).
bool UserEntry(TNod* user, TJrnlMemberSet& groups, std::string& entry) {
  std::string login;
  if (!JrnlLinks().UserJournalRights(user, login, groups)) return false;
  // The cut at 64 comes before the time is added, so a long login cannot push the time out; a
  // login of 64 or more characters loses its colon.
  entry = StrLeft(login + ":", 64) + FormatSecs(LocalNow(), 8);
  entry = StrLeft(entry, 127);
  return true;
}

}  // namespace

bool TNodJrnl::AcknowledgeByUser(int32_t id, TNod* user) {
  TJrnlMemberSet groups = {};
  std::string entry;
  return UserEntry(user, groups, entry) && AcknowledgeEvent(id, groups, entry);
}

bool TNodJrnl::AcknowledgeNodeEvents(TNod* user, TNod* node, uint32_t from, uint32_t to) {
  TJrnlMemberSet groups = {};
  std::string entry;
  if (!UserEntry(user, groups, entry)) return false;
  bool any = false;
  // The entry was made once before the scan, so all events acknowledged in this run carry the same
  // time. A null node takes in the events of every node.
  for (bool found = FirstEvent(false, node, from, to, true); found; found = NextEvent()) {
    if (AcknowledgeEvent(current_.EventID, groups, entry)) any = true;
  }
  EndScan();
  return any;
}

bool TNodJrnl::AcknowledgeSameOrigin(int32_t id, TNod* user, uint32_t from, uint32_t to) {
  JrnlEvent ev;
  if (!GetEvent(ev, id)) return false;
  TNod* node = NodeOfId(ev.SourceNod);
  // A null node would make the scan take in the events of all nodes, so it has to stop here.
  if (node == nullptr) return false;
  return AcknowledgeNodeEvents(user, node, from, to);
}
