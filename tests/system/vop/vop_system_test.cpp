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
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/host/host_socket.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/vod.h"
#include "remote/core/ie_point_analog.h"
#include "links/serial/net_com.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tests/system/vop/vop_wire.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"
#include "tree/values/variables.h"
#include "trends/traces/trace_blocks.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInstPassword = "Inst-Pw9q";
constexpr uint8_t kVOP = 3;

class VOPSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Station A: a second station with its own directory and ports, as
    // shipped (no import: every push to it is refused).
    dir_a_ = new TStationDir();
    dir_ = new TStationDir();
    // A serial line from A's COM5 to B's, when socat is there.
    if (HaveProgram("socat")) {
      pty_ = new TPtyPair();
      if (!pty_->Start()) {
        delete pty_;
        pty_ = nullptr;
      }
    }
    ASSERT_TRUE(dir_a_->WriteConfig("VOP-A"));
    prepared_a_ = EditSavedTree(*dir_a_, PrepareA);
    ASSERT_TRUE(prepared_a_);
    if (pty_ != nullptr)
      std::ofstream(dir_a_->ParamDir() + "brixy-Data-PC.INI") << "[COM]\nCOM5=" << pty_->B() << "\n";
    station_a_ = new TStationProcess(*dir_a_);
    ready_a_ = station_a_->WaitReady();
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
      if (!PrepareBForA(root, *folder, *plant, *pub)) return false;
      // A VidUZ server connection whose publication VidUZ peers read with GET?.
      get_port_ = FreePort();
      TNodConnexionTCP* vz = AddLanConnexion(root, "VGET", 2, kCnxModeMultiServer, get_port_, 0);
      auto* pubv =
          NodCast<TNodRessVOPExport>(folder->AddChild(TNodRessVOPExport::StaticClass(), "PUBV", true));
      if (vz == nullptr || pubv == nullptr) return false;
      NodCast<TNodAlias>(pubv->PropertyNode(kPubPropPushCnx))->SetTargetPath(vz->FullPath());
      MakeValueString(rec, ":Plant.Level\r");
      pubv->SetProperty(kPubPropItemList, rec);
      pubv->SetBoolean(true);
      pubv_path_ = pubv->FullPath();
      return true;
    });
    if (!prepared_) return;
    if (pty_ != nullptr)
      std::ofstream(dir_->ParamDir() + "brixy-Data-PC.INI") << "[COM]\nCOM5=" << pty_->A() << "\n";
    station_ = new TStationProcess(*dir_);
    // Ready once it listens on its own ports and the VidUZ server's.
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert(get_port_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!ready_ && station_->Running() && std::chrono::steady_clock::now() < end) {
      ready_ = ListeningPorts(station_->Pid()) == wanted;
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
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
    delete pty_;
    pty_ = nullptr;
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

  // Station A: the installer "inst" (B's publications log in as it), the
  // site of B as an installer set it up (its log-in that of B's own
  // "inst") with an export point written to B's ":Plant.Setpoint".
  static bool PrepareA(TNodRoot& root) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNodUser* inst =
        users != nullptr ? users->GetOrCreateUser("inst", kUserLevelAdministrator, false) : nullptr;
    TNod* vop = root.FindByPath(":Net.LAN.VOP");
    TNodVOPImport* import = TNodVOPImport::Instance();
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (inst == nullptr || vop == nullptr || import == nullptr || folder == nullptr) return false;
    inst->SetPassword(kInstPassword);
    TNodRessIESiteVOP* site = CreateVOPSite("VOP-B", vop);
    if (site == nullptr) return false;
    site->SetLogin("inst");
    site->SetPSW(kInstPassword);
    site->SetBoolean(true);
    auto* sp = NodCast<TNodRessIEInteger>(
        folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
    if (sp == nullptr || sp->AddressProperty() == nullptr) return false;
    sp->SetKind(kIEKindExport);
    NodCast<TNodPropIEAddressVOP>(sp->AddressProperty())->SetVariableAddress(":Plant.Setpoint");
    sp->SetBoolean(true);
    a_import_path_ = import->WebPath();
    a_site_path_ = site->WebPath();
    a_site_full_ = site->FullPath();
    a_journal_path_ = TNodJrnl::Instance() != nullptr ? TNodJrnl::Instance()->WebPath() : "";
    a_setpoint_in_ = sp->PropertyNode(kIEPropInLink)->FullPath();
    if (pty_ == nullptr) return true;
    // B at the end of A's serial line, under a caption that is not B's
    // identity: a line to one station polls its one site.
    TNodConnexion* line = AddSerialLine(root);
    if (line == nullptr) return false;
    TNodRessIESiteVOP* serial = CreateVOPSite("SERIAL-B", line);
    if (serial == nullptr) return false;
    serial->SetLogin("inst");
    serial->SetPSW(kInstPassword);
    serial->SetBoolean(true);
    auto* out = NodCast<TNodRessIEInteger>(
        folder->CreateRessource(TNodRessIEInteger::StaticClass(), serial));
    if (out == nullptr || out->AddressProperty() == nullptr) return false;
    out->SetKind(kIEKindExport);
    NodCast<TNodPropIEAddressVOP>(out->AddressProperty())->SetVariableAddress(":Plant.Serial");
    out->SetBoolean(true);
    a_serial_in_ = out->PropertyNode(kIEPropInLink)->FullPath();
    return true;
  }
  // COM5 with a VOP connection.
  static TNodConnexion* AddSerialLine(TNodRoot& root) {
    TNod* nets = root.FindByPath(":Net");
    if (nets == nullptr) return nullptr;
    auto* net = NodCast<TNodNetCom>(
        nets->AddChild(TNodNetCom::StaticClass(), "COM5", nets->State() == kNodRunning));
    if (net == nullptr) return nullptr;
    net->SetChildText(kComPropFormat, "COM5|9600|None|8|1");
    net->SetBoolean(true);
    auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    if (cnx == nullptr) return nullptr;
    cnx->Setup(true, 1, ":", "", "", kVOP, kCnxModeCustomer);
    cnx->SetBoolean(true);
    return cnx;
  }
  // Station B towards A: ":Plant.Setpoint" for A to write, the analog
  // point "Boiler" in alarm (group 1, journalled), and two publications
  // calling A with the log-in of A's "inst": PUB3 (B's own identity, its
  // header log-in the one A's site of B knows) publishing the level, the
  // setpoint, the boiler's burner trace and the journal events of group 1,
  // PUB4 under the identity "VOP-B2", which A does not know yet.
  static bool PrepareBForA(TNodRoot& root, TNodFolderRessource& folder, TNod& plant,
                           TNodRessVOPExport& pub) {
    (void)pub;
    TNod* setpoint = plant.AddChild(TNodVarLong::StaticClass(), "Setpoint", true);
    if (setpoint == nullptr) return false;
    setpoint->SetFlags(uint8_t(setpoint->RawFlags() | kNodReadable | kNodSettable));
    // What A writes over the serial line.
    TNod* serial = plant.AddChild(TNodVarLong::StaticClass(), "Serial", true);
    if (serial == nullptr) return false;
    serial->SetFlags(uint8_t(serial->RawFlags() | kNodReadable | kNodSettable));
    if (pty_ != nullptr && AddSerialLine(root) == nullptr) return false;
    TNod* boiler = folder.AddChild(TNodRessAnalog::StaticClass(), "Boiler", true);
    if (boiler == nullptr) return false;
    for (auto [n, v] : {std::pair<int32_t, const char*>{kAnaPropMaxLimit, "100"},
                        {kAnaPropWMax, "10"},
                        {kAnaPropManual, "1"},
                        {kAnaPropManualVal, "50"},
                        {kRessPropWAlarm, "1"},
                        {kRessPropJrnl, "5"},
                        {kRessPropGroupSet, "1;"}})
      if (TNod* p = boiler->PropertyNode(n)) p->SetText(v);
    boiler_manual_ = boiler->PropertyNode(kAnaPropManualVal)->FullPath();
    // The boiler's burner trace: a sample at each rising edge of its Cmd.
    auto* burner = NodCast<TNodFnctTraceDigital>(
        NodCast<TNodRess>(boiler)->FnctFolder()->AddChild(TNodFnctTraceDigital::StaticClass(), "TRC", true));
    if (burner == nullptr) return false;
    TVODRecord title;
    MakeValueString(title, "Burner");
    burner->SetProperty(TNodFnctTrace::kPropTitle, title);
    burner_path_ = burner->FullPath();
    const struct {
      const char* connection;
      const char* publication;
      const char* identity;
      std::string* path;
    } pubs[] = {{"TOA3", "PUB3", "", &pub3_path_}, {"TOA4", "PUB4", "VOP-B2", &pub4_path_}};
    for (const auto& p : pubs) {
      TNodConnexionTCP* cnx =
          AddLanConnexion(root, p.connection, kVOP, kCnxModeCustomer, 0, dir_a_->VopPort());
      auto* publication = NodCast<TNodRessVOPExport>(
          folder.AddChild(TNodRessVOPExport::StaticClass(), p.publication, true));
      if (cnx == nullptr || publication == nullptr) return false;
      cnx->PropertyNode(kCnxPropLogin)->SetText("inst");
      cnx->PropertyNode(kCnxPropPSW)->SetText(kInstPassword);
      NodCast<TNodAlias>(publication->PropertyNode(kPubPropPushCnx))->SetTargetPath(cnx->FullPath());
      TVODRecord rec;
      // The setpoint too: a listing of B's items (A's Ping asks for one)
      // keeps on A's site only the points it lists.
      MakeValueString(rec, ":Plant.Level\r:Plant.Setpoint\r" + burner_path_ + "\r");
      publication->SetProperty(kPubPropItemList, rec);
      MakeValueString(rec, p.identity);
      publication->SetProperty(kPubPropPushIdentity, rec);
      MakeValueString(rec, std::string("inst:") + kInstPassword);
      publication->SetProperty(kPubPropPushLogin, rec);
      MakeValueBoolean(rec, true);
      publication->SetProperty(kPubPropPushJrnl, rec);
      publication->PropertyNode(kRessPropGroupSet)->SetText("1;");
      publication->SetBoolean(true);
      *p.path = publication->FullPath();
    }
    return true;
  }
  static std::string PageOfA(const std::string& path) {
    return Shell("curl -sS --max-time 10 -u 'Admin:.' 'http://127.0.0.1:" +
                 std::to_string(dir_a_->HttpPort()) + path + "'");
  }
  static bool PageOfABecomes(const std::string& path, const std::vector<std::string>& texts,
                             std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string page = PageOfA(path);
      bool all = true;
      for (const std::string& t : texts) all = all && page.find(t) != std::string::npos;
      if (all) return true;
      std::this_thread::sleep_for(500ms);
    }
    return false;
  }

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
  static inline bool prepared_a_ = false;
  static inline std::string a_import_path_;
  static inline std::string a_journal_path_;
  static inline std::string a_site_path_;
  static inline std::string a_setpoint_in_;
  static inline std::string boiler_manual_;
  static inline std::string burner_path_;
  static inline TPtyPair* pty_ = nullptr;
  static inline std::string a_serial_in_;
  static inline std::string a_site_full_;
  static inline std::string pub3_path_;
  static inline std::string pub4_path_;
  static inline uint16_t get_port_ = 0;
  static inline std::string pubv_path_;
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

