// The unit of production's reflection object: a plan sent by the data
// centre reaches the unit's plan through the command slot at the next
// exchange and is reported back, the commands it refuses, the command
// kind the unit reports by its state, and the settings and lines it
// describes.
#include "energy/production/up_reflection.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/production/energy_production_subsystem.h"
#include "energy/production/up_ptc_test_commands.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_unit.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "services/codes/vum_code.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"
#include "tree/values/pins.h"

namespace {

using ptc_test::Answer;

// The CAN character stands for a field without a value and takes no TAB after it.
const std::string kCan = "\x18";

// A unit code of kind 0 from its function and unit key, in decimal.
std::string Unit(uint32_t function, uint32_t key) {
  return std::to_string(VumEncode(0, function, key, 0, false));
}

// A command body whose eighth field is the plan text.
std::string PlanBody(const std::string& plan) {
  // Each CAN is a whole field by itself, so seven of them put the plan in eighth place; the TAB
  // closes it and the CR ends the line.
  std::string body;
  for (int i = 0; i < 7; ++i) body += kCan;
  return body + plan + "\t\r";
}

// Gives each test a fresh unit of production and its plan, with the class registrations done
// before the unit is created. The helpers play the data centre's side: Describe takes the
// description, then Command answers a value report with a command.
class UnitReflection : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterReflectionClasses();
    RegisterEnergyProductionClasses();
    unit = NodCast<TNodRessUP>(folder->CreateRessource(TNodRessUP::StaticClass(), nullptr));
    ASSERT_NE(unit, nullptr);
    plan = unit->Plan();
    ASSERT_NE(plan, nullptr);
  }
  // Setting the class property creates the reflection as the unit's child, so it can only be
  // fetched afterwards. Its boolean value is the switch that permits remote commands. Returns null
  // when the child is not of the expected class.
  TNodPTC_UnitOfProd* Reflect(bool commandable = true) {
    Set(unit, kRessPropPTClass, kClassIdPtcUnitOfProd);
    auto* ptc = NodCast<TNodPTC_UnitOfProd>(unit->PTChild());
    if (ptc == nullptr) return nullptr;
    Set(ptc, kPtcPropSend, 1);
    TVODRecord on;
    MakeValueBoolean(on, commandable);
    ptc->SetValue(on);
    return ptc;
  }
  // The first record built must be the description. It has to be answered before the reflection
  // goes on to value reports, so tests call this before Command.
  static void Describe(TNodPTC* ptc) {
    const auto par = ptc_test::Build(*ptc);
    ASSERT_EQ(par.Cmd, kPTPAR);
    Answer(*ptc, kPTPAR, "1|");
  }
  // A command travels in the reply to a value report, so a report is built first and then answered
  // with the date, the id and the body. An empty date means an immediate command.
  static void Command(TNodPTC* ptc, int32_t id, std::string body, std::string date = {}) {
    const auto val = ptc_test::Build(*ptc);
    ASSERT_EQ(val.Cmd, kPTVAL);
    Answer(*ptc, kPTVAL, "1|" + date + "|", PTCKeyToText(id) + "|", std::move(body));
  }
  void SetBool(int32_t index, bool v) {
    TVODRecord rec;
    MakeValueBoolean(rec, v);
    unit->PropertyNode(index)->SetValue(rec);
  }

  ptc_test::TFakeCustomer customer;
  TNodRessUP* unit = nullptr;
  TNodUPSequence* plan = nullptr;
};

TEST_F(UnitReflection, TheUnitTakesOnlyItsOwnReflectionClass) {
  EXPECT_EQ(unit->PTClassIndex(), 19);
  // A class the unit does not take is dropped: the property reads 0 and no reflection is made.
  Set(unit, kRessPropPTClass, kClassIdPtcDigital);
  EXPECT_EQ(unit->PTClass(), 0);
  EXPECT_FALSE(unit->HasPTC());
  auto* ptc = Reflect(false);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->ClassID(), kClassIdPtcUnitOfProd);
  EXPECT_TRUE(unit->HasPTC());
  EXPECT_FALSE(ptc->Commandable()) << "remote commands stay off until the installer allows them";
  // The 7 and the single slot are the values InitKind returns.
  EXPECT_EQ(ptc->PTInfo() & 0xFFFF, 7u);
  EXPECT_EQ(ptc->Slots().SlotCount(), 1);
}

