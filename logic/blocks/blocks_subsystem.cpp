/*
 * Ties the script node classes, their formula routines and their pages into one
 * constant-initialized record that names the three subsystems it needs.
 */
#include "logic/blocks/blocks_subsystem.h"

#include "logic/blocks/script_node.h"
#include "logic/blocks/script_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"logic_formula", "web_pages", "tree_system"};

void Register() {
  RegisterScriptNodeClasses();
  InstallScriptRoutines();
}

}  // namespace

constinit const TSubsystem kLogicBlocksSubsystem{"logic_blocks", kNeeds, &Register,
                                                 &RegisterScriptPages};
