// JrnlEvent: the journal's event record, its byte layout and its helpers.
//
// Writers (resources, remote-site drivers, alarm receivers) fill a record
// and hand it to TNodJrnl::AddEvent. In memory the record is a plain value:
// texts are counted texts of fixed room (TJrnlText), so copying a record
// into a ring slot allocates nothing.
//
// The two node references (SiteNod, SourceNod) are node ids, never
// addresses: a record may outlive its node, and an id of a node that is gone
// simply finds nothing (TNod::FindByID).
//
// Byte layout (JrnlEventWrite / JrnlEventRead), 1698 bytes, little-endian:
//     0 EventID        int32       525 Groups        128 bytes
//     4 DateRec        uint32      653 Equipment     int16
//     8 OriginDate     uint32      655 ZonePath      string[127]
//    12 SourceURL      string[127] 783 ClassMember   int16
//   140 OriginSite     string[63]  785 Diffuse       byte
//   204 SourceLegend   string[63]  786 StateLetters  string[255]
//   268 StatusText     string[255] 1042 ValueA, 1046 ValueB  int32
//   524 EventType      byte        1050 AckGroups    128 bytes
//  1178 AckLog string[255], 1434 Extra string[255]
//  1690..1695 node references: written as zero, ignored when read
//  1696 Tail uint16 (always 0; carried along)
// string[n] is one length byte and n bytes; the bytes after the text are
// written as zero. Node references never reach the bytes: the journal file
// stores the paths of those nodes beside the record instead.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/lib/text_ids.h"

// A counted text of at most N characters held in place.
template <size_t N>
struct TJrnlText {
  static_assert(N <= 255);
  uint8_t Len = 0;
  char Chars[N] = {};

  std::string_view View() const { return {Chars, Len}; }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return Len == 0; }
  size_t Size() const { return Len; }
  static constexpr size_t Room() { return N; }
  // Cut to N characters.
  void Set(std::string_view text) {
    const size_t n = std::min(text.size(), N);
    if (n != 0) std::memmove(Chars, text.data(), n);
    Len = static_cast<uint8_t>(n);
  }
  TJrnlText& operator=(std::string_view text) {
    Set(text);
    return *this;
  }
};

// A member set of 128 bytes over the members 0..999 of an attribute family:
// member m is bit (m mod 32) of the little-endian 32-bit word (m div 32).
using TJrnlMemberSet = std::array<uint8_t, 128>;

bool JrnlSetHas(const TJrnlMemberSet& set, int32_t m);
// False (no change) outside 0..999.
bool JrnlSetInclude(TJrnlMemberSet& set, int32_t m, bool on);
bool JrnlSetOverlaps(const TJrnlMemberSet& a, const TJrnlMemberSet& b);
TJrnlMemberSet JrnlSetIntersect(const TJrnlMemberSet& a, const TJrnlMemberSet& b);
void JrnlSetUnion(TJrnlMemberSet& a, const TJrnlMemberSet& b);
bool JrnlSetIsEmpty(const TJrnlMemberSet& set);
// True when members 0..n-1 are all in the set; false for n <= 0.
bool JrnlSetHasAll(const TJrnlMemberSet& set, int32_t n);
// Members 0..31 as one unsigned number.
uint32_t JrnlSetFirstWord(const TJrnlMemberSet& set);
TJrnlMemberSet JrnlSetFull();

// Event types.
enum : uint8_t {
  kJrnlNone = 0,
  kJrnlPulse = 1,
  kJrnlAppear = 2,
  kJrnlDisappear = 3,
  kJrnlSystem = 4,
  kJrnlType5 = 5,
  kJrnlType6 = 6,
};

// Type texts (dictionary ids).
inline constexpr uint32_t kTextJrnlPulse = 59665;
inline constexpr uint32_t kTextJrnlAppear = 2875;
inline constexpr uint32_t kTextJrnlDisappear = 2979;

// Kernel seconds of 2059-12-31 23:59:59: the open end of a date range.
inline constexpr uint32_t kJrnlDateMax = 1893455999u;

struct JrnlEvent {
  int32_t EventID = 0;  // 1 and up; 0 marks an empty slot
  uint32_t DateRec = 0;
  uint32_t OriginDate = 0;
  TJrnlText<127> SourceURL;
  TJrnlText<63> OriginSite;
  TJrnlText<63> SourceLegend;
  TJrnlText<255> StatusText;
  uint8_t EventType = 0;
  TJrnlMemberSet Groups = {};
  int16_t Equipment = 0;  // -1 none (writers set it; a cleared record holds 0)
  TJrnlText<127> ZonePath;
  int16_t ClassMember = 0;
  uint8_t Diffuse = 0;
  TJrnlText<255> StateLetters;
  int32_t ValueA = 0;
  int32_t ValueB = 0;
  TJrnlMemberSet AckGroups = {};
  TJrnlText<255> AckLog;
  TJrnlText<255> Extra;
  int32_t SiteNod = 0;    // node id of the nearest remote site, 0 none
  int32_t SourceNod = 0;  // node id of the event's node, 0 none
  uint16_t Tail = 0;
};

inline constexpr size_t kJrnlEventBytes = 1698;

// Every field to zero.
void JrnlEventClear(JrnlEvent& ev);
inline bool JrnlEventIsSet(const JrnlEvent& ev) {
  return ev.EventID != 0;
}

// Writes the 1698-byte layout into out.
void JrnlEventWrite(const JrnlEvent& ev, uint8_t* out);
// Reads the 1698-byte layout; node references read as 0.
void JrnlEventRead(const uint8_t* in, JrnlEvent& ev);

// One-letter code of a type: "?", ".", "A", "D", "#", 0x8D, 0x40; "?" past 6.
char JrnlEventTypeLetter(uint8_t type);
// Dictionary text of types 1..4; 0 for the others.
uint32_t JrnlEventTypeTextId(uint8_t type);
// Type from a remote state code's first letter; an empty code gives 0.
// First table: "#" 4, "A" 2, "D" 3, any other 1. Second table: "!", "C",
// "P", "c" 1; "+", "-", "A" 2; ".", "=", "D" 3; any other 4.
uint8_t JrnlEventTypeFromLetter(std::string_view code, bool second_table);
// The first table.
inline uint8_t JrnlEventTypeFromCode(std::string_view code) {
  return JrnlEventTypeFromLetter(code, false);
}
