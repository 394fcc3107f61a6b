// The VidUZ server's keep-alive on a direct serial line (a socat pty pair):
// towards an alarm receiver whose call made the link, ENQ every 2 s until
// the receiver's ACCES; towards anyone else, nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "links/core/links_test_support.h"
#include "links/core/tele_action.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_server.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"

namespace {

// The call of an alarm receiver (or, with awake false, of anyone else).
class TReceiverCall : public TATAction {
 public:
  explicit TReceiverCall(bool awake) : awake_(awake) {}
  bool KeepsLineAwake() const override { return awake_; }

 private:
  bool awake_;
};

// The station's telegestion folder, as far as sessions look: the queued
// actions by id.
class TActionFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TActionFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

 protected:
  TActionFolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(TActionFolder, TNodTeleActionFolder)

class VidUZKeepAlive : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksSerialClasses();
    users_test::RegisterAll();
    RegisterVidUZProtocols();
    InstallVidUZServer();
    root->AddChild(TNodFolderUser::StaticClass(), "User", true);
    root->AddChild(TActionFolder::StaticClass(), "Telegestion", true);
    ASSERT_NE(TeleActionFolder(), nullptr);
    ASSERT_TRUE(pair.Start()) << pair.Failure();
    char a[PATH_MAX];
    char b[PATH_MAX];
    ASSERT_NE(realpath(pair.A().c_str(), a), nullptr);
    ASSERT_NE(realpath(pair.B().c_str(), b), nullptr);
    device = a;
    peer = open(b, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    if (net != nullptr) root->DeleteChild(net);
    Pass();
    if (peer >= 0) close(peer);
    pair.Stop();
    LinkFixture::TearDown();
  }

  // The line answering VidUZ for the call of the action.
  void Answer(bool receiver) {
    TATAction* action = QueueTeleAction(std::make_unique<TReceiverCall>(receiver));
    ASSERT_NE(action, nullptr);
    net = static_cast<TNodNetCom*>(root->AddChild(TNodNetCom::StaticClass(), "COM2", true));
    net->SetChildText(kComPropFormat, device + "|9600|None|8|1");
    net->SetBoolean(true);
    Pass();
    ASSERT_NE(net->Port(), nullptr) << device;
    cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    ASSERT_NE(cnx, nullptr);
    cnx->Setup(false, 1, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetBoolean(true);
    TCnxRequest record = cnx->Record();
    record.ActionId = int32_t(action->Id);
    cnx->StartWithRecord(0, record);
    for (int i = 0; i < 300 && cnx->Status() != 2; ++i) Pass(10);
    ASSERT_EQ(cnx->Status(), 2);
  }

  // What the peer reads over the seconds (passes of 100 ms).
  std::string PeerReads(int seconds) {
    std::string got;
    for (int i = 0; i < seconds * 10; ++i) {
      Pass(100);
      char buf[256];
      WaitForFd(peer, false, 2);
      for (ssize_t n; (n = read(peer, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    return got;
  }
  // What the peer reads until the text came (socat carries the line, late
  // on a loaded machine), at most the seconds.
  std::string PeerReadsUntil(std::string_view text, int seconds) {
    std::string got;
    for (int i = 0; i < seconds * 10 && got.find(text) == std::string::npos; ++i) {
      Pass(100);
      char buf[256];
      WaitForFd(peer, false, 20);
      for (ssize_t n; (n = read(peer, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    }
    return got;
  }
  void PeerSends(std::string_view payload) {
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    ASSERT_EQ(write(peer, b.View().data(), b.View().size()), ssize_t(b.View().size()));
  }

  TPtyPair pair;
  std::string device;
  int peer = -1;
  TNodNetCom* net = nullptr;
  TNodConnexion* cnx = nullptr;
};

TEST_F(VidUZKeepAlive, AReceiverGetsEnqEveryTwoSecondsUntilItLogsIn) {
  Answer(true);
  const std::string before = PeerReads(7);
  // At 0, 2, 4 and 6 s (the first pass may fall either side of a tick).
  const auto enq = std::count(before.begin(), before.end(), '\x05');
  EXPECT_GE(enq, 3) << before.size();
  EXPECT_LE(enq, 4) << before.size();
  EXPECT_EQ(before.find_first_not_of('\x05'), std::string::npos) << "only ENQ, unframed";
  PeerSends("ACCES\t");
  std::string after = PeerReadsUntil("STATUT\t000", 6);
  after += PeerReads(6);
  EXPECT_NE(after.find("STATUT\t000"), std::string::npos) << after;
  EXPECT_EQ(after.find('\x05'), std::string::npos) << "no ENQ after ACCES";
}

TEST_F(VidUZKeepAlive, AnyOtherCallerGetsNoEnq) {
  Answer(false);
  EXPECT_EQ(PeerReads(5), "");
  PeerSends("IDENT?");
  const std::string reply = PeerReadsUntil("IDENT=", 10);
  EXPECT_NE(reply.find("IDENT="), std::string::npos) << reply;
  EXPECT_EQ(reply.find('\x05'), std::string::npos);
}

}  // namespace
