// An analog point in a station tree on the injected clock: conversion,
// thresholds with hysteresis, the alarm state with its acknowledgement and
// the journal events, driven by scheduler passes only.
#include <gtest/gtest.h>

#include "kernel/lib/clock.h"
#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/pins.h"
#include "tree/values/values_registry.h"

namespace {

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterTreeJournalClasses();
    RegisterResourcesPointsClasses();
    KernelClock().SetSource(&manual);
    ClockInit();
    ClockTick();
    SetJrnlLinks(&links);
    root = TNodRoot::CreateRoot();
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    jrnl = NodCast<TNodJrnlRAM>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    ress = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    root->AssignMissingIDs();
  }
  void TearDown() override {
    root.reset();
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
  }

  // One 10 ms tick: the clock, then a scheduler pass.
  void Tick() {
    manual.Advance(10);
    ClockTick();
    root->RunTasks();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  void Write(int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    point->PropertyNode(index)->SetValue(rec);
  }
  // The point reads its input times 2 plus 1, alarms outside 10..20 with a
  // hysteresis of 2, and journals the alarm's appearances and disappearances.
  void SetThresholdAlarm() {
    Write(kAnaPropInFA, 2);
    Write(kAnaPropInFB, 1);
    Write(kAnaPropWMin, 10);
    Write(kAnaPropWMax, 20);
    Write(kAnaPropWHysteresis, 2);
    Write(kRessPropWAlarm, 1);
    Write(kRessPropJrnl, 3);
  }
  std::string Letters() {
    std::string letters;
    for (bool f = jrnl->FirstEvent(false, point, 0, 0, false); f; f = jrnl->NextEvent()) {
      letters += JrnlEventTypeLetter(jrnl->CurrentEvent().EventType);
    }
    jrnl->EndScan();
    return letters;
  }

  TManualClockSource manual;
  TRessJrnlLinks links;
  TNodRootPtr root;
  TNodJrnlRAM* jrnl = nullptr;
  TNodFolderRessource* ress = nullptr;
  TNodRessAnalog* point = nullptr;
};

TEST_F(Scenario, AnalogPointThresholdAlarmAcknowledgedAndJournalled) {
  Tick();  // the first pass starts the tree
  point = NodCast<TNodRessAnalog>(ress->CreateByClassID(kClassIdRessAnalog, nullptr));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetName().View(), "R00001");
  ASSERT_TRUE(point->Running());

  SetThresholdAlarm();
  point->InLink()->SetDouble(3);
  // Nothing runs before 3 s of uptime; then a cycle every 100 ms.
  Ticks(290);
  EXPECT_EQ(point->Value(), 0);
  Ticks(20);
  EXPECT_EQ(point->Value(), 7);
  // 7 lies below WMin: the low threshold alarm appears already.
  EXPECT_TRUE(point->Witness());
  EXPECT_EQ(point->ActiveChar(), '-');
  EXPECT_EQ(point->StatusID(), kRessStateActive);

  point->InLink()->SetDouble(10);  // 21: above WMax
  Ticks(20);
  EXPECT_EQ(point->Value(), 21);
  EXPECT_TRUE(point->Witness());
  EXPECT_EQ(point->ActiveChar(), '+');
  EXPECT_EQ(point->StatusID(), kRessStateActive);
  point->Acknowledge();
  EXPECT_EQ(point->StatusID(), kRessStateActiveAck);

  point->InLink()->SetDouble(9.5);  // 20: within the hysteresis, still on
  Ticks(120);
  EXPECT_TRUE(point->Witness());
  point->InLink()->SetDouble(8.5);  // 18: back by the hysteresis
  Ticks(20);
  EXPECT_EQ(point->Value(), 18);
  EXPECT_FALSE(point->Witness());
  EXPECT_EQ(point->StatusID(), kRessStateInactive);

  EXPECT_EQ(Letters(), "AD");
  ASSERT_TRUE(jrnl->FindOldestEvent(point, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().StatusText.View(), "7,0 Alarme seuil min.");
}

// The same thresholds with the value starting inside them: the alarm
// appears at 21.
TEST_F(Scenario, AlarmAppearsAboveTheHighThreshold) {
  Tick();
  point = NodCast<TNodRessAnalog>(ress->CreateByClassID(kClassIdRessAnalog, nullptr));
  ASSERT_NE(point, nullptr);
  SetThresholdAlarm();
  point->InLink()->SetDouble(7);  // 15
  Ticks(310);
  EXPECT_EQ(point->Value(), 15);
  EXPECT_EQ(point->StatusID(), kRessStateInactive);
  point->InLink()->SetDouble(10);
  Ticks(20);
  EXPECT_EQ(point->StatusID(), kRessStateActive);
  point->Acknowledge();
  EXPECT_EQ(point->StatusID(), kRessStateActiveAck);
  point->InLink()->SetDouble(8.5);
  Ticks(20);
  EXPECT_EQ(point->StatusID(), kRessStateInactive);
  EXPECT_EQ(Letters(), "AD");
  ASSERT_TRUE(jrnl->FindOldestEvent(point, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().StatusText.View(), "21,0 Alarme seuil max.");
}

}  // namespace
