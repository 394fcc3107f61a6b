// TNetMonitor: the trace ring of a network or a connection: its last 1000
// trace lines with their local time and kind.
//
// The ring is one block of 1000 fixed-size slots made with the object;
// adding a line copies it into the next slot and allocates nothing. The
// oldest line is overwritten without notice.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class TBuffer;
class TNod;

class TNetMonitor {
 public:
  static constexpr int kSlots = 1000;
  static constexpr size_t kTextMax = 127;

  struct TSlot {
    uint8_t Used = 0;
    uint8_t Kind = 0;
    uint8_t Length = 0;
    int32_t Time = 0;  // local kernel seconds
    char Text[kTextMax];
  };

  // An empty ring, auto refresh on.
  explicit TNetMonitor(TNod* owner);

  TNod* Owner() const { return owner_; }
  uint16_t NextSlot() const { return next_; }
  bool AutoRefresh() const { return auto_refresh_; }
  void SetAutoRefresh(bool on) { auto_refresh_ = on; }
  const TSlot& Slot(int index) const { return slots_[static_cast<size_t>(index)]; }
  int32_t UsedCount() const;

  void Clear();
  // Brings the clock up to date, then writes the line into the next slot
  // (text cut to 127 characters).
  void Add(uint8_t kind, std::string_view text);
  // "KIND\tTIME\tDATA\r", then every used slot from the oldest: kind text,
  // TAB, hh:mm:ss, TAB, the text escaped (TAB, LF, CR as "\t", "\n",
  // "\r"; other codes below 32, 127 and the five codes Windows-1252 leaves
  // undefined as "\x" and two hex digits; accented letters as they are), CR.
  bool Export(TBuffer& buffer) const;

 private:
  TNod* owner_;
  uint16_t next_ = 0;
  bool auto_refresh_ = true;
  std::array<TSlot, kSlots> slots_;
};
