#include "logic/blocks/logic_blocks_subsystem.h"

#include "logic/blocks/blocks_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_points"};

void Register() { RegisterLogicBlocksClasses(); }

}  // namespace

constinit const TSubsystem kLogicBlocksSubsystem{"logic_blocks", kNeeds, &Register};
