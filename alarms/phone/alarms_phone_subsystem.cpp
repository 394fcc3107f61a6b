/*
 * Declares the telephone alarm subsystem: its name, the subsystems it needs, and the function that
 * registers its phone, remote reading, DTMF pager and tele-backup agents or classes.
 */
#include "alarms/phone/alarms_phone_subsystem.h"

#include "alarms/phone/dtmf_agent.h"
#include "alarms/phone/pc_agent.h"
#include "alarms/phone/remote_reading.h"
#include "alarms/phone/tele_backup.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_serial", "alarms_core", "remote_core", "remote_vop"};

void Register() {
  RegisterPhoneAgents();
  RegisterRemoteReadingAgent();
  RegisterDtmfPagerAgent();
  RegisterTeleBackupClasses();
}

}  // namespace

constinit const TSubsystem kAlarmsPhoneSubsystem{"alarms_phone", kNeeds, &Register};