namespace station_system {
namespace {

// B publishes to A over two logged-in connections: A takes the pushes into
// the site its installer set up for B and into a site it makes for the
// identity it did not know; B's changes and journal events land on A; A's
// export point writes B's node; B counts A's acknowledgements.
TEST_F(VOPSystem, TwoStationsPublicationLandsOnTheSubscribersSitesPointsAndJournal) {
  // A acknowledges B's pushes: B counts them.
  std::string count = ConsoleNode(*dir_, pub3_path_ + ".PushCount");
  for (int i = 0; i < 120 && (count == "0" || count == "?"); ++i) {
    std::this_thread::sleep_for(500ms);
    count = ConsoleNode(*dir_, pub3_path_ + ".PushCount");
  }
  EXPECT_GT(std::atoi(count.c_str()), 0) << count << Describe(*station_a_);
  // The level's change on B shows on A's Subscription page.
  ASSERT_EQ(ConsoleNode(*dir_, ":Plant.Level", "7031"), "ok");
  EXPECT_TRUE(PageOfABecomes(a_import_path_ + "-1", {":Plant.Level", "7031"}))
      << PageOfA(a_import_path_ + "-1");
  // Both sites listed: B's and the one made for "VOP-B2".
  EXPECT_TRUE(PageOfABecomes(a_import_path_, {"VOP-B", "VOP-B2"})) << PageOfA(a_import_path_);
  // B's Boiler leaves and enters its alarm: both events reach A's journal.
  ASSERT_EQ(ConsoleNode(*dir_, boiler_manual_, "5"), "ok");
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(ConsoleNode(*dir_, boiler_manual_, "50"), "ok");
  // Each event is attached to the site it came through.
  EXPECT_TRUE(PageOfABecomes(a_journal_path_, {"<td>Boiler</td>", a_site_path_ + "/Info"}))
      << PageOfA(a_journal_path_);
  // A's export point writes B's setpoint.
  ASSERT_EQ(ConsoleNode(*dir_a_, a_setpoint_in_, "4321"), "ok");
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":Plant.Setpoint", "4321", 60s))
      << ConsoleNode(*dir_, ":Plant.Setpoint");
  ASSERT_TRUE(station_a_->Running()) << Describe(*station_a_);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

// B's burner trace reaches A through the publication: A's site of B makes
// a trace block for it (the site builds from its source) and takes each of
// B's samples once, however often B lists the trace again.
TEST_F(VOPSystem, BsTraceSamplesReachAsTraceBlockThroughThePublicationOnce) {
  const std::string cmd = burner_path_ + ".Cmd";
  const std::string a_block = a_site_full_ + ".FNCT.F0001";
  // Rising edges a second apart until B's trace holds three samples (a
  // store keeps none in its station's first seconds).
  int b_total = 0;
  for (int i = 0; i < 30 && b_total < 3; ++i) {
    ASSERT_EQ(ConsoleNode(*dir_, cmd, "1"), "ok");
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(ConsoleNode(*dir_, cmd, "0"), "ok");
    std::this_thread::sleep_for(700ms);
    b_total = std::atoi(ConsoleNode(*dir_, burner_path_ + ".Total").c_str());
  }
  ASSERT_GE(b_total, 3);
  // A's block takes B's samples: at least those B's store kept (an edge in
  // B's first seconds is published though B's own store refused it). Its
  // total is taken once it holds still.
  std::string total;
  for (int i = 0; i < 90; ++i) {
    const std::string now = ConsoleNode(*dir_a_, a_block + ".Total");
    if (std::atoi(now.c_str()) >= b_total && now == total) break;
    total = now;
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_GE(std::atoi(total.c_str()), b_total) << total << " of B's " << b_total;
  EXPECT_EQ(ConsoleNode(*dir_a_, a_block + ".Address"), burner_path_);
  EXPECT_EQ(ConsoleNode(*dir_a_, a_block + ".Title"), "Burner");
  // B lists its items again (a build): A's block takes no sample twice.
  ASSERT_EQ(ConsoleNode(*dir_, pub3_path_ + ".PushAll", "1"), "ok");
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, pub3_path_ + ".PushWaiting", "0", 60s));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(ConsoleNode(*dir_a_, a_block + ".Total"), total);
  EXPECT_EQ(ConsoleNode(*dir_a_, a_site_full_ + ".FNCT.F0002"), "?");
  ASSERT_TRUE(station_a_->Running()) << Describe(*station_a_);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

}  // namespace
}  // namespace station_system

