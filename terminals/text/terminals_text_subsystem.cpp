#include "terminals/text/terminals_text_subsystem.h"

#include "tree/core/class_registry.h"
#include "tree/values/values_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core"};

}  // namespace

void RegisterTerminalsTextClasses() {
  RegisterTreeValuesClasses();
}

constinit const TSubsystem kTerminalsTextSubsystem{"terminals_text", kNeeds,
                                                   &RegisterTerminalsTextClasses};
