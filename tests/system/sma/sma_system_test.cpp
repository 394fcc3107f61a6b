// The station's SMA site against a device manager of the test on loopback.
//
// One station is prepared with a saved tree, as an installer leaves it: on
// the LAN an HTTP client connection to the peer; in the resources an SMA
// site (password "secret") with one device whose channels and parameters
// were built from the definition file. The station then runs as a program.
// Requests come one per interval (30 s, the least the site allows): first
// the parameters (read after each start), then the channels, then the
// parameter written on the console.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_device.h"
#include "drivers/sma/sma_ids.h"
#include "drivers/sma/sma_rpc.h"
#include "drivers/sma/sma_site.h"
#include "links/http/http_client.h"
#include "remote/core/ie_point.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

#ifndef SMA_PEERS_DIR
#error "SMA_PEERS_DIR names the folder of the peer script"
#endif

namespace station_system {
namespace {

constexpr const char* kDefinition =
    "; test definitions\r\n"
    "[DEVICE]\r\n"
    "ID|SENS0500\r\n"
    "[CHANNEL]\r\n"
    "Irradiance|Analog\r\n"
    "[DEVICE]\r\n"
    "ID|WR21TL06\r\n"
    "Name|Sunny Boy\r\n"
    "ImageBig|/img/sb.png\r\n"
    "[CHANNEL]\r\n"
    "Pac|Analog\r\n"
    "Mode|String\r\n"
    "[PARAMETER]\r\n"
    "Vmax|Analog\r\n"
    "Country|String\r\n"
    "Serial|String|R\r\n";

const std::string kDevice = ":brix.RESS.SMASITE.SMA001";

class SmaSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_port_ = FreePort();
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("Sma_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexionTCP* cnx =
          AddLanConnexion(root, "SMAHTTP", kProtocolHTTPCustomer, kCnxModeCustomer, 0, peer_port_);
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (cnx == nullptr || folder == nullptr) return false;
      // The site starts its connection for each exchange.
      cnx->SetAutoStart(false);
      auto* site = NodCast<TNodRessIESiteSMA>(
          folder->GetOrCreateChild(TNodRessIESiteSMA::StaticClass(), folder, "SMASITE"));
      if (site == nullptr) return false;
      site->SetConnexion(cnx);
      site->SetPassword("secret");
      auto* device = NodCast<TNodRessSMA_Device>(
          folder->GetOrCreateChild(TNodRessSMA_Device::StaticClass(), site, "SMA001"));
      if (device == nullptr) return false;
      device->SetDeviceKey("WR21TL06:2000101");
      device->LoadDefinitionText(kDefinition);
      return device->ParamFolder() != nullptr;
    });
    if (!prepared_) return;
    peer_log_ = dir_->Dir() + "/sma_peer.log";
    peer_ = new TBackground("python3 " + std::string(SMA_PEERS_DIR) + "/sma_peer.py " +
                                std::to_string(peer_port_) + " secret",
                            peer_log_);
    WaitForText(peer_log_, "ready", 30s);
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete peer_;
    delete dir_;
    station_ = nullptr;
    peer_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  static std::string Node(const std::string& path, const std::string& value = "") {
    return ConsoleNode(*dir_, path, value);
  }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 30s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* peer_ = nullptr;
  static inline std::string peer_log_;
  static inline uint16_t peer_port_ = 0;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

// The cases run in order on one station: each request waits for its turn
// in the site's interval.
TEST_F(SmaSystem, ReadsParametersThenChannelsThenWritesAParameter) {
  // 1. The parameters, read after the start, with the password's digest.
  ASSERT_TRUE(WaitForText(peer_log_, "\"proc\":\"GetParameter\"", 60s)) << ReadLog(peer_log_);
  const std::string log = ReadLog(peer_log_);
  EXPECT_NE(log.find("\"passwd\":\"" + SmaPasswordDigest("secret") + "\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("\"channels\":[\"Vmax\",\"Country\",\"Serial\"]"), std::string::npos) << log;
  EXPECT_TRUE(NodeBecomes(kDevice + ".ParamFolder.PAR002.Import", "DE"))
      << Node(kDevice + ".ParamFolder.PAR002.Import");
  EXPECT_EQ(Node(kDevice + ".ParamFolder.PAR002.Title"), "Country");
  EXPECT_EQ(Node(kDevice + ".ParamFolder.PAR001.Import"), "240");
  EXPECT_EQ(Node(kDevice + ".Connected"), "True");

  // 2. The channels, one interval later.
  ASSERT_TRUE(WaitForText(peer_log_, "\"proc\":\"GetProcessData\"", 60s)) << ReadLog(peer_log_);
  EXPECT_TRUE(NodeBecomes(kDevice + ".CHN001.Import", "1234,5"))
      << Node(kDevice + ".CHN001.Import");
  EXPECT_EQ(Node(kDevice + ".CHN002.Import"), "Mpp");
  EXPECT_EQ(Node(kDevice + ".CHN001.Title"), "Power");
  EXPECT_EQ(Node(":brix.RESS.SMASITE.Connected"), "True");
  // The site's statistics count the good answers.
  const std::string count = Node(":brix.RESS.SMASITE.CountExchange");
  EXPECT_FALSE(count.empty() || count[0] < '1' || count[0] > '9') << count;
  EXPECT_NE(Node(":brix.RESS.SMASITE.DateExchange"), "");

  // 3. A parameter changed on its export source goes out with SetParameter
  // and is acknowledged by the echo.
  ASSERT_NE(Node(kDevice + ".ParamFolder.PAR002.InLink", "FR"), "?");
  ASSERT_TRUE(WaitForText(peer_log_, "\"proc\":\"SetParameter\"", 70s)) << ReadLog(peer_log_);
  EXPECT_NE(ReadLog(peer_log_).find("{\"meta\":\"Country\",\"value\":\"FR\"}"), std::string::npos)
      << ReadLog(peer_log_);
  EXPECT_TRUE(NodeBecomes(kDevice + ".ParamFolder.PAR002.Synchro", "False"))
      << Node(kDevice + ".ParamFolder.PAR002.Synchro");
  // A read-only parameter never goes out.
  EXPECT_EQ(ReadLog(peer_log_).find("\"meta\":\"Serial\""), std::string::npos);
}

}  // namespace
}  // namespace station_system
