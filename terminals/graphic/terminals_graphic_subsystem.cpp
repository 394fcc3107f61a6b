#include "terminals/graphic/terminals_graphic_subsystem.h"

#include "terminals/graphic/dolmec2_ress.h"
#include "terminals/graphic/vgp_driver.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "remote_core", "meters_enocean"};

void Register() {
  RegisterNodClass(TNodRessDolmec2::StaticClass());
  RegisterVGPProtocol();
}

}  // namespace

constinit const TSubsystem kTerminalsGraphicSubsystem{"terminals_graphic", kNeeds, &Register};
