/*
 * Connects the resource grid to the rest of the station in two steps. Register files the basic
 * points under their category and hands the resource folder its list widget and a set of page
 * callbacks; RegisterPages then binds the folder pages to their classes. The callbacks only
 * forward to the free functions of this library.
 */
#include "resources/grid/resources_grid_subsystem.h"

#include "resources/grid/ress_folder_pages.h"
#include "resources/grid/ress_grid.h"
#include "resources/grid/ress_kinds.h"
#include "resources/grid/ress_list_widget.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/points/basic_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_points", "resources_models",
                                       "resources_pages", "web_pages"};

// The resource page's children section and status section use the folder's
// commands and status list.
class TGridFolderPages final : public TRessFolderPages {
 public:
  bool HandleNodCommands(TNod& node, THTMLBuffer& page) override {
    // The leading :: is needed: without it the name would find this method, which hides the free
    // function.
    return ::HandleNodCommands(page, node);
  }
  // The third argument is left at its default, true, so direct children are listed with their
  // sub-folders.
  void StatusList(TNod& node, THTMLBuffer& page) override { HtmlRessStatusList(page, node); }
  void ResourceRow(TNodRess& resource, THTMLBuffer& page) override {
    HtmlRessGridRow(page, resource);
  }
};

// Static, because SetRessFolderPages is given its address.
TGridFolderPages g_folder_pages;

void Register() {
  // The basic points' icon record files them under "Variable".
  RegisterRessKindCategory(TNodRessBasic::StaticClass(), kTextRessKindVariable);
  SetRessFolderActorControl(&RessListWidgetControl);
  SetRessFolderPages(&g_folder_pages);
}

void RegisterPages() { RegisterRessFolderPages(); }

}  // namespace

constinit const TSubsystem kResourcesGridSubsystem{"resources_grid", kNeeds, &Register,
                                                   &RegisterPages};
