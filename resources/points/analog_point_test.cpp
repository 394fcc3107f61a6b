/*
 * Runs the analog points through their cycle and compares Value, Output, the texts and the alarm
 * states with worked numbers. A test sets properties by index, feeds the InLink pin or a fake
 * reading, runs a cycle and only then checks, because Value and Output are recomputed in the
 * cycle. The AnalogPoint fixture supplies a local variable; the field input and the output point
 * are made in the plain fixture. Two small classes play a field device that can fail and a
 * point-exchange layer that records what it is given. The expected texts use a decimal comma.
 */
#include "resources/points/analog_point.h"

#include <gtest/gtest.h>

#include <vector>

#include "resources/points/points_test_fixture.h"

namespace {

using points_test::PointsFixture;

class AnalogPoint : public PointsFixture {
 protected:
  // The base fixture comes first, since Make relies on it. A fatal assertion here keeps the test
  // body from running, so the tests use the point and its pin without further null checks.
  void SetUp() override {
    PointsFixture::SetUp();
    a = Make<TNodRessAnalog>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->InLink(), nullptr);
  }
  // Thresholds around the test values (0 and 0 would put every positive
  // value above the high threshold).
  void Quiet(TNodRessBasicAnalog_* p) {
    SetDouble(p, kAnaPropWMin, -1000);
    SetDouble(p, kAnaPropWMax, 1000);
  }
  // Sets the input and runs one cycle.
  void In(double x) {
    // The pin alone changes nothing in the point: ReadInput copies it into Input during the cycle.
    a->InLink()->SetDouble(x);
    Cycle();
  }
  TNodRessAnalog* a = nullptr;
};

TEST_F(AnalogPoint, ConversionRoundingAndHysteresis) {
  SetDouble(a, kAnaPropInFA, 2);
  SetDouble(a, kAnaPropInFB, 1);
  Set(a, kAnaPropDecimal, 0);
  In(3);
  EXPECT_EQ(a->Value(), 7);
  SetDouble(a, kAnaPropHysteresis, 4);
  struct Step {
    double input;
    double value;
  };
  // Half the hysteresis is 2. From Value 7, input 3.9 gives 8.8, rounded to 9, a change of exactly
  // 2, which is ignored; 4.6 gives 10.2, rounded to 10, a change of 3, which is taken. Back at 4.0
  // the 9 differs from 10 by 1 and is ignored; 3 gives 7 and is taken.
  const Step steps[] = {{3.9, 7}, {4.1, 7}, {4.6, 10}, {4.0, 10}, {3, 7}};
  for (const Step& s : steps) {
    In(s.input);
    EXPECT_EQ(a->Value(), s.value) << s.input;
  }
  EXPECT_EQ(a->Output(), 7);  // OutFA 1, OutFB 0
  SetDouble(a, kAnaPropOutFA, 10);
  SetDouble(a, kAnaPropOutFB, -5);
  // Value stays 7, and the output conversion gives 7 * 10 - 5 = 65.
  Cycle();
  EXPECT_EQ(a->Output(), 65);
}

TEST_F(AnalogPoint, LimitsClampAndRaiseFault) {
  Quiet(a);
  // MinLimit stays 0, but one limit other than 0 is enough to switch clamping on.
  SetDouble(a, kAnaPropMaxLimit, 100);
  In(120);
  EXPECT_EQ(a->Value(), 100);
  EXPECT_TRUE(a->MaxLevel());
  EXPECT_FALSE(a->MinLevel());
  EXPECT_TRUE(a->Fault());
  EXPECT_EQ(a->StatusID(), kRessStateFault);
  EXPECT_EQ(a->StatusValueText(), "##100,0##");
  In(50);
  EXPECT_EQ(a->Value(), 50);
  EXPECT_FALSE(a->Fault());
  EXPECT_FALSE(a->MaxLevel());
  // The range is now 60..100, so the same 50 that passed before is lifted to 60.
  SetDouble(a, kAnaPropMinLimit, 60);
  In(50);
  EXPECT_EQ(a->Value(), 60);
  EXPECT_TRUE(a->MinLevel());
}

