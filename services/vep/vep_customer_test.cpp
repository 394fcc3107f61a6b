// The customer against this station's own server, in one process: a digital
// setpoint's reflection is published as a shared point of the unit named by
// the station's serial, its value follows, a command prepared on the server
// is applied by the setpoint and confirmed. Then the schedule, the session
// rules and the failures, with channels that answer what the test says.
#include "services/vep/vep_customer.h"

#include <gtest/gtest.h>

#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/setpoint.h"
#include "services/reflections/ptc_kinds.h"
#include "kernel/lib/number_text.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_unit.h"

namespace {

constexpr uint32_t kCustomerSerial = 4242;

// The server side: one unit, as the VDC server's directory would give it.
class OneUnit : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession& session, const VepRecord& request) override {
    vids.push_back(session.VID);
    return unit.Identify(request, UTCNow());
  }
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    return unit.HandleRecord(request, reply, nullptr);
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    return unit.EndExchange(reply);
  }
  TVepUnit unit{kCustomerSerial};
  std::vector<uint32_t> vids;
};

std::vector<uint8_t> HeaderWithSerial(uint32_t serial) {
  std::vector<uint8_t> header(52, 0);
  for (int i = 0; i < 4; ++i) header[size_t(24 + i)] = uint8_t(serial >> (8 * i));
  return header;
}

class CustomerToServer : public outputs_test::OutputsFixture {
 protected:
  void SetUp() override {
    RegisterReflectionClasses();
    OutputsFixture::SetUp();
    // This test's customer, in place of the folder's own when the tree made
    // one.
    customer.Install();
    customer.HardwareHeader = HeaderWithSerial(kCustomerSerial);
  }

  // Runs the customer's once-a-second step and every request of the
  // session it starts through the server; the number of requests posted.
  int Session(uint8_t mode) {
    customer.RequestMode(mode);
    customer.Step(UTCNow(), UptimeSecs());
    int posts = 0;
    while (customer.TakeConnectRequest() && posts < 20) {
      customer.ConnectionOpened(UptimeSecs());
      const std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
      TBuffer reply;
      ++posts;
      if (!VepServeExchange(body, sessions, server, uint32_t(UptimeSecs()), UTCNow(), reply)) {
        customer.ConnectionClosed(UptimeSecs());
        customer.Step(UTCNow(), UptimeSecs());
        continue;
      }
      customer.ReplyReceived(reply.View(), UTCNow(), UptimeSecs());
    }
    return posts;
  }

  TNodPTC_Digital* Publish(TNodRessSetPointDigital* sp, bool commandable) {
    Set(sp, kRessPropPTClass, kClassIdPtcDigital);
    auto* ptc = NodCast<TNodPTC_Digital>(sp->PTChild());
    if (ptc == nullptr) return nullptr;
    TVODRecord on;
    MakeValueBoolean(on, commandable);
    ptc->SetValue(on);
    Set(ptc, kPtcPropSend, 1);
    return ptc;
  }

  TVepCustomer customer;
  TVACSessionTable sessions;
  OneUnit server;
};

TEST_F(CustomerToServer, PointIsPublishedFollowedAndCommanded) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Publish(sp, true);
  ASSERT_NE(ptc, nullptr);
  ASSERT_EQ(customer.ChannelCount(), 1u);
  Seconds(10);  // the setpoint's first exchange

  EXPECT_EQ(Session(kVepModeOptimised), 2);  // the description, then the value
  EXPECT_EQ(customer.LastResult(), 1);
  ASSERT_FALSE(server.vids.empty());
  EXPECT_EQ(server.vids[0], kCustomerSerial);
  TSharedPoint* point = server.unit.FindPoint(ptc->PointKey());
  ASSERT_NE(point, nullptr);
  EXPECT_TRUE(point->Commandable());
  EXPECT_EQ(point->Prop(41), "0");

  Set(sp, kSpPropSetPoint, 1);
  Seconds(10);
  Session(kVepModeOptimised);
  EXPECT_EQ(point->Prop(41), "1");

  // An operator of the server sends 0: the command leaves with the reply to
  // the value report (a commandable point always reports), the station
  // accepts it and its acknowledgement follows in the same session, which
  // confirms the command on the server. The setpoint takes it at its next
  // exchange and reports its new value at the one after.
  ASSERT_TRUE(point->SetProp(43, "0"));
  point->RequestSend();
  // The value report with the command, the one with its acknowledgement,
  // and the one asked for by the acknowledgement's call-back.
  EXPECT_LE(Session(kVepModeOptimised), 3);
  EXPECT_EQ(point->CmdState(), kPtsCmdConfirmed);
  EXPECT_EQ(ptc->CmdAck(), 0);
  EXPECT_TRUE(sp->SetPoint());
  Seconds(10);
  EXPECT_FALSE(sp->SetPoint());
  EXPECT_EQ(sp->UserIdentity(), kSpUserDataCenter);
  Seconds(12);
  Session(kVepModeOptimised);
  EXPECT_EQ(point->Prop(41), "0");
}

