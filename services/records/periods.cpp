/*
 * Converts period indexes to seconds and walks a grid of period starts. PeriodTick keeps its place
 * in a TPeriodState between calls and reports each new period once; PeriodStartNext moves that
 * state one period ahead.
 */
#include "services/records/periods.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/records/saturate.h"

namespace {

constexpr int32_t kPeriodSecs[kPeriodIndexMax + 1] = {
    0,   1,    2,    5,    10,    15,    30,    60,    120,   300,    600,
    900, 1800, 3600, 7200, 14400, 21600, 28800, 43200, 86400, 172800, 604800,
};

// Floor division: a grid before the epoch still steps down.
int64_t FloorDiv(int64_t a, int64_t b) {
  // Division truncates toward zero: -1 / 60 gives 0, corrected here to -1.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

int32_t PeriodIndexToSeconds(int index) {
  return index >= 1 && index <= kPeriodIndexMax ? kPeriodSecs[index] : 0;
}

int PeriodIndexClamp(int32_t value) {
  return value < 0 ? 0 : value > kPeriodIndexMax ? kPeriodIndexMax : int(value);
}

std::string PeriodText(int index) { return PeriodWordsText(PeriodIndexToSeconds(index)); }

int32_t PeriodGridStart(int64_t utc, int32_t local_minus_utc, int32_t offset, int32_t p) {
  // With p 900, offset 300 and a shift of 3600, utc 36000 gives 39300, floored to 38700, then
  // 35400: 09:50 UTC, or 10:50 local.
  const int64_t t = utc - offset;
  const int64_t d = local_minus_utc;
  return Sat32(FloorDiv(t + d, p) * p - d + offset);
}

bool PeriodTick(int index, TPeriodState& state) {
  if (state.Index != index) {
    state.Index = uint8_t(index);
    // A zero Start makes the grid test below pass, so a changed index starts a period at once.
    state.Start = 0;
    state.NextStart = 0;
  }
  const int32_t p = PeriodIndexToSeconds(index);
  if (p == 0) return false;
  const int32_t utc = UTCNow();
  const int32_t d = state.AlignUTC ? 0 : LocalNow() - utc;
  // Compared on the aligned grid, not in UTC: when summer time ends the
  // local day's start moves an hour later in UTC, which is no new period.
  const int64_t grid = FloorDiv(int64_t{utc} - state.Offset + d, p) * p;
  if (state.Start != 0 && grid <= state.Grid) return false;
  state.Grid = grid;
  state.Start = PeriodGridStart(utc, d, state.Offset, p);
  state.NextStart = Sat32(int64_t{state.Start} + p);
  return true;
}

void PeriodStartNext(TPeriodState& state, int32_t utc, int32_t local_minus_utc, int32_t p) {
  // Grid advances together with Start, so PeriodTick stays false through the coming period. Index
  // is untouched: p must belong to it.
  state.Grid = FloorDiv(int64_t{utc} - state.Offset + local_minus_utc, p) * p + p;
  state.Start = Sat32(int64_t{PeriodGridStart(utc, local_minus_utc, state.Offset, p)} + p);
  state.NextStart = Sat32(int64_t{state.Start} + p);
}
