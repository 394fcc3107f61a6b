// TJrnlRing: the journal's fixed ring of event records.
//
// N slots (1..N) hold events; event id k lives in slot (k - 1) mod N + 1
// (SlotOfId), and the write index is the slot after the slot of the last id
// given. An id is held only when its slot holds that very id: an event that
// a newer one overwrote, or that was deleted (its EventID set to 0), is gone.
// Ids are never reused: the last id only grows.
//
// Duplicate test. Writers often report the same event twice (a remote site
// sends its journal again); IsDuplicate answers whether an equal event is
// held. An index keyed by origin time and texts keeps that test from
// comparing every slot on every added event. Deleted slots take no part.
//
// The ring allocates only when it is made or resized; storing an event is a
// copy into its slot.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "tree/journal/jrnl_event.h"

inline constexpr int32_t kJrnlCapacityMin = 10;
inline constexpr int32_t kJrnlCapacityMax = 10000;
inline constexpr int32_t kJrnlCapacityDefault = 1000;

class TJrnlRing {
 public:
  TJrnlRing() = default;
  TJrnlRing(const TJrnlRing&) = delete;
  TJrnlRing& operator=(const TJrnlRing&) = delete;

  // A new, empty ring of n slots (clamped to 10..10000); false, and the
  // ring as it was, when the memory cannot be had. The last id is kept and
  // the write index set so that the next id goes to its own slot.
  bool Allocate(int32_t n);
  void Free();
  bool Allocated() const { return slots_ != nullptr; }
  int32_t Capacity() const { return capacity_; }

  int32_t WriteIndex() const { return write_index_; }
  int32_t LastId() const { return last_id_; }
  // Sets the last id and the write index after it.
  void SetLastId(int32_t id);

  // The slot of an id, 0 for an id below 1 or without a ring.
  int32_t SlotOfId(int32_t id) const;
  // i + 1, and 1 after N.
  int32_t Next(int32_t i) const { return i >= capacity_ ? 1 : i + 1; }
  // i - 1, and N before 1.
  int32_t Prev(int32_t i) const { return i <= 1 ? capacity_ : i - 1; }
  bool ValidIndex(int32_t i) const { return slots_ != nullptr && i >= 1 && i <= capacity_; }
  // Slot i (1..N); the caller checks ValidIndex.
  const JrnlEvent& At(int32_t i) const { return slots_[size_t(i)]; }

  // The held event of that id; nil when not held.
  const JrnlEvent* Find(int32_t id) const;
  bool Exists(int32_t id) const { return Find(id) != nullptr; }

  // Gives the record the next id and copies it into the write index's slot;
  // the id, 0 without a ring. overwritten gets the id the slot held (0 none).
  int32_t Store(const JrnlEvent& ev, int32_t& overwritten);
  // Writes the record over the slot of a held id (its EventID is kept).
  bool Put(int32_t id, const JrnlEvent& ev);
  // Deletes a held event (EventID 0).
  bool Kill(int32_t id);
  // Deletes every event; last id and write index stay.
  void KillAll();
  // Held events.
  int32_t HeldCount() const { return held_; }

  // Places a record read from the journal file into the slot of its id
  // (EventID 1 and up), over what the slot held.
  void Place(const JrnlEvent& ev);
  // After placing: last id := max(last id, id), write index after it; slots
  // holding ids too old to be in the ring are emptied.
  void FinishPlacing(int32_t greatest_id);

  // An event is held with that origin time, node (0: any node) and equal
  // site, URL and status texts (every byte compared).
  bool IsDuplicate(uint32_t origin, int32_t node_id, std::string_view site, std::string_view url,
                   std::string_view status) const;

 private:
  static uint64_t KeyOf(uint32_t origin, std::string_view site, std::string_view url,
                        std::string_view status);
  static uint64_t KeyOf(const JrnlEvent& ev);
  void IndexAdd(int32_t slot);
  void IndexRemove(int32_t slot);

  std::unique_ptr<JrnlEvent[]> slots_;  // N + 1 records; slot 0 unused
  int32_t capacity_ = kJrnlCapacityDefault;
  int32_t write_index_ = 1;
  int32_t last_id_ = 0;
  int32_t held_ = 0;
  std::unordered_multimap<uint64_t, int32_t> index_;  // duplicate key -> slot
};
