// TNodRessSystem: the base of the system resources (resources that show the
// station's own services, such as a dial-out agent's state): listed in the
// "System" family.
#pragma once

#include "resources/ress_base.h"

class TNodRessSystem : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessSystem)

 public:
  void AdjustIconRecord(TRessIconRecord& rec) override;

 protected:
  TNodRessSystem() = default;
};
