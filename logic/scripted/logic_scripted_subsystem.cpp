#include "logic/scripted/logic_scripted_subsystem.h"

#include "logic/scripted/scripted_registry.h"

namespace {

// The script resources run the task scripts of logic_blocks; the script
// driver and the printer speak through the link layer.
constexpr std::string_view kNeeds[] = {"resources_core", "logic_blocks", "links_core",
                                       "links_serial"};

void Register() { RegisterLogicScriptedClasses(); }

}  // namespace

constinit const TSubsystem kLogicScriptedSubsystem{"logic_scripted", kNeeds, &Register};
