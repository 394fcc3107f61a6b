#include "web/server/web_server_subsystem.h"

#include "web/server/firewall.h"
#include "web/server/http_driver.h"
#include "web/server/web_session.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "web_toolkit"};

void Register() {
  RegisterHttpDriver();
  RegisterFireWallClasses();
  RegisterSessionClasses();
}

}  // namespace

constinit const TSubsystem kWebServerSubsystem{"web_server", kNeeds, &Register};