TEST_F(AnalogPoint, MaxLimitBelowMinLimitIsRaised) {
  SetDouble(a, kAnaPropMinLimit, 10);
  SetDouble(a, kAnaPropMaxLimit, 5);
  for (double x : {0.0, 7.0, 50.0}) {
    // With both limits at 10 only one value is left, whatever the input.
    In(x);
    EXPECT_EQ(a->MaxLimit(), 10);
    EXPECT_EQ(a->Value(), 10) << x;
  }
}

TEST_F(AnalogPoint, DefaultThresholdsOfZeroSeeEveryPositiveValueAbove) {
  In(1);
  EXPECT_TRUE(a->Witness());
  EXPECT_EQ(a->ValueText(), "1,0 Alarme seuil max.");
  // In the user's language.
  SetLanguage(kLangEnglish);
  EXPECT_EQ(a->ValueText(), "1,0 Max. Threshold Alarm");
  SetLanguage(kLangFrench);
  In(-3);  // and every negative one below
  EXPECT_TRUE(a->Witness());
  EXPECT_EQ(a->Thresholds().State, kThresholdLow);
}

TEST_F(AnalogPoint, ThresholdsDriveTheWitness) {
  SetDouble(a, kAnaPropWMin, 10);
  SetDouble(a, kAnaPropWMax, 20);
  SetDouble(a, kAnaPropWHysteresis, -2);  // kept as its absolute value
  EXPECT_EQ(a->Thresholds().Hysteresis, 2);
  In(15);
  EXPECT_FALSE(a->Witness());
  EXPECT_EQ(a->ActiveChar(), '=');
  In(21);
  EXPECT_TRUE(a->RawWitness());
  EXPECT_EQ(a->ActiveChar(), '+');
  EXPECT_TRUE(a->Witness());
  EXPECT_EQ(a->ValueText(), "21,0 Alarme seuil max.");
  // The high state, entered at 21, ends only at 20 - 2 = 18: 19 still holds the witness, 18
  // releases it.
  In(19);
  EXPECT_TRUE(a->Witness());
  In(18);
  EXPECT_FALSE(a->Witness());
  In(5);
  EXPECT_EQ(a->ActiveChar(), '-');
  // The literal is split because a hex escape takes every hex digit that follows, and the C and e
  // of the unit are hex digits.
  SetText(a, kAnaPropUnit, "\xB0" "Celsius");
  EXPECT_EQ(a->ValueText(), "5,0 \xB0" "Celsius Alarme seuil min.");
  // Thresholds are clamped.
  SetDouble(a, kAnaPropWMax, 1e300);
  EXPECT_EQ(a->Thresholds().High, kThresholdLimit);
}

TEST_F(AnalogPoint, ShortTextsAndEditing) {
  Quiet(a);
  SetText(a, kAnaPropUnit, "kWh");
  In(12.5);
  // State character, blank, three unit letters and colon make 6; the value right-aligned on 10
  // completes the 16.
  EXPECT_EQ(a->ValueText16(), "= kWh:      12,5");
  SetText(a, kAnaPropUnit, "\xE9t");  // an accent goes, short units are padded
  EXPECT_EQ(a->ValueText16(), "= et :      12,5");
  Set(a, kAnaPropInteger, 3);
  Set(a, kAnaPropDecimal, 2);
  EXPECT_EQ(a->ValueText(), "012,50 \xE9t");
  std::string text;
  // The point is not forced and ManualVal is still 0, so the text has no "#".
  EXPECT_EQ(a->EditValueText(text, 31), 2);
  EXPECT_EQ(text, "0");
  // No Cycle() follows: applying the text runs the cycle itself, so Value is checked directly.
  a->ApplyEditValueText("#42,5");
  EXPECT_EQ(a->Manual(), 1);
  EXPECT_EQ(a->Value(), 42.5);
  EXPECT_EQ(a->ValueText(), "042,50 \xE9t(Manuel)");
  a->EditValueText(text, 31);
  EXPECT_EQ(text, "#42,5");
  // Without "#" the 3 is only remembered as ManualVal; Value returns to the 12.5 still on InLink.
  a->ApplyEditValueText("3");
  EXPECT_EQ(a->Manual(), 0);
  EXPECT_EQ(a->ManualVal(), 3);
  EXPECT_EQ(a->Value(), 12.5);
  a->WriteOutputText(false, "7,25");
  EXPECT_EQ(a->InLink()->Value(), 7.25);
  a->WriteOutputText(true, "9");  // raw mode writes nothing
  EXPECT_EQ(a->InLink()->Value(), 7.25);
}

