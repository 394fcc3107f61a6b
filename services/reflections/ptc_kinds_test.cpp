// Reflections on real resources: a digital setpoint described, reported
// and commanded through its reflection, immediate and planned commands on
// the injected clock, the field rules of each kind's command body, the
// stored command state and the state reflection.
#include <gtest/gtest.h>

#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/setpoint.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_lines.h"
#include "services/reflections/ptc_test_support.h"

namespace {

using ptc_test::Answer;
using ptc_test::Ask;

using ptc_test::kCan;
using ptc_test::kPTPAR;
using ptc_test::kPTVAL;

// Each test gives a resource its reflection with Reflect, gets the description accepted with
// Describe and then plays the centre with Command. The order matters: while a description is
// pending, the reflection builds PTPAR and nothing else, so Command would fail its PTVAL
// assertion.
class Reflections : public outputs_test::OutputsFixture {
 protected:
  void SetUp() override {
    RegisterReflectionClasses();
    OutputsFixture::SetUp();
  }

  template <class Ptc, class Ress>
  Ptc* Reflect(Ress* r, int32_t class_id, bool commandable = true) {
    // Setting the class is what gives the resource its reflection child. A child of another type
    // fails the cast and comes back as nullptr, which the tests assert on.
    Set(r, kRessPropPTClass, class_id);
    auto* ptc = NodCast<Ptc>(r->PTChild());
    if (ptc == nullptr) return nullptr;
    // Switching on sending registers the channel and makes the description due. The value set
    // afterwards decides the commandable bit, and a change of that bit makes the description due
    // again.
    Set(ptc, kPtcPropSend, 1);
    TVODRecord on;
    MakeValueBoolean(on, commandable);
    ptc->SetValue(on);
    return ptc;
  }

  // Sends the description and has it accepted.
  static void Describe(TNodPTC* ptc) {
    // The ASSERT macros return from this helper only, so after a failure here the calling test
    // runs on.
    const auto par = ptc_test::Build(*ptc);
    ASSERT_EQ(par.Cmd, kPTPAR);
    Answer(*ptc, kPTPAR, "1|");
  }

  // A command in the reply to a value report.
  static void Command(TNodPTC* ptc, int32_t id, std::string body, std::string date = {}) {
    // A report must be built before it can be answered, and building it also clears an
    // acknowledgement still waiting. The date then travels in the status and the id as a key in
    // Arg, so id 17 arrives as "PTCK17|".
    const auto val = ptc_test::Build(*ptc);
    ASSERT_EQ(val.Cmd, kPTVAL);
    Answer(*ptc, kPTVAL, "1|" + date + "|", PTCKeyToText(id) + "|", std::move(body));
  }

