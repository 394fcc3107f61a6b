#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"

// Frames, the serial endpoint and the module catalogue register nothing yet:
// the networks, sites and points that use them come with their own classes.
constinit const TSubsystem kFieldbusKelBusSubsystem{"fieldbus_kelbus", {}, nullptr};
