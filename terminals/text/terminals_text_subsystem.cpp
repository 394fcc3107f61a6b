#include "terminals/text/terminals_text_subsystem.h"

#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_site.h"

#include "terminals/text/dolmec_driver.h"
#include "terminals/text/dolmec_site.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"
#include "tree/core/class_registry.h"
#include "tree/values/values_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_serial", "fieldbus_kelbus"};

}  // namespace

void RegisterTerminalsTextClasses() {
  RegisterTreeValuesClasses();
  // The id table names these classes by an older spelling (the one files
  // written so far carry); the id is what is stored, so each class takes
  // its id whichever name it goes by.
  RegisterNodClassAs(kClassIdDolmecStd, TNodDolmecStd::StaticClass());
  RegisterNodClassAs(kClassIdNetComDolmec, TNodNetComDolmec::StaticClass());
  RegisterNodClassAs(kClassIdKelBusDolmec, TNodRessKelBusDolmec::StaticClass());
  // A text panel module found on the field bus (or added on its network's
  // page) gets the panel's site.
  KelBusRegisterSiteClass(kKelBusTextPanelIndex, TNodRessKelBusDolmec::StaticClass());
  // Its port carries the panel's line: a COM network speaking protocol 6.
  KelBusRegisterPortNetClass(kKelBusTextPanelIndex, &TNodNetComDolmec::StaticClass());
  RegisterDolmecProtocol();
}

constinit const TSubsystem kTerminalsTextSubsystem{"terminals_text", kNeeds,
                                                   &RegisterTerminalsTextClasses};
