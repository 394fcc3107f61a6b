/*
 * Runs a session against a fake line, a hand-driven clock and two logging screens, Sub being a
 * child of Home. Time moves only when a test calls Run or Pass, so waits are exact and need no
 * sleeping. The tests compare the bytes the line took with the order of calls in the log, which
 * both screens share and SetUp empties.
 */
#include "terminals/text/dolmec_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "terminals/text/terminals_text_subsystem.h"
#include "tree/core/root.h"

namespace {

// A line that takes everything, or nothing while held.
class TFakeLine : public TDolmecLine {
 public:
  void Deliver(std::string& output) override {
    // Leaving the output untouched makes the session see an unfinished update and hold back the
    // next render.
    if (hold) return;
    sent += output;
    output.clear();
  }
  void CloseSession(int code) override { closed = code; }
  bool hold = false;
  std::string sent;
  int closed = 0;
};

class TCountContext : public TDolmecScreenContext {
 public:
  // Counts the keys of one showing; Enter makes a new context, so a screen shown again starts at
  // 0.
  int keys = 0;
};

// A screen that logs its calls and draws its name and key count.
class TLogScreen : public TNodScreen {
  BRIXY_NOD_CLASS(TLogScreen)

 public:
  bool Enter(TDolmecTerminal&, std::unique_ptr<TDolmecScreenContext>& ctx) override {
    // Logged before the refusal, so a refused attempt appears in the log too.
    log.push_back("enter " + GetName().Str());
    if (refuse) return false;
    ctx = std::make_unique<TCountContext>();
    return true;
  }
  void Render(TDolmecTerminal&, TDolmecScreenContext& ctx, std::string& out, bool partial) override {
    log.push_back(std::string(partial ? "part " : "all ") + GetName().Str());
    out += DolmecTextLine(1, GetName().Str() + " " +
                                 std::to_string(static_cast<TCountContext&>(ctx).keys));
  }
  void KeyPressed(TDolmecTerminal& term, TDolmecScreenContext& ctx, uint8_t key, bool lower) override {
    log.push_back("key " + std::to_string(key) + (lower ? "f" : "F"));
    // Counted before the calls below: Back frees this context, and Redraw may render the count at
    // once.
    ++static_cast<TCountContext&>(ctx).keys;
    if (key == 4) {
      term.Back();
    } else {
      // Key 1 asks for a partial redraw, the other keys except 4 for a whole one.
      term.Redraw(key == 1);
    }
  }
  void Cycle(TDolmecTerminal&, TDolmecScreenContext&) override { ++cycles; }
  void Leave(TDolmecTerminal&, TDolmecScreenContext&) override {
    log.push_back("leave " + GetName().Str());
  }
  static inline std::vector<std::string> log;
  static inline int cycles = 0;
  bool refuse = false;

 protected:
  TLogScreen() = default;
};
BRIXY_NOD_CLASS_DEFINE(TLogScreen, TNodScreen)

class DolmecSession : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTerminalsTextClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
    Pass();
    TLogScreen::log.clear();
    TLogScreen::cycles = 0;
    home = static_cast<TLogScreen*>(root->AddChild(TLogScreen::StaticClass(), "Home", true));
    sub = static_cast<TLogScreen*>(home->AddChild(TLogScreen::StaticClass(), "Sub", true));
  }
  void TearDown() override {
    // The session must detach from Home while the tree still exists, and the kernel clock must let
    // go of the fixture's clock before that is destroyed.
    session.Close();
    root.reset();
    KernelClock().SetSource(nullptr);
  }
  // Runs the tree's tasks but does not tick the session; Run does the reverse.
  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
    }
  }
  // Ticks the session for ms of simulated time, 10 ms at a time.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock.Advance(10);
      ClockTick();
      session.Tick();
    }
  }

  TManualClockSource clock;
  TNodRootPtr root;
  TLogScreen* home = nullptr;
  TLogScreen* sub = nullptr;
  TFakeLine line;
  TDolmecSession session{line};
};

TEST_F(DolmecSession, HomeComesFourSecondsAfterOpening) {
  session.Open(home);
  // The first tick, at 10 ms, arms the 4000 ms wait, so home is due at about 4010 ms: not there
  // after 3900, there after 4100.
  Run(3900);
  EXPECT_EQ(session.Current(), nullptr);
  EXPECT_EQ(line.sent, "");
  Run(200);
  EXPECT_EQ(session.Current(), home);
  EXPECT_EQ(line.sent, DolmecTextLine(1, "Home 0"));
  EXPECT_EQ(session.State(), kDolmecIdle);
  // With the output taken and the state idle, further ticks go to Cycle.
  Run(50);
  EXPECT_GT(TLogScreen::cycles, 0);
}