TEST_F(CustomerToServer, CommandToANonCommandablePointIsRefusedAndTheServerSaysSo) {
  auto* sp = Make<TNodRessSetPointDigital>();
  auto* ptc = Publish(sp, false);
  Seconds(10);
  Session(kVepModeOptimised);
  TSharedPoint* point = server.unit.FindPoint(ptc->PointKey());
  ASSERT_NE(point, nullptr);
  EXPECT_FALSE(point->Commandable());
  // The server's own page would not offer it; a command forced anyway is
  // refused by the station.
  point->SetProp(43, "0");
  point->RequestSend();
  Set(sp, kSpPropSetPoint, 1);  // a value to report, whose reply carries the command
  Seconds(10);
  Session(kVepModeOptimised);
  // The refusal (-id) is echoed: the server does not take it for its key.
  EXPECT_EQ(point->CmdState(), kPtsCmdError);
  Seconds(10);
  EXPECT_TRUE(sp->SetPoint());
}

// ---------------------------------------------------------------------------
// Session rules, with channels that answer what the test sets.

class FakeChannel final : public TVepChannel {
 public:
  bool HandleVepEvent(VepClientEvent& event) override {
    asked.push_back(event.Kind);
    event.ClientClass = kVepClassPoint;
    switch (event.Kind) {
      case kVepEvOptimised: return has_data;
      case kVepEvFollowUp: return more;
      case kVepEvUrgent: return urgent;
      case kVepEvBuild:
        event.Record->Cmd = 7;
        event.Record->Arg = "X|";
        built++;
        return true;
      case kVepEvResponse: answered++; return true;
      default: return false;
    }
  }
  bool has_data = true, more = false, urgent = false;
  int built = 0, answered = 0;
  std::vector<uint8_t> asked;
};

class CustomerRules : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    customer.HardwareHeader = HeaderWithSerial(kCustomerSerial);
  }
  void TearDown() override { KernelClock().SetSource(nullptr); }
  void Advance(int secs) {
    for (int i = 0; i < secs; ++i) {
      clock.Advance(1000);
      ClockTick();
      customer.Step(UTCNow(), UptimeSecs());
    }
  }
  // The reply a server gives: a VID of the status, one answer per channel.
  static std::string Reply(uint8_t status, const std::string& body) {
    TBuffer out;
    VepRecord vid;
    vid.ID = "ID0";
    vid.Cmd = 2;
    vid.St = IntToText(status) + "|20260101000000|KEY000000001|";
    out.AppendVepTag(vid);
    TVepBodyReader reader(body);
    VepRecord r;
    TBuffer d;
    while (reader.Next(r, d)) {
      if (r.Cmd == 2) continue;
      VepRecord a;
      a.ID = r.ID;
      a.Cmd = r.Cmd;
      a.St = "1|";
      out.AppendVepTag(a);
    }
    return std::string(out.View());
  }

  TManualClockSource clock;
  TVepCustomer customer;
};

TEST_F(CustomerRules, NoSessionWhileNoChannelEverRegistered) {
  customer.RequestMode(kVepModeRendezvous);
  Advance(3);
  EXPECT_EQ(customer.State(), kVepCustIdle);
  EXPECT_FALSE(customer.TakeConnectRequest());
  FakeChannel c;
  customer.RegisterChannel(true, c);
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  EXPECT_TRUE(customer.TakeConnectRequest());
}

