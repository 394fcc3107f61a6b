/*
 * Supplies the descriptor that joins the resource classes to the station: the names of the
 * subsystems it needs, a step that registers the classes, and a step for the folder's menu.
 */
#include "resources/resources_core_subsystem.h"

#include "kernel/lib/text_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_registry.h"
#include "web/gui/gui_menu.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_groups", "tree_journal", "web_controls", "web_gui"};

void Register() {
  RegisterResourcesCoreClasses();
}

// The resources folder's entries: the status page (argument 65) and the
// resource list.
void RegisterRessFolderMenuEntries(TNod& folder) {
  RegisterGUIMenuItem(0x0100, 1, 1, kTextPropStatus, &folder, 65, false, nullptr);
  RegisterGUIMenuItem(0x0200, 3, 0, kTextRessResources, &folder, 0, false, nullptr);
}

void RegisterPages() {
  // Tied to the class; the callback receives the folder its entries are bound to.
  AddGUIMenuEntries(TNodFolderRessource::StaticClass(), &RegisterRessFolderMenuEntries);
}

}  // namespace

constinit const TSubsystem kResourcesCoreSubsystem{"resources_core", kNeeds, &Register, &RegisterPages};
