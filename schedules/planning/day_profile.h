// A day profile: 96 quarter-hour slots of 4 bits in 48 bytes. Slot s
// (1..96) covers the quarter-hour starting at (s - 1) x 15 minutes and lives
// in byte (s - 1) / 2, odd s in the high half-byte, even s in the low one.
//
// TNodPropPlanningDay is the profile as a property node (class 160): its
// text is 96 upper-case hex digits; a written text of exactly 48 characters
// is taken as the raw bytes, any other as hex digit pairs (at most 48
// bytes, the rest 0). It reports a change only when the bytes differ.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/typed_props.h"

using TDayProfile = std::array<uint8_t, 48>;

inline constexpr int kDaySlots = 96;

std::string DayProfileToHex(const TDayProfile& profile);
void DayProfileFromText(std::string_view text, TDayProfile& profile);
// 0 outside 1..96.
uint8_t DayProfileSlot(const TDayProfile& profile, int s);
// Stores the low 4 bits; whether the slot changed (false outside 1..96).
bool DayProfileSetSlot(TDayProfile& profile, int s, uint8_t value);
// Slots from..to inclusive; to < from wraps: from..96 then 1..to.
bool DayProfileFillSlots(TDayProfile& profile, uint8_t value, int from, int to);
// The quarter-hour slot (1..96) of a time of day in seconds.
int QuarterOfTime(int32_t t);

class TNodPropPlanningDay : public TNodPropVirtualString {
  BRIXY_NOD_CLASS(TNodPropPlanningDay)

 public:
  // Text, class id 160.
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  const TDayProfile& Profile() const { return profile_; }
  // Stores a whole profile; reports a change when it differs.
  bool SetProfile(const TDayProfile& profile);
  uint8_t Slot(int s) const { return DayProfileSlot(profile_, s); }
  // DayProfileFill: a change is reported when any slot changed.
  bool Fill(uint8_t value, int from, int to);
  // DayProfileSetRange: hours clamped 0..23, minutes 0..59.
  bool SetRange(uint8_t value, int start_hour, int start_minute, int end_hour, int end_minute);
  // Slot k from character k of a row of hex digits (non-hex gives 0; at
  // most 96 characters); reports a change when it differs.
  bool SetFromDigits(std::string_view digits);

 protected:
  TNodPropPlanningDay() = default;

 private:
  TDayProfile profile_{};
};
