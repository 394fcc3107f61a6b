// The unit of production's side of its reflection object.
#include "energy/production/up_reflection.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_unit.h"
#include "services/records/record_table.h"

bool TNodRessUP::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  commandable = true;
  return class_id == kClassIdPtcUnitOfProd;
}

// Fault is tested first, then unavailability, so a set Warning input gives 9 only when the unit is
// in neither state.
uint8_t TNodRessUP::CommandKind() {
  if (unit_state_ == kUPStateFault) return 20;
  if (unit_state_ == kUPStateUnavailable) return 10;
  return InBool(kUPWarning) ? 9 : 2;
}

// Besides returning the refresh period, each call pushes the unit's live state into the reflection
// object. Without that object or a plan the push is skipped, yet the period is still returned.
int32_t TNodRessUP::PTCKind() {
  auto* ptc = NodCast<TNodPTC_UnitOfProd>(PTChild());
  TNodUPSequence* plan = Plan();
  if (ptc != nullptr && plan != nullptr) {
    ptc->Exchange(CommandKind(), unit_state_, *plan, InBool(kUPCoupling), InDouble(kUPInstantPower),
                  unit_state_time_);
  }
  return kRessPTCRefreshSecs;
}

// Does not create the child: it only fills the settings of one that already exists. A missing
// power node or record table is passed as 0.
void TNodRessUP::CreatePTC() {
  auto* ptc = NodCast<TNodPTC_UnitOfProd>(PTChild());
  if (ptc == nullptr) return;
  const TNod* power = PropertyNode(kUPInstantPower);
  const auto* vca = NodCast<TNodVCA>(VCAChild());
  TUPPtcSettings settings;
  settings.PowerUnitCode = power != nullptr ? power->UnitCode() : 0;
  settings.VCAIdentity = vca != nullptr ? vca->Identity() : 0;
  settings.RunTimeMinimum = run_time_min_;
  settings.PreheatDelay = delay_preheat_;
  settings.Capacity = power_capacity_;
  settings.CurtailMode = mode_;
  ptc->SetSettings(settings);
}
