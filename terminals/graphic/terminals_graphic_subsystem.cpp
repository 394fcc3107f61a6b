#include "terminals/graphic/terminals_graphic_subsystem.h"

#include "terminals/graphic/vgp_driver.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "meters_enocean"};

void Register() { RegisterVGPProtocol(); }

}  // namespace

constinit const TSubsystem kTerminalsGraphicSubsystem{"terminals_graphic", kNeeds, &Register};
