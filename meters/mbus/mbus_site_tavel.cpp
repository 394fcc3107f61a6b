/*
 * Turns the plain meter site into the TAVEL variant, with its own class id and label, and binds it
 * at creation to the connection of its parent module's port.
 */
#include "meters/mbus/mbus_site_tavel.h"

#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/tavel/tavel_com.h"
#include "links/core/connexion.h"
#include "meters/mbus/mbus_site_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteMBusTavel, TNodRessIESiteMBus)

static_assert(kClassIdMBusSiteTavel == 695);

void TNodRessIESiteMBusTavel::Describe(TNodDescriptor& d) {
  // The base goes first because it sets its own id and label, which the next lines replace.
  TNodRessIESiteMBus::Describe(d);
  d.ClassId = kClassIdMBusSiteTavel;
  d.Label = kTextMBusSiteTavelLabel;
}

void TNodRessIESiteMBusTavel::Action(int action) {
  TNodRessIESiteMBus::Action(action);
  if (action != kActCreate) return;
  // The meter is reached through the module's own line.
  if (const auto* module = NodCast<TNodRessTAVELCom>(Parent())) {
    // Without a port or connection the site is still made, but nothing is bound here.
    if (module->Port() != nullptr && module->Port()->Connection() != nullptr) {
      SetConnexion(module->Port()->Connection());
    }
  }
}
