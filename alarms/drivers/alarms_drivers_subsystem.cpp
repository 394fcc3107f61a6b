/*
 * Registers the SIA and Selvo protocols, the TCP/IP agents and the SIA agent pages through one
 * callback, held with the needed subsystems' names in a descriptor initialised at compile time.
 */
#include "alarms/drivers/alarms_drivers_subsystem.h"

#include "alarms/drivers/selvo_driver.h"
#include "alarms/drivers/sia_driver.h"
#include "alarms/drivers/sia_pages.h"
#include "alarms/drivers/tcpip_agents.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_tcpip", "tree_system", "alarms_core", "remote_core"};

void Register() {
  RegisterSiaProtocol();
  RegisterSelvoProtocol();
  RegisterTcpipAgents();
  RegisterSiaAgentPages();
}

}  // namespace

constinit const TSubsystem kAlarmsDriversSubsystem{"alarms_drivers", kNeeds, &Register};
