// Recording periods of a record table: the 22 period indexes and the grid
// of period starts, aligned on local time (daylight-saving changes
// included) or on UTC and shifted by an offset.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kPeriodIndexMax = 21;

// The period grid a record table walks on.
struct TPeriodState {
  uint8_t Index = 0;
  bool AlignUTC = false;   // TopGMT
  int32_t Offset = 0;      // TopOffset, seconds
  int32_t Start = 0;       // UTC start of the current period (kernel seconds)
  int32_t NextStart = 0;
  // The current period's start on the aligned grid (local or UTC time, less
  // the offset): periods are told apart here, where time never goes back
  // at the autumn change.
  int64_t Grid = 0;
};

// Seconds of a period index; 0 for 0 and any index outside 1..21.
int32_t PeriodIndexToSeconds(int index);
// "15 Minutes", "1 Jour"; "---" for 0 and indexes above 21.
std::string PeriodText(int index);
int PeriodIndexClamp(int32_t value);
// The UTC start of the period holding UTC time utc, on the grid of local (or
// UTC) time shifted by offset; local_minus_utc is the zone and summer-time
// shift at that moment. p must be above 0.
int32_t PeriodGridStart(int64_t utc, int32_t local_minus_utc, int32_t offset, int32_t p);
// Whether a period began since the last call (see the record table): the
// state follows the index given, and its start moves to the current grid
// start when that is later on the aligned grid. Reads the kernel clock.
bool PeriodTick(int index, TPeriodState& state);
// Sets the state's period to the one that follows the period holding utc.
void PeriodStartNext(TPeriodState& state, int32_t utc, int32_t local_minus_utc, int32_t p);
