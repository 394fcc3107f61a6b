#include "services/records/services_records_subsystem.h"

#include "services/records/records_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "web_pages", "services_codes"};

void Register() { RegisterServicesRecordsClasses(); }

}  // namespace

constinit const TSubsystem kServicesRecordsSubsystem{"services_records", kNeeds, &Register};
