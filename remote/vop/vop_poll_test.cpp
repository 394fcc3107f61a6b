// A publication pushed by the calling session of one station to the
// answering VOP connection of another on loopback (here the same station
// plays both, each side with its own connection), whose import is stood for
// by a receiver that takes pushes from logged-in sessions.
#include <string>

#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_test_support.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/values/links.h"
#include "tree/values/variables.h"

namespace {

// SetUp leaves the publication running with the receiver installed, so a test only has to make its
// connections, add items and switch the client on.
class VOPPush : public vop_test::VOPFixture {
 protected:
  void SetUp() override {
    VOPFixture::SetUp();
    RegisterResourcesCoreClasses();
    RegisterVOPPublicationClasses();
    tick_ms = 100;
    folder = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    ASSERT_NE(folder, nullptr);
    level = NodCast<TNodVarLong>(root->AddChild(TNodVarLong::StaticClass(), "Level", true));
    pub = NodCast<TNodRessVOPExport>(
        folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    ASSERT_NE(pub, nullptr);
    pub->SetBoolean(true);
    // The publication has no ring until it runs, and without one it neither records values nor
    // builds a push, so the tests start from this point.
    ASSERT_TRUE(RunUntil([&] { return pub->Running(); }));
    SetVOPPushReceiver(&receiver);
  }
  void TearDown() override {
    // The receiver is a member of this fixture, so its pointer is withdrawn before the fixture
    // goes.
    SetVOPPushReceiver(nullptr);
    VOPFixture::TearDown();
  }
  static void SetText(TNod* node, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    node->SetProperty(index, rec);
  }
  // The calling connection, bound to the publication.
  TNodConnexionTCP* Caller(uint16_t port, std::string_view login) {
    TNodConnexionTCP* client = AddTcp("PUSH", kProtocolVOPNumber, kCnxModeCustomer, port);
    // Split at the first colon: "user:pw" gives the login "user" and the password "pw". An empty
    // text leaves both properties unset, which is how a test gets a session without a log-in.
    if (!login.empty()) {
      SetText(client, kCnxPropLogin, login.substr(0, login.find(':')));
      SetText(client, kCnxPropPSW, login.substr(login.find(':') + 1));
    }
    NodCast<TNodAlias>(pub->PropertyNode(kPubPropPushCnx))->SetTargetPath(client->FullPath());
    EXPECT_EQ(pub->Connexion(), client);
    return client;
  }

  TNodFolderRessource* folder = nullptr;
  TNodVarLong* level = nullptr;
  TNodRessVOPExport* pub = nullptr;
  vop_test::TakeLoggedIn receiver;
};

TEST_F(VOPPush, ALoggedInPushIsAcknowledgedAndCounted) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = Caller(ListenPort(server), "Admin:.");
  pub->AddItem(level);
  client->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return pub->PushCount() == 1; }));
  // The START marker queued by the ring's reset. The match begins at a tab because the line's date
  // varies.
  EXPECT_NE(receiver.text.find("\tSITE\tSTATION-A\tV7.R.\tSTART\r"), std::string::npos)
      << receiver.text;
  EXPECT_EQ(receiver.peer, "STATION-A");
  EXPECT_TRUE(pub->Connected());
  level->SetLong(17);
  ASSERT_TRUE(RunUntil([&] { return pub->PushCount() == 2; }));
  EXPECT_NE(receiver.text.find("\t:Level\t"), std::string::npos) << receiver.text;
  // The value is directly followed by the line end, which holds only without the VNet option: with
  // it a label column would come after the value.
  EXPECT_NE(receiver.text.find("\t17\r"), std::string::npos) << receiver.text;
  EXPECT_EQ(pub->Ring()->Waiting(), 0u);
  EXPECT_EQ(pub->FailCount(), 0);
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

TEST_F(VOPPush, APushWithoutLogInIsRefusedUntilThePublicationStops) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = Caller(ListenPort(server), "");
  client->SetBoolean(true);
  // FailCount rises only for status 3, so reaching the limit shows that the refusals came back to
  // PushDone.
  ASSERT_TRUE(RunUntil([&] { return pub->FailCount() == kPubFailLimit; }));
  EXPECT_EQ(pub->PushCount(), 0);
  EXPECT_EQ(receiver.calls, 3);
  EXPECT_TRUE(receiver.text.empty());
  EXPECT_EQ(pub->LastStatus(), kVOPNotPermiss);
  // Blocked: no more pushes go out.
  for (int i = 0; i < 30; ++i) Pass(100);
  // BuildPush gives up once the failure count is at its limit, so the thirty passes reach the
  // receiver with nothing new.
  EXPECT_EQ(receiver.calls, 3);
  // Cycle raises the fault from the same failure count that blocks the pushes.
  ASSERT_TRUE(RunUntil([&] { return pub->Fault(); }));
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

}  // namespace
