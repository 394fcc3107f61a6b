// A DORLE device's links: its two field-bus module ports, the VidUZ
// connection that calls the device on the first, and the bridge that gives
// the LAN a TCP access to the second. The bridge is driven from a real TCP
// socket on loopback; the device's side is the second port's rings, where
// a module would take and put the bytes.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "drivers/modbus/modbus_bridge.h"
#include "drivers/modbus/modbus_driver.h"
#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "kernel/lib/vz4.h"
#include "links/core/lan_test_support.h"
#include "links/core/net_ip.h"
#include "links/serial/links_serial_subsystem.h"
#include "remote/core/remote_core_subsystem.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/memory_store_for_tests.h"

namespace {

using links_test::kLoopback;
using links_test::kWaitMs;
using links_test::TPeer;

// A loopback port nobody listens on, below the kernel's ephemeral range.
uint16_t FreePort() {
  for (uint16_t port = uint16_t(21000 + getpid() % 9000), n = 0; n < 1000; ++n, ++port) {
    const int fd = HostSocketOpen(false);
    if (fd < 0) break;
    const bool free = HostSocketBind(fd, kLoopback, port);
    HostSocketClose(fd);
    if (free) return port;
  }
  return 0;
}

class DorlePortsTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksSerialClasses();
    RegisterFieldbusKelBusClasses();
    kRemoteCoreSubsystem.Register();
    RegisterModbusProtocols();  // the connection-to-connection bridge
    // The hardware node's LAN, as the station has it.
    TNod* hard = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    lan = static_cast<TNodNetTCPEthernet*>(
        hard->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan->SetBoolean(true);
    folder = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    ASSERT_NE(folder, nullptr);
    Pass();
    loop->SetTickHandler([this] {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
    });
  }
  void TearDown() override {
    loop->SetTickHandler(nullptr);
    LinkFixture::TearDown();
  }
  bool RunUntil(const std::function<bool()>& done, int64_t ms = kWaitMs) {
    return loop->RunUntil(done, ms) == THostLoop::TRunEnd::kDone;
  }
  TNodRessIEDORLELWan* AddDorle() {
    auto* site = NodCast<TNodRessIEDORLELWan>(
        folder->CreateRessource(TNodRessIEDORLELWan::StaticClass(), nullptr));
    EXPECT_NE(site, nullptr);
    return site;
  }
  static TNodKelBUS_COM* Port(TNod* site, std::string_view name) {
    return NodCast<TNodKelBUS_COM>(site->ChildByName(name));
  }

  // Bytes from a TCP client of the LAN connection reach the device's side
  // of the second port, and the device's answer comes back to the client.
  void ExpectBridgeCarriesBytes(TNodConnexionTCP& bridge, TNodKelBUS_COM& com2, uint16_t port) {
    TNodConnexion* second = com2.Connection();
    ASSERT_NE(second, nullptr);
    com2.SetBoolean(true);
    TPeer peer;
    ASSERT_TRUE(RunUntil([&] {
      return bridge.Session() != nullptr && second->Session() != nullptr;
    })) << "bridge "
        << int(bridge.Status()) << " port " << int(second->Status());
    ASSERT_TRUE(RunUntil([&] { return peer.fd >= 0 || peer.Connect(port); }));
    ASSERT_TRUE(peer.Send("ATI\r"));
    std::string to_device;
    ASSERT_TRUE(RunUntil([&] {
      uint8_t b = 0;
      while (com2.Endpoint() != nullptr && com2.Endpoint()->GetTxByte(b)) to_device += char(b);
      return to_device.size() >= 4;
    })) << "the device's port got \""
        << to_device << "\"";
    EXPECT_EQ(to_device, "ATI\r");

    for (const char c : std::string("DORLE 29\r"))
      ASSERT_TRUE(com2.Endpoint()->PutRxByte(uint8_t(c)));
    ASSERT_TRUE(RunUntil([&] {
      peer.Pump();
      return peer.got.size() >= 9;
    })) << "the LAN peer got \""
        << peer.got << "\"";
    EXPECT_EQ(peer.got, "DORLE 29\r");
  }

  // Saves the tree, frees it and loads a new tree from what was saved.
  void SaveAndReload(TMemoryStore& store) {
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->SaveStructure());
    root.reset();
    loop->DrainDeferred();
    lan = nullptr;
    folder = nullptr;
    root = TNodRoot::CreateRoot();
    root->RunTasks();
    // The station makes its resource folder before it loads the file.
    root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true);
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->LoadStructure());
    // The process's scratch container keeps the file's header fields until
    // the next tree renews it; renewed now, before the buffers are counted.
    CreateScratchVZ4();
    Pass();
    lan = NodCast<TNodNetTCPEthernet>(root->FindByPath(":Net.LAN"));
    folder = NodCast<TNodFolderRessource>(root->FindByPath(":RESS"));
    ASSERT_NE(lan, nullptr);
    ASSERT_NE(folder, nullptr);
  }
  // The names and classes of a node's children, in order.
  static std::string Children(TNod* node) {
    std::string out;
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
      out += c->DisplayName() + ":" + std::to_string(c->ClassID()) + " ";
    return out;
  }

  TNodNetTCPEthernet* lan = nullptr;
  TNodFolderRessource* folder = nullptr;
};

