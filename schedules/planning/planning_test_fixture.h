// The resource test tree with the plannings registered, a clock in the
// station's zone (UTC+1 with summer time), and the steps that bring the
// tree to a local moment the way the minutes pass.
#pragma once

#include "kernel/lib/clock.h"
#include "resources/ress_test_fixture.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_registry.h"
#include "schedules/planning/planning_ress.h"

namespace planning_test {

class PlanningFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterSchedulesPlanningClasses();
    KernelClock().SetZoneHours(1);
    KernelClock().SetSummerTime(true);
    RessFixture::SetUp();
    Seconds(3);  // past the plannings' first 5 s of uptime
  }
  void TearDown() override {
    RessFixture::TearDown();
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
  }
  template <class T>
  T* Make() {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  }
  // The real-time clock at utc, then a second of passes.
  void AtUTC(int32_t utc) {
    clock.SetUTC(utc);
    ClockTick();
    for (int i = 0; i < 11; ++i) Pass(100);
  }
  // The minute before, then the moment: the planning sees a new minute.
  void AtLocal(int year, int month, int day, int hour, int minute) {
    const int32_t utc = LocalToUTC(EncodeSecs(year, month, day, hour, minute, 0));
    AtUTC(utc - 60);
    AtUTC(utc);
  }
};

}  // namespace planning_test
