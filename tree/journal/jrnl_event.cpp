/*
 * Turns an event record into a fixed little-endian byte layout and back, and supplies the bit-set
 * operations and type conversions that go with it. JrnlEventWrite and JrnlEventRead work from one
 * offset table, so a field added to one needs its mirror in the other. Numbers are taken apart and
 * rebuilt by shifts, which keeps the bytes independent of the host's byte order. Single members go
 * through range-checked bit access, while the whole-set operations work on plain bytes and do no
 * range check.
 */
#include "tree/journal/jrnl_event.h"

namespace {

// Byte offsets of the record layout.
enum : size_t {
  kOffEventID = 0,
  kOffDateRec = 4,
  kOffOriginDate = 8,
  kOffSourceURL = 12,
  kOffOriginSite = 140,
  kOffSourceLegend = 204,
  kOffStatusText = 268,
  kOffEventType = 524,
  kOffGroups = 525,
  kOffEquipment = 653,
  kOffZonePath = 655,
  kOffClassMember = 783,
  kOffDiffuse = 785,
  kOffStateLetters = 786,
  kOffValueA = 1042,
  kOffValueB = 1046,
  kOffAckGroups = 1050,
  kOffAckLog = 1178,
  kOffExtra = 1434,
  kOffNodeRefs = 1690,
  kOffTail = 1696,
};
// Ties the end of the layout to the record size, so a field added or widened at the end cannot
// compile until kJrnlEventBytes follows. Offsets in the middle are not covered by it.
static_assert(kOffTail + 2 == kJrnlEventBytes);

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
uint16_t GetU16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Fills N + 1 bytes at p: the length, the text, then zeros. With N = 63 that is 64 bytes, which is
// why the text at 140 is followed by a field at 204. The zeros matter because TJrnlText::Set
// leaves older characters behind a shorter new text.
template <size_t N>
void PutText(uint8_t* p, const TJrnlText<N>& t) {
  const size_t n = std::min<size_t>(t.Len, N);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, t.Chars, n);
  std::memset(p + 1 + n, 0, N - n);
}

template <size_t N>
void GetText(const uint8_t* p, TJrnlText<N>& t) {
  // The length byte comes from the input and can claim up to 255, so it is cut to the room before
  // the copy; 120 read into a 63-character text becomes 63.
  const size_t n = std::min<size_t>(p[0], N);
  t.Len = uint8_t(n);
  std::memcpy(t.Chars, p + 1, n);
  std::memset(t.Chars + n, 0, N - n);
}

}  // namespace

// ---- Member sets ------------------------------------------------------------

bool JrnlSetHas(const TJrnlMemberSet& set, int32_t m) {
  // The array has 1024 bits, so 1000 to 1023 would be readable; they are reported as absent even
  // when their bits are set.
  if (m < 0 || m > 999) return false;
  // Member 33 is byte 4, bit 1, which is the same place as bit 1 of the second little-endian word.
  return (set[size_t(m >> 3)] >> (m & 7)) & 1;
}

bool JrnlSetInclude(TJrnlMemberSet& set, int32_t m, bool on) {
  if (m < 0 || m > 999) return false;
  const uint8_t bit = uint8_t(1u << (m & 7));
  if (on) {
    set[size_t(m >> 3)] |= bit;
  } else {
    // The complement is computed as an int, so it is narrowed back to the eight bits of this byte.
    set[size_t(m >> 3)] &= uint8_t(~bit);
  }
  return true;
}

bool JrnlSetOverlaps(const TJrnlMemberSet& a, const TJrnlMemberSet& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] & b[i]) return true;
  }
  return false;
}

TJrnlMemberSet JrnlSetIntersect(const TJrnlMemberSet& a, const TJrnlMemberSet& b) {
  TJrnlMemberSet out;
  for (size_t i = 0; i < a.size(); ++i) out[i] = uint8_t(a[i] & b[i]);
  return out;
}

void JrnlSetUnion(TJrnlMemberSet& a, const TJrnlMemberSet& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] |= b[i];
}

bool JrnlSetIsEmpty(const TJrnlMemberSet& set) {
  return std::all_of(set.begin(), set.end(), [](uint8_t b) { return b == 0; });
}

// An n above 1000 is treated as 1000, because JrnlSetHas denies anything past 999 and would make
// such a call fail even on a full set.
bool JrnlSetHasAll(const TJrnlMemberSet& set, int32_t n) {
  if (n <= 0) return false;
  n = std::min<int32_t>(n, 1000);
  for (int32_t m = 0; m < n; ++m) {
    if (!JrnlSetHas(set, m)) return false;
  }
  return true;
}

uint32_t JrnlSetFirstWord(const TJrnlMemberSet& set) {
  return GetU32(set.data());
}

TJrnlMemberSet JrnlSetFull() {
  TJrnlMemberSet s;
  // Sets the bits 1000 to 1023 as well. JrnlSetInclude cannot clear those, so a full set from
  // which members 0 to 999 are removed is still not empty for JrnlSetIsEmpty.
  s.fill(0xFF);
  return s;
}

// ---- Record -----------------------------------------------------------------

void JrnlEventClear(JrnlEvent& ev) {
  ev = JrnlEvent{};
}

