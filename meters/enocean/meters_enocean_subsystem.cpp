#include "meters/enocean/meters_enocean_subsystem.h"

#include "meters/enocean/enocean_driver.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core"};

void Register() { RegisterEnOceanProtocol(); }

}  // namespace

constinit const TSubsystem kMetersEnOceanSubsystem{"meters_enocean", kNeeds, &Register};
