// Frames of a fake meter at the far end of a socat pty pair, read in chunks
// as they come, assembled and decoded into a meter's points: both modes,
// bad groups, noise and cut frames, PME-PMI periods and the count of
// failed frames.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "meters/teleinfo/tic_decode.h"
#include "meters/teleinfo/tic_frame.h"
#include "meters/teleinfo/tic_test_support.h"
#include "tests/system/teleinfo/peer_process.h"

namespace {

using teleinfo_peers::kWaitMs;
using TMeterPeer = teleinfo_peers::TPeerProcess;

class TeleinfoMeterPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!teleinfo_peers::PeersAvailable()) {
      GTEST_SKIP() << "python3-serial is not installed";
    }
    if (!pty_.Start()) GTEST_SKIP() << "socat is not installed";
    fd_ = open(pty_.A().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    peer_ = std::make_unique<TMeterPeer>("teleinfo_meter.py", std::vector<std::string>{"--serial", pty_.B()});
    ASSERT_TRUE(peer_->WaitFor("ready")) << peer_->Log();
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    peer_.reset();
  }

  // Sends the commands and decodes what arrives until `frames` frames have
  // been taken (or the wait's bound passes). Returns the decode results.
  std::vector<bool> Run(TFakeTicMeter& meter, const std::vector<std::string>& commands, size_t frames) {
    for (const auto& c : commands) EXPECT_TRUE(peer_->Command(c));
    std::vector<bool> results;
    for (int waited = 0; waited < kWaitMs && results.size() < frames;) {
      if (!WaitForFd(fd_, false, 50)) {
        waited += 50;
        continue;
      }
      char buf[64];  // small reads: frames arrive in pieces
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      if (!TicAssembleFrame(std::string_view(buf, size_t(n)), assembly_)) continue;
      // Frames that arrived together are taken one after the other.
      for (bool more = true; more;) {
        const bool ok = TicDecodeFrame(meter, TicTakeFrame(assembly_));
        if (ok) {
          failures_.Decoded();
        } else if (failures_.Failed()) {
          ++errors_;
        }
        results.push_back(ok);
        more = false;
        if (assembly_.buffer.find(kTicEtx) != std::string::npos) {
          std::string rest;
          rest.swap(assembly_.buffer);
          assembly_.scan = 0;
          more = TicAssembleFrame(rest, assembly_);
        }
      }
    }
    EXPECT_EQ(results.size(), frames) << peer_->Log();
    return results;
  }

  TPtyPair pty_;
  int fd_ = -1;
  std::unique_ptr<TMeterPeer> peer_;
  TTicAssembly assembly_;
  TTicFailureCount failures_;
  int errors_ = 0;
};

TEST_F(TeleinfoMeterPeerTest, HistoricFramesFillTheirPointsThroughNoiseAndCutFrames) {
  // Blue single-phase meter: ADCO (0), HCHC (4), HCHP (5), PTEC (15), IINST (17), PAPP (20).
  TFakeTicMeter meter(1, {0, 4, 5, 15, 17, 20});
  const auto results =
      Run(meter,
          {"noise garbage before the first frame", "cut IINST=099",
           "historic ADCO=021728123456 OPTARIF=HC.. HCHC=001234567 HCHP=007654321 PTEC=HP.. IINST=003 PAPP=00750"},
          1);
  ASSERT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(meter.points[0].value, "r21728123456.000000");
  EXPECT_EQ(meter.points[1].value, "r1234567.000000");
  EXPECT_EQ(meter.points[2].value, "r7654321.000000");
  EXPECT_EQ(meter.points[3].value, "HP..");
  EXPECT_EQ(meter.points[4].value, "r3.000000");
  EXPECT_EQ(meter.points[5].value, "r750.000000");

  // A group with a wrong checksum is refused, the others are taken.
  ASSERT_EQ(Run(meter, {"historic !IINST=045 PAPP=01200"}, 1), std::vector<bool>{true});
  EXPECT_EQ(meter.points[4].value, "r3.000000");
  EXPECT_EQ(meter.points[5].value, "r1200.000000");
}

TEST_F(TeleinfoMeterPeerTest, StandardFramesCarryTheirTimestamps) {
  // Linky three-phase, standard: ADSC (0), DATE (2), EAST (5), IRMS2 (26), SMAXSN (37).
  TFakeTicMeter meter(17, {0, 2, 5, 26, 37});
  ASSERT_EQ(Run(meter,
                {"standard ADSC=041876097644 DATE@H260614083000= EAST=012345678 IRMS2=004 "
                 "SMAXSN@H260614071512=05280 !IRMS2=099"},
                1),
            std::vector<bool>{true});
  EXPECT_EQ(meter.points[0].value, "041876097644");
  EXPECT_EQ(meter.points[1].value, "H260614083000");
  EXPECT_EQ(meter.points[2].value, "i12345678");
  EXPECT_EQ(meter.points[3].value, "i4");
  EXPECT_EQ(meter.points[4].value, "i5280");
  EXPECT_EQ(meter.points[4].stamp, "H260614071512");
}

TEST_F(TeleinfoMeterPeerTest, PmePmiPeriodsKeepTheirEnergies) {
  // PME-PMI: PTCOUR1 (10), EAP_s (33).
  TFakeTicMeter meter(12, {10, 33}, true);
  meter.folder = true;
  ASSERT_EQ(Run(meter, {"pmepmi HPH 1000 200 250", "pmepmi HCH 1500 - 250", "pmepmi XYZ 1600 210 250"}, 3),
            (std::vector<bool>{true, true, true}));
  ASSERT_EQ(meter.periods, (std::vector<uint8_t>{2, 3, kTicPeriodUnknown}));
  EXPECT_EQ(meter.energies[0].value[0], 1000.0);
  EXPECT_EQ(meter.energies[0].value[1], 200.0);
  EXPECT_EQ(meter.energies[1].value[0], 1500.0);
  // The reactive energy was left out of the second frame.
  EXPECT_FALSE(meter.energies[1].present[1]);
  EXPECT_TRUE(meter.energies[2].present[0]);
  // A period outside the list fills no point: the last known one stays.
  EXPECT_EQ(meter.points[0].value, "HCH");
}

TEST_F(TeleinfoMeterPeerTest, OnlyTheThirdFailedFrameInARowCountsAnError) {
  TFakeTicMeter meter(12, {10}, true);
  const std::string bad = "historic PTCOUR1=HPH !EAP_s=1";
  ASSERT_EQ(Run(meter, {bad, bad}, 2), (std::vector<bool>{false, false}));
  EXPECT_EQ(errors_, 0);
  ASSERT_EQ(Run(meter, {bad}, 1), std::vector<bool>{false});
  EXPECT_EQ(errors_, 1);
  // A good frame between failures starts the count again.
  ASSERT_EQ(Run(meter, {bad, bad, "pmepmi HPH 1 2 3", bad, bad}, 5),
            (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(errors_, 1);
}

}  // namespace