TEST_F(AnalogPoint, TraceAndExchangeClasses) {
  TRessTraceSettings trace;
  EXPECT_TRUE(a->TraceSettings(trace));
  EXPECT_EQ(trace.Kind, 2);
  EXPECT_EQ(trace.PeriodMs, 5000);
  EXPECT_EQ(trace.Mode, 6);
  bool commandable = true;
  EXPECT_TRUE(a->AcceptsPTClass(kClassIdPTCAnalog, commandable));
  EXPECT_FALSE(a->AcceptsPTClass(kClassIdPTCDigital, commandable));
  TRessIconRecord icon;
  a->IconRecord(icon);
  EXPECT_EQ(icon.Picture, kPictureRessAnalog);
}

// An input point of a field device whose acquisition may fail.
class TFieldAI : public TNodRessAI_ {
  BRIXY_NOD_CLASS(TFieldAI)

 public:
  // The reading and the fault flag are stored together, so Fault and the witness follow a failure
  // in the same cycle.
  void ReadInput() override {
    StoreInput(reading);
    SetInputFault(failed);
  }
  double reading = 0;
  bool failed = false;

 protected:
  TFieldAI() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFieldAI, TNodRessAI_)

TEST_F(PointsFixture, InputFaultHoldsTheWitnessAndFault) {
  auto* ai = Make<TFieldAI>();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->InLink(), nullptr);
  EXPECT_EQ(ai->CommandKind(), 3);
  // WMin stays 0, so a reading of 4 lies inside 0..1000 and only the failed acquisition can raise
  // the witness below.
  SetDouble(ai, kAnaPropWMax, 1000);
  ai->reading = 4;
  Cycle();
  EXPECT_EQ(ai->Input(), 4);
  EXPECT_FALSE(ai->Fault());
  ai->failed = true;
  Cycle();
  EXPECT_TRUE(ai->Fault());
  EXPECT_TRUE(ai->Witness());
  ai->failed = false;
  Cycle();
  EXPECT_FALSE(ai->Fault());
  EXPECT_FALSE(ai->Witness());
}

// A point-exchange layer whose analog class stands under id 721.
class TFakePTCAnalog : public TRecordingPointExchange {
  BRIXY_NOD_CLASS(TFakePTCAnalog)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdPTCAnalog); }

 protected:
  TFakePTCAnalog() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFakePTCAnalog, TRecordingPointExchange)

TEST_F(AnalogPoint, PointExchangeIsConfiguredAndPushed) {
  // The class must be registered before PTClass is set, because the exchange child is created from
  // that id.
  RegisterNodClassAs(kClassIdPTCAnalog, TFakePTCAnalog::StaticClass(), true);
  Quiet(a);
  Set(a, kRessPropPTClass, kClassIdPTCAnalog);
  auto* ptc = NodCast<TFakePTCAnalog>(a->PTChild());
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->configured, 1);
  SetText(a, kAnaPropUnit, "bar");  // the unit configures it again
  EXPECT_EQ(ptc->configured, 2);
  EXPECT_EQ(ptc->unit, "bar");
  In(4);
  Seconds(21);
  ASSERT_EQ(ptc->pushed.size(), 2u);  // every 10 s past the first 10 s of uptime
  EXPECT_EQ(ptc->pushed.back(), 4);
  // An unforced local variable reports kind 1, where a field point would report 3.
  EXPECT_EQ(ptc->kind, 1);
}

TEST_F(PointsFixture, AnalogOutputHasItsRange) {
  auto* out = Make<TNodRessAO_>();
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->Enabled());
  EXPECT_EQ(out->OutMin(), 0);
  EXPECT_EQ(out->OutMax(), 100);
  EXPECT_EQ(NodCast<TNodPropIO>(out->PropertyNode(kAnaPropOutput))->Position(), 9);
  // The point starts out of service and must be switched on before the cycle can follow InLink.
  out->SetBoolean(true);
  out->InLink()->SetDouble(150);
  Cycle();
  // MinLimit and MaxLimit are both 0, so Value keeps 150; only Output is held to the range 0..100.
  EXPECT_EQ(out->Value(), 150);
  EXPECT_EQ(out->Output(), 100);
}

}  // namespace
