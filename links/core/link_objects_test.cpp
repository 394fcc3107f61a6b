#include "links/core/link_objects.h"

#include <gtest/gtest.h>

#include "links/core/links_test_support.h"
#include "links/core/net_monitor.h"

namespace links_test {
namespace {

// A session opened through a connection on a test network.
class LinkObjectsTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    net = AddNet();
    cnx = AddCnx(net, "Cnx1");
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    ASSERT_NE(cnx->Session(), nullptr);
    session = static_cast<TTestSocket*>(cnx->Session());
    instance = session->Instance();
    cv = static_cast<TTestCv*>(instance->Channel());
  }
  TTestNet* net = nullptr;
  TTestConnexion* cnx = nullptr;
  TTestSocket* session = nullptr;
  TMessagerie* instance = nullptr;
  TTestCv* cv = nullptr;
};

TEST_F(LinkObjectsTest, OpeningChainsTheObjectsAndReportsToTheConnection) {
  EXPECT_EQ(net->FirstCv(), cv);
  EXPECT_EQ(cv->FirstInstance(), instance);
  EXPECT_EQ(instance->FirstSocket(), session);
  EXPECT_EQ(session->Connexion(), cnx);
  EXPECT_EQ(net->LastSession(), session);
  EXPECT_EQ(cv->State(), kTeleRunning);
  EXPECT_EQ(instance->State(), kTeleRunning);
  EXPECT_EQ(cnx->Status(), kNetRun);
  EXPECT_EQ(cnx->Error(), kComOk);
  EXPECT_EQ(session->EventRecord().ProtocolNumber, 2);
  EXPECT_EQ(session->events, std::vector<int>{kTeleOpened});
  // The channel ticks its instance, which ticks its session.
  Pass();
  EXPECT_EQ(session->events.back(), kTeleTick);
}

TEST_F(LinkObjectsTest, SetStateGivesALastTickAndIgnoresTheSameState) {
  session->events.clear();
  instance->SetState(kTeleRunning);  // same state: nothing
  EXPECT_TRUE(session->events.empty());
  instance->SetState(kTeleStopped);
  // TMessagerieMono ticks its sessions on its last tick.
  EXPECT_EQ(session->events, std::vector<int>{kTeleTick});
  EXPECT_EQ(instance->State(), kTeleStopped);
}

TEST_F(LinkObjectsTest, SecondSessionOnAMonoInstanceIsBusy) {
  TCnxRequest record = cnx->Record();
  EXPECT_EQ(instance->OpenSocket(cnx, record), kComBusy);
  EXPECT_EQ(instance->OpenSocket(nullptr, record), kComErrorParam);
  EXPECT_EQ(instance->SocketCount(), 1);
}

TEST_F(LinkObjectsTest, InstanceWithoutSessionClosesAtTheNextChannelTick) {
  session->Close(kComEnd);
  EXPECT_TRUE(session->Closed());
  EXPECT_EQ(instance->FirstSocket(), nullptr);
  EXPECT_EQ(cv->FirstInstance(), instance);  // not at once
  EXPECT_EQ(cnx->Status(), kNetStop);
  EXPECT_EQ(cnx->Error(), kComEnd);
  EXPECT_EQ(net->LastSession(), nullptr);
  Pass();
  // Instance gone at the tick; the channel without instance at the next sweep.
  EXPECT_EQ(cv->FirstInstance(), nullptr);
  EXPECT_EQ(net->CvCount(), 1);
  Pass();
  EXPECT_EQ(net->CvCount(), 0);
}

TEST_F(LinkObjectsTest, InstanceCloseReasonReachesEachSessionAndTheConnection) {
  std::vector<uint8_t> seen;
  TNodConnexion::THandler handler{
      [](void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
        if (kind == kCnxEventClosed) static_cast<std::vector<uint8_t>*>(data)->push_back(record.ResultCode);
      },
      &seen};
  cnx->SetHandler(handler);
  instance->Close(kComTimeOut);
  EXPECT_EQ(seen, std::vector<uint8_t>{kComTimeOut});
  EXPECT_EQ(cnx->Error(), kComTimeOut);
  EXPECT_EQ(session->events.back(), kTeleClosing);
  EXPECT_EQ(cv->FirstInstance(), nullptr);
  // A second close does nothing.
  instance->Close(kComEnd);
  EXPECT_EQ(seen.size(), 1u);
  cnx->SetHandler({});
}

TEST_F(LinkObjectsTest, ClosedObjectsStayValidUntilTheEventEnds) {
  // The session closes its own channel from inside its tick: the caller up
  // the stack keeps a valid (closed) object, freed when the loop drains.
  session->on_tick = [](TTestSocket* s) { s->Cv()->Close(kComEnd); };
  Pass();
  EXPECT_EQ(net->CvCount(), 0);
  EXPECT_EQ(loop->DeferredCount(), 0u);
  EXPECT_EQ(cnx->Session(), nullptr);
  EXPECT_EQ(cnx->Error(), kComEnd);
}

