#include "services/codes/services_codes_subsystem.h"

#include "services/codes/vum_tag_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "web_pages"};

void RegisterPages() { RegisterVumTagPage(); }

}  // namespace

constinit const TSubsystem kServicesCodesSubsystem{"services_codes", kNeeds, nullptr,
                                                   &RegisterPages};
