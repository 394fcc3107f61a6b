/*
 * Drives a connection node through its life on a test network: property writes, opening, retry,
 * time-out, closing and freeing. Two switches of that network steer the outcome: refuse_channels
 * makes an attempt fail, and connect_at_once set to false leaves the link connecting. Time moves
 * through PassSeconds, so delays and time-outs are checked on simulated seconds. Many results are
 * read straight after the call, without a pass, because status, error and session closing change
 * within the call itself. The last tests follow who receives the session events: the handler of an
 * alias, or a pass-through hook placed before it.
 */
#include "links/core/connexion.h"

#include <gtest/gtest.h>

#include "kernel/lib/text_ids.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"

namespace links_test {
namespace {

// Gives each test its own network with one connection below it. Both members are plain pointers to
// nodes of the tree, so a test that frees cnx must not use it afterwards.
class ConnexionTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    net = AddNet();
    cnx = AddCnx(net, "Cnx1");
  }
  // Goes through SetProperty with a numbered property, the path on which the limits checked by
  // WritesAreClamped apply.
  void Write(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    cnx->SetProperty(index, rec);
  }
  int32_t Read(int32_t index) {
    TVODRecord rec;
    cnx->GetProperty(index, rec);
    return ValueAsLong(rec);
  }
  TTestNet* net = nullptr;
  TTestConnexion* cnx = nullptr;
};

TEST_F(ConnexionTest, DefaultsAndTitle) {
  EXPECT_EQ(cnx->Title(), "Cnx1");
  EXPECT_EQ(cnx->TentaTempo(), 2);
  EXPECT_EQ(cnx->Record().ProtocolNumber, 2);
  EXPECT_EQ(cnx->Record().ConnectionMode, kCnxModeCustomer);
  EXPECT_EQ(cnx->GetCaption(), "Net1.Cnx1");
  // A connection below its network has no "Net" property.
  EXPECT_EQ(cnx->PropertyNode(kCnxPropNet), nullptr);
  EXPECT_NE(cnx->PropertyNode(kCnxPropDomain), nullptr);
  EXPECT_EQ(cnx->Domain(), root.get());
}

TEST_F(ConnexionTest, WritesAreClamped) {
  // An unknown protocol number is not cut to the nearest limit as the values below are: 200
  // becomes 0.
  Write(kCnxPropProtocol, 200);
  EXPECT_EQ(cnx->Record().ProtocolNumber, 0);
  Write(kCnxPropKind, 7);
  EXPECT_EQ(cnx->Record().ConnectionMode, kCnxModeServerAgent);
  // The retry delay stays within 1 to 86400 seconds, so 0 becomes 1 and 100000 becomes one day.
  Write(kCnxPropTentaTempo, 0);
  EXPECT_EQ(cnx->TentaTempo(), 1);
  Write(kCnxPropTentaTempo, 100000);
  EXPECT_EQ(cnx->TentaTempo(), 86400);
  Write(kCnxPropWaitDelay, 5000);
  EXPECT_EQ(cnx->WaitDelay(), 3600);
  Write(kCnxPropWDServer, -5);
  EXPECT_EQ(cnx->Record().ServerIdleLimit, 0);
  Write(kCnxPropProtocolMode, 9);
  EXPECT_EQ(cnx->Record().ProtocolMode, 2);
}

TEST_F(ConnexionTest, PasswordIsWriteOnly) {
  TVODRecord rec;
  MakeValueString(rec, "a-very-long-password");
  cnx->SetProperty(kCnxPropPSW, rec);
  EXPECT_EQ(cnx->Record().Password, "a-very-long-pas");  // cut to 15
  TVODRecord out;
  // The read itself succeeds and gives an empty text, so a reader cannot tell from it whether a
  // password is stored.
  ASSERT_TRUE(cnx->GetProperty(kCnxPropPSW, out));
  EXPECT_EQ(ValueAsText(out), "");
  // Reading gives the stored text only while the tree is saving, which lets a saved tree keep the
  // password. The flag is cleared right after the read.
  root->SetSaving(true);
  cnx->GetProperty(kCnxPropPSW, out);
  root->SetSaving(false);
  EXPECT_EQ(ValueAsText(out), "a-very-long-pas");
}

