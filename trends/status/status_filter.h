// The filter word of a resource-status selection and the two-choice pairs
// that set it (the page's filter keys, the panel's keys, the actors'
// parameters).
//
// Each pair owns two bits of the word: value 1 sets the first, value 2 the
// second, anything else neither; both are cleared first. The alarm pair
// with value 2 (unmanaged alarm) also clears the active and acknowledgement
// bits, and a value of either of those pairs clears the unmanaged bit, so
// the two never filter together.
#pragma once

#include <cstdint>
#include <string_view>

// The seven pairs, in panel order.
struct TGRSFilterPair {
  std::string_view Key;  // the page's query key; the panel's adds "N"
  uint32_t Caption;      // dictionary texts
  uint32_t Text1;
  uint32_t Text2;
  uint8_t Bit1;  // set by value 1
  uint8_t Bit2;  // set by value 2
};

inline constexpr int kGRSPairCount = 7;
extern const TGRSFilterPair kGRSFilterPairs[kGRSPairCount];

// Index of the alarm pair, and of the two pairs it excludes.
inline constexpr int kGRSPairAlarm = 4;
inline constexpr int kGRSPairActive = 5;
inline constexpr int kGRSPairAck = 6;

// The word after pair i took the value.
uint16_t GRSApplyPair(uint16_t word, int pair, int32_t value);

// The filter word's bit 0: resource folders are kept out of the list.
inline constexpr uint16_t kGRSNoFolders = 1;
