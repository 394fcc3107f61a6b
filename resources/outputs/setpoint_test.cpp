// The setpoints on the injected clock: limits, previous values, who made a
// change, the witness pulse of each change and the status text.
#include <gtest/gtest.h>

#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/setpoint.h"
#include "resources/pages/ress_page_hooks.h"
#include "tree/core/service_guard.h"

namespace {

using outputs_test::OutputsFixture;

class SetPoint : public OutputsFixture {
 protected:
  // Counts the cycles in which the witness input was on.
  template <class T>
  int PulsesOver(T* sp, int cycles) {
    // The input is sampled after each cycle, so a pulse lasting two cycles would count as 2. A
    // result of 1 therefore shows both that the pulse came and that it lasted one cycle.
    int pulses = 0;
    for (int i = 0; i < cycles; ++i) {
      Cycle();
      pulses += sp->RawWitness() ? 1 : 0;
    }
    return pulses;
  }
};

struct LimitCase {
  double min, max, written, stored;
};

class AnalogLimits : public SetPoint, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(AnalogLimits, ApplyToTheSetpointAndTheSetValue) {
  const LimitCase& c = GetParam();
  auto* sp = Make<TNodRessSetPointAnalog>();
  ASSERT_NE(sp, nullptr);
  SetDouble(sp, kSpPropMinLimit, c.min);
  SetDouble(sp, kSpPropMaxLimit, c.max);
  SetDouble(sp, kSpPropSetPoint, c.written);
  EXPECT_EQ(sp->SetPoint(), c.stored);
  SetDouble(sp, kSpPropSetPointSet, c.written);
  EXPECT_EQ(Number(sp, kSpPropSetPointSet), c.stored);
}

// With limits 15..20, 21.5 is cut to 20 and 3 is raised to 15. Both limits at 0 switch the
// limiting off, so 21.5 stays. The case -10..0 shows that a single zero is still a real limit: 5
// becomes 0.
INSTANTIATE_TEST_SUITE_P(Cases, AnalogLimits,
                         ::testing::Values(LimitCase{15, 20, 21.5, 20}, LimitCase{0, 0, 21.5, 21.5},
                                           LimitCase{15, 20, 3, 15}, LimitCase{-10, 0, 5, 0}));

TEST_F(SetPoint, MaxLimitBelowMinLimitFollowsItAndLimitsTheSetpoint) {
  auto* sp = Make<TNodRessSetPointAnalog>();
  // Written while both limits are still 0, so 30 is accepted. The later limits then pull it to 10,
  // and a previous value of 30 shows that it got there in one step.
  SetDouble(sp, kSpPropSetPoint, 30);
  SetDouble(sp, kSpPropMinLimit, 10);
  SetDouble(sp, kSpPropMaxLimit, 5);
  EXPECT_EQ(sp->MaxLimit(), 10);
  EXPECT_EQ(sp->SetPoint(), 10);
  EXPECT_EQ(sp->LastSetPoint(), 30);
}

TEST_F(SetPoint, TheSameValueTwiceIsOneChangeAndOnePulse) {
  auto* sp = Make<TNodRessSetPointDigital>();
  Cycle();
  Set(sp, kSpPropSetPoint, 1);
  EXPECT_TRUE(sp->ChangePending());
  // Repeated while the first change is still pending; the repeat further down comes after the
  // pulse has ended. A repeat taken as a change would also have copied true into the previous
  // value.
  Set(sp, kSpPropSetPoint, 1);
  EXPECT_EQ(PulsesOver(sp, 5), 1);
  EXPECT_TRUE(sp->SetPoint());
  EXPECT_FALSE(sp->LastSetPoint());
  Set(sp, kSpPropSetPoint, 1);
  EXPECT_EQ(PulsesOver(sp, 5), 0);
  EXPECT_EQ(sp->ValueText(), "ON");
  EXPECT_EQ(sp->UserIdentity(), kSpUserExternal);
}

TEST_F(SetPoint, TheSetInputAppliesTheSetValue) {
  auto* sp = Make<TNodRessSetPointAnalog>();
  SetDouble(sp, kSpPropSetPointSet, 18);
  Drive(sp, kSpPropSet, 1);
  EXPECT_EQ(sp->SetPoint(), 18);
  EXPECT_EQ(PulsesOver(sp, 3), 1);
  Drive(sp, kSpPropSet, 0);
  Drive(sp, kSpPropSet, 1);  // equal to the setpoint: nothing
  EXPECT_EQ(PulsesOver(sp, 3), 0);
  // Still the value from before 18; a second change would have moved 18 here.
  EXPECT_EQ(sp->LastSetPoint(), 0);
}

TEST_F(SetPoint, TheAnalogStatusTextFollowsItsTemplate) {
  auto* sp = Make<TNodRessSetPointAnalog>();
  EXPECT_EQ(sp->KeyStrEtat(), "^2 ^4");
  // The literal is in two pieces because C is a hex digit: joined, the escape would read as B0C,
  // which does not fit in a char.
  SetText(sp, kSpPropText41, "\xB0" "C");  // "°C" in Windows-1252
  Set(sp, kSpPropText42, 1);
  SetDouble(sp, kSpPropSetPoint, 19.5);
  EXPECT_EQ(sp->ValueText(), "19,5 \xB0" "C");
  SetText(sp, kSpPropKeyStrEtat, "^1: ^3 > ^2");
  EXPECT_EQ(sp->ValueText(), "une source externe: 0,0 > 19,5");
  // Sixteen characters: the sign and a blank (2), the unit padded to 3, the colon (1) and the
  // number right-aligned on 10.
  EXPECT_EQ(sp->ValueText16(), "= \xB0" "C :      19,5");
}

TEST_F(SetPoint, TextComparesExactlyAndTheUserWithoutCase) {
  auto* sp = Make<TNodRessSetPointString>();
  SetText(sp, kSpPropSetPoint, "abc");
  // Uses up the change made by "abc", so that the pending flag checked below can only come from
  // "ABC".
  Cycle();
  SetText(sp, kSpPropSetPoint, "ABC");
  EXPECT_TRUE(sp->ChangePending());
  EXPECT_EQ(sp->LastSetPoint(), "abc");
  // Differs from the stored user in case alone, so the stored spelling stays.
  sp->SetUser("UNE SOURCE EXTERNE");
  EXPECT_EQ(sp->UserIdentity(), kSpUserExternal);
  sp->SetUser(std::string(80, 'u'));
  EXPECT_EQ(sp->UserIdentity(), std::string(63, 'u'));
}

TEST_F(SetPoint, ARemoteCommandIsSignedByTheDataCenter) {
  auto* sp = Make<TNodRessSetPointDigital>();
  // The mark serves one change only: the first write is signed by the data center, the second by
  // the external source again.
  sp->MarkFromDataCenter();
  Set(sp, kSpPropSetPoint, 1);
  EXPECT_EQ(sp->UserIdentity(), kSpUserDataCenter);
  Set(sp, kSpPropSetPoint, 0);
  EXPECT_EQ(sp->UserIdentity(), kSpUserExternal);
}

TEST_F(SetPoint, TerminalEntriesAndEditTexts) {
  auto* d = Make<TNodRessSetPointDigital>();
  d->ToggleFromTerminal("Terminal 1");
  EXPECT_TRUE(d->SetPoint());
  EXPECT_EQ(d->UserIdentity(), "Terminal 1");
  std::string text;
  EXPECT_EQ(d->EditValueText(text, 255), 1);
  EXPECT_EQ(text, "#1=ON|0=OFF");
  // The setpoint is already on, so "a" has to leave it on; "x" then has to turn it off.
  d->WriteOutputText(true, "a");
  EXPECT_TRUE(d->SetPoint());
  d->WriteOutputText(true, "x");
  EXPECT_FALSE(d->SetPoint());

  auto* a = Make<TNodRessSetPointAnalog>();
  a->SetFromTerminal("21,5", "Terminal 2");
  EXPECT_EQ(a->SetPoint(), 21.5);
  EXPECT_EQ(a->UserIdentity(), "Terminal 2");
  a->ApplyEditValueText("");  // ignored
  EXPECT_EQ(a->SetPoint(), 21.5);
  EXPECT_EQ(a->EditValueText(text, 255), 2);
  EXPECT_EQ(text, "21,5");
}

// On start the setpoint pin's unit code goes through the unit codes'
// repacking (the codes live above the resources; a stand-in here).
TEST_F(SetPoint, StartRepacksThePinsUnitCode) {
  class TRepack final : public TRessUnitTags {
   public:
    std::string UnitText(int32_t) override { return {}; }
    void InfoFields(THTMLBuffer&, int32_t) override {}
    bool HasUnitKey(int32_t) override { return false; }
    // Clears the low eight bits and keeps the rest, which makes the effect of the repacking
    // visible in the pin's code.
    int32_t Repacked(int32_t code) override { return code & ~0xFF; }
  } repack;
  // Declared after the object it installs, so it is destroyed first and the service never outlives
  // its registration.
  TServiceGuard<TRessUnitTags> guard{SetRessUnitTags, RessUnitTags, &repack};
  // Made, then given the code a loaded file may carry, then started.
  TNod* a = folder->AddChild(TNodRessSetPointAnalog::StaticClass(), "R09999", false);
  ASSERT_NE(a, nullptr);
  TNod* pin = a->PropertyNode(kSpPropSetPoint);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->UnitCode(), kSpAnalogUnitCode);
  // Puts 0x3C in the low byte. The start action must bring the code back to the plain constant,
  // which works because that constant's own low byte is zero.
  pin->SetUnitCode(kSpAnalogUnitCode | 0x3C);
  a->ApplyAction(kActStart);
  EXPECT_EQ(pin->UnitCode(), kSpAnalogUnitCode);
}

}  // namespace
