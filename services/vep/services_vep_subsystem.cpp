/*
 * Describes the services_vep subsystem as a constant: the two subsystems it needs by name, and the
 * function that registers its four groups of node classes.
 */
#include "services/vep/services_vep_subsystem.h"

#include "services/vep/vdc_nodes.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_unit_nodes.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_pages", "services_records"};

void Register() {
  RegisterVdcNodeClasses();
  RegisterVepUnitNodeClasses();
  RegisterVepPointNodeClasses();
  RegisterVepCustomerClasses();
}

}  // namespace

constinit const TSubsystem kServicesVepSubsystem{"services_vep", kNeeds, &Register};
