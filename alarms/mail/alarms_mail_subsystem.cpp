#include "alarms/mail/alarms_mail_subsystem.h"

#include "alarms/mail/smtp_client.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_tcpip", "tree_system"};

void Register() { RegisterSmtpProtocol(); }

}  // namespace

constinit const TSubsystem kAlarmsMailSubsystem{"alarms_mail", kNeeds, &Register};
