/*
 * Registers the output point classes, the add-panel category of some of them and the setpoint
 * command panels, all through one descriptor that names the subsystems it needs.
 */
#include "resources/outputs/resources_outputs_subsystem.h"

#include "resources/grid/ress_kinds.h"
#include "resources/outputs/alarm_point.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/setpoint.h"
#include "resources/outputs/setpoint_panel.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_grid", "resources_small_screen"};

// The classes are registered first, before the calls that refer to them.
void Register() {
  RegisterResourcesOutputsClasses();
  // The add panel files the points under their icon records' kinds.
  RegisterRessKindCategory(TNodRessAlarm::StaticClass(), kTextOutCategorySafety);
  RegisterRessKindCategory(TNodRessPID::StaticClass(), kTextOutCategoryHVAC);
  RegisterRessKindCategory(TNodRessBasic_FP::StaticClass(), kTextOutCategoryHVAC);
  RegisterRessKindCategory(TNodRessSetPoint_::StaticClass(), kTextOutCategorySetPoint);
  RegisterSetPointCommandPanels();
}

}  // namespace

// Being constinit, the descriptor is ready before any dynamic initialisation and depends on no
// static order; Register runs only when it is called through the pointer.
constinit const TSubsystem kResourcesOutputsSubsystem{"resources_outputs", kNeeds, &Register};
