/*
 * Describes the reflection service to the subsystem table: registering its classes depends on
 * services_records and goes through RegisterReflectionClasses.
 */
#include "services/reflections/services_reflections_subsystem.h"

#include "services/reflections/ptc_node.h"

namespace {

constexpr std::string_view kNeeds[] = {"services_records"};

}  // namespace

constinit const TSubsystem kServicesReflectionsSubsystem{"services_reflections", kNeeds,
                                                         &RegisterReflectionClasses};
