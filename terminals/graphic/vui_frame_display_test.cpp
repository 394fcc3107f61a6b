// The plannings' terminal panel drawn as display frames: the commands a
// real terminal receives, and its picture on the terminal simulator (kept
// as artifacts/vgp/planning-*.png).
#include "terminals/graphic/vui_frame_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/host_socket.h"
#include "logic/scripted/scripted_peer_process.h"
#include "schedules/planning/planning_test_fixture.h"
#include "terminals/graphic/vui_draw.h"

#ifndef VGP_ARTIFACTS_DIR
#error "VGP_ARTIFACTS_DIR names the folder of the pictures"
#endif

namespace {

using planning_test::PlanningFixture;
using Bytes = std::vector<uint8_t>;

struct Frames {
  std::vector<Bytes> sent;
  TVUIDisplayAbstract display{kVUIWidth, kVUIHeight, [this](std::span<const uint8_t> f) {
                                sent.emplace_back(f.begin(), f.end());
                                return true;
                              }};
};

bool Contains(const Bytes& frame, const Bytes& part) {
  return std::search(frame.begin(), frame.end(), part.begin(), part.end()) != frame.end();
}

// A zone command's id, kind and caption, wherever it sits in the frame.
Bytes ZoneStart(uint8_t id, uint8_t kind) { return {kVUIAddZone, id, kind}; }
Bytes DisplayCounted(const std::string& text) {
  Bytes b = {uint8_t(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Shows frames on the simulator and keeps its picture.
void Show(const std::vector<Bytes>& frames, const std::string& name) {
  scripted_test::TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  for (int i = 0; i < 2000 && peer.Port() == 0 && !peer.Done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(peer.Port(), 0) << peer.Output();
  const int fd = HostSocketOpen(true);
  ASSERT_GE(fd, 0);
  ASSERT_NE(HostSocketConnect(fd, 0x7F000001, peer.Port()), THostConnect::kFailed);
  uint8_t seq = 0;
  for (Bytes frame : frames) {
    frame[1] = ++seq;
    HostSocketSend(fd, frame.data(), frame.size() - 1);  // the 0 after the payload stays home
  }
  for (const std::string& order : {"!shot " + name, std::string("!quit")})
    HostSocketSend(fd, order.data(), order.size());
  for (int i = 0; i < 2000 && !peer.Done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  HostSocketClose(fd);
  EXPECT_NE(peer.Output().find("shot "), std::string::npos) << peer.Output();
  EXPECT_EQ(peer.Output().find("unknown command"), std::string::npos) << peer.Output();
}

TEST_F(PlanningFixture, PlanningPanelRunsOnTheGraphicTerminal) {
  auto* r = Make<TNodRessPlanningQ>();
  Frames out;
  TVUIFrameDisplay display(out.display);
  TTerminalStep step;
  step.MayCommand = true;
  r->TerminalPageStep(step, display);
  for (int guard = 0; guard < 4 && step.Step != kTermStepWaitKey; ++guard)
    r->TerminalPageStep(step, display);
  ASSERT_EQ(out.sent.size(), 1u);
  const Bytes& frame = out.sent[0];
  // A new screen, the title in the header, the toggles as captioned buttons.
  EXPECT_EQ(frame[5], kVUIClearScreen);
  EXPECT_TRUE(Contains(frame, Bytes{kVUIAddZone, kVUIZoneBackKey, kVUIZoneImage}));
  Bytes title = {kVUITextCentred};
  const Bytes caption = DisplayCounted(r->GetCaption());
  title.insert(title.end(), caption.begin(), caption.end());
  EXPECT_TRUE(Contains(frame, title));
  EXPECT_TRUE(Contains(frame, ZoneStart(8, kVUIZoneButton)));
  EXPECT_TRUE(Contains(frame, DisplayCounted("Automatique")));
  Show(out.sent, "planning-panel");

  // Pressing the forcing key draws the next screen.
  out.sent.clear();
  step.Step = kTermStepWaitKey;
  step.Key = 9;
  r->TerminalPageStep(step, display);
  for (int guard = 0; guard < 4 && step.Step != kTermStepWaitKey && step.Step != kTermStepText;
       ++guard)
    r->TerminalPageStep(step, display);
  ASSERT_FALSE(out.sent.empty());
  Show(out.sent, "planning-forcing");
}

}  // namespace