TEST_F(DorlePortsTest, TheFirstPortCallsTheDeviceAndTheSecondIsReachedFromTheLan) {
  auto* bridge = static_cast<TNodConnexionTCP*>(
      lan->AddChild(TNodConnexionTCP::StaticClass(), kDorleBridgeName, true));
  TNodRessIEDORLELWan* site = AddDorle();
  ASSERT_NE(site, nullptr);
  TNodKelBUS_COM* com1 = Port(site, "COM1");
  TNodKelBUS_COM* com2 = Port(site, "COM2");
  ASSERT_NE(com1, nullptr);
  ASSERT_NE(com2, nullptr);
  EXPECT_TRUE(com1->IsFixed());
  EXPECT_TRUE(com2->IsFixed());

  TNodConnexion* viduz = com1->Connection();
  ASSERT_NE(viduz, nullptr);
  EXPECT_EQ(viduz->Record().ProtocolNumber, 2);
  EXPECT_EQ(viduz->Record().ConnectionMode, kCnxModeCustomer);
  EXPECT_TRUE(viduz->Value());
  EXPECT_EQ(site->Connexion(), viduz) << "the site calls through its first port";
  EXPECT_TRUE(com1->PortNet()->Value());

  TNodConnexion* second = com2->Connection();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Record().ProtocolNumber, kProtocolCnxToCnx);
  EXPECT_EQ(second->Record().ConnectionMode, kCnxModeCustomer);
  EXPECT_TRUE(second->Value());
  EXPECT_EQ(LinkedConnection(second), bridge);
  EXPECT_EQ(bridge->Record().ProtocolNumber, kProtocolCnxToCnx);
  EXPECT_EQ(bridge->Record().ConnectionMode, kCnxModeMonoServer);
  EXPECT_EQ(LinkedConnection(bridge), second);
  EXPECT_EQ(bridge->HotePort(), kDorleBridgePort);
  EXPECT_TRUE(bridge->Value());
  EXPECT_TRUE(com2->PortNet()->Value());

  // The live part listens on a free port: 2001 may be taken on this
  // machine.
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  bridge->SetHotePort(port);
  ExpectBridgeCarriesBytes(*bridge, *com2, port);
}

// A DORLE site saved with its ports comes back with the same children and
// settings, and the LAN's connection listens again and carries the bytes.
TEST_F(DorlePortsTest, ASavedSiteComesBackWithItsPortsAndTheLanConnectionListensAgain) {
  auto* bridge = static_cast<TNodConnexionTCP*>(
      lan->AddChild(TNodConnexionTCP::StaticClass(), kDorleBridgeName, true));
  TNodRessIEDORLELWan* site = AddDorle();
  ASSERT_NE(site, nullptr);
  site->SetIdentity("PUMPS-NORTH");
  site->SetPSW("w4ter");
  site->SetKind(7);
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  bridge->SetHotePort(port);
  Pass();
  const std::string site_path = site->FullPath();
  const std::string children = Children(site);
  const std::string com1_tree = Children(Port(site, "COM1")->PortNet());
  const std::string com2_tree = Children(Port(site, "COM2")->PortNet());

  TMemoryStore store;
  SaveAndReload(store);

  site = NodCast<TNodRessIEDORLELWan>(root->FindByPath(site_path));
  ASSERT_NE(site, nullptr) << site_path;
  EXPECT_EQ(Children(site), children);
  EXPECT_EQ(site->Identity(), "PUMPS-NORTH");
  EXPECT_EQ(site->PSW(), "w4ter");
  EXPECT_EQ(site->Kind(), 7);
  TNodKelBUS_COM* com1 = Port(site, "COM1");
  TNodKelBUS_COM* com2 = Port(site, "COM2");
  ASSERT_NE(com1, nullptr);
  ASSERT_NE(com2, nullptr);
  EXPECT_TRUE(com1->IsFixed());
  EXPECT_TRUE(com2->IsFixed());
  EXPECT_EQ(Children(com1->PortNet()), com1_tree) << "no second connection on the port";
  EXPECT_EQ(Children(com2->PortNet()), com2_tree);

  TNodConnexion* viduz = com1->Connection();
  ASSERT_NE(viduz, nullptr);
  EXPECT_EQ(viduz->Record().ProtocolNumber, 2);
  EXPECT_EQ(viduz->Record().ConnectionMode, kCnxModeCustomer);
  EXPECT_EQ(site->Connexion(), viduz);

  bridge = NodCast<TNodConnexionTCP>(lan->ChildByName(kDorleBridgeName));
  ASSERT_NE(bridge, nullptr);
  TNodConnexion* second = com2->Connection();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Record().ProtocolNumber, kProtocolCnxToCnx);
  EXPECT_EQ(LinkedConnection(second), bridge);
  EXPECT_EQ(LinkedConnection(bridge), second);
  EXPECT_EQ(bridge->Record().ConnectionMode, kCnxModeMonoServer);
  EXPECT_EQ(bridge->HotePort(), port) << "the port set by the installer is kept";
  ExpectBridgeCarriesBytes(*bridge, *com2, port);
}

// Without a TCP connection of that name the ports are made all the same;
// the bridge then has no other end.
TEST_F(DorlePortsTest, WithoutTheLanConnectionThePortsAreStillThere) {
  TNodRessIEDORLELWan* site = AddDorle();
  ASSERT_NE(site, nullptr);
  TNodKelBUS_COM* com2 = Port(site, "COM2");
  ASSERT_NE(com2, nullptr);
  ASSERT_NE(com2->Connection(), nullptr);
  EXPECT_EQ(com2->Connection()->Record().ProtocolNumber, kProtocolCnxToCnx);
  EXPECT_EQ(LinkedConnection(com2->Connection()), nullptr);
  int ports = 0;
  for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling())
    ports += NodCast<TNodKelBUS_COM>(c) != nullptr ? 1 : 0;
  EXPECT_EQ(ports, 2);
}

}  // namespace
