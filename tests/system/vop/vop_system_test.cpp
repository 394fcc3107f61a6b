// The station's VOP sessions against a peer the test plays, written from
// the protocol with the framing classes of remote/vop:
// - as a client of the station's "VOP" connection: a guest's push and
//   request refused; logged in, a value read, a Kill of the root refused, a
//   user's sub-tree read without its password, an oversized length
//   announcement dropped with the next message served;
// - as the peer the station's publication calls: its Ping answered, each
//   push read and acknowledged, the station's PushCount read back through
//   its console;
// and a second station process, A, that B's second publication calls
// without a log-in: A refuses its pushes.
//
// The station starts with a user "inst" (level 4: the tree's own nodes ask
// for it), a variable ":Plant.Level",
// and a push publication "PUB" publishing it through the calling VOP
// connection "PUSH" to the test's port.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kernel/host/host_socket.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/vod.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_text.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"
#include "tree/values/variables.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInstPassword = "Inst-Pw9q";
constexpr uint8_t kVOP = 3;

// The test's end of a VOP link: whole messages out, whole messages in; a
// Ping that arrives meanwhile is answered with a Pong.
class TVOPWire {
 public:
  explicit TVOPWire(int fd = -1) : fd_(fd) {}
  ~TVOPWire() { HostSocketClose(fd_); }
  bool Connect(uint16_t port) {
    fd_ = HostSocketOpen(false);
    if (fd_ < 0 || HostSocketConnect(fd_, 0x7F000001, port) == THostConnect::kFailed) return false;
    // The station pings first and logs in on its own; a Pong settles it.
    return true;
  }
  void SendRaw(const std::string& bytes) {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
      const int64_t n = HostSocketSend(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += size_t(n);
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
  }
  void Say(const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string frames;
    while (out.NextFrame(1024, frames)) {
    }
    SendRaw(frames);
  }
  // The next message that is not a Ping; empty after the limit.
  std::string Hear(std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (TVOPReceived r = in_.Step(false); r != TVOPReceived::kNothing; r = in_.Step(false)) {
        if (r != TVOPReceived::kMessage) continue;
        const std::string m = in_.Message();
        if (uint8_t(m[0]) >> 4 == kVOPPing) {
          Say(VOPPong(uint8_t(m[0]) & 0x0F, "TEST-A", kVOPOk));
          continue;
        }
        return m;
      }
      char buffer[65536];
      const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer);
      if (n > 0) {
        in_.Feed(std::string_view(buffer, size_t(n)));
      } else if (n == 0) {
        return {};
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return {};
  }
  TVOPMessage Ask(const std::string& request) {
    Say(request);
    TVOPMessage reply;
    const std::string heard = Hear();
    EXPECT_EQ(VOPParseMessage(heard, reply), TVOPParse::kOk) << request.size();
    EXPECT_EQ(reply.Seq, uint8_t(request[0]) & 0x0F);
    return reply;
  }
  uint8_t StatusOf(const std::string& request) {
    const TVOPMessage reply = Ask(request);
    EXPECT_EQ(reply.Kind, kVOPStatus);
    return reply.Kind == kVOPStatus ? reply.Status : 0xFF;
  }

 private:
  int fd_ = -1;
  TVOPReassembler in_;
};

class VOPSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Station A: a second station with its own directory and ports, as
    // shipped (no import: every push to it is refused).
    dir_a_ = new TStationDir();
    ASSERT_TRUE(dir_a_->WriteConfig("VOP-A"));
    station_a_ = new TStationProcess(*dir_a_);
    ready_a_ = station_a_->WaitReady();
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("VOP-B"));
    // The port the station's publication calls: the test listens there.
    listener_ = HostSocketOpen(false);
    HostSocketSetReuseAddress(listener_, true);
    push_port_ = FreePort();
    ASSERT_TRUE(HostSocketBind(listener_, 0x7F000001, push_port_));
    ASSERT_TRUE(HostSocketListen(listener_, 4));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodUser* inst = TNodFolderUser::Instance() != nullptr
                           ? TNodFolderUser::Instance()->GetOrCreateUser("inst", kUserLevelAdministrator, false)
                           : nullptr;
      if (inst == nullptr) return false;
      inst->SetPassword(kInstPassword);
      inst_path_ = inst->FullPath();
      TNod* plant = root.AddChild(TNodFolder::StaticClass(), "Plant", true);
      if (plant == nullptr) return false;
      TNod* level = plant->AddChild(TNodVarLong::StaticClass(), "Level", true);
      if (level != nullptr) level->SetFlags(uint8_t(level->RawFlags() | kNodReadable | kNodSettable));
      TNodConnexionTCP* push = AddLanConnexion(root, "PUSH", kVOP, kCnxModeCustomer, 0, push_port_);
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (level == nullptr || push == nullptr || folder == nullptr) return false;
      auto* pub = NodCast<TNodRessVOPExport>(folder->AddChild(TNodRessVOPExport::StaticClass(), "PUB", true));
      if (pub == nullptr) return false;
      auto* alias = NodCast<TNodAlias>(pub->PropertyNode(kPubPropPushCnx));
      if (alias == nullptr) return false;
      alias->SetTargetPath(push->FullPath());
      TVODRecord rec;
      MakeValueString(rec, ":Plant.Level\r");
      pub->SetProperty(kPubPropItemList, rec);
      pub->SetBoolean(true);
      pub_path_ = pub->FullPath();
      // A second publication calls station A without a log-in.
      TNodConnexionTCP* to_a = AddLanConnexion(root, "TOA", kVOP, kCnxModeCustomer, 0, dir_a_->VopPort());
      auto* pub2 = NodCast<TNodRessVOPExport>(folder->AddChild(TNodRessVOPExport::StaticClass(), "PUB2", true));
      if (to_a == nullptr || pub2 == nullptr) return false;
      NodCast<TNodAlias>(pub2->PropertyNode(kPubPropPushCnx))->SetTargetPath(to_a->FullPath());
      pub2->SetBoolean(true);
      pub2_path_ = pub2->FullPath();
      return true;
    });
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_a_ != nullptr) station_a_->Kill();
    delete station_a_;
    delete dir_a_;
    station_a_ = nullptr;
    dir_a_ = nullptr;
    if (station_ != nullptr) station_->Kill();
    HostSocketClose(listener_);
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(ready_a_) << (station_a_ != nullptr ? Describe(*station_a_) : "");
  }
  // The station's call on the test's port.
  static int AcceptCall(std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const int fd = HostSocketAccept(listener_);
      if (fd >= 0) return fd;
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  static std::string PushCount() { return ConsoleNode(*dir_, pub_path_ + ".PushCount"); }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline int listener_ = -1;
  static inline uint16_t push_port_ = 0;
  static inline std::string inst_path_;
  static inline std::string pub_path_;
  static inline std::string pub2_path_;
  static inline TStationDir* dir_a_ = nullptr;
  static inline TStationProcess* station_a_ = nullptr;
  static inline bool ready_a_ = false;
};

