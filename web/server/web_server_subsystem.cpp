/*
 * Describes the web server to the station's table of subsystems: the libraries it needs, a hook
 * that registers the driver, firewall and session classes, and one that installs the node explorer
 * page.
 */
#include "web/server/web_server_subsystem.h"

#include "web/controls/node_explorer.h"
#include "web/server/firewall.h"
#include "web/server/http_dispatch.h"
#include "web/server/http_driver.h"
#include "web/server/web_session.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "web_toolkit", "web_controls"};

void Register() {
  RegisterHttpDriver();
  RegisterFireWallClasses();
  RegisterSessionClasses();
}

void RegisterPages() {
  // "?Explore" requests show the node explorer.
  SetHttpExplorePage(&ExploreNod);
}

}  // namespace

constinit const TSubsystem kWebServerSubsystem{"web_server", kNeeds, &Register, &RegisterPages};
