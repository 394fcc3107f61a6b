// Requests to a fake Euridis meter (tests/peers/euridis_meter.py) at the far
// end of a socat pty pair, for each transport with its own CRC start: the
// bus link's reception and the meter-reading module's answer reader take
// the answer, and the values are read at their offsets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "meters/teleinfo/euridis_frame.h"
#include "meters/teleinfo/meter_catalogue.h"
#include "tests/system/teleinfo/peer_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TTransport {
  const char* name;
  uint16_t crc_start;
  bool bus;
};

class EuridisMeterPeerTest : public ::testing::TestWithParam<TTransport> {
 protected:
  void SetUp() override {
    if (!teleinfo_peers::PeersAvailable()) {
      GTEST_SKIP() << "python3-serial is not installed";
    }
    if (!pty_.Start()) GTEST_SKIP() << "socat is not installed";
    fd_ = open(pty_.A().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    char start[8];
    std::snprintf(start, sizeof start, "0x%04X", GetParam().crc_start);
    meter_ = std::make_unique<teleinfo_peers::TPeerProcess>(
        "euridis_meter.py",
        std::vector<std::string>{"--serial", pty_.B(), "--address", "012345678901", "--crc-start", start});
    ASSERT_TRUE(meter_->WaitFor("ready")) << meter_->Log();
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    meter_.reset();
  }

  void Send(const Bytes& request) { ASSERT_EQ(write(fd_, request.data(), request.size()), ssize_t(request.size())); }

  // The answer's data, read the transport's way; nothing after the wait.
  std::optional<TEuridisReading> Ask(const std::string& address, uint8_t command, uint16_t crc_start) {
    const TEuridisAddress sent = EuridisAddressBytes(address);
    Send(EuridisRequest(sent, command, crc_start));
    TEuridisBusReceiver receiver;
    Bytes gathered;
    for (int waited = 0; waited < 2000;) {
      if (!WaitForFd(fd_, false, 50)) {
        waited += 50;
        continue;
      }
      uint8_t buf[16];  // small reads: answers arrive in pieces
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      if (GetParam().bus) {
        if (auto frame = receiver.Push(std::span<const uint8_t>(buf, size_t(n)))) {
          return EuridisReadBusAnswer(*frame, sent);
        }
      } else {
        gathered.insert(gathered.end(), buf, buf + n);
        if (gathered[0] <= gathered.size()) return EuridisReadModuleAnswer(gathered, sent);
      }
    }
    return std::nullopt;
  }

  TPtyPair pty_;
  int fd_ = -1;
  std::unique_ptr<teleinfo_peers::TPeerProcess> meter_;
};

TEST_P(EuridisMeterPeerTest, TheMeterAnswersAndThePointsReadTheirBytes) {
  const auto reading = Ask("012345678901", 0x11, GetParam().crc_start);
  ASSERT_TRUE(reading.has_value()) << meter_->Log();
  ASSERT_EQ(reading->result, EEuridisAnswer::kData);
  EXPECT_NE(meter_->Log().find("request 018967452301 11"), std::string::npos);
  // Index 1 of a blue electronic meter: Offset 14, Octet 3.
  const TMeterVariable* index1 = MeterVariable(6, 12);
  EXPECT_EQ(EuridisValue(reading->data, index1->offset, index1->octet), 10000u);
  // Every variable of the type reads inside the answer.
  for (int i = 0; i < MeterVariableCount(6); ++i) {
    const TMeterVariable* v = MeterVariable(6, i);
    EXPECT_TRUE(EuridisValue(reading->data, v->offset, v->octet).has_value()) << i;
  }
}

TEST_P(EuridisMeterPeerTest, TheOtherTransportsCrcOrAnotherAddressGetsNoAnswer) {
  const uint16_t other = GetParam().crc_start == kEuridisBusCrcStart ? kEuridisModuleCrcStart : kEuridisBusCrcStart;
  EXPECT_FALSE(Ask("012345678901", 0x11, other).has_value());
  EXPECT_TRUE(meter_->WaitFor("bad crc"));
  EXPECT_FALSE(Ask("999999999999", 0x11, GetParam().crc_start).has_value());
  EXPECT_TRUE(meter_->WaitFor("other 999999999999"));
}

INSTANTIATE_TEST_SUITE_P(Transports, EuridisMeterPeerTest,
                         ::testing::Values(TTransport{"Bus", kEuridisBusCrcStart, true},
                                           TTransport{"Module", kEuridisModuleCrcStart, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
