// The resource test tree with the planned-setpoint lists registered, a
// clock in the station's zone (UTC+1 with summer time), and helpers that
// build a list's plan and bring the tree to a local moment.
#pragma once

#include <string>

#include "kernel/lib/clock.h"
#include "resources/ress_test_fixture.h"
#include "schedules/setpoints/setpoint_list.h"
#include "schedules/setpoints/setpoint_period.h"
#include "schedules/setpoints/setpoints_registry.h"
#include "tree/values/pins.h"

namespace setpoint_test {

class SetPointFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterSchedulesSetpointsClasses();
    KernelClock().SetZoneHours(1);
    KernelClock().SetSummerTime(true);
    RessFixture::SetUp();
  }
  void TearDown() override {
    RessFixture::TearDown();
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
  }

  // A new list, started, with its setpoints' values and count.
  TNodRessSetPointsPlannedList* MakeList(std::initializer_list<double> values) {
    auto* list = NodCast<TNodRessSetPointsPlannedList>(
        folder->CreateRessource(TNodRessSetPointsPlannedList::StaticClass(), nullptr));
    if (list == nullptr) return nullptr;
    list->SetValueCount(int(values.size()));
    int n = 1;
    for (double v : values) SetPin(list, n++, v);
    return list;
  }
  static void SetPin(TNodRessSetPointsPlannedList* list, int n, double v) {
    list->SetPointPin(n)->SetDouble(v);
  }
  // The real-time clock at utc, then half a second of passes.
  void AtUTC(int32_t utc) {
    clock.SetUTC(utc);
    ClockTick();
    for (int i = 0; i < 5; ++i) Pass(100);
  }
  void AtLocal(int year, int month, int day, int hour, int minute) {
    AtUTC(LocalToUTC(EncodeSecs(year, month, day, hour, minute, 0)));
  }
  // A listed period of the list with one setpoint per (offset, duration, index).
  struct TSp {
    int32_t Offset;
    int32_t Duration;
    int Index;
  };
  static TNodPeriod* AddPeriod(TNodRessSetPointsPlannedList* list, int priority, int32_t start_utc,
                               int32_t end_utc, std::initializer_list<TSp> sps,
                               const TRecurrenceRule* rule = nullptr) {
    TNodPeriod* p = list->NewPeriod();
    if (p == nullptr) return nullptr;
    p->SetCount(0);
    p->SetPriority(priority);
    p->SetDateStart(start_utc);
    p->SetDateEnd(end_utc);
    if (rule != nullptr) {
      p->EnsureRecurrence()->SetRule(*rule);
      p->SetHasRecurence(true);
    }
    for (const TSp& s : sps) {
      TNodSetPoint* sp = p->NewSetPoint();
      if (sp == nullptr) break;
      sp->SetStartOffset(s.Offset);
      sp->SetDuration(s.Duration);
      sp->SetIndex(s.Index);
      p->AddSetPoint(sp);
    }
    list->AddImportedPeriod(p);
    return p;
  }
  // The timeline as "dd hh:mm=index" entries.
  static std::string Plan(const TNodRessSetPointsPlannedList* list) {
    std::string out;
    for (const TInstruction& i : list->Timeline().Items()) {
      const TDateRec d = SecsToDateRec(i.Time);
      char text[32];
      std::snprintf(text, sizeof text, "%02d %02d:%02d=%d ", d.day, d.hour, d.minute, i.Index);
      out += text;
    }
    return out;
  }
};

}  // namespace setpoint_test
