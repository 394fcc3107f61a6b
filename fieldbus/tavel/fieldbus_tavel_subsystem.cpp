/*
 * Registers the node classes of the TAVEL interface module, its modules and DALI; Register does
 * the work for both the subsystem entry and the direct call.
 */
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"fieldbus_kelbus", "resources_core", "web_pages"};

// The catalogue entries of the interface module's three models.
constexpr size_t kInterfaceIndexes[] = {52, 53, 54};

void Register() {
  RegisterNodClass(TNodRessTAVEL507::StaticClass());
  // One class serves all three catalogue entries, so a site of any of these models gets the same
  // node.
  for (size_t index : kInterfaceIndexes) {
    KelBusRegisterSiteClass(index, TNodRessTAVEL507::StaticClass());
  }
  RegisterTavelModelClasses();
  RegisterTavelDaliClasses();
}

}  // namespace

void RegisterFieldbusTavelClasses() {
  Register();
}

constinit const TSubsystem kFieldbusTavelSubsystem{"fieldbus_tavel", kNeeds, &Register, nullptr};