TEST_F(CustomerRules, ASwitchedOffCustomerTakesNoChannelButLetsOneGo) {
  FakeChannel a, b;
  ASSERT_TRUE(customer.RegisterChannel(true, a));
  customer.SetActive(false);
  EXPECT_FALSE(customer.RegisterChannel(true, b));
  // A channel that goes away while the customer is off is forgotten.
  EXPECT_TRUE(customer.RegisterChannel(false, a));
  EXPECT_EQ(customer.Channel(1), nullptr);
  customer.SetActive(true);
  ASSERT_TRUE(customer.RegisterChannel(true, b));
  EXPECT_EQ(customer.Channel(1), &b);  // the freed slot is taken again
}

TEST_F(CustomerRules, FifteenChannelsGoInTwoRequestsOfOneSession) {
  std::vector<FakeChannel> channels(15);
  for (auto& c : channels) customer.RegisterChannel(true, c);
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  ASSERT_TRUE(customer.TakeConnectRequest());
  customer.ConnectionOpened(UptimeSecs());
  std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
  int built = 0;
  for (auto& c : channels) built += c.built;
  EXPECT_EQ(built, 10);
  EXPECT_TRUE(customer.ReplyReceived(Reply(1, body), UTCNow(), UptimeSecs()));
  ASSERT_TRUE(customer.TakeConnectRequest());
  customer.ConnectionOpened(UptimeSecs());
  body = customer.BuildBody(UTCNow(), UptimeSecs());
  // The second request carries the session key the first reply gave.
  EXPECT_NE(body.find("|KEY000000001"), std::string::npos);
  EXPECT_FALSE(customer.ReplyReceived(Reply(1, body), UTCNow(), UptimeSecs()));
  for (auto& c : channels) {
    EXPECT_EQ(c.built, 1);
    EXPECT_EQ(c.answered, 1);
  }
  EXPECT_EQ(customer.State(), kVepCustIdle);
  EXPECT_EQ(customer.LastResult(), 1);
  EXPECT_EQ(customer.ExchangeCount(), 2);
}

TEST_F(CustomerRules, VidStatusOtherThanOneFailsAndAttemptsAreRetried) {
  FakeChannel c;
  customer.RegisterChannel(true, c);
  customer.Settings.Tenta = 2;
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(customer.TakeConnectRequest()) << attempt;
    EXPECT_EQ(customer.Attempt(), attempt);
    customer.ConnectionOpened(UptimeSecs());
    const std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
    EXPECT_FALSE(customer.ReplyReceived(Reply(11, body), UTCNow(), UptimeSecs()));
  }
  EXPECT_FALSE(customer.TakeConnectRequest());
  EXPECT_EQ(customer.LastResult(), 2);
  EXPECT_EQ(customer.FaultCode(), kVepFaultFailed);
  EXPECT_EQ(customer.ErrorCount(), 2);
  EXPECT_TRUE(customer.TakeFailedNotice());
}

TEST_F(CustomerRules, ConnectionCutBeforeTheReplyIsTriedAgainThenGivenUp) {
  FakeChannel c;
  customer.RegisterChannel(true, c);
  customer.Settings.Tenta = 2;
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(customer.TakeConnectRequest()) << attempt;
    customer.ConnectionOpened(UptimeSecs());
    customer.BuildBody(UTCNow(), UptimeSecs());
    customer.ConnectionClosed(UptimeSecs());
    // Each attempt's channels hear that the session ended.
    EXPECT_EQ(std::count(c.asked.begin(), c.asked.end(), kVepEvEnded), attempt);
  }
  EXPECT_FALSE(customer.TakeConnectRequest());
  EXPECT_EQ(customer.LastResult(), 2);
  EXPECT_EQ(customer.FaultCode(), kVepFaultFailed);
  EXPECT_EQ(customer.ExchangeCount(), 0);
  // A close after the reply was read fails nothing.
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  ASSERT_TRUE(customer.TakeConnectRequest());
  customer.ConnectionOpened(UptimeSecs());
  const std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
  EXPECT_FALSE(customer.ReplyReceived(Reply(1, body), UTCNow(), UptimeSecs()));
  customer.ConnectionClosed(UptimeSecs());
  EXPECT_EQ(customer.LastResult(), 1);
  EXPECT_EQ(customer.ErrorCount(), 2);
}

