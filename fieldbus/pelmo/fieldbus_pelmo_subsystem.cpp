/*
 * Both the subsystem record and the directly callable function lead to the same registration of
 * the meter's classes.
 */
#include "fieldbus/pelmo/fieldbus_pelmo_subsystem.h"

#include "fieldbus/pelmo/pelmo_meter.h"

namespace {

constexpr std::string_view kNeeds[] = {"fieldbus_kelbus", "fieldbus_energy"};

void Register() { RegisterPelmoMeterClasses(); }

}  // namespace

void RegisterFieldbusPelmoClasses() {
  Register();
}

constinit const TSubsystem kFieldbusPelmoSubsystem{"fieldbus_pelmo", kNeeds, &Register, nullptr};
