/*
 * Ties key folder, key reader and reader site into one subsystem record, which carries its name,
 * the subsystems it needs and a single registration function.
 */
#include "terminals/keys/terminals_keys_subsystem.h"

#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader.h"
#include "terminals/keys/key_reader_site.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_users", "tree_system", "tree_groups",
                                        "resources_core", "fieldbus_kelbus"};

void Register() {
  RegisterKeyFolder();
  RegisterKeyReader();
  RegisterKeyReaderSite();
}

}  // namespace

// Constant initialisation makes the record ready before dynamic initialisers run.
constinit const TSubsystem kTerminalsKeysSubsystem{"terminals_keys", kNeeds, &Register};
