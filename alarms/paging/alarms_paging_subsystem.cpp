/*
 * Describes the paging subsystem to the kernel: the five subsystems it names as its needs, and one
 * function that registers the ESPA, pager, router SMS and GSM SMS agents.
 */
#include "alarms/paging/alarms_paging_subsystem.h"

#include "alarms/paging/espa_agent.h"
#include "alarms/paging/gsm_sms_agent.h"
#include "alarms/paging/pager_agents.h"
#include "alarms/paging/router_sms_agent.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_serial", "links_http", "alarms_core", "alarms_phone"};

void Register() {
  RegisterEspaAgent();
  RegisterPagerAgents();
  RegisterRouterSmsAgent();
  RegisterGsmSmsAgent();
}

}  // namespace

constinit const TSubsystem kAlarmsPagingSubsystem{"alarms_paging", kNeeds, &Register};
