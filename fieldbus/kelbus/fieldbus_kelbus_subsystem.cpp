/*
 * Registers the KelBUS node classes with the class registry and publishes them to the program as
 * one constant subsystem record. Register does the class work for both ways in: through the
 * record's function pointer, or directly through RegisterFieldbusKelBusClasses. The page function
 * is a separate pointer in the record, so the direct way leaves the pages unregistered.
 */
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_gsm.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_net_pages.h"
#include "fieldbus/kelbus/kelbus_output_points.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core",        "links_serial",      "resources_core",
                                       "resources_outputs", "synoptics_sprites", "web_pages"};

void Register() {
  RegisterNodClass(TNodNetKlBMaster::StaticClass());
  RegisterNodClass(TNodNetKlBSlave::StaticClass());
  RegisterNodClass(TNodRessKelBusFolder::StaticClass());
  RegisterNodClass(TNodRessKelBusSite::StaticClass());
  RegisterNodClass(TNodRessKelBus_DI::StaticClass());
  RegisterNodClass(TNodRessKelBus_DO::StaticClass());
  RegisterNodClass(TNodRessKelBus_AI::StaticClass());
  RegisterNodClass(TNodRessKelBus_AO::StaticClass());
  RegisterNodClass(TNodKelBUS_COM::StaticClass());
  RegisterNodClass(TNodRessKelBusGSM::StaticClass());
  RegisterNodClass(TNodRessKelBusGSMTerra::StaticClass());
  RegisterKelBusGSMSites();
  RegisterKelBusOutputs();
}

}  // namespace

void RegisterFieldbusKelBusClasses() {
  Register();
}

// constinit makes the compiler reject an initializer that would need code at start-up, so the
// record is complete before dynamic initialization begins.
constinit const TSubsystem kFieldbusKelBusSubsystem{"fieldbus_kelbus", kNeeds, &Register,
                                                    &RegisterKelBusNetPages};
