/*
 * Keeps entries in a fixed circle that a writer fills and a push empties. Each write goes through
 * Put, which drops the oldest entries when write meets read; handing out moves last-sent and
 * unsent, and only an acknowledgement or an overflow then frees slots. Equal read and write mean
 * empty, so one slot stays free: 8 slots hold 7 entries.
 */
#include "remote/vop/vop_ring.h"

#include <algorithm>
#include <cstring>

void TVOPRingEntry::SetText(std::string_view text) {
  TextLength = uint8_t(std::min(text.size(), kVOPRingTextMax));
  std::memcpy(Text, text.data(), TextLength);
}

// With two slots, a marker's double drop would bring read round to write and lose the marker
// itself.
TVOPRing::TVOPRing(uint32_t size) : entries_(std::max<uint32_t>(size, 3)) {}

void TVOPRing::Reset() {
  for (TVOPRingEntry& e : entries_) e.Used = 0;
  write_ = read_ = last_sent_ = unsent_ = 0;
  latest_.clear();
}

void TVOPRing::DropOldest() {
  // Unsent moves along when its entry is the one dropped, or it would fall behind read.
  if (unsent_ == read_) unsent_ = Next(unsent_);
  read_ = Next(read_);
}

uint32_t TVOPRing::Put(const TVOPRingEntry& entry, uint32_t drop) {
  const uint32_t at = write_;
  entries_[at] = entry;
  if (entry.Node != nullptr) latest_[entry.Node] = at;
  write_ = Next(write_);
  if (write_ == read_) {
    for (uint32_t i = 0; i < drop; ++i) DropOldest();
  }
  return at;
}

uint32_t TVOPRing::Append(const TVOPRingEntry& entry) { return Put(entry, 1); }

uint32_t TVOPRing::AppendMarker(std::string_view text, int32_t time) {
  TVOPRingEntry marker;
  marker.Used = 1;
  marker.Kind = kVOPEntryMarker;
  marker.Type = 7;
  marker.Time = time;
  marker.SetText(text);
  // Asked before Put, whose drops would hide that the ring was full.
  const bool full = Next(write_) == read_;
  const uint32_t at = Put(marker, 2);
  if (full) {
    last_sent_ = read_;
    unsent_ = read_;
    marker.SetText("OVER");
    // Drops nothing: in a full ring of 8, the first marker left 6 waiting, and this makes 7.
    Put(marker, 2);
  }
  return at;
}

TVOPRingEntry* TVOPRing::WaitingEntryOf(const TNod* node) {
  const auto found = latest_.find(node);
  if (found == latest_.end()) return nullptr;
  const uint32_t at = found->second;
  TVOPRingEntry& e = entries_[at];
  // The remembered index can be out of date, its slot reused by another node or already handed
  // out.
  if (!e.Used || e.Node != node || !Waits(at, unsent_)) return nullptr;
  return &e;
}

void TVOPRing::Void(const TNod* node) {
  latest_.erase(node);
  // Clears older entries too, so no slot keeps a pointer to the node; the indexes stay, and
  // Waiting still counts these slots.
  for (TVOPRingEntry& e : entries_) {
    if (e.Node == node) {
      e.Used = 0;
      e.Node = nullptr;
    }
  }
}

void TVOPRing::HandOut(uint32_t index) {
  last_sent_ = index;
  unsent_ = Next(index);
}

void TVOPRing::HandOutAndTake(uint32_t index) {
  HandOut(index);
  read_ = unsent_;
}

void TVOPRing::Acknowledge() {
  read_ = Next(last_sent_);
  if (!Waits(unsent_, read_) && unsent_ != write_) unsent_ = read_;
}
