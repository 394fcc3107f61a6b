/*
 * Declares the subsystem that registers the resource pages through RegisterPages, after naming the
 * three subsystems it needs.
 */
#include "resources/pages/resources_pages_subsystem.h"

#include "resources/pages/ress_pages.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_points", "web_pages"};

void RegisterPages() { RegisterRessPages(); }

}  // namespace

constinit const TSubsystem kResourcesPagesSubsystem{"resources_pages", kNeeds, nullptr,
                                                     &RegisterPages};