TEST_F(LinkObjectsTest, ATickMayCloseOtherChannelsOfTheSweep) {
  // Three more channels; the first one's session closes the two after it.
  std::vector<TTestConnexion*> more;
  for (const char* name : {"Cnx2", "Cnx3", "Cnx4"}) {
    TTestConnexion* c = AddCnx(net, name);
    c->SetBoolean(true);
    c->SetStatus(kNetStart);
    more.push_back(c);
  }
  ASSERT_EQ(net->CvCount(), 4);
  auto* third = static_cast<TTestSocket*>(more[1]->Session());
  int ticks_of_fourth = 0;
  static_cast<TTestSocket*>(more[2]->Session())->on_tick = [&](TTestSocket*) {
    ++ticks_of_fourth;
  };
  session->on_tick = [&](TTestSocket*) {
    static_cast<TTestSocket*>(more[0]->Session())->Cv()->Close(kComEnd);
    third->Cv()->Close(kComEnd);
    session->on_tick = nullptr;
  };
  Pass();
  EXPECT_EQ(net->CvCount(), 2);
  EXPECT_EQ(ticks_of_fourth, 1);
}

TEST_F(LinkObjectsTest, OpenDataLinkWhileAnotherRequestRunsIsRefused) {
  TTestConnexion* second = AddCnx(net, "Cnx2");
  second->SetBoolean(true);
  second->SetStatus(kNetStart);
  auto* other = static_cast<TTestSocket*>(second->Session());
  uint8_t nested = 0xFF;
  net->on_open_socket = [&] {
    net->on_open_socket = nullptr;
    EXPECT_EQ(net->Requester(), session);
    nested = other->OpenDataLink(TCnxRequest{});
  };
  TCnxRequest record = cnx->Record();
  record.HostPort = 2121;  // no channel matches: a new one is made
  // Without a connection node the single-session instance refuses (8).
  EXPECT_EQ(session->OpenDataLink(record), kComErrorParam);
  EXPECT_EQ(nested, kComErrorUnknown);
  EXPECT_EQ(net->Requester(), nullptr);
}

TEST_F(LinkObjectsTest, SessionWithoutConnectionSendsNoNotificationAndTracesWithoutCaption) {
  net->SetMonitor(true);
  TCnxRequest record = cnx->Record();
  TMessagerie* m = TMessagerie::Create(TTestMessagerie::StaticClass(), record, cv);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->CreateSocket(TTestSocket::StaticClass(), record, nullptr), kComOk);
  TNetSocket* lone = m->FirstSocket();
  EXPECT_EQ(lone->Connexion(), nullptr);
  EXPECT_EQ(cnx->Session(), session);
  lone->Close(kComEnd);
  const TNetMonitor* ring = net->TraceRing();
  ASSERT_NE(ring, nullptr);
  bool found = false;
  for (int i = 0; i < TNetMonitor::kSlots; ++i) {
    const auto& slot = ring->Slot(i);
    const std::string_view text(slot.Text, slot.Length);
    if (slot.Used && text.find("=> Close Socket End (TestProto)") != std::string_view::npos) {
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(LinkObjectsTest, AgentChannelIdleRule) {
  // Kind 4 with WDServer 30: no traffic for more than 30 s closes the
  // protocol instances with 13; the channel itself goes at the next sweep.
  TCnxRequest record = cnx->Record();
  record.ConnectionMode = kCnxModeServerAgent;
  record.ServerIdleLimit = 30;
  auto* agent = MakeCv<TTestCv>(record, net);
  TMessagerie* m = TMessagerie::Create(TTestMessagerie::StaticClass(), record, agent);
  ASSERT_EQ(m->CreateSocket(TTestSocket::StaticClass(), record, cnx), kComOk);
  agent->SetState(kTeleRunning);
  TNetSocket* s = m->FirstSocket();
  PassSeconds(30);
  EXPECT_EQ(agent->FirstInstance(), m);
  uint8_t reason = 0;
  cnx->SetHandler({[](void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& r, int kind) {
                     if (kind == kCnxEventClosed) *static_cast<uint8_t*>(data) = r.ResultCode;
                   },
                   &reason});
  (void)s;
  PassSeconds(2);
  EXPECT_EQ(reason, kComTimeOut);
  EXPECT_EQ(net->CvCount(), 1);  // only the client channel of the fixture
  cnx->SetHandler({});
}

TEST_F(LinkObjectsTest, IdleRuleLeavesClientsAndMultiServersAlone) {
  for (uint8_t kind : {kCnxModeCustomer, kCnxModeMultiServer}) {
    TCnxRequest record = cnx->Record();
    record.ConnectionMode = kind;
    record.ServerIdleLimit = 30;
    record.HostPort = static_cast<uint16_t>(100 + kind);
    auto* channel = MakeCv<TTestCv>(record, net);
    TMessagerie* m = TMessagerie::Create(TTestMessagerie::StaticClass(), record, channel);
    ASSERT_EQ(m->CreateSocket(TTestSocket::StaticClass(), record, cnx), kComOk);
    channel->SetState(kTeleRunning);
  }
  PassSeconds(100);
  EXPECT_EQ(net->CvCount(), 3);
}

TEST_F(LinkObjectsTest, StatusLines) {
  EXPECT_EQ(cv->StatusLine(), "<Run>   Customer Out Nb.Mess:1  \tVIDUZ");
}

}  // namespace
}  // namespace links_test
