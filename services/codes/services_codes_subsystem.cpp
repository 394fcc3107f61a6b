/*
 * Defines the subsystem descriptor, initialised at compile time, that names three needs and a hook
 * registering the tag page before installing the tags.
 */
#include "services/codes/services_codes_subsystem.h"

#include "services/codes/vum_ress_tags.h"
#include "services/codes/vum_tag_page.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_pages", "web_pages"};

void RegisterPages() {
  RegisterVumTagPage();
  InstallVumRessTags();
}

}  // namespace

constinit const TSubsystem kServicesCodesSubsystem{"services_codes", kNeeds, nullptr,
                                                   &RegisterPages};
