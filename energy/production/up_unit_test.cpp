// The unit of production's steps on the station's uptime seconds: a run
// and a stop without a reported motor state, retries and the fault with
// its stop pulse, a discordance, unavailability, the acknowledgement, the
// power figures and the status text.
#include "energy/production/up_unit.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/production/energy_production_subsystem.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_sprite.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "resources/ress_test_fixture.h"
#include "services/codes/vum_code.h"
#include "services/records/record_table.h"
#include "services/records/records_registry.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

class UnitOfProduction : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyProductionClasses();
    unit = NodCast<TNodRessUP>(folder->CreateRessource(TNodRessUP::StaticClass(), nullptr));
    ASSERT_NE(unit, nullptr);
    plan = unit->Plan();
    ASSERT_NE(plan, nullptr);
  }
  // Links an input of the unit to a new digital variable.
  TNod* LinkInput(int32_t index, const char* name) {
    TNod* source = brix->AddChild(TNodVarBoolean::StaticClass(), name, true);
    auto* pin = NodCast<TNodPropIOIn>(unit->PropertyNode(index));
    pin->Link()->SetTargetPath(source->FullPath());
    EXPECT_TRUE(pin->IsLinked());
    return source;
  }
  void SetInput(int32_t index, double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    unit->PropertyNode(index)->SetValue(rec);
  }
  // Seconds until the unit is at the step (at most limit).
  bool Until(int step, int limit = 60) {
    for (int i = 0; i < limit && unit->Step() != step; ++i) Seconds(1);
    return unit->Step() == step;
  }

  TNodRessUP* unit = nullptr;
  TNodUPSequence* plan = nullptr;
};

TEST_F(UnitOfProduction, RunAndStopWithoutTheMotorsState) {
  EXPECT_EQ(unit->Step(), -30);
  // Up for ten seconds: the stop command in force gives a stop pulse.
  ASSERT_TRUE(Until(20));
  EXPECT_TRUE(unit->StopOut());
  ASSERT_TRUE(Until(0, 15));
  EXPECT_FALSE(unit->StopOut());
  Seconds(1);  // the step's own second
  EXPECT_EQ(unit->UnitState(), kUPStateStop);
  plan->CommandRunFor(3600, kUPStandby);
  ASSERT_TRUE(Until(80));
  EXPECT_TRUE(unit->RunOut());
  EXPECT_TRUE(unit->CanPreheat());
  ASSERT_TRUE(Until(100, 15));
  EXPECT_FALSE(unit->RunOut());
  Seconds(3);
  EXPECT_EQ(unit->UnitState(), kUPStateRun);
  EXPECT_GE(unit->RunTime(), 2);
  EXPECT_EQ(unit->ValueText(), Lang(296901) + " (--- : ---)");
  // Standby in force: a stop pulse, then preheated standby.
  plan->CommandStandby(true);
  ASSERT_TRUE(Until(20));
  ASSERT_TRUE(Until(60, 30));
  Seconds(1);
  EXPECT_EQ(unit->UnitState(), kUPStateStandby);
}

TEST_F(UnitOfProduction, AnUnconfirmedRunIsRetriedThenFaultsWithAStopPulse) {
  TNod* motor = LinkInput(kUPReturn, "Motor");
  unit->SetChildLong(kUPReturnRun, 5);
  unit->SetChildLong(kUPRetryMax, 1);
  ASSERT_TRUE(Until(0, 40)) << "stopped, the motor says so";
  plan->CommandRunFor(3600, kUPStop);
  ASSERT_TRUE(Until(90, 30));
  ASSERT_TRUE(Until(80, 10)) << "a second run pulse";
  EXPECT_EQ(unit->RetryCount(), 1);
  ASSERT_TRUE(Until(-60, 30)) << "the fault gives a stop pulse";
  EXPECT_EQ(unit->ErrorKind(), 2);
  EXPECT_EQ(unit->ErrorStep(), 90);
  EXPECT_TRUE(unit->StopOut());
  EXPECT_TRUE(unit->Fault());
  ASSERT_TRUE(Until(-50, 15));
  // Acknowledged, the unit starts again from what the motor reports.
  unit->RequestAck();
  Seconds(3);
  EXPECT_FALSE(unit->Fault());
  EXPECT_NE(unit->Step(), -50);
  (void)motor;
}

TEST_F(UnitOfProduction, AMotorRunningWhileStoppedIsADiscordance) {
  TNod* motor = LinkInput(kUPReturn, "Motor");
  ASSERT_TRUE(Until(0, 40));
  motor->SetBoolean(true);
  Seconds(2);
  EXPECT_EQ(unit->ErrorKind(), 2);
  EXPECT_EQ(unit->ErrorStep(), 0);
  EXPECT_EQ(unit->Step(), -60) << "the motor runs: a stop pulse";
}

TEST_F(UnitOfProduction, UnavailableWithoutAPulseAndBackToTheRun) {
  TNod* motor = LinkInput(kUPReturn, "Motor");
  motor->SetBoolean(true);
  plan->CommandRunFor(3600, kUPStop);
  ASSERT_TRUE(Until(100, 40)) << "re-initialised on a running motor with a run in force";
  unit->SetChildBoolean(kUPAvailability, false);
  Seconds(2);
  EXPECT_EQ(unit->Step(), -20);
  EXPECT_FALSE(unit->StopOut());
  EXPECT_EQ(unit->UnitState(), kUPStateUnavailable);
  unit->SetChildBoolean(kUPAvailability, true);
  ASSERT_TRUE(Until(100, 5));
}

