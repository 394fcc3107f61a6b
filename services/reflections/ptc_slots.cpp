/*
 * Keeps commands in fixed arrays by date and picks the one to run. AddPlanned reserves a slot and
 * gives its number, under which the payload is reached; TakeDue later clears the date and answers
 * that number. A date of 0 marks a slot as free, so adding, cancelling and counting rest on the
 * dates. Taking a command also sets FLastRunTime, which AddPlanned uses to refuse older dates.
 */
#include "services/reflections/ptc_slots.h"

#include <algorithm>

namespace {

void PutWord(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int32_t GetWord(std::span<const uint8_t> in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(in[at + size_t(i)]) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

// The payload area covers 100 slots whatever the slot count, so Payload stays in bounds for slots
// 1 to 100.
TPtcSlots::TPtcSlots(int32_t slot_count, uint32_t payload_per_slot)
    : FSlotCount(std::clamp(slot_count, 0, kPtcSlotMax)),
      FPerSlot(payload_per_slot),
      FPayload(size_t(payload_per_slot) * kPtcSlotMax, 0) {}

bool TPtcSlots::TakeNewCommand() {
  const bool was = FNewCommand;
  FNewCommand = false;
  return was;
}

uint8_t TPtcSlots::AddPlanned(int32_t date, int32_t id, int32_t now, int& slot) {
  slot = 0;
  if (date == 0) {
    if (FSlotCount < 1) return kPtcRefused;
    // A newer immediate command replaces one still waiting here.
    FDate[0] = now;
    FCmdId[0] = id;
    slot = 1;
    FNewCommand = true;
    return kPtcAccepted;
  }
  if (date < FLastRunTime || FSlotCount < 2) return kPtcRefused;
  // This search comes before the one for a free slot; otherwise a command sent twice would occupy
  // two slots.
  for (int s = 1; s <= FSlotCount; ++s) {
    if (FDate[s - 1] != date) continue;
    if (FCmdId[s - 1] != id) return kPtcRefused;
    slot = s;
    FNewCommand = true;
    return kPtcAccepted;
  }
  for (int s = 2; s <= FSlotCount; ++s) {
    if (FDate[s - 1] != 0) continue;
    FDate[s - 1] = date;
    FCmdId[s - 1] = id;
    slot = s;
    FNewCommand = true;
    return kPtcAccepted;
  }
  return kPtcFull;
}

// A pending immediate command goes first, and planned ones wait for another call. Otherwise the
// latest due date wins: with 10, 20 and 99 planned and now at 30, 20 is taken, 10 is freed and 99
// stays.
int TPtcSlots::TakeDue(int32_t now) {
  int answer = 0;
  if (FSlotCount >= 1 && FDate[0] != 0) {
    // Widened to 64 bits so that the subtraction cannot overflow.
    const int64_t age = int64_t(now) - FDate[0];
    if (age >= kPtcImmediateLifeSecs || age <= -kPtcImmediateLifeSecs) {
      Free(1);
      return 0;
    }
    answer = 1;
  } else {
    for (int s = 2; s <= FSlotCount; ++s) {
      const int32_t d = FDate[s - 1];
      if (d <= 0 || d > now) continue;
      if (answer == 0 || d > FDate[answer - 1]) {
        if (answer != 0) Free(answer);
        answer = s;
      } else {
        Free(s);
      }
    }
    if (answer == 0) return 0;
  }
  FLastRunTime = now;
  // The id is left in place, so CmdId still answers for the slot just taken.
  FDate[answer - 1] = 0;
  return answer;
}

uint8_t TPtcSlots::Cancel(int32_t date) {
  // Free slots hold date 0, so one of them would match without this test.
  if (date == 0) return kPtcRefused;
  for (int s = 1; s <= FSlotCount; ++s) {
    if (FDate[s - 1] != date) continue;
    Free(s);
    return kPtcAccepted;
  }
  return kPtcRefused;
}

void TPtcSlots::Free(int slot) {
  FDate[slot - 1] = 0;
  FCmdId[slot - 1] = 0;
}

void TPtcSlots::ClearPlanned() {
  FDate.fill(0);
  FCmdId.fill(0);
}

int TPtcSlots::CountPlanned() const {
  return int(std::count_if(FDate.begin(), FDate.begin() + FSlotCount,
                           [](int32_t d) { return d != 0; }));
}

int TPtcSlots::CountFree() const { return FSlotCount - CountPlanned(); }

std::span<uint8_t> TPtcSlots::Payload(int slot) {
  if (!Valid(slot) || FPerSlot == 0) return {};
  return std::span<uint8_t>(FPayload).subspan(size_t(slot - 1) * FPerSlot, FPerSlot);
}

std::span<const uint8_t> TPtcSlots::Payload(int slot) const {
  if (!Valid(slot) || FPerSlot == 0) return {};
  return std::span<const uint8_t>(FPayload).subspan(size_t(slot - 1) * FPerSlot, FPerSlot);
}

std::string TPtcSlots::Save() const {
  std::string out;
  if (FPerSlot == 0 || FSlotCount <= 0) return out;
  PutWord(out, FSlotCount);
  PutWord(out, FLastRunTime);
  for (int s = 0; s < FSlotCount; ++s) PutWord(out, FDate[size_t(s)]);
  for (int s = 0; s < FSlotCount; ++s) PutWord(out, FCmdId[size_t(s)]);
  out.append(FPayload.begin(), FPayload.end());
  return out;
}

// All checks come before the first write, so a rejected block leaves the table unchanged.
bool TPtcSlots::Load(std::span<const uint8_t> block) {
  const size_t n = size_t(FSlotCount);
  if (FPerSlot == 0 || n == 0 || block.size() != 8 + 8 * n + FPayload.size()) return false;
  if (GetWord(block, 0) != FSlotCount) return false;
  FLastRunTime = GetWord(block, 4);
  for (size_t s = 0; s < n; ++s) {
    FDate[s] = GetWord(block, 8 + 4 * s);
    FCmdId[s] = GetWord(block, 8 + 4 * n + 4 * s);
  }
  std::copy(block.begin() + ptrdiff_t(8 + 8 * n), block.end(), FPayload.begin());
  return true;
}
