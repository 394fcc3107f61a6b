/*
 * Keeps trace lines in a fixed ring and writes them out as tab-separated rows. Add fills the slot
 * at next_ and moves next_ on, so in a full ring next_ stands on the oldest line, where Export
 * starts. Text is stored raw and escaped only on export.
 */
#include "links/core/net_monitor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "links/core/net_trace.h"

namespace {

constexpr int kTimeFormat = 6;  // hh:mm:ss

void AppendEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char raw : text) {
    // Letters above 127 ("R\xE9seau") are kept; only control characters
    // and the five codes Windows-1252 leaves undefined are escaped.
    const uint8_t c = static_cast<uint8_t>(raw);
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    switch (c) {
      case 9:
        out += "\\t";
        break;
      case 10:
        out += "\\n";
        break;
      case 13:
        out += "\\r";
        break;
      default:
        if (c < 32 || c == 127 || undefined) {
          out += "\\x";
          // c is unsigned, so both halves index kHex within 0 to 15: 0x81 gives "8" and "1".
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

TNetMonitor::TNetMonitor(TNod* owner) : owner_(owner) { Clear(); }

int32_t TNetMonitor::UsedCount() const {
  return static_cast<int32_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const TSlot& s) { return s.Used != 0; }));
}

void TNetMonitor::Clear() {
  next_ = 0;
  // Clearing Used is enough: UsedCount and Export skip such slots, whatever they still hold.
  for (TSlot& slot : slots_) slot.Used = 0;
}

void TNetMonitor::Add(uint8_t kind, std::string_view text) {
  ClockTick();
  TSlot& slot = slots_[next_];
  slot.Used = 1;
  slot.Kind = kind;
  slot.Time = LocalNow();
  const size_t n = std::min(text.size(), kTextMax);
  std::memcpy(slot.Text, text.data(), n);
  // No ending zero is stored, so Length alone bounds the text; n is at most 127 and fits the byte.
  slot.Length = static_cast<uint8_t>(n);
  next_ = static_cast<uint16_t>(next_ + 1 == kSlots ? 0 : next_ + 1);
}

bool TNetMonitor::Export(TBuffer& buffer) const {
  if (!buffer.AppendStr("KIND\tTIME\tDATA\r")) return false;
  std::string line;
  for (int i = 0; i < kSlots; ++i) {
    // After 1001 lines next_ is 1: the walk takes slots 1 to 999, then 0. In a part-filled ring
    // the unused slots come first and are skipped.
    const TSlot& slot = slots_[static_cast<size_t>((next_ + i) % kSlots)];
    if (slot.Used == 0) continue;
    line.assign(TraceKindText(slot.Kind));
    line += '\t';
    line += FormatSecs(slot.Time, kTimeFormat);
    line += '\t';
    AppendEscaped(line, std::string_view(slot.Text, slot.Length));
    line += '\r';
    if (!buffer.AppendStr(line)) return false;
  }
  return true;
}
