// The ESPA, TAP and UCP sessions on a serial line: the station's COM
// network opens one end of a socat pty pair, the peer of tests/peers the
// other, and each peer checks what it receives on its own (the ESPA BCC,
// the TAP checksum and the even parity of a 7-bit line, the UCP checksum
// and length).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "alarms/paging/espa_driver.h"
#include "alarms/paging/paging_peer_fixture.h"
#include "alarms/paging/tap_driver.h"
#include "alarms/paging/ucp_driver.h"
#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"

namespace paging_test {
BRIXY_NOD_CLASS_DEFINE(TFeedFolder, TNodTeleActionFolder)
}  // namespace paging_test

namespace {

using namespace paging_test;

class PagingSerialTest : public PagingPeerFixture {
 protected:
  void SetUp() override {
    PagingPeerFixture::SetUp();
    RegisterLinksSerialClasses();
    RegisterEspaProtocol();
    RegisterTapProtocol();
    RegisterUcpProtocol();
    char tmpl[] = "/tmp/brixy-paging-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    hard_ = THard::Create<THard_Win>(dir_);
  }
  void TearDown() override {
    PagingPeerFixture::TearDown();
    hard_.reset();
    HostDeleteDirTree(dir_);
  }

  // One session of the protocol on the station's end of a fresh pair.
  void RunSerial(const std::string& script, const std::string& answers, uint8_t protocol) {
    TPtyPair pty;
    if (!pty.Start()) GTEST_SKIP() << "socat is not installed";
    TPeerProcess peer(script, pty.B() + " serial " + answers);
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000)) << peer.Output();
    auto* net = static_cast<TNodNetCom*>(
        root->AddChild(TNodNetCom::StaticClass(), "COM" + std::to_string(++sessions), true));
    // The host's INI file names the pty as the COM port.
    const std::string com = "COM" + std::to_string(10 + sessions);
    hard_->IniWriteString("COM", com, pty.A());
    net->SetChildText(kComPropFormat, com + "|9600|None|8|1");
    auto* line = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    ASSERT_NE(line, nullptr);
    line->SetProtocol(protocol);
    net->SetBoolean(true);
    line->SetBoolean(true);
    line->SetHandler({&PagingPeerFixture::Handler, this});
    ASSERT_TRUE(RunUntil([&] { return net->Port() != nullptr; }, 20000))
        << net->FormatText() << " status " << int(net->NetStatus()) << " error " << int(net->NetError());
    closed = false;
    TCnxRequest record = line->Record();
    record.ActionId = int32_t(action().Id);
    line->StartWithRecord(1, record);
    ASSERT_TRUE(RunUntil([&] { return closed; }, 120000)) << peer.Output();
    line->SetStatus(0);
    net->SetBoolean(false);
    RunUntil([&] { return peer.Done(); }, 30000);
    log = peer.Output();
  }

  std::string log;
  std::string dir_;
  THardPtr<THard_Win> hard_;
};

TEST_F(PagingSerialTest, EspaPagesOverTheLine) {
  for (const char* answers : {"ack", "nak1,ack,ack"}) {
    SCOPED_TRACE(answers);
    TFeedAction& a = NewAction();
    a.messages = {{"1234", "Pump|Overheat", 7}};
    RunSerial("espa_paging.py", answers, kProtocolESPA);
    EXPECT_EQ(Count(log, "V: ok\n"), 1) << log;
    EXPECT_EQ(Count(log, "V: "), 1) << log;
    EXPECT_EQ(Count(log, "R1=1234\nR2=Pump|Overheat\nR3=2\nR4=3\nR5=4\nR6=1\n"), 1) << log;
    EXPECT_EQ(Count(log, "eot\n"), 1) << log;
    EXPECT_EQ(a.delivered.size(), 1u);
    EXPECT_EQ(a.Mark(kMarkLog), kMarkDone);
  }
}

TEST_F(PagingSerialTest, TapOnASevenBitLineWithEvenParity) {
  TFeedAction& a = NewAction();
  a.messages = {{"5551234", "Cold room C", 3}};
  a.logon = {false, "secret"};
  a.SetMark(kMarkLog, kMarkAsked);
  RunSerial("tap_service.py", "ack secret", kProtocolTAP);
  EXPECT_EQ(Count(log, "logon ok\n"), 1) << log;
  EXPECT_EQ(Count(log, "V: ok\nB: 5551234|Cold room C\n"), 1) << log;  // parity and checksum right
  EXPECT_EQ(Count(log, "logoff\n"), 1) << log;
  EXPECT_EQ(a.delivered.size(), 1u);
  EXPECT_EQ(a.Mark(kMarkLog), kMarkDone);
}

TEST_F(PagingSerialTest, UcpRefusedByTheCentre) {
  TFeedAction& a = NewAction();
  a.messages = {{"0611", "AB", 3}};
  a.SetMark(kMarkLog, kMarkAsked);
  RunSerial("ucp_centre.py", "nak", kProtocolUCP);
  EXPECT_EQ(Count(log, "V: ok\nS: 0611||AB\n"), 1) << log;
  EXPECT_TRUE(a.delivered.empty());
  EXPECT_EQ(a.Mark(kMarkLog), kMarkFailed);
}

}  // namespace