TEST_F(ConnexionTest, StatusOneOnADisabledConnectionGivesDisabled) {
  // The connection's own value is still false, so the request to start ends at once with Status
  // back at stop.
  cnx->SetStatus(kNetStart);
  EXPECT_EQ(cnx->Error(), kComDisabled);
  EXPECT_EQ(cnx->Status(), kNetStop);
}

TEST_F(ConnexionTest, AutoStartTriesAfterTentaTempoAndRetries) {
  net->refuse_channels = true;
  cnx->SetBoolean(true);
  cnx->SetAutoStart(true);
  // With the default delay of 2 seconds, nothing is tried after the first second. The attempt
  // comes at the second one, is refused, and arms the same 2 seconds again.
  cnx->ArmRetry();
  PassSeconds(1);
  EXPECT_EQ(cnx->Error(), kComOk);  // no attempt yet
  PassSeconds(1);
  EXPECT_EQ(cnx->Error(), kComErrorMedia);
  EXPECT_EQ(cnx->RetryLeft(), 2);
  net->refuse_channels = false;
  PassSeconds(2);
  EXPECT_EQ(cnx->Status(), kNetRun);
  EXPECT_EQ(cnx->Error(), kComOk);
}

TEST_F(ConnexionTest, ClientStuckConnectingTimesOutAfter121Seconds) {
  net->connect_at_once = false;
  cnx->SetBoolean(true);
  cnx->SetAutoStart(true);
  cnx->SetStatus(kNetStart);
  EXPECT_EQ(cnx->Status(), kNetStart);
  EXPECT_EQ(cnx->Error(), kComWait);
  // 120 seconds is still under the 121 second limit; the 2 that follow make 122 and cross it.
  PassSeconds(120);
  EXPECT_EQ(cnx->Status(), kNetStart);
  PassSeconds(2);
  EXPECT_EQ(cnx->Status(), kNetStop);
  EXPECT_EQ(cnx->Error(), kComTimeOut);
  // AutoStart is on, so the time-out arms another attempt instead of leaving the connection
  // stopped for good.
  EXPECT_GT(cnx->RetryLeft(), 0);
}

TEST_F(ConnexionTest, ServerWaitingForItsFirstClientNeverTimesOut) {
  net->connect_at_once = false;
  TTestConnexion* server = AddCnx(net, "Srv", kCnxModeMultiServer);
  server->SetBoolean(true);
  server->SetAutoStart(true);
  server->SetStatus(kNetStart);
  // Well past the 121 seconds that would end a client's attempt.
  PassSeconds(200);
  EXPECT_EQ(server->Status(), kNetStart);
}

TEST_F(ConnexionTest, SessionClosingOnItsOwnSetsErrorAndRetries) {
  cnx->SetBoolean(true);
  cnx->SetAutoStart(true);
  cnx->SetStatus(kNetStart);
  ASSERT_NE(cnx->Session(), nullptr);
  // The close starts at the session, not at the connection, which learns of it through its session
  // event. Status, Error and the retry delay are therefore already set when Close returns.
  cnx->Session()->Close(kComTimeOut);
  EXPECT_EQ(cnx->Status(), kNetStop);
  EXPECT_EQ(cnx->Error(), kComTimeOut);
  EXPECT_EQ(cnx->RetryLeft(), 2);
  PassSeconds(3);
  EXPECT_EQ(cnx->Status(), kNetRun);
}

