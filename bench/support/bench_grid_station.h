// The station the grid benches read: the bench station with 10,000 points
// in its resource folder (half analog, half digital, every group set, the
// titles "Point N" in a scrambled order), run for 400 passes, and an
// in-memory session store for the grids' preferences.
#pragma once

#include "bench/support/bench_station.h"
#include "tree/users/rights_set.h"
#include "web/controls/grid_test_support.h"

struct TGridBenchStation : TBenchStation {
  static constexpr int kPoints = 10000;

  TAttribSet all;
  grid_test::TMemorySessionStore store;

  TGridBenchStation();
};
