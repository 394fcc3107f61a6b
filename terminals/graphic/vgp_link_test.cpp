// The VGP session against the terminal simulator (tests/peers/
// vgp_terminal.py) on loopback UDP: numbering, acknowledgements riding on
// frames or alone, repetition and its end, repeated and reordered event
// frames, the image library up to the terminal's mark, and the pictures of
// what was drawn (kept under the build's artifacts/vgp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/host/host_socket.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "logic/scripted/scripted_peer_process.h"
#include "terminals/graphic/vgp_driver.h"
#include "terminals/graphic/vui_draw.h"

#ifndef VGP_ARTIFACTS_DIR
#error "VGP_ARTIFACTS_DIR names the folder of the pictures"
#endif

namespace {

using scripted_test::TPeerProcess;

int VgpCount(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class VgpLinkTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterVGPProtocol();
    tick_ms = 100;  // simulated time runs ten times faster than the loop
  }
  void TearDown() override {
    if (control >= 0) HostSocketClose(control);
    UnregisterProtocolClass(kProtocolVGP);
    LanFixture::TearDown();
  }

  // Starts the terminal and a connection to it; waits for the session's
  // first tick.
  void Start(TPeerProcess& peer) {
    peer_ = &peer;
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    control = HostSocketOpen(true);
    ASSERT_GE(control, 0);
    ASSERT_NE(HostSocketConnect(control, links_test::kLoopback, peer.Port()), THostConnect::kFailed);
    cnx = AddTcp("VGP", kProtocolVGP, kCnxModeCustomer, peer.Port(), false);
    ASSERT_NE(cnx, nullptr);
    cnx->SetHandler({&VgpLinkTest::Handler, this});
    cnx->SetBoolean(true);
    cnx->StartWithRecord(1, cnx->Record());
    ASSERT_TRUE(RunUntil([&] { return session != nullptr; })) << peer.Output();
  }
  // Sends an order and waits until the terminal took it.
  void Order(const std::string& text) {
    const std::string datagram = "!" + text;
    const int taken = VgpCount(peer_->Output(), "order " + text + "\n");
    ASSERT_EQ(HostSocketSend(control, datagram.data(), datagram.size()), int64_t(datagram.size()));
    if (text == "quit") return;
    ASSERT_TRUE(RunUntil([&] { return VgpCount(peer_->Output(), "order " + text + "\n") > taken; }))
        << peer_->Output();
  }
  bool Wait(TPeerProcess& peer, const std::string& part, int times = 1) {
    return RunUntil([&] { return VgpCount(peer.Output(), part) >= times || closed; }, 20000) &&
           VgpCount(peer.Output(), part) >= times;
  }
  bool Drained() {
    return RunUntil([&] { return closed || (session && session->Waiting() == 0 &&
                                             session->Sequence() == acknowledged_seen()); });
  }
  uint8_t acknowledged_seen() const { return session ? session->Sequence() : 0; }
  TVUIDisplaySender& Display() { return *session->Display(); }
  void Quit(TPeerProcess& peer) {
    Order("quit");
    RunUntil([&] { return peer.Done(); }, 20000);
    cnx->SetBoolean(false);
  }

  static void Handler(void* data, TNodConnexion*, TNetSocket* s, TSocketEventRecord& record,
                      int kind) {
    auto* self = static_cast<VgpLinkTest*>(data);
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->reason = record.ResultCode;
      self->session = nullptr;
    } else if (kind == kCnxEventTerminal) {
      self->session = dynamic_cast<TSocketVGP*>(s);
      ++self->ticks;
      if (self->session != nullptr && self->on_tick) self->on_tick(*self->session);
    }
  }

  TNodConnexionTCP* cnx = nullptr;
  TSocketVGP* session = nullptr;
  int control = -1;
  TPeerProcess* peer_ = nullptr;
  bool closed = false;
  TComResult reason = kComWait;
  int ticks = 0;
  std::function<void(TSocketVGP&)> on_tick;
};

// A home-like screen drawn with the helpers.
void DrawScreen(TVUIDisplayAbstract& d, const std::string& title) {
  VUINewScreen(d);
  VUIPageHeader(title, "Station VGP", true, -1, d);
  d.SetColour(200, 200, 200);
  d.ResetDraw();
  d.FrameRect(10, 50, 300, 140);
  VUITextRow(20, 60, 280, 28, 8, 14, "Journal", 0, 10, -1, -1, kVUIZoneRow, d);
  VUITextRow(20, 92, 280, 28, 8, 14, "Etats", 0, 11, -1, -1, kVUIZoneRow, d);
  VUIAddEditField(90, 196, 140, 32, "OK", 12, kVUIImgOk, kVUIImgOkPressed, true, false, d);
  d.SendFrame();
}

