// The command slots of a point reflection: slot 1 holds the pending
// immediate command (its arrival time), slots 2..SlotCount the commands
// planned for a date, each with the data centre's command id and the kind's
// payload bytes. The slot table is stored with the structure as one block.
//
// Stored form (little-endian): SlotCount N, LastRunTime, the N slot dates,
// the N command ids, then the payload of the slots 1..100 (P bytes). It is
// written only when the kind has a payload and N > 0; a block is taken back
// only when its length is exactly 8 + 8N + P and its first word is N.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr int32_t kPtcSlotMax = 100;
// An immediate command not taken within this many seconds is dropped.
inline constexpr int32_t kPtcImmediateLifeSecs = 30;

// Results of AddPlanned.
enum : uint8_t {
  kPtcAccepted = 0,
  kPtcFull = 1,
  kPtcRefused = 2,
};

class TPtcSlots {
 public:
  // Slot count clamped to 0..100; payload_per_slot bytes for each slot.
  explicit TPtcSlots(int32_t slot_count = kPtcSlotMax, uint32_t payload_per_slot = 0);

  int32_t SlotCount() const { return FSlotCount; }
  int32_t LastRunTime() const { return FLastRunTime; }
  int32_t Date(int slot) const { return Valid(slot) ? FDate[slot - 1] : 0; }
  int32_t CmdId(int slot) const { return Valid(slot) ? FCmdId[slot - 1] : 0; }
  bool NewCommand() const { return FNewCommand; }
  // Answers the flag and clears it.
  bool TakeNewCommand();

  // date 0: an immediate command in slot 1 dated now. Otherwise refused
  // before the last command taken or with fewer than two slots; the same
  // date with the same id takes its slot again, with another id is
  // refused; else the first free planned slot, or full.
  uint8_t AddPlanned(int32_t date, int32_t id, int32_t now, int& slot);
  // The slot of the command to apply now, or 0 (see the header).
  int TakeDue(int32_t now);
  // 0 when a slot held the date (it is freed), 2 when none did.
  uint8_t Cancel(int32_t date);
  // Every slot's date and id zeroed (the payload and LastRunTime kept).
  void ClearPlanned();
  int CountPlanned() const;
  int CountFree() const;

  // The payload bytes of a slot (1..100); empty for kinds without payload.
  std::span<uint8_t> Payload(int slot);
  std::span<const uint8_t> Payload(int slot) const;
  uint32_t PayloadPerSlot() const { return FPerSlot; }
  // The whole payload area (slots 1..100 in order), for a kind that lays
  // its slots' payload out by parts.
  std::span<uint8_t> PayloadArea() { return FPayload; }
  std::span<const uint8_t> PayloadArea() const { return FPayload; }

  // The stored block (empty when not written, see the header).
  std::string Save() const;
  // True when the block was taken.
  bool Load(std::span<const uint8_t> block);

 private:
  bool Valid(int slot) const { return slot >= 1 && slot <= kPtcSlotMax; }
  void Free(int slot);

  int32_t FSlotCount;
  uint32_t FPerSlot;
  int32_t FLastRunTime = 0;
  bool FNewCommand = false;
  std::array<int32_t, kPtcSlotMax> FDate{};
  std::array<int32_t, kPtcSlotMax> FCmdId{};
  std::vector<uint8_t> FPayload;
};
