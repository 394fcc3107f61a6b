/*
 * Builds a small node tree and drives it by hand. The classes are registered before the nodes made
 * from them, and the manual clock is in place before the first tick. After that the tree's time
 * moves only when a caller advances the clock.
 */
#include "bench/support/bench_station.h"

#include "resources/points/points_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

TBenchStation::TBenchStation() {
  RegisterTreeValuesClasses();
  RegisterUserClasses();
  RegisterTreeGroupsClasses();
  RegisterTreeJournalClasses();
  RegisterResourcesPointsClasses();
  KernelClock().SetSource(&clock);
  ClockInit();
  ClockTick();
  root = TNodRoot::CreateRoot();
  root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
  TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
  brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false);
  folder = NodCast<TNodFolderRessource>(
      brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
  root->AssignMissingIDs();
  Pass();  // starts the tree
}

TBenchStation::~TBenchStation() {
  root.reset();
  KernelClock().SetSource(nullptr);
}

void TBenchStation::Pass() {
  // The clock moves before the tasks run, so they see the new time.
  clock.Advance(10);
  ClockTick();
  root->RunTasks();
}
