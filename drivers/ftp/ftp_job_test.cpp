// The FTP transfer jobs with their client connection in a simulated tree
// (its network switched off, so every opening is refused at once): a client
// connection opens only for a job, whatever its AutoStart says, and a job
// whose connection is refused at once ends with that refusal, one on a
// server connection does not start; the connection page offers AutoStart
// to a server only.
#include <gtest/gtest.h>

#include "drivers/ftp/ftp_job.h"
#include "drivers/ftp/ftp_session.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"

namespace {

class FtpJobConnection : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterFtpJobClasses();
    RegisterFtpProtocols();
    RessFixture::SetUp();
    net = root->AddChild(TNodNetIP::StaticClass(), "IP", true);
    ASSERT_NE(net, nullptr);
    job = NodCast<TNodRessFTP>(folder->CreateRessource(TNodRessFTPFolder::StaticClass(), nullptr));
    ASSERT_NE(job, nullptr);
    root->AssignMissingIDs();
  }
  // An enabled FTP connection of the mode with AutoStart on, retrying every
  // second.
  TNodConnexionTCP* AddConnection(const char* name, uint8_t mode) {
    auto* cnx = NodCast<TNodConnexionTCP>(net->AddChild(TNodConnexionTCP::StaticClass(), name, true));
    if (cnx == nullptr) return nullptr;
    cnx->Setup(true, 1, ":", net->FullPath(), "", kProtocolFTP, mode);
    cnx->SetDestPort(21);
    cnx->SetDestIPText("127.0.0.1");
    cnx->SetBoolean(true);
    return cnx;
  }
  // The times the connection tried to open in n seconds of passes: each
  // try writes its result over the mark left before the pass.
  int Tries(TNodConnexion* cnx, int seconds) {
    int tries = 0;
    for (int i = 0; i < seconds * 10; ++i) {
      cnx->SetError(kComTimeOut);
      Pass(100);
      if (cnx->Error() != kComTimeOut) ++tries;
    }
    cnx->SetError(kComOk);
    return tries;
  }

  TNod* net = nullptr;
  TNodRessFTP* job = nullptr;
};

TEST_F(FtpJobConnection, AClientConnectionWithAutoStartOpensOnlyForAJob) {
  TNodConnexionTCP* client = AddConnection("CLIENT", kCnxModeCustomer);
  TNodConnexionTCP* server = AddConnection("SERVER", kCnxModeMultiServer);
  ASSERT_NE(client, nullptr);
  ASSERT_NE(server, nullptr);
  // A server tries every TentaTempo; the client never on its own.
  EXPECT_GE(Tries(server, 6), 3);
  EXPECT_EQ(Tries(client, 6), 0);
  // A job opens it once; refused at once, the job ends with the refusal.
  auto* alias = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion));
  ASSERT_NE(alias, nullptr);
  alias->SetTargetPath(client->FullPath());
  job->StartAction(kFtpJobReceive);
  ASSERT_EQ(job->JobAction(), kFtpJobReceive);
  EXPECT_EQ(Tries(client, 6), 1);
  EXPECT_EQ(job->JobAction(), 0);
  EXPECT_EQ(job->JobError(), kComDisabled);
  EXPECT_TRUE(client->Handler() == TNodConnexion::THandler{});
  // And after the job, no more tries.
  EXPECT_EQ(Tries(client, 6), 0);
}

// A job on a server connection (which never carries one) does not start:
// its settings are wrong, and the connection is left alone.
TEST_F(FtpJobConnection, AJobOnAServerConnectionIsASettingsError) {
  TNodConnexionTCP* server = AddConnection("SERVER", kCnxModeMultiServer);
  ASSERT_NE(server, nullptr);
  server->SetAutoStart(false);
  auto* alias = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion));
  ASSERT_NE(alias, nullptr);
  alias->SetTargetPath(server->FullPath());
  job->StartAction(kFtpJobReceive);
  EXPECT_EQ(job->JobAction(), 0);
  EXPECT_EQ(job->JobError(), kComErrorParam);
  EXPECT_EQ(job->ValueText(), "Erreur dans le param\xE8trage du transfert");
  EXPECT_EQ(Tries(server, 2), 0);
  EXPECT_TRUE(server->Handler() == TNodConnexion::THandler{});
}

// The connection page offers AutoStart to a server only, and a post of a
// client's page turns it off.
TEST_F(FtpJobConnection, TheConnectionPageOffersAutoStartToAServerOnly) {
  for (const uint8_t mode : {kCnxModeCustomer, kCnxModeMultiServer}) {
    TNodConnexionTCP* cnx = AddConnection(mode == kCnxModeCustomer ? "CLIENT" : "SERVER", mode);
    ASSERT_NE(cnx, nullptr);
    const bool client = mode == kCnxModeCustomer;
    EXPECT_EQ((CnxConnectionKinds(*cnx) & kCnxKindsNoAutoStart) != 0, client) << int(mode);
    ApplyConnexionRules(*cnx, mode);
    EXPECT_EQ(cnx->AutoStart(), !client) << int(mode);
  }
}

}  // namespace
