/*
 * Registers the sensor, hub and carrier classes and files the hub under its category in the add
 * panel. The subsystem record, with the three subsystems it needs, and the public function both
 * lead to the same routine, so station and tests get the same classes.
 */
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"

#include "fieldbus/sensors/ov_bridge.h"
#include "fieldbus/sensors/ov_sensor.h"
#include "fieldbus/sensors/pelmo_sensor.h"
#include "fieldbus/sensors/room_sensor.h"
#include "fieldbus/sensors/tavel_sensor_carrier.h"
#include "resources/grid/ress_kinds.h"

namespace {

constexpr std::string_view kNeeds[] = {"fieldbus_tavel", "fieldbus_energy", "resources_grid"};
constexpr uint32_t kTextPeripheral = 27798;  // "Peripheral": the hub in the add panel

void Register() {
  RegisterPelmoSensorClasses();
  RegisterOvSensorClasses();
  RegisterRoomSensorClasses();
  RegisterOvBridgeClasses();
  RegisterRessKindCategory(TNodRessOVBridge::StaticClass(), kTextPeripheral);
  RegisterTavelSensorCarrierClasses();
}

}  // namespace

void RegisterFieldbusSensorsClasses() { Register(); }

constinit const TSubsystem kFieldbusSensorsSubsystem{"fieldbus_sensors", kNeeds, &Register, nullptr};
