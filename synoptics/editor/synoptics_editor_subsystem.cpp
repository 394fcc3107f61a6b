/*
 * Packs the synoptic editor into one constant record: a name, the subsystems it needs, and a
 * function that registers the menu and view node classes, then installs the view classes and the
 * page editor.
 */
#include "synoptics/editor/synoptics_editor_subsystem.h"

#include "logic/blocks/fnct_base.h"
#include "resources/ress_plugin_classes.h"
#include "synoptics/editor/menu_actor.h"
#include "synoptics/editor/schematic_view.h"
#include "synoptics/editor/synoptic_editor.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"synoptics", "resources_core", "logic_blocks"};

void Register() {
  RegisterNodClass(TNodWebActMenu::StaticClass());
  RegisterNodClass(TNodWebActMenuItem::StaticClass());
  RegisterNodClass(TNodView::StaticClass());
  // Every resource and block declares its "View" of these classes.
  RegisterRessClass(TRessClassSlot::View, TNodViewRess::StaticClass());
  SetFnctViewClass(&TNodViewFnct::StaticClass());
  SetSynopticPageEditor(&SynopticEditor());
}

}  // namespace

// constinit guarantees compile-time initialization, so static initializers elsewhere can read
// this; the header's extern declaration gives the const object external linkage.
constinit const TSubsystem kSynopticsEditorSubsystem{"synoptics_editor", kNeeds, &Register,
                                                     nullptr};
