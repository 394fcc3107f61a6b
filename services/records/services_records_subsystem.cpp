/*
 * Describes the record services as a subsystem: the names of those it needs, and two separate
 * steps, one for classes and one for pages.
 */
#include "services/records/services_records_subsystem.h"

#include "services/records/grapher_record_items.h"
#include "services/records/records_registry.h"
#include "services/records/vca_ress_pages.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_pages", "web_pages", "services_codes"};

void Register() { RegisterServicesRecordsClasses(); }

void RegisterPages() {
  InstallVCARessPages();
  InstallGrapherRecordItems();
}

}  // namespace

// Being constinit, the descriptor is ready before any dynamic initialiser runs.
constinit const TSubsystem kServicesRecordsSubsystem{"services_records", kNeeds, &Register,
                                                     &RegisterPages};