// The unit exchanges every ten seconds, so a wait of 11 or 12 seconds covers at least one
// exchange. The command is acknowledged on arrival, applied by the next exchange and reported by
// the one after, because an exchange reports before it takes a command.
TEST_F(UnitReflection, APlanFromTheCentreRewritesThePlanAtTheNextExchange) {
  auto* ptc = Reflect();
  ASSERT_NE(ptc, nullptr);
  Seconds(12);  // a first exchange reports the plan in force
  EXPECT_EQ(ptc->Mode(), 2);
  EXPECT_EQ(ptc->ReportedPlan(), plan->Plan().Text());
  EXPECT_EQ(ptc->ReportedPlanTime(), plan->LastChange());
  Describe(ptc);

  // Run for an hour from now, then standby.
  const int32_t now = UTCNow();
  const std::string sent = TimeToCompactText(now) + "=2|" + TimeToCompactText(now + 3600) + "=1|";
  Command(ptc, 42, PlanBody(sent));
  EXPECT_EQ(ptc->CmdAck(), 42);
  EXPECT_NE(plan->CurrentCommand(), kUPRun) << "taken at the exchange, not on arrival";
  Seconds(11);
  EXPECT_EQ(plan->CurrentCommand(), kUPRun);
  EXPECT_EQ(plan->ChangeSource(), 42) << "the plan knows the command that wrote it";
  EXPECT_EQ(plan->Plan().Entry(1).command, kUPStandby);
  EXPECT_EQ(plan->Plan().Entry(1).date, now + 3600);
  Seconds(11);  // the following exchange reports the new plan and its date
  EXPECT_EQ(ptc->ReportedPlan(), plan->Plan().Text());
  EXPECT_EQ(ptc->ReportedPlanTime(), plan->LastChange());
  const auto val = ptc_test::Build(*ptc);
  ASSERT_EQ(val.Cmd, kPTVAL);
  EXPECT_NE(val.Data.find("\t" + plan->Plan().Text() + "\t"), std::string::npos) << val.Data;
}

// The text holds one run dated 600 seconds before the command in force, and merging starts at that
// command's date, so nothing is taken over. The acknowledgement is still positive, since accepting
// a command does not judge the dates in its plan.
TEST_F(UnitReflection, APlanOlderThanTheCommandInForceIsAcceptedAndChangesNothing) {
  auto* ptc = Reflect();
  ASSERT_NE(ptc, nullptr);
  Seconds(12);
  Describe(ptc);
  const int32_t before = plan->LastChange();
  const std::string old = TimeToCompactText(plan->Plan().Entry(0).date - 600) + "=2|";
  Command(ptc, 77, PlanBody(old));
  EXPECT_EQ(ptc->CmdAck(), 77);
  Seconds(11);
  EXPECT_EQ(plan->LastChange(), before);
  EXPECT_EQ(plan->CurrentCommand(), kUPStop);
}

TEST_F(UnitReflection, CommandsTheReflectionRefuses) {
  struct Case {
    const char* what;
    bool commandable;
    uint8_t command_kind;  // 0: the unit's own
    bool dated;
    bool eighth_field;
  };
  const Case cases[] = {
      {"not commandable", false, 0, false, true},      {"a dated command", true, 0, true, true},
      {"no eighth field", true, 0, false, false},      {"the unit in fault", true, 20, false, true},
      {"the unit unavailable", true, 10, false, true},
  };
  int32_t id = 100;
  for (const Case& c : cases) {
    auto* ptc = Reflect(c.commandable);
    ASSERT_NE(ptc, nullptr) << c.what;
    Seconds(11);
    // Stores the kind under test as the reflection's mode. It comes after the wait, because the
    // unit's own exchange would put the unit's real kind back.
    if (c.command_kind != 0) ptc->Exchange(c.command_kind, 5, *plan, false, 0, UTCNow());
    Describe(ptc);
    const int32_t before = plan->LastChange();
    const int32_t now = UTCNow();
    // If this plan were taken, the unit would run at once, so the check for no run below would
    // catch a command that slipped through.
    const std::string text = TimeToCompactText(now) + "=2|" + TimeToCompactText(now + 60) + "=0|";
    // The short body has only three fields: two CANs and one text. The dated case uses a time
    // already past and must be refused all the same.
    std::string body = c.eighth_field ? PlanBody(text) : kCan + kCan + "x\t\r";
    Command(ptc, ++id, body, c.dated ? TimeToCompactText(now - 5) : std::string());
    // A refusal is acknowledged with the negated id, so the five cases give -101 to -105.
    EXPECT_EQ(ptc->CmdAck(), -id) << c.what;
    // For a forced kind the exchange is called directly and not waited for, so that kind is still
    // the mode when a wrongly parked command would be taken.
    if (c.command_kind != 0)
      ptc->Exchange(c.command_kind, 5, *plan, false, 0, UTCNow());
    else
      Seconds(11);
    EXPECT_EQ(plan->LastChange(), before) << c.what;
    EXPECT_NE(plan->CurrentCommand(), kUPRun) << c.what;
    Set(unit, kRessPropPTClass, 0);  // the next case starts afresh
    ASSERT_EQ(unit->PTChild(), nullptr);
  }
}

