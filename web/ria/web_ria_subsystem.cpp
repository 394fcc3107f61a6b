/*
 * Describes the RIA node classes as a subsystem that needs web_gui.
 */
#include "web/ria/web_ria_subsystem.h"

#include "web/ria/ria_server.h"

namespace {

constexpr std::string_view kNeeds[] = {"web_gui"};

}  // namespace

constinit const TSubsystem kWebRiaSubsystem{"web_ria", kNeeds, &RegisterWebRiaClasses};
