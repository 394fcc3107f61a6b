/*
 * Describes the share service to the subsystem table: its name, two needed subsystems and its
 * registration.
 */
#include "services/share/services_share_subsystem.h"

#include "services/share/share_nodes.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_pages", "terminals_keys"};

void Register() { RegisterShareClasses(); }

}  // namespace

constinit const TSubsystem kServicesShareSubsystem{"services_share", kNeeds, &Register};
