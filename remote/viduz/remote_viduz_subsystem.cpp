/*
 * Registers the VidUZ protocols, then installs the server, as one hook of a subsystem listed with
 * its needs.
 */
#include "remote/viduz/remote_viduz_subsystem.h"

#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_server.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core"};

void Register() {
  RegisterVidUZProtocols();
  InstallVidUZServer();
}

}  // namespace

constinit const TSubsystem kRemoteVidUZSubsystem{"remote_viduz", kNeeds, &Register};