TEST_F(ConnexionTest, DisablingClosesTheLink) {
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  // Kept aside because the connection forgets its session on closing. The object can still be read
  // below, as no pass has run since.
  TNetSocket* s = cnx->Session();
  ASSERT_NE(s, nullptr);
  cnx->SetBoolean(false);
  EXPECT_TRUE(s->Closed());
  EXPECT_EQ(cnx->Status(), kNetStop);
}

TEST_F(ConnexionTest, FreeingAConnectionClosesItsBoundSessions) {
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  auto* s = static_cast<TTestSocket*>(cnx->Session());
  // A second session bound to the node without being held (a server's
  // accepted client).
  TMessagerie* m = TMessagerie::Create(TTestMessagerie::StaticClass(), cnx->Record(),
                                       s->Cv());
  // Passing cnx binds the new session to it. The first session stays bound too, hence the count of
  // 2.
  ASSERT_EQ(m->CreateSocket(TTestSocket::StaticClass(), cnx->Record(), cnx), kComOk);
  TNetSocket* other = m->FirstSocket();
  EXPECT_EQ(cnx->BoundSessionCount(), 2u);
  TNod::Free(cnx);
  // Both sessions are checked before Pass, since closed sessions are freed later than the event
  // that closes them.
  EXPECT_TRUE(other->Closed());
  EXPECT_TRUE(s->Closed());
  Pass();
}

// A requester's record serves its link only: when the link ends, whether
// it ran or failed, the connection has its own settings again, and a
// second request starts from them too.
TEST_F(ConnexionTest, ARequestersRecordLastsAsLongAsItsLink) {
  cnx->SetBoolean(true);
  // A copy, so changing it leaves the connection's own settings alone.
  TCnxRequest call = cnx->Record();
  call.ProtocolNumber = kProtocolTerminal;
  call.Phone = "0478000000";
  // The accepted call comes first, so the refused one also shows that the settings were restored
  // in between.
  for (bool refused : {false, true}) {
    net->refuse_channels = refused;
    cnx->StartWithRecord(0, call);
    if (!refused) {
      EXPECT_EQ(cnx->Status(), kNetRun);
      EXPECT_EQ(cnx->Record().ProtocolNumber, kProtocolTerminal);
    }
    cnx->CloseLink(kComEnd);
    EXPECT_EQ(cnx->Record().ProtocolNumber, 2) << refused;
    EXPECT_EQ(cnx->Record().Phone, "") << refused;
    EXPECT_EQ(Read(kCnxPropProtocol), 2) << refused;
  }
}

TEST_F(ConnexionTest, ProtocolChangeRedeclaresTheProtocolProperties) {
  // Number 40 lies in the protocol's range 40 to 49. Declared by hand, it serves as a marker that
  // disappears once the range is declared anew.
  cnx->DeclareProperty(40, TNodPropLong::StaticClass(), 0xB7, kTextPropDestPort);
  ASSERT_NE(cnx->PropertyNode(40), nullptr);
  cnx->SetProtocol(2);  // the same protocol: left alone
  EXPECT_NE(cnx->PropertyNode(40), nullptr);
  cnx->SetProtocol(kProtocolTerminal);  // no properties of its own
  EXPECT_EQ(cnx->PropertyNode(40), nullptr);
  EXPECT_EQ(Read(kCnxPropProtocol), kProtocolTerminal);
}

// The data pointer is the caller's vector, which must live as long as the handler can be called.
void CountKinds(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord&, int kind) {
  static_cast<std::vector<int>*>(data)->push_back(kind);
}