// Leads the unit through four conditions and checks after an exchange that the reflection's mode
// equals the unit's command kind: 2 normally, 9 with a warning, 10 when unavailable, 20 in fault.
// The refusal test above forces 10 and 20 by hand; here the unit arrives at them itself.
TEST_F(UnitReflection, TheCommandKindFollowsTheUnitsState) {
  auto* ptc = Reflect();
  ASSERT_NE(ptc, nullptr);
  auto* motor = brix->AddChild(TNodVarBoolean::StaticClass(), "Motor", true);
  auto* pin = NodCast<TNodPropIOIn>(unit->PropertyNode(kUPReturn));
  // Links the unit's return input to a variable the test controls, so that the motor can later be
  // made to contradict the command.
  pin->Link()->SetTargetPath(motor->FullPath());
  // Waits up to 40 seconds for step 0, and the assertion after the loop tells a timeout from
  // success.
  for (int i = 0; i < 40 && unit->Step() != 0; ++i) Seconds(1);
  ASSERT_EQ(unit->Step(), 0);
  Seconds(11);
  EXPECT_EQ(unit->CommandKind(), 2);
  EXPECT_EQ(ptc->Mode(), 2);
  SetBool(kUPWarning, true);
  Seconds(11);
  EXPECT_EQ(unit->CommandKind(), 9) << "a warning";
  EXPECT_EQ(ptc->Mode(), 9);
  SetBool(kUPWarning, false);
  unit->SetChildBoolean(kUPAvailability, false);
  Seconds(11);
  EXPECT_EQ(unit->UnitState(), kUPStateUnavailable);
  EXPECT_EQ(unit->CommandKind(), 10);
  EXPECT_EQ(ptc->Mode(), 10);
  EXPECT_EQ(ptc->ReportedState(), kUPStateUnavailable);
  unit->SetChildBoolean(kUPAvailability, true);
  // The unit must be back at step 0 before the motor starts, so that the fault comes from running
  // while stopped and not from the return to availability.
  for (int i = 0; i < 40 && unit->Step() != 0; ++i) Seconds(1);
  motor->SetBoolean(true);  // running while stopped: a discordance, the unit faults
  Seconds(11);
  EXPECT_EQ(unit->UnitState(), kUPStateFault);
  EXPECT_EQ(unit->CommandKind(), 20);
  EXPECT_EQ(ptc->Mode(), 20);
  EXPECT_EQ(ptc->ReportedState(), kUPStateFault);
}

// The first three settings are written before the reflection exists, which shows that they are
// pushed when it is made. The later changes of mode and capacity are checked without letting time
// pass, so they must arrive without an exchange.
TEST_F(UnitReflection, TheSettingsArePushedAndDescribed) {
  unit->SetChildDouble(kUPPowerCapacity, 250);
  unit->SetChildLong(kUPRunTimeMin, 1200);
  unit->SetChildLong(kUPDelayPreheat, 90);
  auto* ptc = Reflect();
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->Settings().Capacity, 250);
  EXPECT_EQ(ptc->Settings().RunTimeMinimum, 1200);
  EXPECT_EQ(ptc->Settings().PreheatDelay, 90);
  EXPECT_FALSE(ptc->Settings().CurtailMode);
  EXPECT_EQ(ptc->Settings().VCAIdentity, 0);
  EXPECT_EQ(ptc->Settings().PowerUnitCode, unit->PropertyNode(kUPInstantPower)->UnitCode());
  // The text for no coupling comes first, then the one for coupling. The TAB follows the second
  // text directly, with no closing bar, unlike the lists of states and commands.
  const std::string coupled = Lang(298201) + "|" + Lang(298101) + "\t";
  EXPECT_NE(ptc->DescriptionText().find(coupled), std::string::npos);
  // The mode change reaches the reflection at once.
  unit->SetChildBoolean(kUPMode, true);
  EXPECT_TRUE(ptc->Settings().CurtailMode);
  const std::string uncoupled = Lang(298401) + "|" + Lang(298301) + "\t";
  EXPECT_NE(ptc->DescriptionText().find(uncoupled), std::string::npos);
  unit->SetChildDouble(kUPPowerCapacity, 300);
  EXPECT_EQ(ptc->Settings().Capacity, 300);
}

