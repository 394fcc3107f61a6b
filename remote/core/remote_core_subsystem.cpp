/*
 * Adds the node classes of this subsystem to the class registry and sets up what goes with them: a
 * category for the import/export resources, command panels, a connexion note and the caller sites.
 * Including the file registers nothing: kRemoteCoreSubsystem only bundles a name, the list of
 * needs and a pointer to Register, and the work happens when that pointer is called.
 */
#include "remote/core/remote_core_subsystem.h"

#include "remote/core/caller_sites.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_panel.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/ie_site.h"
#include "remote/core/quorv_site.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"alarms_core",      "links_core",       "links_serial",          "resources_core",
                                       "resources_points", "resources_grid", "resources_small_screen"};

void Register() {
  RegisterNodClass(TNodRessIESite::StaticClass());
  RegisterNodClass(TNodRessIEDigital::StaticClass());
  RegisterNodClass(TNodRessIEInteger::StaticClass());
  RegisterNodClass(TNodRessIEReal::StaticClass());
  RegisterNodClass(TNodRessIEString::StaticClass());
  RegisterNodClass(TNodRessIESiteVN::StaticClass());
  RegisterNodClass(TNodRessIESiteVOP::StaticClass());
  RegisterQuorVClasses();
  RegisterNodClass(TNodRessIEDORLELWan::StaticClass());
  RegisterNodClass(TNodRessIEBSelvo::StaticClass());
  // The class table knows 650 by another name ("TNodRessIEVumoNet").
  RegisterNodClassAs(kClassIdRessIEVNet, TNodRessIEVNet::StaticClass());
  RegisterNodClass(TNodRessVNR::StaticClass());
  RegisterNodClass(TNodRessCmdVidUZ::StaticClass());
  RegisterRessKindCategory(TNodRessImportExport_::StaticClass(), kTextIECategory);
  RegisterIEPointCommandPanels();
  InstallIESiteConnexionNote();
  InstallCallerSites();
}

}  // namespace

// constinit has the compiler refuse a value that needs code at start-up, so other static objects
// can read this one whatever their own initialisation order.
constinit const TSubsystem kRemoteCoreSubsystem{"remote_core", kNeeds, &Register};
