/*
 * Defines the constant that hands the web service's class registration to the assembly.
 */
#include "web/service/web_service_subsystem.h"

#include "web/service/web_service.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_server", "web_pages"};

}  // namespace

constinit const TSubsystem kWebServiceSubsystem{"web_service", kNeeds, &RegisterWebServiceClasses};
