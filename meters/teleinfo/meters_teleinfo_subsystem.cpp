/*
 * Builds the constant descriptor through which the PME-PMI, Euridis and TIC client meters join the
 * program. It pairs a name and the names of the subsystems needed with one callback, Register,
 * which enters the node classes and the three link protocols in their registries.
 */
#include "meters/teleinfo/meters_teleinfo_subsystem.h"

#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_reading_module.h"
#include "meters/teleinfo/pmepmi_driver.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/tic_client_site.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "remote_core", "fieldbus_kelbus", "fieldbus_tavel"};

void Register() {
  RegisterNodClass(TNodPropIEAddressEuridisXXX::StaticClass());
  RegisterNodClass(TNodPropIEAddressCptEuridisTIC::StaticClass());
  RegisterNodClass(TNodRessIECptEuridisTIC::StaticClass());
  RegisterNodClass(TNodRessIECptEuridisBUS::StaticClass());
  RegisterNodClass(TNodRessIECptPmePmi::StaticClass());
  RegisterNodClass(TNodRessPTarifaire::StaticClass());
  RegisterNodClass(TNodPropIEAddressEuridisBUS::StaticClass());
  RegisterNodClass(TNodRessIESiteEuridisBUS::StaticClass());
  RegisterPmePmiProtocol();
  RegisterNodClass(TNodPropIEAddressEuridisTeleInfo::StaticClass());
  RegisterNodClass(TNodRessIESiteEuridisTeleInfo::StaticClass());
  RegisterNodClass(TNodRessTAVEL515::StaticClass());
  RegisterEuridisBusProtocol();
  RegisterTicClientProtocol();
}

}  // namespace

// Holds only constant data and a function pointer, so constinit makes it ready before dynamic
// initialisation runs; nothing is registered until Register is called through it.
constinit const TSubsystem kMetersTeleinfoSubsystem{"meters_teleinfo", kNeeds, &Register};
