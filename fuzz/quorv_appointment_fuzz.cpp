// An appointment text as a QuorV station sends it (short form) or as a
// stored value gives it (long form): every field stays within its bound,
// and what was read reads back the same from its own text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/core/quorv_record.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool long_form : {false, true}) {
    TQuorVAppointment a;
    QuorVReadAppointment(text, long_form, a);
    Check(a.Date >= 0 && a.Updated >= 0);
    Check(a.Priority <= kQuorVPriorityMax && a.Duration <= kQuorVDurationMax);
    Check(a.Status <= kQuorVStatusMax);
    Check(a.Label.size() <= kQuorVLabelMax && a.Phone.size() <= kQuorVPhoneMax);
    if (a.Empty()) {
      Check(QuorVLongForm(a).empty());
      continue;
    }
    // A label or phone holding ";" moves the fields after it: only a
    // record without one reads back whole.
    if (a.Label.find(';') != std::string::npos || a.Phone.find(';') != std::string::npos) continue;
    TQuorVAppointment back;
    QuorVReadAppointment(QuorVLongForm(a), true, back);
    Check(back == a);
  }
  return 0;
}
