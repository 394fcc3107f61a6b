// The field-bus endpoint against simulated modules (tests/peers/
// kelbus_modules.py) on the other end of a socat pty pair: requests leave
// as the modules read them, and their answers come back as frames.
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_com.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "kernel/host/linux/pty_pair_for_tests.h"

namespace {

// Upper bound in milliseconds on one exchange; an answer ends the wait earlier.
constexpr int kWaitMs = 5000;

// Takes ints so that values such as 0xFF can be listed without a narrowing error; zero bytes are
// kept, since the string carries its own length.
std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// Each test gets its own pty pair, simulator process, work directory and endpoint. SetUp builds
// them in dependency order: the simulator needs its side of the pair, and the endpoint opens only
// once the log shows READY.
class KelBusModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair_.Start()) << pair_.Failure();
    char station_side[PATH_MAX];
    char module_side[PATH_MAX];
    ASSERT_NE(realpath(pair_.A().c_str(), station_side), nullptr);
    ASSERT_NE(realpath(pair_.B().c_str(), module_side), nullptr);
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/bxkelbusXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    work_ = dir;
    log_ = work_ + "/log";
    std::vector<std::string> args = {"python3",   std::string(PEERS_DIR) + "/kelbus_modules.py",
                                     module_side, log_,
                                     "--module",  "1:8,0,0,0,0:0",
                                     "--module",  "3:2,2,3,1,0:0",
                                     "--module",  "0x10020304:0,8,0,0,0:0"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ), 0);
    // Up to 1000 sleeps of 10 ms, so about 10 s for the simulator to start.
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    ASSERT_TRUE(LogHas("READY")) << "the module simulator did not start";

    com_ = TComKelBUS::Create(
        station_side, 0xFE000001u, 12,
        [this](std::string_view frame, std::string&) { answers_.emplace_back(frame); },
        [this](std::string& request) {
          // Hands the pending request over once: next_ is emptied, so later polls do not send it
          // again.
          request = next_;
          next_.clear();
        });
    ASSERT_EQ(com_->OpenResult(), kComOk) << station_side;
    com_->SetMode(TComKelBUS::kModeMasterOn);
  }

  void TearDown() override {
    // The endpoint goes first, while the pty and the members its callbacks use still exist.
    com_.reset();
    // pid_ stays -1 when SetUp stops before the spawn, and kill(-1) would signal every process the
    // user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pair_.Stop();
    unlink(log_.c_str());
    rmdir(work_.c_str());
  }

  // Reads the whole file afresh each time, because the simulator keeps writing to it; a log not
  // yet created reads as empty.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }

  // Sends one request and polls the port, as the network does each pass,
  // until an answer came (bounded wait).
  std::string Exchange(std::string request) {
    // Drops earlier answers, so that the one returned arrived after this call began.
    answers_.clear();
    next_ = std::move(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (answers_.empty() && std::chrono::steady_clock::now() < deadline) {
      com_->Poll();
      if (answers_.empty()) WaitForFd(com_->HostFd(), false, 20);
    }
    // An empty string means that the wait ran out.
    return answers_.empty() ? std::string() : answers_.front();
  }

  TPtyPair pair_;
  pid_t pid_ = -1;
  std::string work_;
  std::string log_;
  std::unique_ptr<TComKelBUS> com_;
  std::vector<std::string> answers_;
  std::string next_;
};

TEST_F(KelBusModulesTest, AddressedIdentificationGivesTheModulesKind) {
  struct TCase {
    uint32_t vid;
    size_t index;
  };
  for (const TCase c : {TCase{1, 1}, TCase{3, 6}, TCase{0x10020304, 4}}) {
    std::string request;
    KelBusFrame(kKelBusIdentify, c.vid, "", request);
    const std::string answer = Exchange(request);
    // After two leading bytes come the VID (offsets 2 to 5) and eight identity bytes (6 to 13), 14
    // in all.
    ASSERT_EQ(answer.size(), 2u + kKelBusIdentityAnswerLength) << c.vid;
    EXPECT_EQ(static_cast<uint8_t>(answer[0]), kKelBusAnswerBit | kKelBusIdentify);
    EXPECT_EQ(KelBusVIDOf(answer.substr(2, 4)), c.vid);
    TKelBusIdentity id;
    id.SetVID(c.vid);
    for (size_t i = 0; i < 8; ++i)
      id.Bytes[TKelBusIdentity::kVersion + i] = static_cast<uint8_t>(answer[6 + i]);
    EXPECT_EQ(KelBusTypeIndex(id), c.index) << c.vid;
  }
  // The VID 0x10020304 travels escaped both ways.
  EXPECT_TRUE(LogHas("REQ cmd=1 vid=268567300 data=\n"));
  EXPECT_EQ(com_->StatsA().RX, 3u);
  EXPECT_EQ(com_->StatsA().TX, 3u);
  EXPECT_EQ(com_->ErrorCount(), 0u);
}

TEST_F(KelBusModulesTest, AWriteReachesTheModuleByteForByteAndIsAcknowledged) {
  std::string request;
  // 0x10, 0x02 and 0x03 are bytes the bus escapes, so the log shows whether they reach the module
  // restored.
  KelBusFrame(kKelBusWriteDO, 3, Bytes({0x10, 0x02, 0x03, 0xFF, 0x00}), request);
  const std::string answer = Exchange(request);
  // The 5 counts what follows it: four VID bytes, high byte first, and the status.
  EXPECT_EQ(answer, Bytes({0x43, 5, 0, 0, 0, 3, kKelBusStatusAccepted}));
  EXPECT_TRUE(LogHas("WRITE cmd=6 vid=3 data=100203ff00\n"));

  // A broadcast identification is answered by a module not yet enrolled.
  std::string identify;
  KelBusShortFrame(kKelBusIdentify, "", identify);
  const std::string first = Exchange(identify);
  ASSERT_EQ(first.size(), 14u);
  EXPECT_EQ(KelBusVIDOf(first.substr(2, 4)), 1u);
}

}  // namespace