TEST_F(ConnexionTest, TheLastAliasToAttachHoldsTheHandler) {
  std::vector<int> first_seen;
  std::vector<int> second_seen;
  auto* first = static_cast<TNodAliasConnexion*>(
      root->AddChild(TNodAliasConnexion::StaticClass(), "A1", true));
  auto* second = static_cast<TNodAliasConnexion*>(
      root->AddChild(TNodAliasConnexion::StaticClass(), "A2", true));
  first->SetEventHandler({&CountKinds, &first_seen});
  second->SetEventHandler({&CountKinds, &second_seen});
  first->SetTargetPath(cnx->FullPath());
  second->SetTargetPath(cnx->FullPath());
  // Both handlers share the same code, so only Data tells them apart. THandler's equality compares
  // both fields.
  EXPECT_EQ(cnx->Handler().Data, &second_seen);
  first->SetTargetPath("");
  EXPECT_EQ(cnx->Handler().Data, &second_seen);  // the first one leaves, the second keeps it
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  EXPECT_TRUE(first_seen.empty());
  EXPECT_EQ(second_seen, (std::vector<int>{kCnxEventAttached, kCnxEventConnected}));
  second->SetTargetPath("");
  EXPECT_TRUE(cnx->Handler().IsNil());
}

// Records every call with whether it came with a session.
struct THookLog {
  std::vector<int> kinds;
  std::vector<bool> with_session;
};
void LogHook(void* data, TNodConnexion*, TNetSocket* session, TSocketEventRecord& record,
             int kind) {
  auto* log = static_cast<THookLog*>(data);
  log->kinds.push_back(kind);
  log->with_session.push_back(session != nullptr);
  // Written into the caller's record, which lets a test see that the hook's answer comes back
  // through SocketEvent.
  record.Text = "answer";
}

// A pass-through hook takes the sessions' events from the event handler
// while it is set; one the connection drops is told once, without session;
// one released by its owner is not told; another owner cannot release it.
TEST_F(ConnexionTest, APassThroughHookTakesTheEventsUntilItIsDroppedOrReleased) {
  std::vector<int> handler_seen;
  auto* alias = static_cast<TNodAliasConnexion*>(
      root->AddChild(TNodAliasConnexion::StaticClass(), "A1", true));
  alias->SetEventHandler({&CountKinds, &handler_seen});
  alias->SetTargetPath(cnx->FullPath());
  THookLog first;
  THookLog second;
  cnx->SetPassThrough({&LogHook, &first});
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  EXPECT_TRUE(handler_seen.empty());
  EXPECT_EQ(first.kinds, (std::vector<int>{kCnxEventAttached, kCnxEventConnected}));

  // Another hook replaces it: the first is told, without session.
  cnx->SetPassThrough({&LogHook, &second});
  EXPECT_EQ(first.kinds.back(), kCnxEventClosed);
  EXPECT_FALSE(first.with_session.back());
  const size_t first_calls = first.kinds.size();
  EXPECT_FALSE(cnx->ReleasePassThrough({&LogHook, &first})) << "not its hook any more";
  TSocketEventRecord record;
  cnx->SocketEvent(cnx->Session(), kCnxEventTerminal, record);
  EXPECT_EQ(record.Text, "answer");
  EXPECT_EQ(second.kinds.back(), kCnxEventTerminal);
  EXPECT_EQ(first.kinds.size(), first_calls);

  // Released by its owner: not told; the handler has the events again.
  EXPECT_TRUE(cnx->ReleasePassThrough({&LogHook, &second}));
  const size_t second_calls = second.kinds.size();
  cnx->SocketEvent(cnx->Session(), kCnxEventTerminal, record);
  EXPECT_EQ(second.kinds.size(), second_calls);
  // Only the event sent after the release arrives; those the hooks took earlier are not replayed.
  EXPECT_EQ(handler_seen, (std::vector<int>{kCnxEventTerminal}));

  // A connection that stops, or goes, tells its hook.
  THookLog third;
  cnx->SetPassThrough({&LogHook, &third});
  TNod::Free(cnx);
  // The node is gone, so the fixture's pointer is cleared.
  cnx = nullptr;
  ASSERT_FALSE(third.kinds.empty());
  EXPECT_EQ(third.kinds.back(), kCnxEventClosed);
  EXPECT_FALSE(third.with_session.back());
  Pass();
}

}  // namespace
}  // namespace links_test
