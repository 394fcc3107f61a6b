/*
 * Describes the DALI meter subsystem in one constant-initialized object, ready before any dynamic
 * initializer runs.
 */
#include "meters/dali/meters_dali_subsystem.h"

#include "meters/dali/dali_sector.h"

namespace {

constexpr std::string_view kNeeds[] = {"fieldbus_tavel", "resources_core"};

void Register() {
  RegisterMetersDaliClasses();
}

}  // namespace

constinit const TSubsystem kMetersDaliSubsystem{"meters_dali", kNeeds, &Register};
