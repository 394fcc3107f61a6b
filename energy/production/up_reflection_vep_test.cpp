// A unit of production published through the station's VEP customer to
// the server's front end and sessions, in one process: its reflection is
// described and reported, and a plan sent back in the reply to a value
// report ("run for one hour, then standby") is acknowledged and rewrites
// the unit's plan at the next exchange; with the installer's switch for
// remote commands off the same plan is refused and the plan stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "energy/production/energy_production_subsystem.h"
#include "energy/production/up_ptc_test_commands.h"
#include "energy/production/up_reflection.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_unit.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_test_fixture.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_kinds.h"
#include "services/vep/vep_customer.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_test_support.h"
#include "services/vep/vep_unit.h"

namespace {

constexpr uint32_t kSerial = 4343;

// A data centre: the server's unit identifies the station and ends the
// exchange; the unit of production's point, a kind the server's shared
// points do not hold, is answered here: its description and value
// reports taken, and the pending plan command put into the reply to the
// next value report.
class CentreWithAPlan : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession&, const VepRecord& request) override {
    return unit.Identify(request, UTCNow());
  }
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    if (request.Cmd == kPTPAR) {
      ++descriptions;
      return 1;
    }
    if (request.Cmd != kPTVAL) return unit.HandleRecord(request, reply, nullptr);
    values.push_back(request.Data != nullptr ? std::string(request.Data->View()) : std::string());
    acks.push_back(StrField(request.Arg, 3, '|'));
    if (!body.empty() && reply.Data != nullptr) {
      reply.St = date + "|";
      reply.Arg = PTCKeyToText(id) + "|";
      reply.Data->Clear();
      reply.Data->AppendStr(body);
      body.clear();
    }
    return 1;
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    return unit.EndExchange(reply);
  }
  TVepUnit unit{kSerial};
  int descriptions = 0;
  int32_t id = 0;
  std::string date;  // empty: immediate
  std::string body;
  std::vector<std::string> values;  // the value reports' data
  std::vector<std::string> acks;    // the acknowledgement field of each value report
};

class UnitThroughTheCustomer : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterReflectionClasses();
    RegisterEnergyProductionClasses();
    customer.Install();
    customer.HardwareHeader.assign(52, 0);
    for (int i = 0; i < 4; ++i)
      customer.HardwareHeader[size_t(24 + i)] = uint8_t(kSerial >> (8 * i));
    unit = NodCast<TNodRessUP>(folder->CreateRessource(TNodRessUP::StaticClass(), nullptr));
    ASSERT_NE(unit, nullptr);
    plan = unit->Plan();
    ASSERT_NE(plan, nullptr);
  }

  int Session() { return vep_test::CustomerSession(customer, sessions, centre); }

  TNodPTC_UnitOfProd* Publish(bool commandable) {
    Set(unit, kRessPropPTClass, kClassIdPtcUnitOfProd);
    auto* ptc = NodCast<TNodPTC_UnitOfProd>(unit->PTChild());
    if (ptc == nullptr) return nullptr;
    TVODRecord on;
    MakeValueBoolean(on, commandable);
    ptc->SetValue(on);
    Set(ptc, kPtcPropSend, 1);
    return ptc;
  }

  // Run from now for an hour, then standby: the body's eighth field.
  std::string RunForAnHour() {
    const int32_t now = UTCNow();
    std::string out(7, '\x18');
    return out + TimeToCompactText(now) + "=2|" + TimeToCompactText(now + 3600) + "=1|\t\r";
  }

  TVepCustomer customer;
  TVACSessionTable sessions;
  CentreWithAPlan centre;
  TNodRessUP* unit = nullptr;
  TNodUPSequence* plan = nullptr;
};

TEST_F(UnitThroughTheCustomer, APlanFromTheCentreIsAcknowledgedAndRewritesThePlan) {
  auto* ptc = Publish(true);
  ASSERT_NE(ptc, nullptr);
  ASSERT_EQ(customer.ChannelCount(), 1u);
  Seconds(12);              // the unit's first exchange
  EXPECT_GE(Session(), 2);  // the description, then the value
  EXPECT_EQ(customer.LastResult(), 1);
  EXPECT_EQ(centre.descriptions, 1);
  ASSERT_FALSE(centre.values.empty());
  EXPECT_NE(centre.values.back().find("\t" + plan->Plan().Text() + "\t"), std::string::npos)
      << "the plan in force is reported";

  centre.id = 501;
  centre.body = RunForAnHour();
  const int32_t sent_at = UTCNow();
  Session();
  EXPECT_TRUE(centre.body.empty()) << "the command left with a value report";
  EXPECT_NE(std::find(centre.acks.begin(), centre.acks.end(), PTCKeyToText(501)), centre.acks.end())
      << "the station acknowledged the command";
  Seconds(11);  // the next exchange applies it
  EXPECT_EQ(plan->CurrentCommand(), kUPRun);
  EXPECT_EQ(plan->ChangeSource(), 501);
  EXPECT_EQ(plan->Plan().Entry(1).command, kUPStandby);
  EXPECT_EQ(plan->Plan().Entry(1).date, sent_at + 3600);
  Seconds(11);  // and the following one reports the new plan
  EXPECT_EQ(ptc->ReportedPlan(), plan->Plan().Text());
  Session();
  EXPECT_NE(centre.values.back().find("\t" + plan->Plan().Text() + "\t"), std::string::npos);
}

TEST_F(UnitThroughTheCustomer, WithRemoteCommandsOffThePlanIsRefused) {
  auto* ptc = Publish(false);
  ASSERT_NE(ptc, nullptr);
  Seconds(12);
  Session();
  EXPECT_EQ(centre.descriptions, 1);
  const int32_t before = plan->LastChange();
  centre.id = 502;
  centre.body = RunForAnHour();
  // Nothing changed, yet a value report leaves: the unit's run time moves.
  for (int i = 0; i < 5 && !centre.body.empty(); ++i) {
    Seconds(11);
    Session();
  }
  ASSERT_TRUE(centre.body.empty());
  Seconds(11);
  Session();
  EXPECT_NE(std::find(centre.acks.begin(), centre.acks.end(), PTCKeyToText(-502)),
            centre.acks.end())
      << "the refusal reaches the centre";
  EXPECT_EQ(plan->LastChange(), before);
  EXPECT_NE(plan->CurrentCommand(), kUPRun);
}

}  // namespace
