// The radio network site and its points against the gateway simulator at
// the other end of a pty pair or a TCP connection: a device taught in from
// the learning slot, its values, and the valve actuator paired and
// answered with its command from base ID + offset.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/host_socket.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_link.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "remote/core/ie_test_fixture.h"
#include "tests/system/enocean/enocean_gateway_process.h"
#include "tree/core/class_registry.h"

namespace {

using enocean_test::kWaitMs;
using enocean_test::TGatewayPeer;

// The session's side: the link hands every telegram to the real site.
class TSiteLink : public TEnOceanLinkPeer {
 public:
  int fd = -1;
  TNodRessIE_BXSNet* site = nullptr;
  bool HasSite() const override { return site != nullptr; }
  bool HandleTelegram(const TEnOceanTelegram& t, TEnOceanDeviceRef*& device) override {
    TNodRessIEEOM* point = nullptr;
    const bool taken = site->HandleTelegram(t, point);
    device = point != nullptr ? point->DeviceRef() : nullptr;
    return taken;
  }
  void StoreBaseId(const std::string&) override {}
  void Send(std::string_view wire) override {
    ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
  }
  bool Tracing() const override { return false; }
  void Trace(EEnOceanTrace, std::string_view) override {}
};

struct TSiteMode {
  const char* name;
  bool tcp;
  bool esp3;
};

class EnOceanSitePeerTest : public ie_test::IEFixture, public ::testing::WithParamInterface<TSiteMode> {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    RegisterEnOceanValveClass();
    IEFixture::SetUp();
    site_ = Make<TNodRessIE_BXSNet>();
    ASSERT_NE(site_, nullptr);
    Set(site_, kEnoPropSearchMode, 1);

    const TSiteMode& mode = GetParam();
    std::vector<std::string> options;
    if (!mode.esp3) options.push_back("--esp2");
    if (mode.tcp) {
      if (!mode.esp3) options.push_back("--hex");
      options.insert(options.end(), {"--tcp", "0"});
    } else {
      if (!pty_.Start()) GTEST_SKIP() << "socat is not installed";
      options.insert(options.end(), {"--serial", pty_.B()});
    }
    gateway_ = std::make_unique<TGatewayPeer>(options);
    if (mode.tcp) {
      ASSERT_TRUE(gateway_->WaitFor("port ")) << gateway_->Log();
      const std::string log = gateway_->Log();
      const int port = std::stoi(log.substr(log.find("port ") + 5));
      fd_ = HostSocketOpen(false);
      ASSERT_GE(fd_, 0);
      const THostConnect connect = HostSocketConnect(fd_, 0x7F000001, uint16_t(port));
      ASSERT_NE(connect, THostConnect::kFailed);
      if (connect == THostConnect::kInProgress) ASSERT_TRUE(WaitForFd(fd_, true, 30000));
    } else {
      fd_ = open(pty_.A().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(fd_, 0);
    }
    ASSERT_TRUE(gateway_->WaitFor("ready")) << gateway_->Log();
    peer_.fd = fd_;
    peer_.site = site_;
    link_.Open({.esp3 = mode.esp3, .hexTransport = mode.tcp && !mode.esp3}, 0, peer_);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    gateway_.reset();
    IEFixture::TearDown();
  }

  // Sends a command to the gateway and reads until the site has counted
  // one more exchange (or until the wait's bound). Each command comes 10 s
  // of uptime after the last, so that none is taken for a repetition.
  void Drive(const std::string& command) {
    const int32_t before = site_->CountExchange();
    uptime_ += 10;
    gateway_->Command(command);
    for (int waited = 0; waited < kWaitMs && site_->CountExchange() == before;) {
      if (!WaitForFd(fd_, false, 50)) {
        waited += 50;
        continue;
      }
      Read();
    }
    ASSERT_GT(site_->CountExchange(), before) << command << "\n" << gateway_->Log();
  }
  // Reads what the gateway answers for a while.
  void ReadFor(const std::string& log_line) {
    ASSERT_TRUE(gateway_->WaitFor(log_line)) << gateway_->Log();
    for (int waited = 0; waited < 300; waited += 50)
      if (WaitForFd(fd_, false, 50)) Read();
  }
  void Read() {
    char buf[256];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) link_.Receive(std::string_view(buf, static_cast<size_t>(n)), ms_ += 10, uptime_, peer_);
  }