  ptc_test::TFakeCustomer customer;
};

TEST_F(Reflections, DigitalSetpointDescribesItselfOnceThenReportsItsValue) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Reflect<TNodPTC_Digital>(sp, kClassIdPtcDigital);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->GetName().View(), "PT");
  ASSERT_EQ(customer.channels.size(), 1u);
  // The low 16 bits hold the kind, here 1, and the commandable bit lies above them.
  EXPECT_EQ(ptc->PTInfo(), 1u | kPtcCommandableBit);

  const auto par = ptc_test::Build(*ptc);
  EXPECT_EQ(par.Cmd, kPTPAR);
  const std::string key = ptc->PointKey();
  // "VPT_" and eight hex digits make the 12 characters; the 13 compared next include the closing
  // bar.
  EXPECT_EQ(key.size(), 12u);
  EXPECT_EQ(par.Arg.substr(0, 13), key + "|");
  // 16777217 is kind 1 plus the commandable bit, 16777216, written in decimal. The stamp key
  // follows it.
  EXPECT_NE(par.Arg.find("|16777217|VSKS"), std::string::npos) << par.Arg;
  // Title, label, a blank line, the journal flag, the mode, then the kind's
  // three lines; the third carries the off and on texts.
  const std::string unit3 = std::to_string(PtcFieldUnit(1, 3, 6));
  EXPECT_NE(par.Data.find("\r\rTrue\r0\r0\t0\t" + kCan + "OFF|ON|\t\r" + kCan), std::string::npos)
      << par.Data;
  // The 12 characters besides the unit are CAN, TAB, CAN, the seven of "OFF|ON|", TAB and CR.
  EXPECT_EQ(par.Data.substr(par.Data.size() - unit3.size() - 12),
            kCan + unit3 + "\t" + kCan + "OFF|ON|\t\r");
  // Building the description does not settle it; only the reply does, so the reflection still has
  // something to send.
  EXPECT_TRUE(Ask(*ptc, kVepEvOptimised));
  Answer(*ptc, kPTPAR, "1|");
  EXPECT_FALSE(ptc->ParPending());

  Seconds(10);  // the setpoint's exchange stores mode and value
  auto val = ptc_test::Build(*ptc);
  EXPECT_EQ(val.Cmd, kPTVAL);
  EXPECT_EQ(val.Data.substr(0, 4), "2\t0\t");  // the setpoint's command kind, its value
  EXPECT_EQ(val.Arg.substr(val.Arg.size() - 6), "||100|");  // no ack, every slot free
  Answer(*ptc, kPTVAL, "1|");
  // The follow-up question is needed here, because a commandable reflection answers yes to the
  // optimised one even when nothing has changed.
  EXPECT_FALSE(Ask(*ptc, kVepEvFollowUp));  // nothing new

  Set(sp, kSpPropSetPoint, 1);
  Seconds(10);
  EXPECT_TRUE(Ask(*ptc, kVepEvFollowUp));
  val = ptc_test::Build(*ptc);
  EXPECT_EQ(val.Data.substr(0, 4), "2\t1\t");
  // Code 10 asks for the description again.
  Answer(*ptc, kPTVAL, "10|");
  EXPECT_EQ(ptc_test::Build(*ptc).Cmd, kPTPAR);
}

TEST_F(Reflections, ImmediateCommandIsAppliedAndAcknowledged) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Reflect<TNodPTC_Digital>(sp, kClassIdPtcDigital);
  Describe(ptc);
  // Each CAN stands for one empty field, so the "1" ended by a TAB is field 4, the one the kind
  // reads.
  Command(ptc, 17, kCan + kCan + kCan + "1\t\r");
  EXPECT_EQ(ptc->CmdAck(), 17);
  ASSERT_EQ(customer.calls.size(), 1u);
  // An immediate command asks for an early exchange so that its acknowledgement does not wait. The
  // exact comparison works because the injected clock does not move in between.
  EXPECT_EQ(customer.calls[0], UTCNow() + 60);
  Seconds(10);
  EXPECT_TRUE(sp->SetPoint());
  EXPECT_EQ(sp->UserIdentity(), kSpUserDataCenter);
  const auto val = ptc_test::Build(*ptc);
  EXPECT_NE(val.Arg.find("|PTCK17|"), std::string::npos) << val.Arg;
  // Building the report put the key into Arg and reset the acknowledgement, so it is not repeated.
  EXPECT_EQ(ptc->CmdAck(), 0);
}

TEST_F(Reflections, CommandToANonCommandableReflectionIsRefused) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Reflect<TNodPTC_Digital>(sp, kClassIdPtcDigital, false);
  EXPECT_EQ(ptc->PTInfo() & kPtcCommandableBit, 0u);
  Describe(ptc);
  Command(ptc, 9, kCan + kCan + kCan + "1\t\r");
  // The refusal is the id negated. It is decided by the cleared commandable bit, before the kind
  // sees the body.
  EXPECT_EQ(ptc->CmdAck(), -9);
  Seconds(10);
  EXPECT_FALSE(sp->SetPoint());
  EXPECT_NE(ptc_test::Build(*ptc).Arg.find("|PTCK-9|"), std::string::npos);
}

