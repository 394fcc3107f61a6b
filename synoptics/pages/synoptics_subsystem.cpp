/*
 * Ties the synoptic views into the program through one descriptor: the subsystem names it needs, a
 * callback that registers the node classes and the grid's actor test, and another that adds the
 * folder's menu entries.
 */
#include "synoptics/pages/synoptics_subsystem.h"

#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actors_registry.h"
#include "synoptics/pages/synoptic_folder.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"
#include "tree/system/standard_classes.h"
#include "web/controls/grid.h"
#include "web/gui/gui_menu.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_gui", "web_controls", "resources_core", "logic_blocks"};

void Register() {
  RegisterSynopticActorClasses();
  RegisterNodClass(TNodSynoptique::StaticClass());
  RegisterStandardNodeClass(TNodFolderSynoptique::StaticClass());
  // Grids drawn inside actors are framed as actors.
  SetGridWebActorTest([](const TNod* node) {
    return node != nullptr && node->IsA(TNodWebActeur::StaticClass());
  });
}

void RegisterPages() {
  AddGUIMenuEntries(TNodFolderSynoptique::StaticClass(), &RegisterSynopticFolderMenuEntries);
}

}  // namespace

// With constinit the descriptor is complete before dynamic initialisers run, so they may read it.
constinit const TSubsystem kSynopticsSubsystem{"synoptics", kNeeds, &Register, &RegisterPages};
