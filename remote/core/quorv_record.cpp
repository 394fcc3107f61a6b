/*
 * Writes an appointment as text with semicolons and reads it back within fixed bounds. The long
 * form is built on the short one, so the first six fields keep the same places in both, and the
 * reader relies on that. The date decides everything: a record without one is written as empty
 * text.
 */
#include "remote/core/quorv_record.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"

namespace {

// Fields past the eighth are never read; a text longer than this cannot
// hold eight fields of the widths above and is cut before it is split.
constexpr size_t kRecordTextMax = 255;

int32_t Clamped(std::string_view field, int32_t high) {
  // Clamping comes before the callers' cast to uint8_t, so 150 with a limit of 99 gives 99.
  return std::clamp(TextToIntLoose(field), 0, high);
}

}  // namespace

std::string QuorVShortForm(const TQuorVAppointment& a) {
  if (a.Empty()) return {};
  std::string text = FormatSecs(a.Date, kCompactDate);
  text += ';' + IntToText(a.Priority);
  text += ';' + IntToTextPadded(a.Duration, 2);
  text += ';' + a.Label;
  text += ';' + a.Phone;
  text += ';' + IntToText(a.Status);
  return text;
}

std::string QuorVLongForm(const TQuorVAppointment& a) {
  if (a.Empty()) return {};
  std::string text = QuorVShortForm(a);
  // The separator is written even without SMS, which keeps the update date in field 8.
  text += a.SMS ? ";SMS" : ";";
  text += ';' + FormatSecsOrEmpty(a.Updated, kCompactDate);
  return text;
}

void QuorVReadAppointment(std::string_view text, bool long_form, TQuorVAppointment& a) {
  a.Clear();
  const std::string_view bounded = text.substr(0, std::min(text.size(), kRecordTextMax));
  const std::string date = StrTrim(StrField(bounded, 1, ';'));
  // A negative result counts as no date, like 0.
  a.Date = date.empty() ? 0 : std::max(0, ParseSecs(date, kCompactDate));
  if (a.Date == 0) return;
  a.Priority = uint8_t(Clamped(StrField(bounded, 2, ';'), kQuorVPriorityMax));
  a.Duration = uint8_t(Clamped(StrField(bounded, 3, ';'), kQuorVDurationMax));
  a.Label = Cut(StrField(bounded, 4, ';'), kQuorVLabelMax);
  a.Phone = Cut(StrField(bounded, 5, ';'), kQuorVPhoneMax);
  a.Status = uint8_t(Clamped(StrField(bounded, 6, ';'), kQuorVStatusMax));
  if (!long_form) return;
  a.SMS = StrField(bounded, 7, ';').find("SMS") != std::string::npos;
  const std::string updated = StrTrim(StrField(bounded, 8, ';'));
  a.Updated = updated.empty() ? 0 : std::max(0, ParseSecs(updated, kCompactDate));
}
