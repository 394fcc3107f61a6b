#include "terminals/keys/terminals_keys_subsystem.h"

#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_users", "tree_system", "tree_groups",
                                        "resources_core"};

void Register() {
  RegisterKeyFolder();
  RegisterKeyReader();
}

}  // namespace

constinit const TSubsystem kTerminalsKeysSubsystem{"terminals_keys", kNeeds, &Register};
