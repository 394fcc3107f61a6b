// The gateway session's work (TEnOceanLink) and the class decoding against a
// gateway simulator at the other end of a pty pair or a TCP connection:
// teach-in, each class's values, repetitions, and the valve actuator's
// pairing (base-ID query, answer from base ID + offset).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/host_socket.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_link.h"
#include "tests/system/enocean/enocean_gateway_process.h"

namespace {

using enocean_test::kWaitMs;
using enocean_test::TGatewayPeer;

// A valve actuator that answers its teach-in with A5-20-01's response.
class TValve : public TEnOceanDeviceRef {
 public:
  uint8_t Kind() const override { return 0; }
  bool Transmitting() const override { return true; }
  uint8_t SenderOffset() const override { return 5; }
  int16_t BuildTelegramData(bool teachIn, uint8_t typeByte, std::array<uint8_t, 5>& out) override {
    out = teachIn ? std::array<uint8_t, 5>{typeByte, 0x80, 0x08, 0x02, 0xF0}
                  : std::array<uint8_t, 5>{typeByte, 0x86, 0x00, 0x7F, 0x08};
    return 1;
  }
  void ExportDone(int16_t) override {}
};

constexpr uint32_t kValveId = 0x0199AABB;

// The site's side: every telegram kept, the valve known by its sender.
class TSite : public TEnOceanLinkPeer {
 public:
  int fd = -1;
  bool hex = false;
  TValve valve;
  std::vector<TEnOceanTelegram> handed;
  std::vector<std::string> baseIds;
  bool HasSite() const override { return true; }
  bool HandleTelegram(const TEnOceanTelegram& t, TEnOceanDeviceRef*& device) override {
    // The gateway's own answers (ESP2 type 0x98) are no radio telegrams.
    device = nullptr;
    if (EnOceanOrgOf(t.type) == 0) return false;
    handed.push_back(t);
    device = t.senderId == kValveId ? &valve : nullptr;
    return true;
  }
  void StoreBaseId(const std::string& text) override { baseIds.push_back(text); }
  void Send(std::string_view wire) override {
    ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
  }
  bool Tracing() const override { return false; }
  void Trace(EEnOceanTrace, std::string_view) override {}
};

struct TMode {
  const char* name;
  bool tcp;
  bool esp3;
  bool hex;
};

class EnOceanGatewayPeerTest : public ::testing::TestWithParam<TMode> {
 protected:
  void SetUp() override {
    const TMode& mode = GetParam();
    std::vector<std::string> options;
    if (!mode.esp3) options.push_back("--esp2");
    if (mode.hex) options.push_back("--hex");
    if (mode.tcp) {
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
    site_.fd = fd_;
    link_.Open({.esp3 = mode.esp3, .hexTransport = mode.hex}, 0, site_);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    gateway_.reset();
  }

  // Sends a command to the gateway and reads until the site has been handed
  // `count` telegrams in all (or until the wait's bound).
  void Drive(const std::string& command, size_t count, uint32_t uptimeS) {
    gateway_->Command(command);
    for (int waited = 0; waited < kWaitMs && site_.handed.size() < count;) {
      if (!WaitForFd(fd_, false, 50)) {
        waited += 50;
        continue;
      }
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) link_.Receive(std::string_view(buf, static_cast<size_t>(n)), ms_ += 10, uptimeS, site_);
    }
    ASSERT_EQ(site_.handed.size(), count) << command << "\n" << gateway_->Log();
  }
  // Reads what the gateway answers (the base ID) without expecting telegrams.
  void ReadFor(const std::string& logLine, uint32_t uptimeS) {
    ASSERT_TRUE(gateway_->WaitFor(logLine)) << gateway_->Log();
    for (int waited = 0; waited < 500; waited += 50) {
      if (!WaitForFd(fd_, false, 50)) continue;
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) link_.Receive(std::string_view(buf, static_cast<size_t>(n)), ms_ += 10, uptimeS, site_);
    }
  }
  const TEnOceanTelegram& Last() const { return site_.handed.back(); }

  TPtyPair pty_;
  std::unique_ptr<TGatewayPeer> gateway_;
  int fd_ = -1;
  TSite site_;
  TEnOceanLink link_;
  uint64_t ms_ = 0;
};

TEST_P(EnOceanGatewayPeerTest, TeachInValuesAndRepetitions) {
  // A5-02-05 teach-in: the profile read back, and the classes learning offers.
  Drive("teachin 01825DAB 02 05", 1, 10);
  EXPECT_TRUE(EnOceanIsTeachInQuery(Last()));
  EXPECT_EQ(Last().senderId, 0x01825DABu);
  EXPECT_EQ(Last().Db(3) >> 2, 0x02);                                 // FUNC
  EXPECT_EQ(((Last().Db(3) & 0x03) << 5) | (Last().Db(2) >> 3), 0x05);  // TYPE
  EXPECT_TRUE(EnOceanClassAccepts(*EnOceanClassById(kEnOceanTemp0to40), Last().type));
  EXPECT_FALSE(EnOceanClassAccepts(*EnOceanClassById(kEnOceanRocker), Last().type));

  Drive("4bs 01825DAB 00 00 80 08", 2, 20);
  EXPECT_DOUBLE_EQ(EnOceanTemperatureValue({.measured = EnOceanMeasuredTemperature(kEnOceanTemp0to40, Last().data)}),
                   19.9);
  Drive("4bs 01825DAB 00 FF 00 08", 3, 30);
  EXPECT_DOUBLE_EQ(EnOceanIlluminance(Last().data), 30000.0);
  Drive("rps 00298979 30 30", 4, 40);
  EXPECT_EQ(EnOceanRockerButton(Last().Db(3), Last().status), 0);
  Drive("1bs 00298980 08", 5, 50);
  EXPECT_TRUE(EnOceanContact1bsOpen(Last().Db(3)));

  // The same telegram through a repeater within 2 s is dropped; a new
  // telegram behind it is handed on.
  gateway_->Command("repeat");
  Drive("4bs 01825DAB 00 00 40 08", 6, 51);
  EXPECT_EQ(Last().Db(1), 0x40);
  // A packet that fails its check is lost, the next one is whole.
  gateway_->Command("garbage");
  Drive("4bs 01825DAB 00 00 41 08", 7, 60);
  EXPECT_EQ(Last().Db(1), 0x41);
}

TEST_P(EnOceanGatewayPeerTest, ValveActuatorPairing) {
  Drive("teachin 0199AABB 20 01", 1, 10);
  ReadFor("query", 10);
  ASSERT_EQ(site_.baseIds, (std::vector<std::string>{"FF800000"}));
  EXPECT_EQ(link_.SendState(), 0);
  Drive("teachin 0199AABB 20 01", 2, 20);
  if (GetParam().esp3) {
    EXPECT_TRUE(gateway_->WaitFor("answer FF800005 0199AABB 800802F0")) << gateway_->Log();
  } else {
    EXPECT_TRUE(gateway_->WaitFor("answer FF800005 - 800802F0")) << gateway_->Log();
  }
  EXPECT_EQ(gateway_->Log().find("bad "), std::string::npos) << gateway_->Log();
}

INSTANTIATE_TEST_SUITE_P(Links, EnOceanGatewayPeerTest,
                         ::testing::Values(TMode{"esp3_pty", false, true, false}, TMode{"esp2_pty", false, false, false},
                                           TMode{"esp3_tcp", true, true, false}, TMode{"esp2_tcp_hex", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