TEST_F(Reflections, PlannedCommandRunsAtItsDateAndSurvivesARestart) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Reflect<TNodPTC_Digital>(sp, kClassIdPtcDigital);
  Describe(ptc);
  const int32_t due = UTCNow() + 120;
  Command(ptc, 21, kCan + kCan + kCan + "1\t\r", TimeToCompactText(due));
  EXPECT_EQ(ptc->CmdAck(), 21);
  EXPECT_TRUE(customer.calls.empty());  // only an immediate command calls back
  EXPECT_EQ(ptc->Slots().CountPlanned(), 1);

  // The stored command state brings the planned command back.
  TVODRecord stored;
  ASSERT_TRUE(ptc->GetProperty(kPtcPropData, stored));
  // The test keeps its own copy of the block, so what is loaded later cannot depend on the slots
  // cleared next.
  const std::string block(ValueAsBLOB(stored)->View());
  // Clearing plays the restart. Without it the count of 1 below would prove nothing about loading.
  ptc->Slots().ClearPlanned();
  TBuffer buffer;
  buffer.AppendStr(block);
  TVODRecord back;
  MakeValueBLOB(back, &buffer);
  ASSERT_TRUE(ptc->SetProperty(kPtcPropData, back));
  EXPECT_EQ(ptc->Slots().CountPlanned(), 1);

  // The command is due after 120 seconds: at 100 it must still wait, at 130 it must have run.
  Seconds(100);
  EXPECT_FALSE(sp->SetPoint());
  Seconds(30);
  EXPECT_TRUE(sp->SetPoint());
  EXPECT_EQ(ptc->Slots().CountPlanned(), 0);
}

