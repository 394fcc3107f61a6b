#include "terminals/keys/terminals_keys_subsystem.h"

#include "terminals/keys/key_folder.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_users", "tree_system", "tree_groups"};

}  // namespace

constinit const TSubsystem kTerminalsKeysSubsystem{"terminals_keys", kNeeds, &RegisterKeyFolder};
