#include "meters/mbus/meters_mbus_subsystem.h"

// The wire format and identities register nothing yet: the driver and the
// meter site that use them bring their classes with them.
constinit const TSubsystem kMetersMBusSubsystem{"meters_mbus", {}, nullptr};
