/*
 * Drives a string variable through its InLink pin and checks the text it puts out, its witness and
 * the pulses it leaves in the journal. A test changes a text or a property, runs a cycle and then
 * compares. In the expected event strings one dot stands for one pulse, and they grow as a test
 * goes on.
 */
#include "resources/points/text_point.h"

#include <gtest/gtest.h>

#include "resources/points/points_test_fixture.h"

namespace {

using points_test::PointsFixture;

class TextPoint : public PointsFixture {
 protected:
  void SetUp() override {
    PointsFixture::SetUp();
    t = Make<TNodRessString>();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->InLink(), nullptr);
    Set(t, kRessPropJrnl, 1);
  }
  // The cycle belongs to the step: a text set on the pin reaches the output only when a cycle
  // reads it.
  void In(std::string_view text) {
    t->InLink()->SetText(text);
    Cycle();
  }
  TNodRessString* t = nullptr;
};

TEST_F(TextPoint, NewTextsBecomePulses) {
  EXPECT_EQ(t->Options() & 0x00D0, 0x00D0);
  EXPECT_EQ(t->PropertyNode(kRessPropWUpDelay), nullptr);
  In("Door open");
  EXPECT_EQ(t->OutputText(), "Door open");
  EXPECT_TRUE(t->Witness());
  In("Door open");  // unchanged: no event
  Pass(1000);
  In("");
  EXPECT_FALSE(t->Witness());
  EXPECT_EQ(Events(t), "..");  // the witness itself writes nothing
  ASSERT_TRUE(jrnl->FindOldestEvent(t, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().StatusText.View(), "Door open");
}

// A pulse needs a changed output text, so switching the forcing on adds no dot here; the second
// dot comes with "Forced".
TEST_F(TextPoint, ForcingToTheSameTextWritesNoEvent) {
  In("---");
  EXPECT_EQ(Events(t), ".");
  Set(t, kStrPropManual, 1);  // the forced text is "---"
  Cycle();
  EXPECT_EQ(Events(t), ".");
  EXPECT_EQ(t->ValueText(), "---(Manuel)");
  Pass(1000);
  SetText(t, kStrPropTrueStr, "Forced");
  Cycle();
  EXPECT_EQ(t->OutputText(), "Forced");
  EXPECT_EQ(Events(t), "..");
  bool forced = false;
  EXPECT_TRUE(t->StateFlag(forced));
  EXPECT_TRUE(forced);
  EXPECT_EQ(t->CommandKind(), 10);
}

TEST_F(TextPoint, LongTextsAndWriting) {
  const std::string long_text(300, 'x');
  t->WriteOutputText(false, long_text);
  Cycle();
  EXPECT_EQ(t->OutputText().size(), kPointTextMax);
  t->WriteOutputText(true, "raw");  // raw mode writes nothing
  // Had the raw write gone through, the pin would now hold 3 characters.
  EXPECT_EQ(t->InLink()->Value().size(), kPointTextMax);
  bool commandable = true;
  EXPECT_TRUE(t->AcceptsPTClass(kClassIdPTCText, commandable));
  EXPECT_FALSE(t->AcceptsPTClass(kClassIdPTCDigital, commandable));
  TRessIconRecord icon;
  t->IconRecord(icon);
  EXPECT_EQ(icon.Picture, kPictureRessString);
  EXPECT_EQ(icon.KindTextId, kTextRessKindVariable);
}

}  // namespace
