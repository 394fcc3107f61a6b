/*
 * Describes the function blocks and script nodes as one subsystem: its name, the names it needs,
 * one callback that registers the classes and the formulas' routine service, and the page
 * registrar.
 */
#include "logic/blocks/logic_blocks_subsystem.h"

#include "logic/blocks/blocks_registry.h"
#include "logic/blocks/script_node.h"
#include "logic/blocks/script_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_points", "logic_formula",
                                       "web_pages", "tree_system"};

void Register() {
  RegisterLogicBlocksClasses();
  RegisterScriptNodeClasses();
  InstallScriptRoutines();
}

}  // namespace

constinit const TSubsystem kLogicBlocksSubsystem{"logic_blocks", kNeeds, &Register,
                                                 &RegisterScriptPages};
