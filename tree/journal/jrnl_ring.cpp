/*
 * Holds events in a fixed ring of slots numbered from 1, where an event's id decides its slot and
 * an id of 0 marks an empty one. Store writes at the write index and so replaces the oldest event
 * once the ring is full. A hash index from date and texts to slots lets IsDuplicate look at a few
 * candidates instead of the whole ring. The index and the held count must follow each change of a
 * slot. To refill the ring, call Place for each event and then FinishPlacing once.
 */
#include "tree/journal/jrnl_ring.h"

#include <algorithm>
#include <new>

namespace {

// FNV-1a, 64-bit.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Mix(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h;
}

uint64_t MixText(uint64_t h, std::string_view text) {
  const uint8_t len = uint8_t(text.size());
  // The length goes in first, so that "ab" then "c" and "a" then "bc" give different input.
  h = Mix(h, &len, 1);
  return Mix(h, text.data(), text.size());
}

}  // namespace

bool TJrnlRing::Allocate(int32_t n) {
  n = std::clamp(n, kJrnlCapacityMin, kJrnlCapacityMax);
  // One slot more than asked, since slot 0 is not used. On failure the old ring is still whole.
  std::unique_ptr<JrnlEvent[]> fresh(new (std::nothrow) JrnlEvent[size_t(n) + 1]());
  if (!fresh) return false;
  slots_ = std::move(fresh);
  capacity_ = n;
  held_ = 0;
  index_.clear();
  index_.reserve(size_t(n));
  // The same last id falls in another slot under a new capacity: id 12 with 10 slots puts the
  // write index at 3.
  SetLastId(last_id_);
  return true;
}

void TJrnlRing::Free() {
  slots_.reset();
  index_.clear();
  held_ = 0;
}

void TJrnlRing::SetLastId(int32_t id) {
  last_id_ = id;
  write_index_ = id < 1 ? 1 : Next(SlotOfId(id));
}

int32_t TJrnlRing::SlotOfId(int32_t id) const {
  if (id < 1 || capacity_ < 1) return 0;
  return (id - 1) % capacity_ + 1;
}

const JrnlEvent* TJrnlRing::Find(int32_t id) const {
  if (slots_ == nullptr || id < 1) return nullptr;
  const JrnlEvent& ev = slots_[size_t(SlotOfId(id))];
  // Ids one capacity apart share a slot, so the stored id must be compared: with 10 slots, 3 and
  // 13 both map to slot 3.
  return ev.EventID == id ? &ev : nullptr;
}

int32_t TJrnlRing::Store(const JrnlEvent& ev, int32_t& overwritten) {
  overwritten = 0;
  // Stops at the greatest id, because one more would overflow.
  if (!ValidIndex(write_index_) || last_id_ == INT32_MAX) return 0;
  const int32_t slot = write_index_;
  JrnlEvent& dst = slots_[size_t(slot)];
  if (dst.EventID != 0) {
    overwritten = dst.EventID;
    // The key is computed from the slot's contents, so the entry must go before they are
    // overwritten.
    IndexRemove(slot);
    --held_;
  }
  dst = ev;
  dst.EventID = ++last_id_;
  IndexAdd(slot);
  ++held_;
  write_index_ = Next(slot);
  return dst.EventID;
}

bool TJrnlRing::Put(int32_t id, const JrnlEvent& ev) {
  if (Find(id) == nullptr) return false;
  const int32_t slot = SlotOfId(id);
  IndexRemove(slot);
  JrnlEvent& dst = slots_[size_t(slot)];
  dst = ev;
  // The id of the slot wins over whatever id the given record carries.
  dst.EventID = id;
  IndexAdd(slot);
  return true;
}

bool TJrnlRing::Kill(int32_t id) {
  if (Find(id) == nullptr) return false;
  const int32_t slot = SlotOfId(id);
  IndexRemove(slot);
  slots_[size_t(slot)].EventID = 0;
  --held_;
  return true;
}

void TJrnlRing::KillAll() {
  if (slots_ == nullptr) return;
  for (int32_t i = 1; i <= capacity_; ++i) slots_[size_t(i)].EventID = 0;
  index_.clear();
  held_ = 0;
}

// Keeps the event's own id and does not move the last id or the write index; FinishPlacing does
// that.
void TJrnlRing::Place(const JrnlEvent& ev) {
  if (slots_ == nullptr || ev.EventID < 1) return;
  const int32_t slot = SlotOfId(ev.EventID);
  JrnlEvent& dst = slots_[size_t(slot)];
  if (dst.EventID != 0) {
    IndexRemove(slot);
    --held_;
  }
  dst = ev;
  IndexAdd(slot);
  ++held_;
}

void TJrnlRing::FinishPlacing(int32_t greatest_id) {
  SetLastId(std::max(last_id_, greatest_id));
  if (slots_ == nullptr) return;
  // A slot may still hold an id from before a gap in the file: the ring
  // keeps only the last N ids.
  const int64_t oldest = int64_t(last_id_) - capacity_ + 1;
  // With 10 slots and a last id of 25, ids below 16 are dropped.
  for (int32_t i = 1; i <= capacity_; ++i) {
    JrnlEvent& ev = slots_[size_t(i)];
    if (ev.EventID != 0 && (ev.EventID < oldest || ev.EventID > last_id_)) {
      IndexRemove(i);
      ev.EventID = 0;
      --held_;
    }
  }
}

bool TJrnlRing::IsDuplicate(uint32_t origin, int32_t node_id, std::string_view site,
                            std::string_view url, std::string_view status) const {
  if (slots_ == nullptr) return false;
  const auto [first, last] = index_.equal_range(KeyOf(origin, site, url, status));
  for (auto it = first; it != last; ++it) {
    const JrnlEvent& ev = slots_[size_t(it->second)];
    if (ev.EventID == 0 || ev.OriginDate != origin) continue;
    // Node id 0 accepts an event from any node.
    if (node_id != 0 && ev.SourceNod != node_id) continue;
    // Different texts can share a hash, so the texts themselves decide.
    if (ev.OriginSite.View() == site && ev.SourceURL.View() == url &&
        ev.StatusText.View() == status) {
      return true;
    }
  }
  return false;
}

uint64_t TJrnlRing::KeyOf(uint32_t origin, std::string_view site, std::string_view url,
                          std::string_view status) {
  uint64_t h = Mix(kFnvOffset, &origin, sizeof origin);
  h = MixText(h, site);
  h = MixText(h, url);
  return MixText(h, status);
}

uint64_t TJrnlRing::KeyOf(const JrnlEvent& ev) {
  return KeyOf(ev.OriginDate, ev.OriginSite.View(), ev.SourceURL.View(), ev.StatusText.View());
}

void TJrnlRing::IndexAdd(int32_t slot) {
  index_.emplace(KeyOf(slots_[size_t(slot)]), slot);
}

// Several slots may share a key, so the entry is picked by its slot number.
void TJrnlRing::IndexRemove(int32_t slot) {
  const auto [first, last] = index_.equal_range(KeyOf(slots_[size_t(slot)]));
  for (auto it = first; it != last; ++it) {
    if (it->second == slot) {
      index_.erase(it);
      return;
    }
  }
}