TEST_F(Reflections, CommandFieldRulesOfEachKind) {
  auto* d = Make<TNodRessSetPointDigital>();
  auto* pd = Reflect<TNodPTC_Digital>(d, kClassIdPtcDigital);
  auto* a = Make<TNodRessSetPointAnalog>();
  auto* pa = Reflect<TNodPTC_Analog>(a, kClassIdPtcAnalog);
  auto* t = Make<TNodRessSetPointString>();
  auto* pt = Reflect<TNodPTC_Text>(t, kClassIdPtcText);
  ASSERT_NE(pd, nullptr);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pt, nullptr);
  for (TNodPTC* ptc : {static_cast<TNodPTC*>(pd), static_cast<TNodPTC*>(pa),
                       static_cast<TNodPTC*>(pt)}) {
    Describe(ptc);
  }
  const std::string pre = kCan + kCan + kCan;
  struct Case {
    const char* what;
    TNodPTC* ptc;
    std::string body;
    bool accepted;
    std::string text;  // the slot's command text when accepted
  } cases[] = {
      {"digital on", pd, pre + "1\t\r", true, "ON"},
      {"digital without field 4", pd, pre + "\r", false, ""},
      {"digital field 4 not ended by a tab", pd, pre + "1", false, ""},
      {"analog", pa, pre + "21,5\t", true, "21,5"},
      {"analog field 4 not ended", pa, pre + "21,5", false, ""},
      {"text cut to 63", pt, pre + std::string(70, 'x') + "\t", true, std::string(63, 'x')},
      {"text without field 4", pt, "a\tb\t", false, ""},
  };
  int32_t id = 100;
  int32_t date = UTCNow() + 1000;
  for (const Case& c : cases) {
    ++id;
    // Every case gets a date of its own, the first being 1001 seconds ahead, so the slot search
    // below finds this case's command and no earlier one.
    ++date;
    Command(c.ptc, id, c.body, TimeToCompactText(date));
    EXPECT_EQ(c.ptc->CmdAck(), c.accepted ? id : -id) << c.what;
    int planned = 0;
    for (int s = 2; s <= 100; ++s) {
      if (c.ptc->Slots().Date(s) != date) continue;
      ++planned;
      EXPECT_EQ(c.ptc->CommandText(s), c.text) << c.what;
    }
    EXPECT_EQ(planned, c.accepted ? 1 : 0) << c.what;
    ptc_test::Build(*c.ptc);  // the acknowledgement leaves
  }
  // MaxLength below 63 cuts the stored text further.
  pt->ConfigureText(10);
  Describe(pt);  // MaxLength is part of the description
  Command(pt, 300, pre + std::string(40, 'y') + "\t", TimeToCompactText(date + 5));
  EXPECT_EQ(pt->CmdAck(), 300);
  // Without this flag the test would pass when no slot has the date, since the text comparison
  // would never run.
  bool seen = false;
  for (int s = 2; s <= 100; ++s) {
    if (pt->Slots().Date(s) == date + 5) {
      EXPECT_EQ(pt->CommandText(s), std::string(10, 'y'));
      seen = true;
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(Reflections, CancellationAndCommandsOutsideModesZeroToNine) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Reflect<TNodPTC_Digital>(sp, kClassIdPtcDigital);
  Describe(ptc);
  const std::string date = TimeToCompactText(UTCNow() + 500);
  Command(ptc, 5, kCan + kCan + kCan + "1\t", date);
  // The "!" turns the date into a cancellation, which finds the planned command by its date and
  // not by its id. The acknowledgement carries the cancelling id, 6. The body is ignored but must
  // not be empty, because a reply without data is not read as a command.
  Command(ptc, 6, "x", "!" + date);
  EXPECT_EQ(ptc->CmdAck(), 6);
  EXPECT_EQ(ptc->Slots().CountPlanned(), 0);
  // The date no longer matches a planned command, so the same cancellation is now refused.
  Command(ptc, 7, "x", "!" + date);
  EXPECT_EQ(ptc->CmdAck(), -7);
}

TEST_F(Reflections, JournalEventsAreSentAndARefusalDoesNotBlockTheValues) {
  auto* r = NewRess();
  Set(r, kRessPropPTClass, kClassIdPtcEtat);
  auto* ptc = NodCast<TNodPTC_Etat>(r->PTChild());
  ASSERT_NE(ptc, nullptr);
  Set(ptc, kPtcPropSend, 1);
  Describe(ptc);
  Seconds(2);
  ASSERT_TRUE(r->NewJournalEntry(1, "Boom", false));
  EXPECT_TRUE(Ask(*ptc, kVepEvFollowUp));
  auto events = ptc_test::Build(*ptc);
  ASSERT_EQ(events.Cmd, 8);
  EXPECT_NE(events.Data.find("\t1\t" + kCan + "Boom\t"), std::string::npos) << events.Data;
  // Each event line ends in CR, and one more CR closes the batch.
  EXPECT_EQ(events.Data.back(), '\r');
  // A failure sends them again; a refusal does not, and the value goes.
  Answer(*ptc, 8, "15|");
  // Code 15 leaves the delivered time where it was, so the same batch is built again.
  EXPECT_EQ(ptc_test::Build(*ptc).Cmd, 8);
  Answer(*ptc, 8, "2|");
  EXPECT_EQ(ptc_test::Build(*ptc).Cmd, kPTVAL);
  // Accepted events are not sent again either.
  Seconds(2);
  // The clock has to move first: events dated no later than the last delivered one are skipped, so
  // an entry in the same second as "Boom" would not be sent.
  ASSERT_TRUE(r->NewJournalEntry(1, "Again", false));
  events = ptc_test::Build(*ptc);
  ASSERT_EQ(events.Cmd, 8);
  EXPECT_EQ(events.Data.find("Boom"), std::string::npos) << events.Data;
  Answer(*ptc, 8, "1|");
  EXPECT_EQ(ptc_test::Build(*ptc).Cmd, kPTVAL);
}

TEST_F(Reflections, StateReflectionSendsOnlyOnChange) {
  auto* r = NewRess();
  Set(r, kRessPropPTClass, kClassIdPtcEtat);
  auto* ptc = NodCast<TNodPTC_Etat>(r->PTChild());
  ASSERT_NE(ptc, nullptr);
  Set(ptc, kPtcPropSend, 1);
  Describe(ptc);
  Seconds(10);
  auto val = ptc_test::Build(*ptc);
  ASSERT_EQ(val.Cmd, kPTVAL);
  EXPECT_EQ(val.Data.substr(0, 8), "1\tOFF\t0\t");
  Answer(*ptc, kPTVAL, "1|");
  Seconds(30);  // three checks, nothing changed
  EXPECT_FALSE(Ask(*ptc, kVepEvFollowUp));
  r->condition = true;
  // The reflection looks at its resource every ten seconds, so twelve are enough for one check to
  // see the change.
  Seconds(12);
  EXPECT_TRUE(Ask(*ptc, kVepEvFollowUp));
  val = ptc_test::Build(*ptc);
  EXPECT_EQ(val.Data.substr(0, 5), "1\tON\t");
  // The state reflection takes no command.
  Answer(*ptc, kPTVAL, "1|", "PTCK4|", kCan + kCan + kCan + "1\t");
  // The command is read because it came with an accepted value report, and the negative id reports
  // the refusal.
  EXPECT_EQ(ptc->CmdAck(), -4);
}

}  // namespace
