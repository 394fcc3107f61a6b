// A command body in a reply comes from the data centre. The reflections'
// readers take one TAB-separated record from it; they must stay within the
// body, refuse a missing or unended field, and keep a text within its slot.
// The kinds of devices and regulators read fields up to 19; a curve's text
// stays within its slot.
// The stored command state read back from a structure file is checked
// before any of it is used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "services/reflections/ptc_device_kinds.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_lines.h"
#include "services/reflections/ptc_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t max_length = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int n = 1; n <= 6; ++n) {
    const auto field = PtcCommandField(body, n);
    if (field && field->Text.size() > body.size()) std::abort();
  }
  PtcReadDigitalCommand(body);
  PtcReadAnalogCommand(body);
  if (const auto forced = PtcReadForcedDigitalCommand(body)) {
    if (forced->ForcedMode > 2) std::abort();
  }
  if (const auto text = PtcReadTextCommand(body, max_length)) {
    if (text->size() > 63 || int32_t(text->size()) > std::max(max_length, 0)) std::abort();
  }
  // A daily planning's command: a day plan of 48 bytes whatever the text.
  if (const auto planning = PtcReadPlanningCommand(body)) {
    if (planning->Day.size() != 48) std::abort();
  }
  PtcReadAnalogWCommand(body, (data[0] & 1) != 0);
  PtcReadDutyCommand(body);
  PtcReadPIDCommand(body);
  if (const auto curve = PtcReadCurveCommand(body)) {
    if (curve->Coords && curve->Coords->size() > 255) std::abort();
  }
  PtcReadPumpCommand(body);
  PtcReadValveCommand(body);
  TPtcSlots slots(int32_t(data[0] % 101), 8);
  if (slots.Load(std::span<const uint8_t>(data + 1, size - 1))) {
    if (slots.Save().size() != size - 1) std::abort();
  }
  return 0;
}
