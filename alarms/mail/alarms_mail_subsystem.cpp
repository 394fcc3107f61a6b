/*
 * Declares the mail alarms subsystem: its name, the subsystems it needs, and one function
 * registering SMTP and the mail agents.
 */
#include "alarms/mail/alarms_mail_subsystem.h"

#include "alarms/mail/mail_agent.h"
#include "alarms/mail/smtp_client.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_tcpip", "tree_system", "alarms_core"};

void Register() {
  RegisterSmtpProtocol();
  RegisterMailAgents();
}

}  // namespace

constinit const TSubsystem kAlarmsMailSubsystem{"alarms_mail", kNeeds, &Register};
