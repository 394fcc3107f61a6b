// Date texts come from pages, HTTP headers, JSON services, console commands
// and peers. Reading any text in any format must give a real date within the
// kernel time range, and writing it back must stay within 63 characters.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kernel/lib/date_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckRecord(const TDateRec& r) {
  Check(r.month >= 1 && r.month <= 12);
  Check(r.day >= 1 && r.day <= 31);
  Check(r.hour <= 23 && r.minute <= 59 && r.second <= 59);
  Check(r.ms <= 999);
  // The record is a real date: it survives the trip through kernel seconds.
  const int32_t secs = DateRecToSecs(r);
  Check(secs >= 0);
  TDateRec back = SecsToDateRec(secs);
  back.ms = r.ms;
  Check(back == r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the format, unknown numbers included.
  const int format = static_cast<int8_t>(data[0]) % 24;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const TDateRec rec = ParseDateRec(text, format);
  CheckRecord(rec);
  Check(ParseSecs(text, format) == DateRecToSecs(rec));
  for (int f = 0; f <= kDateFormatLast + 1; ++f) Check(FormatDateRec(rec, f).size() <= 63);

  const int month = MonthFromName(text);
  Check(month >= 1 && month <= 12);

  const double dt = ParseCompactDateTime(text);
  Check(dt == 0.0 || (std::isfinite(dt) && dt >= 36526.0 && dt < 73051.0));
  CheckRecord(DateTimeToDateRec(dt));

  if (size - 1 >= sizeof(double)) {
    double raw;
    std::memcpy(&raw, data + 1, sizeof raw);
    CheckRecord(DateTimeToDateRec(raw));
    Check(FormatDateTimeMs(raw).size() <= 31);
  }
  return 0;
}
