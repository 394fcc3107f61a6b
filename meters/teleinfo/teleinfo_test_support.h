// What the meter-site tests share: the classes a meter site, its points and
// its tariff periods need in a resource test tree.
#pragma once

#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/tic_client_site.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"

namespace teleinfo_test {

// Call this before the tree is built. Besides the sites it registers the classes they create as
// children: address properties, points of integer, real and string kind, folders and tariff
// periods. A new class that a meter site creates belongs here too, so that the tests sharing this
// list can build it.
inline void RegisterTeleinfoClasses() {
  // Registers the general point classes of the resources first; the lines below add what is
  // particular to remote and meter sites.
  RegisterResourcesPointsClasses();
  RegisterNodClass(TNodRessIEInteger::StaticClass());
  RegisterNodClass(TNodRessIEReal::StaticClass());
  RegisterNodClass(TNodRessIEString::StaticClass());
  RegisterNodClass(TNodRessFolder::StaticClass());
  RegisterNodClass(TNodPropIEAddressEuridisXXX::StaticClass());
  RegisterNodClass(TNodPropIEAddressCptEuridisTIC::StaticClass());
  RegisterNodClass(TNodRessIECptEuridisTIC::StaticClass());
  RegisterNodClass(TNodRessIECptEuridisBUS::StaticClass());
  RegisterNodClass(TNodRessIECptPmePmi::StaticClass());
  RegisterNodClass(TNodRessPTarifaire::StaticClass());
  RegisterNodClass(TNodPropIEAddressEuridisBUS::StaticClass());
  RegisterNodClass(TNodRessIESiteEuridisBUS::StaticClass());
  RegisterNodClass(TNodPropIEAddressEuridisTeleInfo::StaticClass());
  RegisterNodClass(TNodRessIESiteEuridisTeleInfo::StaticClass());
}

}  // namespace teleinfo_test