TEST_F(CustomerRules, SessionLongerThanDelayCnxMaxEndsWithSeven) {
  FakeChannel c;
  customer.RegisterChannel(true, c);
  customer.Settings.Tenta = 1;
  customer.Settings.DelayCnxMax = 30;
  customer.RequestMode(kVepModeOptimised);
  Advance(1);
  ASSERT_TRUE(customer.TakeConnectRequest());
  customer.ConnectionOpened(UptimeSecs());
  customer.BuildBody(UTCNow(), UptimeSecs());
  Advance(29);
  EXPECT_EQ(customer.State(), kVepCustExchange);
  Advance(1);
  EXPECT_EQ(customer.State(), kVepCustIdle);
  EXPECT_EQ(customer.LastResult(), 2);
  EXPECT_EQ(customer.ErrorCount(), 1);
}

TEST_F(CustomerRules, HigherModeIsKeptAndTheMinuteCheckAsksOnlyForUrgentData) {
  customer.RequestMode(kVepModeOptimised);
  customer.RequestMode(kVepModeAll);
  customer.RequestMode(kVepModeOptimised);
  EXPECT_EQ(customer.PendingMode(), kVepModeAll);

  TVepCustomer quiet;
  quiet.Settings.TopPeriod = 0;
  FakeChannel c;
  quiet.RegisterChannel(true, c);
  for (int i = 0; i < 125; ++i) {
    clock.Advance(1000);
    ClockTick();
    quiet.Step(UTCNow(), UptimeSecs());
  }
  // Every minute: only the urgent question, no session.
  EXPECT_GE(std::count(c.asked.begin(), c.asked.end(), kVepEvUrgent), 2);
  EXPECT_EQ(c.built, 0);
  c.urgent = true;
  for (int i = 0; i < 60 && !quiet.TakeConnectRequest(); ++i) {
    clock.Advance(1000);
    ClockTick();
    quiet.Step(UTCNow(), UptimeSecs());
  }
  EXPECT_EQ(quiet.Mode(), kVepModeMinute);
  EXPECT_EQ(quiet.State(), kVepCustExchange);
}

TEST_F(CustomerRules, HourlyTopFallsDueAtEveryFullLocalHour) {
  FakeChannel c;
  c.has_data = false;  // tops ask, nobody answers: no connection
  customer.RegisterChannel(true, c);
  Advance(1);  // the first step takes the current period
  c.asked.clear();
  const int32_t local = LocalNow();
  const int32_t to_hour = 3600 - local % 3600;
  Advance(to_hour - 1);
  EXPECT_EQ(std::count(c.asked.begin(), c.asked.end(), kVepEvOptimised), 0);
  Advance(1);
  EXPECT_EQ(LocalNow() % 3600, 0);
  EXPECT_EQ(std::count(c.asked.begin(), c.asked.end(), kVepEvOptimised), 1);
  Advance(3600);
  EXPECT_EQ(std::count(c.asked.begin(), c.asked.end(), kVepEvOptimised), 2);
}

// The records of a body, in order.
std::vector<VepRecord> RecordsOf(const std::string& body, std::vector<std::string>* data = nullptr) {
  std::vector<VepRecord> out;
  TVepBodyReader reader(body);
  VepRecord r;
  TBuffer d;
  while (reader.Next(r, d)) {
    out.push_back(r);
    if (data != nullptr) data->push_back(std::string(d.View()));
  }
  return out;
}

