#include "resources/grid/resources_grid_subsystem.h"

#include "resources/grid/ress_folder_pages.h"
#include "resources/grid/ress_kinds.h"
#include "resources/grid/ress_list_widget.h"
#include "resources/points/basic_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_points", "web_pages"};

void Register() {
  // The basic points' icon record files them under "Variable".
  RegisterRessKindCategory(TNodRessBasic::StaticClass(), kTextRessKindVariable);
  SetRessFolderActorControl(&RessListWidgetControl);
}

void RegisterPages() { RegisterRessFolderPages(); }

}  // namespace

constinit const TSubsystem kResourcesGridSubsystem{"resources_grid", kNeeds, &Register,
                                                   &RegisterPages};
