/*
 * Enters eleven output and control point classes into the node class factory, where they can then
 * be found by class id.
 */
#include "resources/outputs/outputs_registry.h"

#include "resources/outputs/alarm_point.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/setpoint.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

void RegisterResourcesOutputsClasses() {
  RegisterResourcesCoreClasses();
  // The list holds addresses because an initializer list cannot hold references. A class added
  // here also needs its line in the registry test's table.
  for (const TNodClass* cls :
       {&TNodRessAlarm::StaticClass(), &TNodRessPID::StaticClass(),
        &TNodRess_PID_SVA::StaticClass(), &TNodRessKelBus_PID_SVA::StaticClass(),
        &TNodRessKelBus_FP::StaticClass(), &TNodRessSetPointDigital::StaticClass(),
        &TNodRessSetPointAnalog::StaticClass(), &TNodRessSetPointString::StaticClass(),
        &TNodRessKelBus_SVA::StaticClass(), &TNodRessKelBus_SV2DO::StaticClass(),
        &TNodRessKelBus_AV::StaticClass()})
    RegisterNodClass(*cls);
}
