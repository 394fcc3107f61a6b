#include "alarms/paging/alarms_paging_subsystem.h"

#include "alarms/paging/espa_agent.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "alarms_core", "alarms_phone"};

void Register() { RegisterEspaAgent(); }

}  // namespace

constinit const TSubsystem kAlarmsPagingSubsystem{"alarms_paging", kNeeds, &Register};
