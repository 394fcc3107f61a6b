/*
 * Registers the node classes of the graphic terminals, then their profiles and the VGP protocol,
 * all from one function. The constant at the end holds a pointer to that function beside a list of
 * subsystem names, so the registrations here wait until something calls it.
 */
#include "terminals/graphic/terminals_graphic_subsystem.h"

#include "terminals/graphic/dolmec2_page_node.h"
#include "terminals/graphic/dolmec2_profile.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_ress.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/vgp_driver.h"
#include "resources/grid/ress_kinds.h"
#include "tree/core/class_registry.h"

void RegisterTerminalsGraphicClasses();

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "remote_core", "meters_enocean"};

void Register() { RegisterTerminalsGraphicClasses(); }

}  // namespace

void RegisterTerminalsGraphicClasses() {
  // Class 155 keeps its stored id under the resource's name.
  RegisterNodClassAs(kClassIdRessDolmec2, TNodRessDolmec2::StaticClass(), false);
  RegisterRessKindCategory(TNodRessDolmec2::StaticClass(), kTextD2Peripheral);
  RegisterNodClass(TNodDolmec2::StaticClass());
  RegisterNodClass(TNodDolmec2_Page::StaticClass());
  RegisterNodClass(TNodSView::StaticClass());
  RegisterNodClass(TNodSVFolder::StaticClass());
  RegisterNodClass(TNodSV6Ress::StaticClass());
  InstallDolmec2Profiles();
  RegisterVGPProtocol();
}

// constinit makes the compiler reject an initializer that needs run-time code, so the constant is
// readable before dynamic initialization starts.
constinit const TSubsystem kTerminalsGraphicSubsystem{"terminals_graphic", kNeeds, &Register};
