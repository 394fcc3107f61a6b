// The frame builders, the deframer and the record decoder against a meter
// simulator on the other end of a pty pair: the bytes the station sends are
// understood by a meter written from the standards, and what that meter
// answers decodes to the values it was given.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "meters/mbus/mbus_frame.h"
#include "meters/mbus/mbus_record.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kWaitMs = 10000;  // a bound on each wait, never a measure

// Runs the meter simulator as a child process. Its output goes to a log file named after the pty
// device, and the tests follow its progress only by polling that log.
class TMeterPeer {
 public:
  TMeterPeer(const std::string& device, std::vector<std::string> options) : log_(device + ".log") {
    std::vector<std::string> args{"python3", std::string(MBUS_PEERS_DIR) + "/mbus_meter.py", device};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log becomes descriptor 1 first, because the next action copies it to 2. Truncating it
    // keeps a "ready" left by an earlier run from being found.
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // After a failed spawn the pid is unspecified; -1 keeps the destructor from signalling or
    // waiting for a process that is not ours.
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TMeterPeer() {
    if (pid_ > 0) {
      // SIGKILL cannot be caught or ignored, so the blocking waitpid ends, and it reaps the child.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Finds text anywhere in the log so far, also when an earlier step wrote it. With 20 ms a try it
  // gives up after 500 tries.
  bool WaitFor(const std::string& text) const {
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

class MBusMeterPeerTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    if (!pty_.Start()) GTEST_SKIP() << "socat is not installed";
    meter_ = std::make_unique<TMeterPeer>(pty_.B(), std::move(options));
    ASSERT_TRUE(meter_->WaitFor("ready")) << meter_->Log();
    fd_ = open(pty_.A().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // socat made the pair raw without echo ("pty,raw,echo=0").
    ASSERT_GE(fd_, 0);
  }
  // Also runs when Start stopped early: fd_ is then still -1 and meter_ may be null.
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    meter_.reset();
  }

  // Sends one frame and deframes what comes back until a frame is whole.
  TMBusDeframed Exchange(const Bytes& frame) {
    // Drops bytes held from the exchange before, so that they cannot join this answer.
    deframer_.Clear();
    EXPECT_EQ(write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // Only silent waits count against the bound: 200 of them, 50 ms each, end the exchange.
    for (int waited = 0; waited < kWaitMs;) {
      if (!WaitForFd(fd_, false, 50)) {
        waited += 50;
        continue;
      }
      uint8_t buf[64];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) continue;
      // A telegram may come in several reads; the deframer keeps the partial frame between pushes,
      // and any status but Waiting ends the exchange.
      TMBusDeframed out = deframer_.Push(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
      if (out.status != EMBusDeframe::Waiting) return out;
    }
    return {};
  }

  TMBusDeframed Read(uint8_t c, uint8_t a) { return Exchange(MBusShortFrame(c, a)); }

  // Declared before meter_, so the pty pair is destroyed after the simulator that uses it.
  TPtyPair pty_;
  std::unique_ptr<TMeterPeer> meter_;
  int fd_ = -1;
  TMBusDeframer deframer_;
};

struct TStored {
  int number;
  MBusRecord record;
};

// The first record gets the number first, which lets a later telegram continue the count. A frame
// shorter than the header fails the test, returns nothing and leaves end as it was.
std::vector<TStored> Records(const TMBusDeframed& frame, int first, EMBusRecordsEnd& end) {
  std::vector<TStored> out;
  EXPECT_GE(frame.data.size(), kMBusHeaderSize);
  if (frame.data.size() < kMBusHeaderSize) return out;
  const auto result = MBusDecodeRecords(std::span(frame.data).subspan(kMBusHeaderSize), false, first,
                                        [&out](int n, const MBusRecord& r) { out.push_back({n, r}); });
  end = result.end;
  return out;
}

TEST_F(MBusMeterPeerTest, MultiTelegramReadFollowsTheFrameCountBit) {
  Start({"--multi"});
  // SND_NKE resets the link, so the following request with the frame count bit set counts as a new
  // one.
  EXPECT_EQ(Read(kMBusSndNke, 5).status, EMBusDeframe::Ack);

  const TMBusDeframed first = Read(kMBusReqUd2Fcb, 5);
  ASSERT_EQ(first.status, EMBusDeframe::Data) << meter_->Log();
  EXPECT_TRUE(MBusIsDataResponse(first.c));
  EXPECT_EQ(first.a, 5);
  EXPECT_EQ(first.ci, kMBusCiVariableData);
  // The identification number 12345678 in BCD, lowest byte first.
  EXPECT_EQ(Bytes(first.data.begin(), first.data.begin() + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  EMBusRecordsEnd end{};
  const auto one = Records(first, 1, end);
  EXPECT_EQ(end, EMBusRecordsEnd::MoreFollows);
  ASSERT_EQ(one.size(), 7u);
  struct Expect {
    const char* description;
    const char* unit;
    double value;
    const char* text;
  };
  // Units are Latin-1 bytes. The degree sign and the C are separate literals because a hex escape
  // would take the C as another digit. Dates are checked by their text, with a scaled value of 0.
  const Expect expected[] = {
      {"Volume", "m\xB3", 10, ""},
      {"Fabrication number", "", 12345678, ""},
      {"Temperature", "\xB0" "C", 21.2, ""},
      {"Power", "W", 12.5, ""},
      {"Date", "", 0, "15/06/23 14:30"},
      {"Date", "", 0, "31/12/08"},
      {"Error Flags", "", 0, ""},
  };
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(one[i].record.description, expected[i].description) << i;
    EXPECT_EQ(one[i].record.unit, expected[i].unit) << i;
    EXPECT_DOUBLE_EQ(MBusScaledValue(one[i].record), expected[i].value) << i;
    EXPECT_EQ(MBusDecodeValue(one[i].record).text, expected[i].text) << i;
  }
  EXPECT_EQ(one[5].record.storage, 1u);

  // The FCB toggled: the next telegram; the same FCB again: the same one.
  for (int pass = 0; pass < 2; ++pass) {
    const TMBusDeframed second = Read(kMBusReqUd2, 5);
    ASSERT_EQ(second.status, EMBusDeframe::Data) << meter_->Log();
    // Numbering goes on at 8 after the seven records of the first telegram.
    const auto two = Records(second, 8, end);
    EXPECT_EQ(end, EMBusRecordsEnd::End);
    ASSERT_EQ(two.size(), 2u) << pass;
    EXPECT_EQ(two[0].number, 8);
    EXPECT_EQ(two[0].record.tariff, 1u);
    EXPECT_DOUBLE_EQ(MBusScaledValue(two[0].record), 1000);
    EXPECT_EQ(MBusDecodeValue(two[1].record).text, "1.3");
  }
}

TEST_F(MBusMeterPeerTest, NewPrimaryAddressAndSecondarySelection) {
  Start({});
  const Bytes change{0x01, 0x7A, 20};
  EXPECT_EQ(Exchange(MBusLongFrame(kMBusSndUd, 5, kMBusCiDataSend, change)).status, EMBusDeframe::Ack);
  // The length 06 counts 53 05 51 and the three data bytes, where 14 is the new address 20. The
  // checksum is the low byte of their sum: 53+05+51+01+7A+14 = 138 hex, so 38.
  EXPECT_TRUE(meter_->WaitFor("request 6806066853055101" "7a1438" "16")) << meter_->Log();
  EXPECT_TRUE(meter_->WaitFor("address 20")) << meter_->Log();
  // The acknowledgement above still came for address 5; from here the meter must answer at 20.
  const TMBusDeframed moved = Read(kMBusReqUd2Fcb, 20);
  ASSERT_EQ(moved.status, EMBusDeframe::Data) << meter_->Log();
  EXPECT_EQ(moved.a, 20);

  // Identifier 12xxxxxx of any maker and version, medium water.
  const Bytes select{0xFF, 0xFF, 0xFF, 0x12, 0xFF, 0xFF, 0xFF, 0x07};
  // FF bytes match anything. The identifier travels lowest byte first, so 12 in fourth place
  // selects 12345678 by its leading digits.
  EXPECT_EQ(Exchange(MBusLongFrame(kMBusSndUd, kMBusSelectedAddress, kMBusCiSelectSlave, select)).status,
            EMBusDeframe::Ack);
  const TMBusDeframed selected = Read(kMBusReqUd2Fcb, kMBusSelectedAddress);
  ASSERT_EQ(selected.status, EMBusDeframe::Data) << meter_->Log();
  EXPECT_EQ(Bytes(selected.data.begin(), selected.data.begin() + 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  // SND_NKE to the selection address ends the selection, which the simulator confirms in its log.
  EXPECT_EQ(Read(kMBusSndNke, kMBusSelectedAddress).status, EMBusDeframe::Ack);
  EXPECT_TRUE(meter_->WaitFor("deselected")) << meter_->Log();
}

}  // namespace
