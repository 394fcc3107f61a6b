/*
 * Packs a day of quarter-hour values into half-bytes, converts them to and from text, and wraps
 * them in a property node. The free functions do the slot arithmetic on a bare profile; the node's
 * methods build on them and call NotifyChange() after a write that altered a byte.
 */
#include "schedules/planning/day_profile.h"

#include <algorithm>

#include "kernel/lib/encodings.h"
#include "schedules/planning/planning_ids.h"
#include "kernel/lib/number_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropPlanningDay, TNodPropVirtualString)

namespace {


}  // namespace

std::string DayProfileToHex(const TDayProfile& profile) {
  std::string text;
  text.reserve(kDaySlots);
  for (uint8_t b : profile) {
    // The high half-byte comes first, so character k, counted from 0, belongs to slot k + 1.
    text += kPlanningHexDigits[b >> 4];
    text += kPlanningHexDigits[b & 15];
  }
  return text;
}

void DayProfileFromText(std::string_view text, TDayProfile& profile) {
  profile.fill(0);
  if (text.size() == profile.size()) {
    std::copy(text.begin(), text.end(), profile.begin());
    return;
  }
  const std::string bytes = HexTextToBytes(text);
  std::copy_n(bytes.begin(), std::min(bytes.size(), profile.size()), profile.begin());
}

uint8_t DayProfileSlot(const TDayProfile& profile, int s) {
  if (s < 1 || s > kDaySlots) return 0;
  // Slots 3 and 4 both give byte 1: slot 3 is its high half, slot 4 its low half.
  const uint8_t b = profile[size_t(s - 1) / 2];
  return (s & 1) != 0 ? uint8_t(b >> 4) : uint8_t(b & 15);
}

bool DayProfileSetSlot(TDayProfile& profile, int s, uint8_t value) {
  if (s < 1 || s > kDaySlots) return false;
  uint8_t& b = profile[size_t(s - 1) / 2];
  const uint8_t v = value & 15;
  // The mask keeps the neighbouring quarter-hour that shares the byte.
  const uint8_t next = (s & 1) != 0 ? uint8_t((b & 0x0F) | (v << 4)) : uint8_t((b & 0xF0) | v);
  if (next == b) return false;
  b = next;
  return true;
}

bool DayProfileFillSlots(TDayProfile& profile, uint8_t value, int from, int to) {
  bool changed = false;
  // From 90 to 5 fills 90..96 and then 1..5; from 1 to 0 fills the whole day.
  if (to < from) {
    for (int s = from; s <= kDaySlots; ++s) changed |= DayProfileSetSlot(profile, s, value);
    for (int s = 1; s <= to; ++s) changed |= DayProfileSetSlot(profile, s, value);
  } else {
    for (int s = from; s <= to; ++s) changed |= DayProfileSetSlot(profile, s, value);
  }
  return changed;
}

// Adding a day before the second modulo keeps negative times in range: -1 becomes 86399 and gives
// slot 96.
int QuarterOfTime(int32_t t) { return int((t % 86400 + 86400) % 86400 / 900) + 1; }

// ---- the property node ------------------------------------------------------------

void TNodPropPlanningDay::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, kClassIdPropPlanningDay);
}

bool TNodPropPlanningDay::GetValue(TVODRecord& rec) {
  MakeValueString(rec, DayProfileToHex(profile_));
  return true;
}

bool TNodPropPlanningDay::SetValue(const TVODRecord& rec) {
  TDayProfile next{};
  DayProfileFromText(ValueAsText(rec), next);
  SetProfile(next);
  return true;
}

bool TNodPropPlanningDay::SetProfile(const TDayProfile& profile) {
  if (profile == profile_) return false;
  profile_ = profile;
  NotifyChange();
  return true;
}

bool TNodPropPlanningDay::Fill(uint8_t value, int from, int to) {
  if (!DayProfileFillSlots(profile_, value, from, to)) return false;
  NotifyChange();
  return true;
}

bool TNodPropPlanningDay::SetRange(uint8_t value, int start_hour, int start_minute,
                                   int end_hour, int end_minute) {
  // The end minute belongs to the range, hence the + 1: 8:00 to 9:59 gives from 33 and to 36 + 60
  // / 15 = 40, the slots up to 10:00.
  const int from = std::clamp(start_hour, 0, 23) * 4 + std::clamp(start_minute, 0, 59) / 15 + 1;
  const int to = std::clamp(end_hour, 0, 23) * 4 + (std::clamp(end_minute, 0, 59) + 1) / 15;
  return Fill(value, from, to);
}

bool TNodPropPlanningDay::SetFromDigits(std::string_view digits) {
  // Starting from the current profile keeps the slots beyond a short row as they were.
  TDayProfile next = profile_;
  const size_t n = std::min<size_t>(digits.size(), kDaySlots);
  for (size_t k = 0; k < n; ++k) DayProfileSetSlot(next, int(k + 1), uint8_t(HexDigitValue(digits[k])));
  return SetProfile(next);
}
