/*
 * Declares the services_admin subsystem, which needs services_vep and registers the administration
 * classes through a callback.
 */
#include "services/admin/services_admin_subsystem.h"

#include "services/admin/admin_ress.h"

namespace {

constexpr std::string_view kNeeds[] = {"services_vep"};

void Register() { RegisterAdminClasses(); }

}  // namespace

constinit const TSubsystem kServicesAdminSubsystem{"services_admin", kNeeds, &Register};
