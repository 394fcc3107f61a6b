// The station tree the resource benches start from: the attribute folder,
// a RAM journal and the resource folder under "brix", on a manual clock,
// started by one scheduler pass. The classes of values, users, groups, the
// journal and the basic points are registered first.
#pragma once

#include "kernel/lib/clock.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"

struct TBenchStation {
  TManualClockSource clock;
  TNodRootPtr root;
  TNodFolderRessource* folder = nullptr;

  TBenchStation();
  // The tree goes, then the kernel clock reads the host's again: a bench
  // run after this one must not read a clock that has gone.
  ~TBenchStation();
  // One 10 ms scheduler pass.
  void Pass();
};
