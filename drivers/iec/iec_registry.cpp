/*
 * Makes the two IEC sites, the 104 address range and both protocols known to the class and
 * protocol registries, so that trees and connections can create them.
 */
#include "drivers/iec/iec_registry.h"

#include "drivers/iec/iec102_driver.h"
#include "drivers/iec/iec102_site.h"
#include "drivers/iec/iec104_driver.h"
#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "links/core/protocol_registry.h"
#include "resources/ress_site_only.h"
#include "tree/core/class_registry.h"

void RegisterIecClasses() {
  RegisterNodClass(TNodRessIESiteIEC104::StaticClass());
  RegisterNodClass(TNodRessIEC104AddRange::StaticClass());
  // In addition to its normal registration, the range is entered as a site-only class.
  RegisterRessSiteOnlyClass(TNodRessIEC104AddRange::StaticClass());
  RegisterNodClass(TNodRessIESiteIEC102::StaticClass());
  RegisterProtocolClass(TMessagerieIEC104::StaticClass());
  RegisterProtocolClass(TMessagerieIEC102::StaticClass());
}
