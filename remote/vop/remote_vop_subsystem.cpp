/*
 * Bundles the VOP registrations into one function and publishes it, with the names of the
 * subsystems it needs, as a single descriptor.
 */
#include "remote/vop/remote_vop_subsystem.h"

#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_event_point.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_publication_folder.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "resources_core", "remote_core", "remote_viduz"};

void Register() {
  RegisterVOPProtocol();
  RegisterVOPPublicationClasses();
  RegisterVOPPublicationFolderClass();
  RegisterVOPImportClass();
  RegisterVOPEventPointClass();
  RegisterVOPGetSource();
}

}  // namespace

// Constant-initialised, so it can be read even while other static objects are being constructed.
constinit const TSubsystem kRemoteVOPSubsystem{"remote_vop", kNeeds, &Register};
