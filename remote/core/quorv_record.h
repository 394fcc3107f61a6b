// An appointment of a QuorV station and its two text forms.
//
// A QuorV station keeps appointments: times at which it calls this station
// back. This station sends the next one and reads back what the station
// holds; both travel as text with ";" between the fields and the date in
// the compact form yyyymmddhhmmss (UTC):
//   short form (what travels): date;priority;duration;label;phone;status
//   long form (the appointment point's pins and stored values): the short
//     form, then ";SMS" or ";", then ";" and the date of the last update.
//
// Reading never fails: a date of 0 or one that does not read leaves the
// record empty and nothing else is read; numbers are read loosely (a
// decimal part dropped) and clamped, texts cut to their widths. The texts
// come from the remote station, so the reader is bounded by the widths and
// never grows with what it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kQuorVLabelMax = 20;
inline constexpr size_t kQuorVPhoneMax = 15;
inline constexpr int32_t kQuorVPriorityMax = 2;
inline constexpr int32_t kQuorVDurationMax = 99;
inline constexpr int32_t kQuorVStatusMax = 99;

struct TQuorVAppointment {
  int32_t Date = 0;  // UTC kernel seconds; 0 = no appointment
  uint8_t Priority = 0;
  uint8_t Duration = 0;
  std::string Label;
  std::string Phone;
  uint8_t Status = 0;
  bool SMS = false;
  int32_t Updated = 0;  // UTC kernel seconds

  bool Empty() const { return Date == 0; }
  void Clear() { *this = TQuorVAppointment{}; }
  bool operator==(const TQuorVAppointment&) const = default;
};

// date;priority;duration (two digits);label;phone;status; empty for an
// empty record.
std::string QuorVShortForm(const TQuorVAppointment& a);
// The short form, ";SMS" or ";", ";" and the update date (empty when 0).
std::string QuorVLongForm(const TQuorVAppointment& a);
// Reads fields 1 to 6 into a (cleared first); with long_form also field 7
// (SMS when it contains "SMS") and field 8 (the update date).
void QuorVReadAppointment(std::string_view text, bool long_form, TQuorVAppointment& a);
