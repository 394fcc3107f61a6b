/*
 * Turns two-choice settings into bits of the filter word, driven by a table of pairs. Callers pass
 * each result into the next call, so the last of two conflicting choices stays.
 */
#include "trends/status/status_filter.h"

const TGRSFilterPair kGRSFilterPairs[kGRSPairCount] = {
    {"GRSFilterEtat", 284741, 17061, 17157, 2, 1},
    {"GRSFilterWitness", 284835, 5617, 5656, 4, 3},
    {"GRSFilterFault", 284925, 285020, 285071, 6, 5},
    {"GRSFilterAManu", 285131, 285218, 285267, 8, 7},
    {"GRSFilterAlarm", 285334, 285424, 285504, 10, 9},
    {"GRSFilterActive", 285600, 5707, 5743, 12, 11},
    {"GRSFilterAck", 285686, 5789, 5841, 14, 13},
};

uint16_t GRSApplyPair(uint16_t word, int pair, int32_t value) {
  if (pair < 0 || pair >= kGRSPairCount) return word;
  const TGRSFilterPair& p = kGRSFilterPairs[pair];
  const auto bit = [](uint8_t n) { return uint16_t(1u << n); };
  word = uint16_t(word & ~(bit(p.Bit1) | bit(p.Bit2)));
  if (value == 1) word |= bit(p.Bit1);
  if (value == 2) word |= bit(p.Bit2);
  if (pair == kGRSPairAlarm && value == 2)
    word = uint16_t(word & ~(bit(11) | bit(12) | bit(13) | bit(14)));
  // This runs for value 0 too, so merely clearing either pair also drops bit 9.
  if (pair == kGRSPairActive || pair == kGRSPairAck) word = uint16_t(word & ~bit(9));
  return word;
}