TEST_F(UnitOfProduction, ThePowerSetpointAndTheRatio) {
  unit->SetChildDouble(kUPPowerCapacity, 2);
  SetInput(kUPPowerWanted, 3);
  EXPECT_EQ(unit->PowerSP(), 2);
  SetInput(kUPPowerWanted, -1);
  EXPECT_EQ(unit->PowerSP(), 0);
  SetInput(kUPInstantPower, 1.5);
  EXPECT_DOUBLE_EQ(unit->PerfRatio(), 75);
  unit->SetChildDouble(kUPPowerCapacity, 0);
  EXPECT_EQ(unit->PerfRatio(), 0);
}

TEST_F(UnitOfProduction, ItsSpriteShowsTheStepAndWhatFailed) {
  Seconds(1);
  auto* sprite = NodCast<TNodSpriteUP>(unit->SpriteChild());
  ASSERT_NE(sprite, nullptr);
  const TUPSpriteTexts texts{"Step", "Abort", "Run command", "0/1"};
  const auto draw = [&](int step) {
    THTMLBuffer page;
    sprite->Refresh(page, step, 0, 0, texts);
    return std::string(page.View());
  };
  std::string out = draw(15);
  EXPECT_NE(out.find("LIB.gif-2617831"), std::string::npos) << out;
  EXPECT_EQ(out.find("Abort"), std::string::npos);
  out = draw(-80);
  EXPECT_NE(out.find("LIB.gif-2611196"), std::string::npos) << out;
  EXPECT_NE(out.find("Step&nbsp;:&nbsp;Abort&nbsp;(Run&nbsp;command)"), std::string::npos) << out;
  // Running times in the format chosen; none by default.
  EXPECT_EQ(draw(100).find("2614294"), std::string::npos);
  sprite->SetChildLong(4, 2);
  EXPECT_NE(draw(100).find("2614294"), std::string::npos);
}

// The record table: PT class 19's fields, a record at each change of a
// recorded value (the step, the pulses), periodic records only while the
// unit produces, and the power unit's key in the power fields.
TEST_F(UnitOfProduction, TheRecordTableRecordsTheStepsAndFollowsThePowerUnit) {
  // A unit made once record tables exist.
  RegisterServicesRecordsClasses();
  unit = NodCast<TNodRessUP>(folder->CreateRessource(TNodRessUP::StaticClass(), nullptr));
  ASSERT_NE(unit, nullptr);
  plan = unit->Plan();
  TVODRecord on;
  MakeValueBoolean(on, true);
  unit->SetProperty(kRessPropVCAEnabled, on);
  auto* table = NodCast<TNodVCA>(unit->VCAChild());
  ASSERT_NE(table, nullptr);
  Seconds(1);
  const char* fields[] = {"RunID", "Return", "Ready", "Abort", "Warning", "InstantPower",
                          "Coupling", "Run", "Stop", "CanPreheat", "PowerSP", "TotalRunTime"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(table->FieldIndex(fields[i]), 4 + i) << fields[i];
  EXPECT_TRUE(table->NoPeriodicRecord()) << "the unit is not running";
  const uint32_t at_start = table->RecordsInMemory();
  EXPECT_GE(at_start, 1u) << "the start records the unit's state";
  // The stop pulse and its end: records of the step and of Stop.
  ASSERT_TRUE(Until(20));
  const uint32_t pulse = table->RecordsInMemory();
  EXPECT_GT(pulse, at_start);
  ASSERT_TRUE(Until(0, 15));
  EXPECT_GT(table->RecordsInMemory(), pulse);
  // Nothing changes: no record.
  Seconds(1);
  const uint32_t quiet = table->RecordsInMemory();
  Seconds(20);
  EXPECT_EQ(table->RecordsInMemory(), quiet);
  // Running: periodic records allowed.
  plan->CommandRunFor(3600, kUPStandby);
  ASSERT_TRUE(Until(100, 40));
  Seconds(3);
  EXPECT_FALSE(table->NoPeriodicRecord());
  // The power unit's choice reaches the two power fields (their key only).
  unit->SetPowerUnit(135);
  for (const char* name : {"InstantPower", "PowerSP"}) {
    const VumFields f = VumDecode(int32_t(table->FieldTable().Field(table->FieldIndex(name)).Unit));
    EXPECT_EQ(f.unit, 135) << name;
  }
  EXPECT_EQ(VumDecode(int32_t(table->FieldTable().Field(table->FieldIndex("PowerSP")).Unit)).function,
            1) << "the setpoint keeps its function";
  // The table's settings name what the unit records, in the unit's words.
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  page.PageNode = table;
  table->HtmlSettingsSection(page, true);
  std::string html(page.View());
  for (size_t at = 0; (at = html.find("&nbsp;", at)) != std::string::npos;) html.replace(at, 6, " ");
  for (const char* text : {"Relevé automatique sur changement des données",
                           "RunID, Return, Ready, Abort, Warning, Coupling, Run, Stop, CanPreheat",
                           "Relevé périodique pendant la production"}) {
    EXPECT_NE(html.find(StrUtf8ToAnsi(text)), std::string::npos) << text;
  }
}

}  // namespace
