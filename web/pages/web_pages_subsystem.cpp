/*
 * Enters the pages of the station's node classes by way of one function held in the subsystem
 * descriptor. The descriptor also names the four subsystems this one needs. RegisterPages installs
 * the page registry first, and the groups of pages then enter themselves.
 */
#include "web/pages/web_pages_subsystem.h"

#include "web/pages/config_pages.h"
#include "web/pages/flash_pages.h"
#include "web/pages/journal_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/process_pages.h"
#include "web/pages/set_pages.h"
#include "web/pages/small_screen_pages.h"
#include "web/pages/system_pages.h"
#include "web/pages/tcpip_pages.h"
#include "web/pages/user_pages.h"
#include "web/pages/value_pages.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_toolkit", "web_server", "web_gui", "web_controls"};

void RegisterPages() {
  // Classes with pages of their own are looked up before the generic page.
  InstallNodePageRegistry();
  RegisterFlashPages();
  RegisterProcessPages();
  RegisterConfigPages();
  RegisterValuePages();
  RegisterSystemPages();
  RegisterUserPages();
  RegisterJournalPages();
  RegisterSetPages();
  RegisterSmallScreenPages();
  RegisterTcpipPages();
}

}  // namespace

// Being constinit, it is ready before dynamic initialisation starts.
constinit const TSubsystem kWebPagesSubsystem{"web_pages", kNeeds, nullptr, &RegisterPages};