TEST_F(VOPSystem, APeersRequestsAreServedWithinItsRights) {
  TVOPWire peer;
  ASSERT_TRUE(peer.Connect(dir_->VopPort()));
  TBuffer text;
  text.SetStr("TEST-A\t\t2C\t0\tFalse\t\r");
  TVODRecord blob;
  MakeValueBLOB(blob, &text);
  // A guest: no push, no read.
  EXPECT_EQ(peer.StatusOf(VOPWriteValue(1, "VOPImport", blob)), kVOPNotPermiss);
  EXPECT_EQ(peer.StatusOf(VOPReadValue(2, ":Plant.Level")), kVOPNotPermiss);
  // Logged in as an installer.
  const TVOPMessage pong = peer.Ask(VOPPing(3, "TEST-A", std::string("inst:") + kInstPassword, ""));
  ASSERT_EQ(pong.Kind, kVOPPong);
  EXPECT_EQ(pong.Status, kVOPOk);
  EXPECT_EQ(pong.Identity, "VOP-B");
  const TVOPMessage read = peer.Ask(VOPReadValue(4, ":Plant.Level"));
  EXPECT_EQ(read.Kind, kVOPRepValue) << int(read.Status);
  EXPECT_EQ(peer.StatusOf(VOPEdite(5, kVOPKill, 0, ":", "")), kVOPNotPermiss);
  const TVOPMessage user = peer.Ask(VOPReadVOD(6, kVOPFullRecords, inst_path_));
  ASSERT_EQ(user.Kind, kVOPRepVOD);
  EXPECT_GT(user.Records.size(), 20u);
  for (const char* secret : {kInstPassword, "$pbkdf2"})
    EXPECT_EQ(user.Records.find(secret), std::string::npos) << secret;

  // A first segment announcing 2 GB: dropped; the next message is served.
  std::string segment("\xFF\xF0\xFF\xFF\x7F\x80", 6);
  segment += "\x37\x80";
  const uint16_t crc = Crc16Update(kCrc16Start, segment.data(), segment.size());
  segment += char(crc & 0xFF);
  segment += char(crc >> 8);
  std::string frame;
  VOPStuffFrame(segment, frame);
  peer.SendRaw(frame);
  EXPECT_EQ(peer.Ask(VOPReadValue(7, ":Plant.Level")).Kind, kVOPRepValue);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

TEST_F(VOPSystem, APublicationPushesToItsPeerAndCountsTheAcknowledgements) {
  // The tree was prepared in this process with the connection running: its
  // call from then may wait, already ended, before the station's own.
  std::unique_ptr<TVOPWire> wire;
  std::string push;
  for (int i = 0; i < 4 && push.empty(); ++i) {
    wire = std::make_unique<TVOPWire>(AcceptCall());
    push = wire->Hear(60s);
  }
  TVOPWire& call = *wire;
  // The first push: the ring's "START".
  TVOPMessage m;
  ASSERT_EQ(VOPParseMessage(push, m), TVOPParse::kOk);
  ASSERT_EQ(m.Kind, kVOPWriteValue);
  EXPECT_EQ(m.Path, "VOPImport");
  TVOD stream;
  stream.SetStr(m.Records);
  TVODRecord rec;
  ASSERT_TRUE(stream.ReadRecord(rec));
  ASSERT_EQ(rec.ValueType, kVtBLOB);
  TVOPPushText text;
  ASSERT_TRUE(VOPReadPushText(rec.Blob->View(), text)) << rec.Blob->View();
  EXPECT_EQ(text.Identity, "VOP-B");
  EXPECT_TRUE(text.Login.empty());
  ASSERT_FALSE(text.Lines.empty());
  EXPECT_EQ(text.Lines[0].back(), "START");
  call.Say(VOPStatusMessage(m.Seq, kVOPOk));
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, pub_path_ + ".PushCount", "1")) << PushCount();

  // A change written by another peer is pushed next.
  TVOPWire writer;
  ASSERT_TRUE(writer.Connect(dir_->VopPort()));
  ASSERT_EQ(writer.Ask(VOPPing(1, "TEST-W", std::string("inst:") + kInstPassword, "")).Status,
            kVOPOk);
  TVODRecord value;
  MakeValueLong(value, 42);
  EXPECT_EQ(writer.StatusOf(VOPWriteValue(2, ":Plant.Level", value)), kVOPOk);
  bool seen = false;
  for (int i = 0; i < 5 && !seen; ++i) {
    push = call.Hear(60s);
    ASSERT_EQ(VOPParseMessage(push, m), TVOPParse::kOk);
    ASSERT_EQ(m.Kind, kVOPWriteValue);
    stream.SetStr(m.Records);
    ASSERT_TRUE(stream.ReadRecord(rec));
    ASSERT_TRUE(VOPReadPushText(rec.Blob->View(), text));
    for (const auto& line : text.Lines) {
      if (line.size() == 5 && line[1] == ":Plant.Level" && line[3] == "V4WR." && line[4] == "42")
        seen = true;
    }
    call.Say(VOPStatusMessage(m.Seq, kVOPOk));
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, pub_path_ + ".PushWaiting", "0")) << Describe(*station_);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

// Station B's second publication calls station A without a log-in: the
// two stations ping each other and link, A refuses each push, B offers no
// log-in and, refused three times, stops pushing; its START stays waiting.
TEST_F(VOPSystem, ASecondStationRefusesThePushOfASessionNotLoggedIn) {
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, pub2_path_ + ".PushConnected", "True", 60s))
      << ConsoleNode(*dir_, pub2_path_ + ".PushConnected");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(ConsoleNode(*dir_, pub2_path_ + ".PushCount"), "0");
  EXPECT_EQ(ConsoleNode(*dir_, pub2_path_ + ".PushWaiting"), "1");
  ASSERT_TRUE(station_a_->Running()) << Describe(*station_a_);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

}  // namespace
}  // namespace station_system
