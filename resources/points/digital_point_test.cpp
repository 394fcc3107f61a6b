/*
 * Exercises a digital point from its input link to its delayed output: forcing, state texts, text
 * commands, class data and pins. Most tests share the DigitalPoint fixture, which makes a fresh
 * point in the test folder, writes to its link or properties, lets cycles run and reads the
 * accessors. An output delay needs simulated seconds to pass, while a forcing entered as text acts
 * at once. The last two tests stand apart: one makes a TNodRessDO_ on the plain PointsFixture, the
 * other checks the point texts against the dictionary.
 */
#include "resources/points/digital_point.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "resources/points/points_test_fixture.h"

namespace {

using points_test::PointsFixture;

class DigitalPoint : public PointsFixture {
 protected:
  void SetUp() override {
    // The base registers the point classes and prepares the folder, so it has to run before Make.
    PointsFixture::SetUp();
    d = Make<TNodRessDigital>();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->InLink(), nullptr);
  }
  TNodRessDigital* d = nullptr;
};

TEST_F(DigitalPoint, FollowsItsLinkAndForcing) {
  d->InLink()->SetBoolean(true);
  Cycle();
  EXPECT_TRUE(d->Input());
  EXPECT_TRUE(d->Value());
  EXPECT_TRUE(d->Output());
  EXPECT_TRUE(d->Witness());
  EXPECT_EQ(d->ValueText(), "ON");
  // Manual 2 forces the point off: Input still follows the link, but Value and the witness no
  // longer do.
  Set(d, kDigPropManual, 2);
  Cycle();
  EXPECT_TRUE(d->Input());
  EXPECT_FALSE(d->Value());
  EXPECT_FALSE(d->Witness());
  EXPECT_EQ(d->ValueText(), "OFF(Manuel)");
  bool forced = false;
  EXPECT_TRUE(d->StateFlag(forced));
  EXPECT_TRUE(forced);
  EXPECT_EQ(d->CommandKind(), 10);
  Set(d, kDigPropManual, 7);  // clamped to 2
  EXPECT_EQ(d->Manual(), 2);
  Set(d, kDigPropManual, 0);
  EXPECT_EQ(d->CommandKind(), 1);
}

TEST_F(DigitalPoint, OutputDelays) {
  Set(d, kDigPropOutUpDelay, 2);
  Set(d, kDigPropOutMaxDelay, 3);
  // A second with the input still false, so the rise below starts from a settled point.
  Seconds(1);
  d->InLink()->SetBoolean(true);
  Seconds(1);
  EXPECT_TRUE(d->Value());
  EXPECT_FALSE(d->Output());
  // One second after the rise the 2 s delay still holds Output back; after three it has passed.
  Seconds(2);
  EXPECT_TRUE(d->Output());
  Seconds(3);
  EXPECT_FALSE(d->Output());  // the maximum duration is over
  EXPECT_TRUE(d->Value());
}

TEST_F(DigitalPoint, TextsAndEditing) {
  std::string text;
  EXPECT_EQ(d->EditValueText(text, 255), 1);
  EXPECT_EQ(text, "#0=Automatique|1=ON|2=OFF");
  SetText(d, kDigPropTrueStr, "Open");
  SetText(d, kDigPropFalseStr, std::string(40, 'c'));
  EXPECT_EQ(d->FalseStr().size(), kPointStateTextMax);
  d->ApplyEditValueText("1");
  EXPECT_EQ(d->Manual(), 1);
  EXPECT_TRUE(d->Value());  // the cycle ran at once
  // The limit cuts the list in mid-word after 12 characters. The # has moved to entry 1, the
  // current Manual, so entry 0 starts without it.
  d->EditValueText(text, 12);
  EXPECT_EQ(text, "0=Automatiqu");
  d->EditValueText(text, 255);
  EXPECT_EQ(text.substr(0, 22), "0=Automatique|#1=Open|");
}

TEST_F(DigitalPoint, WriteOutputText) {
  d->WriteOutputText(true, "A");
  EXPECT_TRUE(d->InLink()->Value());
  d->WriteOutputText(true, "TRUE");  // raw: only the first character counts
  EXPECT_FALSE(d->InLink()->Value());
  d->WriteOutputText(false, "TRUE");
  EXPECT_TRUE(d->InLink()->Value());
  // A linked input is not written.
  TNodRessDigital* source = Make<TNodRessDigital>();
  // A new source has a false Output, so a written "1" would show up as true.
  d->InLink()->Link()->SetTargetPath(source->PropertyNode(kDigPropOutput)->FullPath());
  ASSERT_TRUE(d->InLink()->IsLinked());
  Cycle();
  d->WriteOutputText(false, "1");
  EXPECT_FALSE(d->InLink()->Value());
}

TEST_F(DigitalPoint, ClassDataAndPins) {
  EXPECT_EQ(d->ClassID(), kClassIdRessDigital);
  EXPECT_EQ(d->Options() & kRessOptGroupCommands, kRessOptGroupCommands);
  EXPECT_EQ(d->ActivationTextId(), kTextPtActivationDigital);
  TRessIconRecord icon;
  d->IconRecord(icon);
  EXPECT_EQ(icon.Picture, kPictureRessDigital);
  EXPECT_EQ(icon.KindTextId, kTextRessKindVariable);
  EXPECT_EQ(icon.ClassIcon, kIconRessDigital);
  bool commandable = true;
  EXPECT_TRUE(d->AcceptsPTClass(kClassIdPTCDigital, commandable));
  EXPECT_FALSE(d->AcceptsPTClass(kClassIdPTCAnalog, commandable));
  TRessTraceSettings trace;
  EXPECT_TRUE(d->TraceSettings(trace));
  EXPECT_EQ(trace.Kind, 1);
  EXPECT_EQ(trace.PeriodMs, 1000);
  // The trace records Output, after the delays, not Value.
  EXPECT_EQ(trace.Path, d->FullPath() + ".Output");
  auto* output = NodCast<TNodPropIO>(d->PropertyNode(kDigPropOutput));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Position(), 6);
  EXPECT_TRUE(NodIsPublic(output));
  EXPECT_EQ(d->InLink()->Position(), 6);
}

TEST_F(PointsFixture, DigitalOutputIsMadeOutOfService) {
  auto* out = Make<TNodRessDO_>();
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->Enabled());
  EXPECT_FALSE(out->Running());
  EXPECT_EQ(out->StatusID(), kRessStateDisabled);
  EXPECT_EQ(NodCast<TNodPropIO>(out->PropertyNode(kDigPropOutput))->Position(), 11);
  EXPECT_EQ(NodCast<TNodPropIO>(out->PropertyNode(kDigPropInput))->Position(), 17);
  ASSERT_NE(out->InLink(), nullptr);
  EXPECT_EQ(out->InLink()->Position(), 8);
  EXPECT_EQ(out->CommandKind(), 3);
  out->SetBoolean(true);
  out->InLink()->SetBoolean(true);
  Cycle();
  EXPECT_TRUE(out->Output());
}

TEST(PointTexts, EveryTextIdIsInTheDictionary) {
  // EXPECT lets the loop go on, so each missing text is reported with its id.
  for (uint32_t id : kPointTextIds) EXPECT_FALSE(GetDictText(id).empty()) << id;
}

}  // namespace