  TNodRessIE_BXSNet* site_ = nullptr;
  TPtyPair pty_;
  std::unique_ptr<TGatewayPeer> gateway_;
  int fd_ = -1;
  TSiteLink peer_;
  TEnOceanLink link_;
  uint64_t ms_ = 0;
  uint32_t uptime_ = 0;
};

TEST_P(EnOceanSitePeerTest, ADeviceTaughtInFromTheLearningSlotShowsItsValues) {
  Drive("4bs 01825DAB 00 00 80 08");
  EXPECT_FALSE(site_->SlotHolds()) << "learning teach-in telegrams only";
  Drive("teachin 01825DAB 02 05");
  ASSERT_TRUE(site_->SlotHolds());
  const std::vector<int32_t> offered = site_->OfferedClasses();
  EXPECT_EQ(offered.front(), kEnOceanTemp0to40);
  auto* point = NodCast<TNodRessIEEOM_SR04>(site_->CreateLearntPoint(kEnOceanTemp0to40));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->TProfile(), 0x02);
  EXPECT_EQ(point->TType(), 0x05);
  EXPECT_EQ(point->TManufacturer(), 0x00B);

  Drive("4bs 01825DAB 00 00 80 08");
  Cycle();
  EXPECT_DOUBLE_EQ(point->Temp(), 19.9);
  EXPECT_EQ(point->RxCount(), 1);
  EXPECT_FALSE(point->Unconnected());
  if (GetParam().esp3) EXPECT_EQ(point->RadioLevel(), 45) << "the gateway's dBm";

  // A rocker taught by hand: any telegram of its sender reaches it.
  auto* rocker = Make<TNodRessIEEOM_BrixClick>(site_);
  rocker->SetSenderId(0x00298979);
  Drive("rps 00298979 30 30");
  EXPECT_TRUE(rocker->Button(0));
}

TEST_P(EnOceanSitePeerTest, TheValveActuatorIsPairedAndAnsweredWithItsCommand) {
  auto* valve = Make<TNodRessIEEOM_SAB05>(site_);
  ASSERT_NE(valve, nullptr);
  valve->SetSenderId(0x0199AABB);
  Seconds(1);
  SetDouble(NodCast<TNodPropIOInAnalog>(valve->PropertyNode(kEnoPropValveSetPoint)), 21.0);
  SetDouble(NodCast<TNodPropIOInAnalog>(valve->PropertyNode(kEnoPropMeasure)), 20.0);

  // The first teach-in finds no base ID: the gateway is asked for it.
  Drive("teachin 0199AABB 20 01");
  ReadFor("query");
  EXPECT_EQ(link_.BaseId(), "FF800000");
  Drive("teachin 0199AABB 20 01");
  EXPECT_EQ(valve->SenderOffset(), 0);
  const std::string dest = GetParam().esp3 ? "0199AABB" : "-";
  EXPECT_TRUE(gateway_->WaitFor("answer FF800000 " + dest + " 800802F0")) << gateway_->Log();

  // Its status telegram is decoded and answered with the command.
  Drive("4bs 0199AABB 32 10 80 08");
  EXPECT_EQ(valve->Valve(), 50);
  EXPECT_FALSE(valve->LowBatt());
  EXPECT_TRUE(gateway_->WaitFor("answer FF800000 " + dest + " 867F0408")) << gateway_->Log();
  EXPECT_EQ(gateway_->Log().find("bad "), std::string::npos) << gateway_->Log();
}

INSTANTIATE_TEST_SUITE_P(Links, EnOceanSitePeerTest,
                         ::testing::Values(TSiteMode{"esp3_pty", false, true}, TSiteMode{"esp2_pty", false, false},
                                           TSiteMode{"esp2_tcp_hex", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