namespace station_system {
namespace {

// A and B on a serial line: A's site at the end of the line, whatever its
// caption, is the one its session polls; its export point writes B's node.
TEST_F(VOPSystem, OverADirectSerialLineTheSiteAtTheEndOfTheLineIsPolled) {
  if (pty_ == nullptr) GTEST_SKIP() << "socat is missing: no pseudo-terminal pair";
  ASSERT_EQ(ConsoleNode(*dir_a_, a_serial_in_, "2468"), "ok");
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":Plant.Serial", "2468", 90s))
      << ConsoleNode(*dir_, ":Plant.Serial") << Describe(*station_a_);
  ASSERT_TRUE(station_a_->Running()) << Describe(*station_a_);
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

// A VidUZ peer (the client of tests/peers) reads a publication with GET?:
// from the ring's START on, then, after the last line it acknowledged, the
// build its first GET? asked for, never a line twice.
TEST_F(VOPSystem, AVidUZPeerReadsThePublicationsLinesWithGet) {
  auto session = [](const std::vector<std::string>& requests) {
    std::string command = "timeout 120 python3 " PEERS_DIR "/viduz_client.py --tcp 127.0.0.1:" +
                          std::to_string(get_port_);
    for (const std::string& r : requests) command += " '" + r + "'";
    const std::string out = Shell(command + " 2>&1");
    std::vector<std::string> replies;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      replies.push_back(out.substr(at, end - at));
    return replies;
  };
  const std::string login = std::string("ACCES|inst:") + kInstPassword;
  // Not logged in: refused. Logged in, no line named: from the ring's START
  // on; this first GET? of the session asks for a build.
  std::vector<std::string> replies = session({"GET?||20", login, "GET?||20"});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].find("GET="), std::string::npos) << replies[0];
  // (The lines of the level's changes the suite made before follow it.)
  EXPECT_EQ(replies[2].rfind("GET=|#1|SITE.VOP-B|START", 0), 0u) << replies[2];
  const size_t last = replies[2].rfind("|#");
  const int taken = last != std::string::npos ? std::atoi(replies[2].c_str() + last + 2) : 0;
  ASSERT_GE(taken, 1) << replies[2];
  // The build runs once the lines before it are taken (and the station has
  // settled: resources cycle from its third second on).
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, pubv_path_ + ".PushWaiting", "3"))
      << ConsoleNode(*dir_, pubv_path_ + ".PushWaiting");
  // The lines after the last one taken: the build, its value line and its
  // end with the count.
  replies = session({login, "GET?|#" + std::to_string(taken) + "|20",
                     "GET?|#" + std::to_string(taken + 3) + "|20"});
  ASSERT_EQ(replies.size(), 3u);
  const std::string begin = "GET=|#" + std::to_string(taken + 1) + "|SITE.VOP-B|BuildBegin|#";
  EXPECT_EQ(replies[1].rfind(begin, 0), 0u) << replies[1];
  EXPECT_NE(replies[1].find("|#" + std::to_string(taken + 3) + "|SITE.VOP-B|BuildEnd"),
            std::string::npos)
      << replies[1];
  EXPECT_NE(replies[1].find("Var.|"), std::string::npos) << replies[1];
  // After the last taken: nothing, or the build this session's first GET?
  // asked for, never a line again.
  const std::string next = "GET=|#" + std::to_string(taken + 4) + "|SITE.VOP-B|BuildBegin|";
  EXPECT_TRUE(replies[2] == "STATUT|001|FIN" || replies[2].rfind(next, 0) == 0) << replies[2];
}

}  // namespace
}  // namespace station_system
