/*
 * Declares the FTP subsystem: its name, the subsystems it needs, and a callback registering the
 * protocols and job classes.
 */
#include "drivers/ftp/drivers_ftp_subsystem.h"

#include "drivers/ftp/ftp_job.h"
#include "drivers/ftp/ftp_session.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "web_gui"};

void Register() {
  RegisterFtpProtocols();
  RegisterFtpJobClasses();
}

}  // namespace

constinit const TSubsystem kDriversFtpSubsystem{"drivers_ftp", kNeeds, &Register};
