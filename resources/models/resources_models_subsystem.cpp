#include "resources/models/resources_models_subsystem.h"

#include "resources/models/model_pages.h"
#include "resources/models/ress_model.h"

namespace {

// The System node declares the models folder by its class name: the class
// must be known before the first tree is built.
constexpr std::string_view kNeeds[] = {"tree_system", "resources_core", "web_pages"};

void Register() { RegisterRessModelClasses(); }

void RegisterPages() { RegisterRessModelPages(); }

}  // namespace

constinit const TSubsystem kResourcesModelsSubsystem{"resources_models", kNeeds, &Register,
                                                     &RegisterPages};
