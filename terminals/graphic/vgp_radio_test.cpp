// Radio telegrams heard by a graphic terminal reach the enOcean radio
// network site that names the terminal's connection among its gateways:
// the terminal simulator (tests/peers/vgp_terminal.py) sends an ESP2
// telegram in an event frame and the site's temperature point takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/host/host_socket.h"
#include "links/core/connexion.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "terminals/graphic/vgp_driver.h"
#include "terminals/graphic/vui_draw.h"
#include "tree/core/class_registry.h"

#ifndef VGP_ARTIFACTS_DIR
#error "VGP_ARTIFACTS_DIR names the folder of the pictures"
#endif

namespace {

using scripted_test::TPeerProcess;

// A 4BS data telegram of a temperature sensor (DB1 = temperature byte) as
// the 14 bytes of ESP2, written as hex for the simulator's order.
std::string FourBsHex(uint32_t sender, uint8_t db1) {
  const uint8_t bytes[13] = {0xA5, 0x5A, 0x0B, 0x07, 0x00, 0x00, db1, 0x08,
                             uint8_t(sender >> 24), uint8_t(sender >> 16), uint8_t(sender >> 8),
                             uint8_t(sender), 0x00};
  uint8_t sum = 0;
  for (int i = 2; i < 13; ++i) sum = uint8_t(sum + bytes[i]);
  std::string hex;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  std::snprintf(two, sizeof two, "%02x", sum);
  return hex + two;
}

class VgpRadioTest : public scripted_test::ScriptedLanFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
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
    peer_ = &peer;
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    control = HostSocketOpen(true);
    ASSERT_GE(control, 0);
    ASSERT_NE(HostSocketConnect(control, links_test::kLoopback, peer.Port()), THostConnect::kFailed);
    cnx = AddTcp("TERM", kProtocolVGP, kCnxModeCustomer, peer.Port(), false);
    ASSERT_NE(cnx, nullptr);
    cnx->SetBoolean(true);
    cnx->StartWithRecord(1, cnx->Record());
    ASSERT_TRUE(RunUntil([&] { return Session() != nullptr; })) << peer.Output();
    // A first frame tells the terminal where the station is.
    VUINewScreen(*Session()->Display());
    Session()->Display()->SendFrame();
    ASSERT_TRUE(RunUntil([&] { return peer.Output().find("F seq=1 ") != std::string::npos; }))
        << peer.Output();
  }
  TSocketVGP* Session() const { return dynamic_cast<TSocketVGP*>(cnx->Session()); }
  void Order(const std::string& text) {
    const std::string datagram = "!" + text;
    ASSERT_EQ(HostSocketSend(control, datagram.data(), datagram.size()), int64_t(datagram.size()));
    if (text == "quit") return;
    ASSERT_TRUE(RunUntil([&] { return peer_->Output().find("order " + text + "\n") != std::string::npos; }))
        << peer_->Output();
  }
  void Quit(TPeerProcess& peer) {
    Order("quit");
    RunUntil([&] { return peer.Done(); }, 20000);
  }

  TNodConnexionTCP* cnx = nullptr;
  int control = -1;
  TPeerProcess* peer_ = nullptr;
};

TEST_F(VgpRadioTest, ATelegramTheTerminalHearsReachesTheSiteOfItsConnection) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);

  // No site names the connection yet: the telegram is heard and dropped.
  Order("radio " + FourBsHex(0x42, 128));
  ASSERT_TRUE(RunUntil([&] { return Session()->RadioHeard() == 1; })) << peer.Output();
  EXPECT_EQ(Session()->RadioTaken(), 0u);

  // A site whose second gateway is the terminal's connection, with a
  // temperature point of sender 0x42.
  auto* site = tree.New<TNodRessIE_BXSNet>();
  ASSERT_NE(site, nullptr);
  site->SetBoolean(true);
  auto* other = AddTcp("GW", 36, kCnxModeCustomer, 1, false);
  ASSERT_NE(other, nullptr);
  site->SetConnexion(other);
  TNod* cnx2 = site->PropertyNode(kEnoPropCnx2);
  ASSERT_NE(cnx2, nullptr);
  cnx2->SetText(cnx->FullPath());
  auto* temp = NodCast<TNodRessIEEOM_SR04>(tree.folder->CreateRessource(TNodRessIEEOM_SR04::StaticClass(), site));
  ASSERT_NE(temp, nullptr);
  temp->SetSenderId(0x42);
  temp->SetBoolean(true);
  ASSERT_TRUE(site->ServesConnexion(cnx));

  Order("radio " + FourBsHex(0x42, 128));
  ASSERT_TRUE(RunUntil([&] { return Session()->RadioTaken() == 1; })) << peer.Output();
  EXPECT_EQ(temp->RxCount(), 1);
  ASSERT_TRUE(RunUntil([&] { return temp->Temp() > 19.8 && temp->Temp() < 20.0; }));
  EXPECT_DOUBLE_EQ(temp->Temp(), 19.9);

  // Another sender: heard, and the site keeps it for nobody.
  Order("radio " + FourBsHex(0x43, 10));
  ASSERT_TRUE(RunUntil([&] { return Session()->RadioHeard() == 3; })) << peer.Output();
  EXPECT_EQ(temp->RxCount(), 1);
  Quit(peer);
}

}  // namespace
