// TNodRessIESiteMBusTavel (695): an M-Bus meter site made under a TAVEL
// M-Bus module (fieldbus/tavel/tavel_com.h). It is the plain meter site,
// its connection the first one of the module's port network, set when it
// is made; the module counts these sites and keeps them within its limit.
//
// Main thread only.
#pragma once

#include "meters/mbus/mbus_site.h"

class TNodRessIESiteMBusTavel : public TNodRessIESiteMBus {
  BRIXY_NOD_CLASS(TNodRessIESiteMBusTavel)

 public:
  // Boolean, class id 695, label "Site M-Bus TAVEL".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodRessIESiteMBusTavel() = default;
};
