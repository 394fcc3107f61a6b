// The graphic terminal resource against the terminal simulator: the
// opening frame, supervision losing and finding the terminal again, light
// delays clamped and sent once, the probe value, and an update file that
// is not there.
#include "terminals/graphic/dolmec2_ress.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/host/host_socket.h"
#include "links/core/connexion.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "remote/core/ie_point_analog.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/vgp_driver.h"
#include "tree/core/class_registry.h"

#ifndef VGP_ARTIFACTS_DIR
#error "VGP_ARTIFACTS_DIR names the folder of the pictures"
#endif

namespace {

using scripted_test::TPeerProcess;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Dolmec2Test : public scripted_test::ScriptedLanFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessDolmec2::StaticClass());
    ScriptedLanFixture::SetUp();
    RegisterVGPProtocol();
    tick_ms = 100;
  }
  void TearDown() override {
    if (control >= 0) HostSocketClose(control);
    if (cnx != nullptr) cnx->SetBoolean(false);
    UnregisterProtocolClass(kProtocolVGP);
    ScriptedLanFixture::TearDown();
  }
  void Start(TPeerProcess& peer) {
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    control = HostSocketOpen(true);
    ASSERT_GE(control, 0);
    ASSERT_NE(HostSocketConnect(control, links_test::kLoopback, peer.Port()), THostConnect::kFailed);
    cnx = AddTcp("TERM", kProtocolVGP, kCnxModeCustomer, peer.Port(), false);
    ASSERT_NE(cnx, nullptr);
    ress = tree.New<TNodRessDolmec2>();
    ASSERT_NE(ress, nullptr);
    ress->SetConnexion(cnx);
    ress->SetBoolean(true);
    cnx->SetBoolean(true);
    cnx->StartWithRecord(1, cnx->Record());
  }
  void Order(const std::string& text) {
    const std::string datagram = "!" + text;
    ASSERT_EQ(HostSocketSend(control, datagram.data(), datagram.size()), int64_t(datagram.size()));
  }
  void Quit(TPeerProcess& peer) {
    Order("quit");
    RunUntil([&] { return peer.Done(); }, 20000);
  }

  TNodConnexionTCP* cnx = nullptr;
  TNodRessDolmec2* ress = nullptr;
  int control = -1;
};

TEST_F(Dolmec2Test, SupervisionLosesAndFindsTheTerminal) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  // The opening frame asks the status and gives the light delays; the
  // answer marks the terminal connected on its home page.
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  EXPECT_NE(peer.Output().find("delays 10 180"), std::string::npos) << peer.Output();
  EXPECT_EQ(ress->Instruction().Page, 51);
  EXPECT_EQ(ress->ValueText(), "Connect\xe9");
  RunUntil([&] { return ress->RawWitness(); }, 300);
  EXPECT_FALSE(ress->RawWitness());

  // Silent for a supervision period: disconnected at the next expiry, the
  // witness raised.
  Order("mute 1");
  ASSERT_TRUE(RunUntil([&] { return !ress->Connected(); }, 20000)) << peer.Output();
  RunUntil([&] { return ress->RawWitness(); }, 2000);
  EXPECT_TRUE(ress->RawWitness());
  EXPECT_EQ(ress->ValueText(), "D\xe9" "connect\xe9");
  // Answering again: connected at the next status request, home page.
  Order("mute 0");
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); }, 20000)) << peer.Output();
  EXPECT_EQ(ress->Instruction().Page, 51);
  EXPECT_EQ(ress->Instruction().Operation, 0);
  Quit(peer);
}

TEST_F(Dolmec2Test, LightDelaysAreClampedAndSentOnceAndTheProbeIsKept) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  scripted_test::SetL(ress, kD2PropTempoRetro, 700);
  EXPECT_EQ(ress->TempoRetro(), 600);
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "delays 600 180") >= 1; }))
      << peer.Output();
  RunUntil([&] { return false; }, 300);
  EXPECT_EQ(Count(peer.Output(), "delays 600 180"), 1) << peer.Output();

  Order("probe 21.5");
  TNodRessIEReal* probe = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    probe = NodCast<TNodRessIEReal>(ress->ChildByNameOfClass("Sonde", TNodRessIEReal::StaticClass()));
    return probe != nullptr;
  })) << peer.Output();
  EXPECT_EQ(probe->ImportValue(), 21.5);
  Quit(peer);
}

TEST_F(Dolmec2Test, AnUpdateFileThatIsNotThereIsAWrongFile) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  scripted_test::SetS(ress, kD2PropFileUpd, "DOLMEC2.Z7APP");
  ress->ToggleUpdate();
  ASSERT_TRUE(RunUntil([&] { return ress->UpdateStatus() == kD2UpdateWrongFile; }));
  EXPECT_FALSE(ress->UpdateRequested());
  EXPECT_EQ(ress->ValueText(), "Connect\xe9 (Mauvais format)");
  ress->ToggleUpdate();
  ress->ToggleUpdate();  // off again clears the status
  EXPECT_EQ(ress->UpdateStatus(), kD2UpdateNone);
  Quit(peer);
}

}  // namespace