// The caller provides kJrnlEventBytes bytes. The fields adjoin without gaps, so nothing that was
// in the buffer before survives.
void JrnlEventWrite(const JrnlEvent& ev, uint8_t* out) {
  PutU32(out + kOffEventID, uint32_t(ev.EventID));
  PutU32(out + kOffDateRec, ev.DateRec);
  PutU32(out + kOffOriginDate, ev.OriginDate);
  PutText(out + kOffSourceURL, ev.SourceURL);
  PutText(out + kOffOriginSite, ev.OriginSite);
  PutText(out + kOffSourceLegend, ev.SourceLegend);
  PutText(out + kOffStatusText, ev.StatusText);
  out[kOffEventType] = ev.EventType;
  std::memcpy(out + kOffGroups, ev.Groups.data(), ev.Groups.size());
  PutU16(out + kOffEquipment, uint16_t(ev.Equipment));
  PutText(out + kOffZonePath, ev.ZonePath);
  PutU16(out + kOffClassMember, uint16_t(ev.ClassMember));
  out[kOffDiffuse] = ev.Diffuse;
  PutText(out + kOffStateLetters, ev.StateLetters);
  PutU32(out + kOffValueA, uint32_t(ev.ValueA));
  PutU32(out + kOffValueB, uint32_t(ev.ValueB));
  std::memcpy(out + kOffAckGroups, ev.AckGroups.data(), ev.AckGroups.size());
  PutText(out + kOffAckLog, ev.AckLog);
  PutText(out + kOffExtra, ev.Extra);
  // Node references are in-memory ids: nothing of them reaches the bytes.
  std::memset(out + kOffNodeRefs, 0, kOffTail - kOffNodeRefs);
  PutU16(out + kOffTail, ev.Tail);
}

void JrnlEventRead(const uint8_t* in, JrnlEvent& ev) {
  ev.EventID = int32_t(GetU32(in + kOffEventID));
  ev.DateRec = GetU32(in + kOffDateRec);
  ev.OriginDate = GetU32(in + kOffOriginDate);
  GetText(in + kOffSourceURL, ev.SourceURL);
  GetText(in + kOffOriginSite, ev.OriginSite);
  GetText(in + kOffSourceLegend, ev.SourceLegend);
  GetText(in + kOffStatusText, ev.StatusText);
  ev.EventType = in[kOffEventType];
  std::memcpy(ev.Groups.data(), in + kOffGroups, ev.Groups.size());
  // The cast restores the sign: -1 is written as 0xFFFF and comes back as -1, not 65535.
  ev.Equipment = int16_t(GetU16(in + kOffEquipment));
  GetText(in + kOffZonePath, ev.ZonePath);
  ev.ClassMember = int16_t(GetU16(in + kOffClassMember));
  ev.Diffuse = in[kOffDiffuse];
  GetText(in + kOffStateLetters, ev.StateLetters);
  ev.ValueA = int32_t(GetU32(in + kOffValueA));
  ev.ValueB = int32_t(GetU32(in + kOffValueB));
  std::memcpy(ev.AckGroups.data(), in + kOffAckGroups, ev.AckGroups.size());
  GetText(in + kOffAckLog, ev.AckLog);
  GetText(in + kOffExtra, ev.Extra);
  // Cleared so that ids already in ev do not pass for data from the bytes; the file loader sets
  // both afterwards from the stored paths.
  ev.SiteNod = 0;
  ev.SourceNod = 0;
  ev.Tail = GetU16(in + kOffTail);
}

// ---- Types ------------------------------------------------------------------

char JrnlEventTypeLetter(uint8_t type) {
  static constexpr char kLetters[] = {'?', '.', 'A', 'D', '#', char(0x8D), char(0x40)};
  // The elements are single chars, so sizeof is also their count, and types 0 to 6 index the
  // table.
  return type < sizeof(kLetters) ? kLetters[type] : '?';
}

uint32_t JrnlEventTypeTextId(uint8_t type) {
  switch (type) {
    case kJrnlPulse:
      return kTextJrnlPulse;
    case kJrnlAppear:
      return kTextJrnlAppear;
    case kJrnlDisappear:
      return kTextJrnlDisappear;
    case kJrnlSystem:
      return kTextSystem;
    default:
      return 0;
  }
}

// Looks at the first character alone, so "A1" counts as "A". The tables also differ in their
// fallback: "x" is a pulse in the first and a system event in the second, and "+" is a pulse in
// the first but an appearance in the second.
uint8_t JrnlEventTypeFromLetter(std::string_view code, bool second_table) {
  if (code.empty()) return kJrnlNone;
  const char c = code[0];
  if (!second_table) {
    switch (c) {
      case '#':
        return kJrnlSystem;
      case 'A':
        return kJrnlAppear;
      case 'D':
        return kJrnlDisappear;
      default:
        return kJrnlPulse;
    }
  }
  switch (c) {
    case '!':
    case 'C':
    case 'P':
    case 'c':
      return kJrnlPulse;
    case '+':
    case '-':
    case 'A':
      return kJrnlAppear;
    case '.':
    case '=':
    case 'D':
      return kJrnlDisappear;
    default:
      return kJrnlSystem;
  }
}