TEST_F(DolmecSession, KeysRedrawBackAndSplitReceptions) {
  session.Open(home);
  Run(4100);
  line.sent.clear();
  session.Receive("\x1b");
  session.Receive("F");
  EXPECT_EQ(line.sent, "");
  session.Receive("2");  // the key is recognised on its third byte
  // No Run is needed: Redraw polls inside Receive, so the new count is sent before it returns.
  EXPECT_EQ(line.sent, DolmecTextLine(1, "Home 1"));
  // The leading bytes and the ESC G are skipped; "f1" arrives as key 1 in lowercase, which asks
  // for the partial redraw.
  session.Receive("xx\x1bG\x1b" "f1");
  EXPECT_EQ(TLogScreen::log.back(), "part Home");
  EXPECT_EQ(TLogScreen::log[TLogScreen::log.size() - 2], "key 1f");

  sub->ShowOnTerminals();  // a panel of an ancestor screen switches to it
  EXPECT_EQ(session.Current(), sub);
  session.Receive("\x1b" "F4");  // back: the ancestor screen, fresh
  EXPECT_EQ(session.Current(), home);
  // Home had counted two keys before Sub replaced it; the 0 shows that Back made a new context.
  EXPECT_EQ(static_cast<TCountContext*>(session.Context())->keys, 0);
  EXPECT_NE(std::find(TLogScreen::log.begin(), TLogScreen::log.end(), "leave Sub"),
            TLogScreen::log.end());
  session.Receive("\x1b" "F4");  // back from the top: home again after the wait
  Run(4100);
  EXPECT_EQ(session.Current(), home);
}

TEST_F(DolmecSession, NoUpdateWhileOutputWaits) {
  session.Open(home);
  Run(4100);
  line.hold = true;
  line.sent.clear();
  session.Receive("\x1b" "F2");
  // Taken after the first key has rendered, so what is added later comes from the second key
  // alone.
  const size_t renders = TLogScreen::log.size();
  EXPECT_EQ(session.Output(), DolmecTextLine(1, "Home 1"));
  session.Receive("\x1b" "F2");  // a key, but the previous update is still waiting
  Run(100);
  EXPECT_EQ(TLogScreen::log.size(), renders + 1);  // the key only, no render
  // The wish for a redraw outlives the wait, as the state goes idle only after a render.
  EXPECT_EQ(session.State(), kDolmecRedrawAll);
  line.hold = false;
  Run(20);  // the line takes the update, then the waiting redraw goes
  // The first tick finds output waiting and only delivers it; the second renders, and its count of
  // 2 includes the key pressed while the line was held.
  EXPECT_EQ(line.sent, DolmecTextLine(1, "Home 1") + DolmecTextLine(1, "Home 2"));
}

TEST_F(DolmecSession, RefusedScreenAndScreenGoingAway) {
  sub->refuse = true;
  session.Open(home);
  Run(4100);
  // The walk reaches the session through Home, where it is attached; Sub refuses in Enter, so Home
  // stays current.
  sub->ShowOnTerminals();
  EXPECT_EQ(session.Current(), home);
  TNod::Free(home);  // the home screen goes: the session forgets it
  home = sub = nullptr;
  EXPECT_EQ(session.Current(), nullptr);
  EXPECT_EQ(session.Home(), nullptr);
  // Longer than the start delay: without a home screen, Poll has nothing to show however long it
  // runs.
  Run(5000);
  session.Receive("\x1b" "F1");  // no screen: ignored
  session.Close();
  EXPECT_FALSE(session.IsOpen());
}

TEST_F(DolmecSession, ScreenNodeTitleAndShowProperty) {
  EXPECT_EQ(home->Title(), "Home");
  // Thirty characters go in and SetTitle keeps the first 19.
  home->SetChildText(kScreenPropTitle, std::string(30, 't'));
  EXPECT_EQ(home->GetCaption(), std::string(19, 't'));
  EXPECT_TRUE(home->AsBoolean());
  session.Open(home);
  Run(4100);
  // The change travels from the Show child through Changed to ShowScreen. Home is already current,
  // so it is entered with a new context, left with the old one and then drawn whole.
  home->SetChildBoolean(kScreenPropShow, true);  // shows it again, fresh
  EXPECT_EQ(TLogScreen::log.back(), "all Home");
}

}  // namespace
