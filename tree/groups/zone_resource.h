// TZoneResource: a resource's part in the state of its zone.
//
// Contract. The resource base derives from TZoneResource. A zone's refresh
// looks at the resources whose Zone alias points at it and whose WZone is
// on; for each it asks:
// - ZoneAlarmActive: the resource's alarm condition (its own, or its
//   witness) holds and the resource is running;
// - TakeZoneNewEvent: reads and clears the resource's latch of a new
//   appearance.
// A node that does not derive from it adds nothing to its zone. The class is
// abstract: no node of it is made as such.
#pragma once

#include "tree/values/variables.h"

class TZoneResource : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TZoneResource)

 public:
  virtual bool ZoneAlarmActive() const = 0;
  virtual bool TakeZoneNewEvent() = 0;

 protected:
  TZoneResource() = default;
};