TEST_F(UnitReflection, TheDescriptionLinesAndTheValueFields) {
  unit->SetChildDouble(kUPPowerCapacity, 12.5);
  unit->SetChildLong(kUPRunTimeMin, 900);
  unit->SetChildLong(kUPDelayPreheat, 0);
  auto* ptc = Reflect();
  ASSERT_NE(ptc, nullptr);
  // Taken before any exchange, so the state is 0, the power is 0,00 and the dates are empty.
  const std::string d = ptc->DescriptionText();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t cr = d.find('\r'); cr != std::string::npos; cr = d.find('\r', start)) {
    lines.push_back(d.substr(start, cr - start));
    start = cr + 1;
  }
  ASSERT_EQ(lines.size(), 11u) << d;
  // No text may remain after the last CR, so the eleventh line is closed too.
  EXPECT_EQ(start, d.size());
  // Nine texts, one for each state from 0 to 8 in that order, each followed by a bar.
  const std::string states = Lang(297101) + "|" + Lang(92160) + "|" + Lang(297501) + "|" +
                             Lang(92494) + "|" + Lang(92276) + "|" + Lang(408251) + "|" +
                             Lang(297601) + "|" + Lang(297701) + "|" + Lang(297801) + "|";
  const std::string commands = Lang(92160) + "|" + Lang(92494) + "|" + Lang(92276) + "|";
  const int32_t power = ptc->Settings().PowerUnitCode;
  // A line is the value, the unit and two further fields. A field with text ends in a TAB, and a
  // missing one is a lone CAN, as in the lines without a list of texts.
  EXPECT_EQ(lines[0], "0\t" + Unit(4, 8) + "\t" + kCan + states + "\t");
  EXPECT_EQ(lines[1], "\t" + Unit(4, 53) + "\t" + kCan + kCan) << "an empty date is a lone TAB";
  EXPECT_EQ(lines[2], "0,00\t" + std::to_string(power) + "\t" + kCan + kCan);
  EXPECT_EQ(lines[6], "\t" + Unit(6, 0) + "\t" + kCan + commands + "\t");
  EXPECT_EQ(lines[7], "12,50\t" + Unit(2, 136) + "\t" + kCan + kCan);
  EXPECT_EQ(lines[8], "900\t" + Unit(2, 55) + "\t" + kCan + kCan);
  EXPECT_EQ(lines[9], "0\t" + Unit(2, 55) + "\t" + kCan + kCan);
  EXPECT_EQ(lines[10], kCan + Unit(2, 0) + "\t" + kCan + kCan) << "no record table: a lone CAN";
  Seconds(12);
  // Seven fields in the order of the first seven description lines. The last, the command, is a
  // lone CAN, so the text does not end in a TAB.
  EXPECT_EQ(ptc->ValueFieldsText(), std::to_string(int(ptc->ReportedState())) + "\t" +
                                        TimeToCompactText(ptc->ReportedStateTime()) +
                                        "\t0,00\t0\t" + plan->Plan().Text() + "\t" +
                                        TimeToCompactText(plan->LastChange()) + "\t" + kCan);
}

// Covers the edges of the field count: seven CANs alone have no eighth field and give nullopt,
// while the same seven followed by an unclosed text give an empty plan. A text of 300 characters
// comes back as its first 255.
TEST(UnitReflectionBody, ThePlanIsTheEighthField) {
  const std::string can = "\x18";
  struct Case {
    std::string body;
    std::optional<std::string> plan;
  } const cases[] = {
      {PlanBody("20260101000000=2|"), "20260101000000=2|"},
      {can + can + can + can + can + can + can + "abc", ""},  // not ended by a TAB: empty
      {can + can + can + can + can + can + can, std::nullopt},
      {"a\tb\tc\r", std::nullopt},
      {PlanBody(std::string(300, 'x')), std::string(255, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(UPPtcReadPlanCommand(c.body), c.plan) << c.body;
}

}  // namespace
