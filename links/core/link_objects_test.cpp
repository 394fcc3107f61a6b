#include "links/core/link_objects.h"

#include <gtest/gtest.h>

#include "links/core/links_test_support.h"
#include "links/core/net_monitor.h"
#include "links/core/one_master.h"
#include "links/core/tele_action.h"
#include "tree/core/class_registry.h"
#include "tree/groups/groups_ids.h"
#include "tree/users/user.h"
#include "tree/values/links.h"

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
  EXPECT_EQ(session->events, std::vector<TTeleEvent>{kTeleOpened});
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
  EXPECT_EQ(session->events, std::vector<TTeleEvent>{kTeleTick});
  EXPECT_EQ(instance->State(), kTeleStopped);
}

TEST_F(LinkObjectsTest, SecondSessionOnAMonoInstanceIsBusy) {
  TCnxRequest record = cnx->Record();
  EXPECT_EQ(instance->OpenSocket(cnx, record), kComBusy);
  EXPECT_EQ(instance->OpenSocket(nullptr, record), kComErrorParam);
  EXPECT_EQ(instance->SocketCount(), 1);
}

// The drivers' master rule: a closed session no longer holds the place,
// an open one does, and a master always names its connection.
TEST_F(LinkObjectsTest, OneMasterAtATimeWaitsOnlyForAnOpenSession) {
  TCnxRequest record = cnx->Record();
  EXPECT_TRUE(HasOpenSocket(*instance));
  EXPECT_EQ(OpenOneMaster(*instance, TTestSocket::StaticClass(), record, cnx), kComBusy);
  EXPECT_EQ(OpenOneMaster(*instance, TTestSocket::StaticClass(), record, nullptr), kComErrorParam);
  EXPECT_EQ(instance->SocketCount(), 1);
  session->Close(kComEnd);
  EXPECT_FALSE(HasOpenSocket(*instance));
  EXPECT_EQ(OpenOneMaster(*instance, TTestSocket::StaticClass(), record, nullptr), kComErrorParam);
  EXPECT_EQ(OpenOneMaster(*instance, TTestSocket::StaticClass(), record, cnx), kComOk);
  EXPECT_TRUE(HasOpenSocket(*instance));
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
  std::vector<TComResult> seen;
  TNodConnexion::THandler handler{
      [](void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
        if (kind == kCnxEventClosed)
          static_cast<std::vector<TComResult>*>(data)->push_back(record.ResultCode);
      },
      &seen};
  cnx->SetHandler(handler);
  instance->Close(kComTimeOut);
  EXPECT_EQ(seen, std::vector<TComResult>{kComTimeOut});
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
  TComResult nested = ComResultOf(0xFF);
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
  TComResult reason = kComOk;
  cnx->SetHandler({[](void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& r, int kind) {
                     if (kind == kCnxEventClosed) *static_cast<TComResult*>(data) = r.ResultCode;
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


// ---------------------------------------------------------------------------
// What a session serves: its remote-management action, the action's user,
// the nearest node of a class (the import/export site).

class TServedSite : public TNodFolder {
  BRIXY_NOD_CLASS(TServedSite)

 public:
  void Heard(TNod*, int) {}

 protected:
  TServedSite() = default;
};
BRIXY_NOD_CLASS_DEFINE(TServedSite, TNodFolder)

// An action whose link stands in for a connection (the tele-backup's call):
// its session serves what subscribes to the target.
class TStandInAction : public TATAction {
 public:
  bool ServesTargetSubscribers() const override { return true; }
};

// The dial-out layer's telegestion folder, as far as sessions look: the
// queued actions by id.
class TActionFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TActionFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  TATAction* FindAction(uint32_t id) override {
    for (TATAction* a : *actions)
      if (a->Id == id) return a;
    return nullptr;
  }
  std::vector<TATAction*>* actions = nullptr;

 protected:
  TActionFolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(TActionFolder, TNodTeleActionFolder)

class SessionServesTest : public LinkObjectsTest {
 protected:
  void SetUp() override {
    RegisterUserClasses();
    RegisterNodClassAs(kClassIdRessIESite, TServedSite::StaticClass());
    LinkObjectsTest::SetUp();
  }
  // An alias below parent pointing at target.
  TNodAlias* AliasTo(TNod* parent, std::string_view name, TNod* target) {
    auto* alias = NodCast<TNodAlias>(parent->AddChild(TNodAlias::StaticClass(), name, true));
    alias->SetTargetPath(target->FullPath());
    EXPECT_EQ(alias->Target(), target);
    return alias;
  }
  TNod* Add(TNod* parent, const TNodClass& cls, std::string_view name) {
    return parent->AddChild(cls, name, true);
  }
  // A session of a second connection whose record carries the action id.
  TNetSocket* SessionOfAction(int32_t action_id) {
    TTestConnexion* other = AddCnx(net, "ByAction");
    other->SetBoolean(true);
    TCnxRequest record = other->Record();
    record.ActionId = action_id;
    other->StartWithRecord(1, record);
    EXPECT_NE(other->Session(), nullptr);
    return other->Session();
  }
  // The telegestion folder, holding the actions.
  void InstallActions() {
    auto* folder = NodCast<TActionFolder>(
        Add(root.get(), TActionFolder::StaticClass(), "Telegestion"));
    ASSERT_NE(folder, nullptr);
    folder->actions = &actions;
  }
  std::vector<TATAction*> actions;
};

TEST_F(SessionServesTest, ConnectionUsersAreFoundThroughTheirAliases) {
  EXPECT_EQ(session->IESite(), nullptr);  // nobody uses the connection yet
  // A plain folder's alias has no site above it: the search goes on to what
  // subscribes to that alias; the first site found that way is the answer,
  // ahead of a site whose alias subscribed later.
  TNod* plain = Add(root.get(), TNodFolder::StaticClass(), "Plain");
  TNodAlias* relay = AliasTo(plain, "Relay", cnx);
  TNod* far_site = Add(root.get(), TServedSite::StaticClass(), "FarSite");
  AliasTo(Add(far_site, TNodFolder::StaticClass(), "Deep"), "Cnx", relay);
  TNod* near_site = Add(root.get(), TServedSite::StaticClass(), "NearSite");
  AliasTo(near_site, "Cnx", cnx);
  EXPECT_EQ(session->FindNode(TServedSite::StaticClass()), far_site);
  EXPECT_EQ(session->IESite(), far_site);
  // The relay pointed elsewhere: the site behind it no longer uses the
  // connection.
  relay->SetTargetPath(plain->FullPath());
  EXPECT_EQ(session->FindNode(TServedSite::StaticClass()), near_site);
  EXPECT_EQ(session->FindNode(TNodUser::StaticClass()), nullptr);
  // Without the action layer no action is found.
  EXPECT_EQ(session->TeleAction(), nullptr);
  EXPECT_EQ(session->ActionUser(), nullptr);
}

TEST_F(SessionServesTest, AnActionDecidesWhatTheSessionServes) {
  TNod* site = Add(root.get(), TServedSite::StaticClass(), "Site");
  AliasTo(site, "Cnx", cnx);  // ignored while the session has an action
  TNod* station = Add(root.get(), TServedSite::StaticClass(), "Station");
  TNod* user = Add(root.get(), TNodUser::StaticClass(), "Operator");
  ASSERT_NE(NodCast<TNodUser>(user), nullptr);

  TATAction call;
  call.Id = 7;
  call.Addressee = user;
  call.Target = station;
  TATAction to_folder;
  to_folder.Id = 8;
  to_folder.Addressee = site;  // not a user
  to_folder.Target = Add(root.get(), TNodFolder::StaticClass(), "Folder");
  TStandInAction assist;
  assist.Id = 9;
  TNod* called = Add(root.get(), TNodFolder::StaticClass(), "Called");
  assist.Target = called;
  actions = {&call, &to_folder, &assist};
  InstallActions();

  TNetSocket* s7 = SessionOfAction(7);
  ASSERT_NE(s7, nullptr);
  EXPECT_EQ(s7->TeleAction(), &call);
  EXPECT_EQ(s7->ActionUser(), user);
  EXPECT_EQ(s7->IESite(), station);
  s7->Close(kComEnd);

  TNetSocket* s8 = SessionOfAction(8);
  ASSERT_NE(s8, nullptr);
  EXPECT_EQ(s8->ActionUser(), nullptr);
  EXPECT_EQ(s8->IESite(), nullptr);  // the target is no site
  s8->Close(kComEnd);

  // Tele-assistance: among the called station's subscribers, depth first.
  TNodAlias* first = AliasTo(root.get(), "First", called);
  TNod* behind = Add(root.get(), TServedSite::StaticClass(), "Behind");
  // A site that subscribes to the first subscriber.
  ASSERT_TRUE(first->Subscribe(NodNoticeMethod<&TServedSite::Heard>(
      static_cast<TServedSite*>(behind))));
  TNetSocket* s9 = SessionOfAction(9);
  ASSERT_NE(s9, nullptr);
  EXPECT_EQ(s9->IESite(), behind);
  s9->Close(kComEnd);
  first->Unsubscribe(NodNoticeMethod<&TServedSite::Heard>(static_cast<TServedSite*>(behind)));

  // Id 0 or an unknown id: no action, the connection's users count again.
  EXPECT_EQ(session->TeleAction(), nullptr);
  EXPECT_EQ(session->IESite(), site);
  TNetSocket* unknown = SessionOfAction(99);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->TeleAction(), nullptr);
}

}  // namespace
}  // namespace links_test
