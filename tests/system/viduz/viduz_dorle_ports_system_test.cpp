// A DORLE device's ports in a running station: the site made in the stored
// tree keeps its two ports and their connections through a run and a
// restart, and the LAN connection named for the device listens in the
// station process for a TCP client.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "drivers/modbus/modbus_bridge.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "kernel/host/host_socket.h"
#include "links/core/net_ip.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

// What the saved tree holds of a DORLE site's links.
struct TDorleLinks {
  int ports = 0;             // module ports below the site
  int com1_connections = 0;  // connections on the first port's network
  int com2_connections = 0;
  bool site_calls_com1 = false;
  bool joined = false;  // COM2's connection and the LAN one name each other
  int32_t bridge_port = 0;
  uint8_t bridge_mode = 0;
};

int Connections(TNodNet* net) {
  int n = 0;
  for (TNod* c = net != nullptr ? net->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
    n += NodCast<TNodConnexion>(c) != nullptr ? 1 : 0;
  return n;
}

TNodConnexion* FirstConnection(TNodNet* net) {
  for (TNod* c = net != nullptr ? net->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
    if (auto* cnx = NodCast<TNodConnexion>(c)) return cnx;
  return nullptr;
}

bool ReadLinks(TNodRoot& root, const std::string& site_path, TDorleLinks& out) {
  auto* site = NodCast<TNodRessIEDORLELWan>(root.FindByPath(site_path));
  auto* bridge =
      NodCast<TNodConnexionTCP>(root.FindByPath(":Net.LAN." + std::string(kDorleBridgeName)));
  if (site == nullptr || bridge == nullptr) return false;
  for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling())
    out.ports += NodCast<TNodKelBUS_COM>(c) != nullptr ? 1 : 0;
  TNodNet* com1 = site->PortNet("COM1");
  TNodNet* com2 = site->PortNet("COM2");
  out.com1_connections = Connections(com1);
  out.com2_connections = Connections(com2);
  TNodConnexion* viduz = FirstConnection(com1);
  TNodConnexion* second = FirstConnection(com2);
  out.site_calls_com1 = viduz != nullptr && site->Connexion() == viduz;
  out.joined =
      second != nullptr && LinkedConnection(second) == bridge && LinkedConnection(bridge) == second;
  out.bridge_port = bridge->HotePort();
  out.bridge_mode = bridge->Record().ConnectionMode;
  return true;
}

class VidUZDorlePortsSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    port_ = FreePort();
    prepared_ = dir_->WriteConfig("STATION-A") && EditSavedTree(*dir_, Prepare);
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    ready_ = WaitListening();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // The LAN connection the device's links join, then the device's site;
  // the connection listens on a free port (2001 may be taken here).
  static bool Prepare(TNodRoot& root) {
    auto* bridge = AddLanConnexion(root, kDorleBridgeName.data(), 0, kCnxModeMonoServer, 0, 0);
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (bridge == nullptr || folder == nullptr) return false;
    auto* site = NodCast<TNodRessIEDORLELWan>(
        folder->CreateRessource(TNodRessIEDORLELWan::StaticClass(), nullptr));
    if (site == nullptr) return false;
    site->SetIdentity("DORLE-1");
    if (bridge->HotePort() != kDorleBridgePort) return false;
    bridge->SetHotePort(port_);
    site_path_ = site->FullPath();
    TDorleLinks links;
    return ReadLinks(root, site_path_, links) && links.ports == 2 && links.joined;
  }
  // The station runs and every port of its own and the bridge's listen.
  static bool WaitListening() {
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert(port_);
    return station_->WaitListening(wanted);
  }

  static TStationDir* dir_;
  static TStationProcess* station_;
  static uint16_t port_;
  static std::string site_path_;
  static bool prepared_;
  static bool ready_;
};

TStationDir* VidUZDorlePortsSystem::dir_ = nullptr;
TStationProcess* VidUZDorlePortsSystem::station_ = nullptr;
uint16_t VidUZDorlePortsSystem::port_ = 0;
std::string VidUZDorlePortsSystem::site_path_;
bool VidUZDorlePortsSystem::prepared_ = false;
bool VidUZDorlePortsSystem::ready_ = false;

// A client of the LAN is taken by the connection and the station keeps
// running; after a stop the saved tree holds the same links, once each,
// and the restarted station listens again.
TEST_F(VidUZDorlePortsSystem, TheLanConnectionListensAndTheLinksSurviveARestart) {
  const int fd = HostSocketOpen(false);
  ASSERT_GE(fd, 0);
  ASSERT_NE(HostSocketConnect(fd, 0x7F000001, port_), THostConnect::kFailed);
  const char text[] = "ATI\r";
  bool sent = false;
  for (int i = 0; i < 200 && !sent; ++i) {
    sent = HostSocketSend(fd, text, sizeof text - 1) == int64_t(sizeof text - 1);
    if (!sent) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(sent);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(station_->Running()) << Describe(*station_);
  HostSocketClose(fd);

  ASSERT_EQ(station_->Stop(), 0) << Describe(*station_);
  TDorleLinks links;
  ASSERT_TRUE(
      EditSavedTree(*dir_, [&](TNodRoot& root) { return ReadLinks(root, site_path_, links); }));
  EXPECT_EQ(links.ports, 2);
  EXPECT_EQ(links.com1_connections, 1);
  EXPECT_EQ(links.com2_connections, 1);
  EXPECT_TRUE(links.site_calls_com1);
  EXPECT_TRUE(links.joined);
  EXPECT_EQ(links.bridge_port, port_) << "the port the installer set is kept";
  EXPECT_EQ(links.bridge_mode, kCnxModeMonoServer);

  delete station_;
  station_ = new TStationProcess(*dir_);
  EXPECT_TRUE(WaitListening()) << Describe(*station_);
}

}  // namespace
}  // namespace station_system
