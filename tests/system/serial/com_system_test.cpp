// The COM network on a socat pty pair: the port opens from the network's
// Format (a device path, odd rates through termios2), a Terminal session on
// the network's own connection answers what the peer writes on the other
// side, a new speed reopens the open port at once, a line that failed
// opens once its device is chosen, and switching the network off closes
// the port.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"

namespace {

class ComSystem : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksCoreProtocols();
    RegisterLinksSerialClasses();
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

  // What the peer reads within a bounded number of passes.
  std::string PeerReads(size_t wanted) {
    std::string got;
    for (int i = 0; i < 500 && got.size() < wanted; ++i) {
      Pass(10);
      char buf[256];
      WaitForFd(peer, false, 2);
      const ssize_t n = read(peer, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  TPtyPair pair;
  std::string device;
  int peer = -1;
  TNodNetCom* net = nullptr;
};

// The connection's handler: answers each text in capitals.
void Answer(void*, TNodConnexion*, TNetSocket*, TSocketEventRecord& record, int kind) {
  if (kind != kCnxEventTerminal || record.Text.empty()) return;
  for (char& c : record.Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// A network switched on with a device that does not open reports error 10;
// choosing the right device opens it on the next pass, without switching
// the network off and on.
TEST_F(ComSystem, ALineThatFailedOpensOnceItsDeviceIsChosen) {
  net = static_cast<TNodNetCom*>(root->AddChild(TNodNetCom::StaticClass(), "COM3", true));
  net->SetChildText(kComPropFormat, "/dev/bx-none|9600|None|8|1");
  net->SetBoolean(true);
  Pass();
  ASSERT_EQ(net->Port(), nullptr);
  EXPECT_EQ(net->NetError(), kComErrorMedia);
  net->SetChildText(kComPropFormat, SerialSpecWithPort(net->Settings(), device));
  Pass();
  ASSERT_NE(net->Port(), nullptr) << device;
  EXPECT_EQ(net->NetError(), kComOk);
  EXPECT_EQ(net->NetStatus(), kNetStart);
  EXPECT_TRUE(net->Value());
}

TEST_F(ComSystem, TerminalSessionOverTheLineAtAnOddRate) {
  net = static_cast<TNodNetCom*>(root->AddChild(TNodNetCom::StaticClass(), "COM2", true));
  net->SetChildText(kComPropFormat, device + "|14400|Even|7|2");
  net->SetMonitor(true);
  net->SetBoolean(true);
  Pass();
  ASSERT_NE(net->Port(), nullptr) << device;
  EXPECT_EQ(net->NetError(), kComOk);
  // The driver holds the rate the classic speed table lacks.
  THostSerialLine line;
  ASSERT_TRUE(net->LocalPort()->HostPort().ReadLine(line));
  EXPECT_EQ(line.Rate, 14400u);
  // (A pty keeps 8 bits without parity whatever it is told; the settings
  // record keeps what the Format asked.)
  EXPECT_EQ(net->Settings().Parity, kParityEven);
  EXPECT_EQ(net->Settings().EightBits, 0);
  EXPECT_EQ(net->Settings().TwoStopBits, 1);
  TBuffer ring;
  ASSERT_NE(net->TraceRing(), nullptr);
  net->TraceRing()->Export(ring);
  // The export keeps the station's accented letters.
  EXPECT_NE(ring.View().find("=> Open  R\xE9seau (" + device), std::string::npos) << ring.View();

  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  cnx->SetHandler({&Answer, nullptr});
  cnx->Setup(true, 1, ":", "", "", kProtocolTerminal, kCnxModeCustomer);
  cnx->SetBoolean(true);
  for (int i = 0; i < 300 && cnx->Status() != 2; ++i) Pass(10);
  ASSERT_EQ(cnx->Status(), 2);

  ASSERT_EQ(write(peer, "pump on", 7), 7);
  EXPECT_EQ(PeerReads(7), "PUMP ON");

  // A new speed chosen while the line is open: the port opens again with it
  // on the next pass (traced), and the session goes on over it.
  net->SetChildText(kComPropFormat, "V_19200 Bauds");
  Pass();
  ASSERT_NE(net->Port(), nullptr);
  ASSERT_TRUE(net->LocalPort()->HostPort().ReadLine(line));
  EXPECT_EQ(line.Rate, 19200u);
  EXPECT_TRUE(net->Value());
  ring.Clear();
  net->TraceRing()->Export(ring);
  EXPECT_NE(ring.View().find("=> Reset R\xE9seau (" + device + "|19200"), std::string::npos)
      << ring.View();
  ASSERT_EQ(write(peer, "valve", 5), 5);
  EXPECT_EQ(PeerReads(5), "VALVE");

  // Off: the port is closed (traced), and what the peer sends goes nowhere.
  net->SetBoolean(false);
  Pass();
  EXPECT_EQ(net->Port(), nullptr);
  ring.Clear();
  net->TraceRing()->Export(ring);
  EXPECT_NE(ring.View().find("=> Close R\xE9seau (" + device), std::string::npos) << ring.View();
}

}  // namespace