// The rendezvous poll: one record of its own under its own ID with the
// station's birth text, no VID, the connection not kept alive; the
// server's 1 asks for a call now, 2 says there is nothing to do, anything
// else fails the poll. Its period code schedules it.
TEST_F(CustomerRules, RendezvousPollIsOneRecordAndItsAnswerDecidesTheCall) {
  FakeChannel c;
  c.has_data = false;
  customer.RegisterChannel(true, c);
  customer.Settings.TopPeriod = 0;
  customer.Settings.Tenta = 1;
  customer.Settings.RendezvousPeriod = 7;  // every minute
  for (int i = 0; i < 5 && !customer.TakeConnectRequest(); ++i) Advance(1);
  ASSERT_EQ(customer.Mode(), kVepModeRendezvous);
  EXPECT_EQ(customer.RequestHead().find("Keep-Alive"), std::string::npos);
  customer.ConnectionOpened(UptimeSecs());
  const std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
  const std::vector<VepRecord> records = RecordsOf(body);
  ASSERT_EQ(records.size(), 1u) << body;
  EXPECT_EQ(records[0].ID, "IDVRV");
  EXPECT_EQ(records[0].Cmd, 16);
  EXPECT_EQ(records[0].Arg.size(), 124u);
  EXPECT_TRUE(records[0].St.empty());

  struct Case {
    const char* st;
    uint8_t result;
    bool call;
  } cases[] = {{"1|", 1, true}, {"2|", 1, false}, {"5|", 2, false}};
  bool first = true;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.st);
    if (!first) {
      customer.RequestMode(kVepModeRendezvous);
      Advance(1);
      ASSERT_TRUE(customer.TakeConnectRequest());
      customer.ConnectionOpened(UptimeSecs());
      customer.BuildBody(UTCNow(), UptimeSecs());
    }
    first = false;
    TBuffer reply;
    VepRecord vrv;
    vrv.ID = "IDVRV";
    vrv.Cmd = 16;
    vrv.St = k.st;
    reply.AppendVepTag(vrv);
    EXPECT_FALSE(customer.ReplyReceived(reply.View(), UTCNow(), UptimeSecs()));
    EXPECT_EQ(customer.LastResult(), k.result);
    EXPECT_EQ(customer.NextCall() != 0, k.call);
    Advance(1);  // a call asked for starts now (and finds nothing to send)
    EXPECT_EQ(customer.NextCall(), 0);
  }
}

// A channel of a given class that takes part in a synchronisation.
class SyncChannel final : public TVepChannel {
 public:
  SyncChannel(uint8_t cls, std::string arg) : cls_(cls), arg_(std::move(arg)) {}
  bool HandleVepEvent(VepClientEvent& event) override {
    event.ClientClass = cls_;
    if (event.Kind == kVepEvDeclare && event.Record != nullptr) {
      event.Record->Arg = arg_;
      return true;
    }
    return false;
  }

 private:
  uint8_t cls_;
  std::string arg_;
};

// A structure synchronisation: each channel's descriptor goes in the list
// of its class (VCASyn, PTSyn) after the VID, and a failed attempt sends the
// lists again; once the centre identified the station they are gone.
TEST_F(CustomerRules, StructureSynchronisationListsEachChannelByItsClass) {
  SyncChannel table(kVepClassRecordTable, "VCIAAAA|5|"), point(kVepClassPoint, "P1|720|");
  SyncChannel other(kVepClassPoint, "P2|721|");
  customer.RegisterChannel(true, table);
  customer.RegisterChannel(true, point);
  customer.RegisterChannel(true, other);
  customer.Settings.Tenta = 2;
  customer.RequestMode(kVepModeSync);
  Advance(1);
  EXPECT_EQ(customer.SendList().size(), 3u);
  for (uint8_t status : {11, 1}) {
    SCOPED_TRACE(int(status));
    ASSERT_TRUE(customer.TakeConnectRequest());
    customer.ConnectionOpened(UptimeSecs());
    const std::string body = customer.BuildBody(UTCNow(), UptimeSecs());
    std::vector<std::string> data;
    const std::vector<VepRecord> records = RecordsOf(body, &data);
    ASSERT_EQ(records.size(), 3u) << body;
    EXPECT_EQ(records[0].Cmd, 2);
    EXPECT_EQ(records[1].ID, "ID2");
    EXPECT_EQ(records[1].Cmd, 9);
    EXPECT_EQ(data[1], "VCIAAAA|5|\r");
    EXPECT_EQ(records[2].ID, "ID3");
    EXPECT_EQ(records[2].Cmd, 5);
    EXPECT_EQ(data[2], "P1|720|\rP2|721|\r");
    customer.ReplyReceived(Reply(status, body), UTCNow(), UptimeSecs());
  }
  EXPECT_EQ(customer.LastResult(), 1);
  EXPECT_TRUE(customer.VcaSynBody().empty());
  EXPECT_TRUE(customer.PtSynBody().empty());
}

}  // namespace
