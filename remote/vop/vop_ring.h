// TVOPRing: the publication's ring of entries waiting to be pushed, one
// fixed block allocated when the publication starts (100,000 entries of 144
// bytes, about 14 MB) and never grown: a publication that nobody reads
// loses its oldest entries, never memory.
//
// Three indexes: write (the next entry to write), read (the oldest entry not
// yet acknowledged) and last-sent (the last entry handed out in a push).
// Entries from read up to last-sent have gone out and wait for their
// acknowledgement; a push that gets none is built again from read.
//
// Writing at write moves it on; when it meets read, the oldest entry is
// dropped (read moves on). A marker drops two, brings last-sent to the new
// read and is followed by the marker "OVER", so a peer sees the gap.
//
// Waiting entry of an item: with PushLast, a new value of an item replaces
// its entry that waits and has not been handed out. The ring keeps, per
// node, the index of its latest value entry, which gives that entry at once
// instead of a search back through up to 100,000 entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TNod;

inline constexpr uint32_t kVOPRingSize = 100000;
inline constexpr size_t kVOPRingTextMax = 127;

// What an entry holds.
enum : uint8_t {
  kVOPEntryValue = 0,
  kVOPEntryMarker = 1,
  kVOPEntryEvent = 2,    // a live journal event
  kVOPEntryListing = 3,  // a journaled resource listed by a build
  kVOPEntryTrace = 4,    // a trace block's sample: "yyyymmddhhmmss|value" (UTC)
};

struct TVOPRingEntry {
  uint8_t Used = 0;
  uint8_t Kind = kVOPEntryValue;
  uint8_t Flag = 0;
  uint8_t Type = 0;  // 1 Boolean, 2-4 integers, 5-6 reals, 7 text
  int32_t Time = 0;  // kernel seconds (UTC); 0 for a build listing
  TNod* Node = nullptr;  // the item; nil for markers and journal lines
  union {
    bool Bool;
    int32_t Long;
    double Real;
  } Number = {};
  uint8_t TextLength = 0;
  char Text[kVOPRingTextMax] = {};

  std::string_view TextView() const { return {Text, TextLength}; }
  void SetText(std::string_view text);
  bool IsMarker() const { return Used && Kind == kVOPEntryMarker; }
};

class TVOPRing {
 public:
  explicit TVOPRing(uint32_t size = kVOPRingSize);

  uint32_t Size() const { return uint32_t(entries_.size()); }
  uint32_t WriteIndex() const { return write_; }
  uint32_t ReadIndex() const { return read_; }
  uint32_t LastSent() const { return last_sent_; }
  // Entries between read and write.
  uint32_t Waiting() const { return Distance(read_, write_); }
  const TVOPRingEntry& At(uint32_t index) const { return entries_[index % Size()]; }
  uint32_t Next(uint32_t index) const { return index + 1 == Size() ? 0 : index + 1; }

  // Every entry unused, every index 0.
  void Reset();
  // Writes the entry at write with the overflow rule of one entry dropped;
  // the entry's index.
  uint32_t Append(const TVOPRingEntry& entry);
  // A marker (no node, text), with the overflow rule of markers.
  uint32_t AppendMarker(std::string_view text, int32_t time);
  // The entry of the node that waits and has not been handed out; nil when
  // there is none.
  TVOPRingEntry* WaitingEntryOf(const TNod* node);
  // Every entry of the node becomes unused (the node is going).
  void Void(const TNod* node);

  // A push handed out the entries up to index.
  void HandOut(uint32_t index);
  // Handed out to a peer that counts them as taken (a VidUZ answer).
  void HandOutAndTake(uint32_t index);
  // The peer took the last push: read moves past last-sent.
  void Acknowledge();
  // The first entry not yet handed out.
  uint32_t Unsent() const { return unsent_; }

 private:
  uint32_t Distance(uint32_t from, uint32_t to) const {
    return to >= from ? to - from : to + Size() - from;
  }
  bool Waits(uint32_t index, uint32_t from) const {
    return Distance(from, index) < Distance(from, write_);
  }
  uint32_t Put(const TVOPRingEntry& entry, uint32_t drop);
  void DropOldest();

  std::vector<TVOPRingEntry> entries_;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
  uint32_t last_sent_ = 0;
  uint32_t unsent_ = 0;
  std::unordered_map<const TNod*, uint32_t> latest_;
};