TEST_F(VgpLinkTest, NumbersFramesAcknowledgesAndDrawsThem) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  // Three frames queued at once go one at a time, numbered from 1.
  DrawScreen(Display(), "Accueil");
  Display().BeginFrame(0);
  Display().StatusRequest();
  Display().SetLightDelays(10, 180);
  Display().SendFrame();
  DrawScreen(Display(), "Menu");
  EXPECT_EQ(session->Waiting(), 3);
  ASSERT_TRUE(Wait(peer, "F seq=3")) << peer.Output();
  const std::string log = peer.Output();
  EXPECT_LT(log.find("F seq=1 "), log.find("F seq=2 "));
  EXPECT_EQ(VgpCount(log, "dup seq="), 0) << log;
  EXPECT_NE(log.find("text Accueil"), std::string::npos);
  EXPECT_NE(log.find("zone 12 kind 4 90,196 140x32 OK"), std::string::npos) << log;
  // The status answer came while frame 3 waited: its acknowledgement
  // rode in byte 2 of that frame.
  EXPECT_NE(peer.Output().find("F seq=3 n=277 ack=1"), std::string::npos) << peer.Output();
  uint8_t status = 0;
  ASSERT_TRUE(RunUntil([&] { return Display().TakeStatus(status); })) << peer.Output();
  EXPECT_EQ(status, 1);
  // An event while nothing waits is acknowledged by a 5-byte frame of its
  // own on the next tick.
  Order("status 1");
  ASSERT_TRUE(Wait(peer, "F seq=4 n=0 ack=2")) << peer.Output();
  Order("shot link-menu");
  ASSERT_TRUE(Wait(peer, "shot ")) << peer.Output();
  EXPECT_FALSE(closed);
  Quit(peer);
}

TEST_F(VgpLinkTest, LostAcknowledgementsRepeatTheFrameThenTheSessionEnds) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  // Two acknowledgements lost: the frame goes three times with its number,
  // then the link moves on.
  Order("dropacks 2");
  DrawScreen(Display(), "Repeat");
  DrawScreen(Display(), "Next");
  ASSERT_TRUE(Wait(peer, "F seq=2 ")) << peer.Output();
  std::string log = peer.Output();
  EXPECT_EQ(VgpCount(log, "dup seq=1"), 2) << log;
  EXPECT_EQ(VgpCount(log, "F seq=1 "), 1) << log;

  // A terminal that acknowledges nothing sees the frame ten times, then the
  // session closes with 15.
  Order("dropacks 1000");
  DrawScreen(Display(), "Silence");
  ASSERT_TRUE(RunUntil([&] { return closed; }, 30000)) << peer.Output();
  EXPECT_EQ(reason, kComEndTenta);
  RunUntil([&] { return VgpCount(peer.Output(), "dup seq=3") >= 9; });
  log = peer.Output();
  EXPECT_EQ(VgpCount(log, "F seq=3 "), 1) << log;
  EXPECT_EQ(VgpCount(log, "dup seq=3"), 9) << log;
  Quit(peer);
}

TEST_F(VgpLinkTest, RepeatedAndReorderedEventFrames) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  DrawScreen(Display(), "Keys");
  ASSERT_TRUE(Wait(peer, "F seq=1 ")) << peer.Output();
  std::vector<int> keys;
  on_tick = [&](TSocketVGP& s) {
    uint8_t key = 0;
    if (s.Display()->TakeKey(key)) keys.push_back(key);
  };
  // A repeated event frame is taken once.
  Order("key 7");
  ASSERT_TRUE(RunUntil([&] { return keys.size() == 1; })) << peer.Output();
  Order("repeat");
  ASSERT_TRUE(Wait(peer, "ev repeat seq=1")) << peer.Output();
  // The next key comes after the repetition on the same path.
  Order("key 9");
  ASSERT_TRUE(RunUntil([&] { return keys.size() >= 2; })) << peer.Output();
  EXPECT_EQ(keys, (std::vector<int>{7, 9}));
  // Reordered: the later frame comes first; each differs from the last
  // number seen, so both are taken, and both are acknowledged.
  keys.clear();
  Order("reorder");
  Order("key 1");
  Order("key 2");
  ASSERT_TRUE(Wait(peer, "ev late seq=3")) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return !keys.empty() && keys.back() == 1; })) << peer.Output();
  // Within one tick the later value wins the slot; across two both come.
  EXPECT_TRUE(keys == std::vector<int>{1} || keys == (std::vector<int>{2, 1}));
  EXPECT_FALSE(closed);
  Quit(peer);
}

TEST_F(VgpLinkTest, ImageLibraryReachesTheTerminalWhichThenReportsItsMark) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  TBuffer package;
  ASSERT_TRUE(BuildTerminalPackage(package));
  const size_t blocks = (package.Count() + kVUIBlockSize - 1) / kVUIBlockSize;
  Display().SendImageLibrary({package.Data(), package.Count()});
  EXPECT_EQ(Display().FileState(), kVUIFileSent);
  EXPECT_EQ(session->Waiting(), blocks);
  ASSERT_TRUE(RunUntil([&] { return closed || Display().FileState() == kVUIFileDone; }, 60000))
      << peer.Output();
  ASSERT_TRUE(Wait(peer, "lib done mark=290")) << peer.Output();
  // Asked again, the terminal reports the mark; a screen with pictures.
  Display().BeginFrame(0);
  Display().AskIdent();
  Display().SendFrame();
  TVUIIdent ident;
  ASSERT_TRUE(RunUntil([&] { return Display().TakeIdent(ident); })) << peer.Output();
  EXPECT_EQ(ident.ImageMark, 290u);
  EXPECT_EQ(ident.Release, "SIM-1.0");
  DrawScreen(Display(), "Images");
  Display().BeginFrame(0);
  Display().DrawImage(10, 60, 130);
  VUIImageButton(194, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                 kVUIZoneUp, Display());
  Display().SendFrame();
  ASSERT_TRUE(Wait(peer, "F seq=" + std::to_string(blocks + 3) + " ")) << peer.Output();
  Order("shot link-images");
  ASSERT_TRUE(Wait(peer, "shot ")) << peer.Output();
  Quit(peer);
}

}  // namespace
