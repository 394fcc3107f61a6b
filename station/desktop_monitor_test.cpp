// The traffic monitor without a display: the coloured list's lines, room and
// drawing, the window steps and open list, and the monitor's filters, pause,
// clear and traffic log, fed through the real trace hook of real networks.
#include "station/desktop_monitor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "links/core/links_test_support.h"
#include "links/core/net_lan.h"

namespace {

// The stamp a list line should carry. Tests call it after adding the line, so the two match only
// while the clock stands still.
std::string Time() { return FormatSecs(LocalNow(), 6); }

// ---- TWinScroll ------------------------------------------------------------------

class WinScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    ClockTick();
  }
  // The kernel clock outlives the fixture, so its source is taken back before the clock member is
  // destroyed; otherwise it would keep a dangling pointer.
  void TearDown() override { KernelClock().SetSource(nullptr); }
  TManualClockSource clock;
  TWinScroll list;
};

// A stored line is the kind's digit, the stamp, a bar and the text. In the text a tab becomes a
// bar, CR and LF become \xAA and \x01 becomes an underscore, while \x7F and \xE9 pass unchanged.
TEST_F(WinScrollTest, StoredLineMapsControlCharacters) {
  list.AddLine(kMonitorRx, "A\tB\r");
  list.AddLine(kMonitorTx, "x\ny\x01z\x7F\xE9");
  ASSERT_EQ(list.Lines().size(), 2u);
  EXPECT_EQ(list.Lines()[0], "1" + Time() + "|A|B\xAA");
  EXPECT_EQ(list.Lines()[1], "0" + Time() + "|x\xAAy_z\x7F\xE9");
  list.TimeStamp = false;
  // Without the stamp only the digit and the bar precede the text, and a kind with no name of its
  // own is stored as well.
  list.AddLine(5, "plain");
  EXPECT_EQ(list.Lines()[2], "5|plain");
}

// Drawing replaces the stored digit with a three-character prefix. Kinds 3 and 9 stand for those
// without a colour: both get white and three spaces, so the texts still line up.
TEST_F(WinScrollTest, KindsGiveBackgroundAndPrefix) {
  struct {
    uint8_t kind;
    uint32_t background;
    std::string prefix;
  } cases[] = {
      {kMonitorTx, TWinScroll::kSilver, "TX "},
      {kMonitorRx, TWinScroll::kGray, "RX "},
      {kMonitorError, TWinScroll::kRed, "## "},
      {3, TWinScroll::kWhite, "   "},
      {9, TWinScroll::kWhite, "   "},
  };
  list.TimeStamp = false;
  for (const auto& c : cases) {
    list.Clear();
    list.AddLine(c.kind, "text");
    const std::vector<TDesktopLine> drawn = list.DrawnLines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].Background, c.background) << int(c.kind);
    EXPECT_EQ(drawn[0].Text, c.prefix + "|text") << int(c.kind);
  }
}

TEST_F(WinScrollTest, KeepsWhatFitsAndDropsTheOldest) {
  // 130 pixels hold 10 lines of 13: the eleventh drops the first.
  list.SetHeight(130);
  for (int i = 1; i <= 11; ++i) list.AddLine(kMonitorTx, std::to_string(i));
  ASSERT_EQ(list.Lines().size(), 10u);
  // The comparison starts at the bar, which leaves the kind and the stamp out of it.
  EXPECT_EQ(list.Lines().front().substr(list.Lines().front().find('|')), "|2");
  EXPECT_EQ(list.Lines().back().substr(list.Lines().back().find('|')), "|11");
  // Shrinking keeps at least one line.
  list.SetHeight(5);
  // 5 / 13 gives no whole line, yet the newest one must stay.
  list.AddLine(kMonitorTx, "last");
  ASSERT_EQ(list.Lines().size(), 1u);
  // With VAsc the count follows NbMaxLine, clamped to 1..32,000.
  list.VAsc = true;
  // The height is still 5 pixels, which by itself would leave one line. That three of the five
  // stay shows that the height no longer counts.
  list.SetNbMaxLine(3);
  for (int i = 0; i < 5; ++i) list.AddLine(kMonitorRx, "v");
  EXPECT_EQ(list.Lines().size(), 3u);
  list.SetNbMaxLine(0);
  EXPECT_EQ(list.NbMaxLine(), 1);
  list.SetNbMaxLine(40000);
  EXPECT_EQ(list.NbMaxLine(), 32000);
}

TEST_F(WinScrollTest, NewListWithVAscKeepsOneLine) {
  // NbMaxLine starts at 0: the list must not be left without room.
  list.VAsc = true;
  list.AddLine(kMonitorTx, "a");
  // With room for one line, this one pushes out "a".
  list.AddLine(kMonitorTx, "b");
  ASSERT_EQ(list.Lines().size(), 1u);
  EXPECT_EQ(list.Lines()[0].back(), 'b');
}

// TakeChanged reads the change mark and resets it, so a second call without new lines gives false.
// A line ignored during a pause must not set the mark.
TEST_F(WinScrollTest, PauseIgnoresLinesAndChangesAreReported) {
  EXPECT_FALSE(list.TakeChanged());
  list.AddLine(kMonitorTx, "a");
  EXPECT_TRUE(list.TakeChanged());
  EXPECT_FALSE(list.TakeChanged());
  list.Pause = true;
  list.AddLine(kMonitorTx, "b");
  EXPECT_EQ(list.Lines().size(), 1u);
  EXPECT_FALSE(list.TakeChanged());
  // Clear works during a pause too, and counts as a change.
  list.Clear();
  EXPECT_TRUE(list.Lines().empty());
  EXPECT_TRUE(list.TakeChanged());
}

// ---- TWForm --------------------------------------------------------------------------

class TRecordingForm : public TWForm {
 public:
  // Destroy is called here, while steps and the DoStep override still exist. From the base
  // destructor a virtual call would no longer reach them.
  ~TRecordingForm() override { Destroy(); }
  void DoStep(int step) override {
    steps.push_back(step);
    // Runs a test's action in the middle of a refresh. The check is needed because calling an
    // empty std::function throws.
    if (step == 2 && during_refresh) during_refresh();
  }
  std::vector<int> steps;
  std::function<void()> during_refresh;
};

// Step 0 opens the window and brings steps 1 and 2 with it; step 4 closes it. Before the opening
// and after the closing, a step leaves no record.
TEST(WFormTest, StepsRunOnlyWhileOpenAndNeverReenter) {
  {
    TRecordingForm form;
    form.Step(2);
    EXPECT_TRUE(form.steps.empty());
    EXPECT_EQ(OpenForms(), nullptr);
    form.Step(0);
    // Opening a window that is already open adds nothing: the record stays 0, 1, 2.
    form.Step(0);
    EXPECT_EQ(form.steps, (std::vector<int>{0, 1, 2}));
    ASSERT_NE(OpenForms(), nullptr);
    EXPECT_EQ(OpenForms()->size(), 1u);
    // A step asked for from inside another is ignored.
    form.during_refresh = [&form] { form.Step(3); };
    RefreshAllForms(2);
    EXPECT_EQ(form.steps, (std::vector<int>{0, 1, 2, 2}));
    form.Step(4);
    EXPECT_FALSE(form.IsOpen());
    // Both states are accepted after a close: the list may be gone or just empty. It has to be
    // gone only once the window is destroyed, as checked below.
    EXPECT_TRUE(OpenForms() == nullptr || OpenForms()->empty());
    form.steps.clear();
    RefreshAllForms(2);
    EXPECT_TRUE(form.steps.empty());
  }
  // The last destroyed window frees the list.
  EXPECT_EQ(OpenForms(), nullptr);
}

TEST(WFormTest, RefreshSurvivesAWindowClosingAnother) {
  auto first = std::make_unique<TRecordingForm>();
  auto second = std::make_unique<TRecordingForm>();
  first->Step(0);
  second->Step(0);
  // The second window is destroyed while the refresh is still going through the open windows, so
  // the walk must not touch it afterwards.
  first->during_refresh = [&second] { second.reset(); };
  RefreshAllForms(2);
  EXPECT_EQ(second, nullptr);
  ASSERT_NE(OpenForms(), nullptr);
  EXPECT_EQ(OpenForms()->size(), 1u);
  first.reset();
  EXPECT_EQ(OpenForms(), nullptr);
}

// ---- TWMonitor ----------------------------------------------------------------------

// A host whose files are texts in memory.
class TMemoryHard : public THard {
 public:
  bool FileAppend(std::string_view name, const TBuffer* buffer) override {
    // The map makes a missing entry as an empty text, so the first append creates the file and
    // later ones extend it.
    files[std::string(name)] += std::string(buffer->View());
    return true;
  }
  std::map<std::string, std::string> files;
};

// A view that records what the monitor gives it.
class TFakeView : public TDesktopMonitorView {
 public:
  void Show() override { ++shown; }
  bool Shown() const override { return shown > 0; }
  int ListHeight() const override { return height; }
  void SetLines(const std::vector<TDesktopLine>& l) override {
    lines = l;
    // Counts the calls, so that a test can tell a skipped update from one with the same lines.
    ++updates;
  }
  void SetToggles(bool s, bool p, bool t) override { toggles = {s, p, t}; }
  int shown = 0;
  // At 13 pixels a line this is room for 20 lines, more than any test here sends, so none is
  // dropped for lack of room.
  int height = 260;
  int updates = 0;
  std::vector<TDesktopLine> lines;
  std::vector<bool> toggles;
};

// Holds a LAN and a COM1 network that both trace, and a monitor that a test opens itself, so a
// test can also trace with the window closed.
class MonitorTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    hard = new TMemoryHard();
    // The cast keeps a null result null, so the check below still catches a failed AddChild.
    lan = static_cast<TNodNetTCPEthernet*>(
        root->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    com = root->AddChild(links_test::TTestNet::StaticClass(), "COM1", true);
    ASSERT_NE(lan, nullptr);
    ASSERT_NE(com, nullptr);
    // Every network traces.
    static_cast<TNodNet*>(lan)->SetMonitor(true);
    static_cast<TNodNet*>(com)->SetMonitor(true);
  }
  void TearDown() override {
    // The monitor goes first because it holds the trace hook: lines traced during the rest of the
    // teardown can then no longer reach it.
    monitor.reset();
    delete hard;
    LinkFixture::TearDown();
  }
  void Open() {
    monitor = std::make_unique<TWMonitor>(&view);
    monitor->ShowForm();
  }
  TNodNet* Lan() { return lan; }
  TNodNet* Com() { return static_cast<TNodNet*>(com); }
  // Gives each line without its kind and stamp. A line without a bar would come back whole, since
  // npos + 1 wraps to 0.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const std::string& line : monitor->List()->Lines()) out.push_back(line.substr(line.find('|') + 1));
    return out;
  }

  TMemoryHard* hard = nullptr;
  TNodNetTCPEthernet* lan = nullptr;
  TNod* com = nullptr;
  // Declared before the monitor, which works through a pointer to it, and therefore destroyed
  // after it.
  TFakeView view;
  std::unique_ptr<TWMonitor> monitor;
};

TEST_F(MonitorTest, OpensAsTheTraceHookAndShowsOtherNetworksLines) {
  Open();
  EXPECT_EQ(view.shown, 1);
  EXPECT_TRUE(monitor->Hooked());
  EXPECT_TRUE(HasNetTraceHook());
  // The channel is padded to three digits: 7 is shown as 007.
  Com()->Trace(kMonitorRx, "hello", nullptr, 7);
  ASSERT_EQ(monitor->List()->Lines().size(), 1u);
  EXPECT_EQ(monitor->List()->Lines()[0], "1" + Time() + "|(COM1:007) hello");
  // The refresh step hands the drawn lines to the view once per change.
  RefreshAllForms(2);
  // Nothing has changed since the first round, so this one must not reach the view.
  RefreshAllForms(2);
  EXPECT_EQ(view.updates, 1);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].Background, TWinScroll::kGray);
  EXPECT_EQ(view.lines[0].Text, "RX " + Time() + "|(COM1:007) hello");
  // The LAN's lines wait for "TCP only".
  Lan()->Trace(kMonitorTx, "lan line", nullptr, 2);
  EXPECT_EQ(monitor->List()->Lines().size(), 1u);
  // Closing gives the hook up.
  monitor.reset();
  EXPECT_FALSE(HasNetTraceHook());
}

TEST_F(MonitorTest, TcpOnlyFilterAndPause) {
  Open();
  monitor->BpMonitorTCPClick();
  // The last of the three toggles is "TCP only"; the click leaves the other two off.
  EXPECT_EQ(view.toggles, (std::vector<bool>{false, false, true}));
  // With "TCP only" on, the choice is reversed: COM1's line is dropped and the LAN's is shown.
  Com()->Trace(kMonitorTx, "serial", nullptr, 3);
  Lan()->Trace(kMonitorTx, "lan", nullptr, 3);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"(LAN:003) lan"}));
  // A filter number lets its channel alone pass; empty or 0 lets all pass.
  monitor->SetFilterText("5");
  // Channel 7 does not match the filter 5, so this line is lost for good: emptying the filter
  // later does not bring it back.
  Lan()->Trace(kMonitorRx, "seven", nullptr, 7);
  Lan()->Trace(kMonitorRx, "five", nullptr, 5);
  monitor->SetFilterText("");
  Lan()->Trace(kMonitorRx, "any", nullptr, 9);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"(LAN:003) lan", "(LAN:005) five", "(LAN:009) any"}));
  monitor->BpMonitorStopClick();
  EXPECT_TRUE(monitor->Paused());
  Lan()->Trace(kMonitorRx, "paused", nullptr, 9);
  monitor->BpMonitorStopClick();
  Lan()->Trace(kMonitorRx, "again", nullptr, 9);
  EXPECT_EQ(Shown().back(), "(LAN:009) again");
  // Three lines from before the pause and "again"; the one traced during the pause is not made up
  // for.
  EXPECT_EQ(Shown().size(), 4u);
  monitor->BpMonitorClearClick();
  EXPECT_TRUE(monitor->List()->Lines().empty());
}

// The log starts with the click, without the lines already in the list. Unlike the list, it keeps
// a tab in the text as a tab, and it marks kinds with its own four-character prefixes.
TEST_F(MonitorTest, SavingAppendsTheTrafficLog) {
  Open();
  Com()->Trace(kMonitorTx, "not saved", nullptr, 1);
  monitor->BpMonitorSaveClick();
  EXPECT_TRUE(monitor->Saving());
  Com()->Trace(kMonitorTx, "sent", nullptr, 1);
  Com()->Trace(kMonitorRx, "got\tit", nullptr, 12);
  Com()->Trace(kMonitorError, "bad", nullptr, 1);
  Com()->Trace(4, "other", nullptr, 1);
  // One stamp serves all four lines, which again relies on a clock that stands still.
  const std::string when = FormatSecs(LocalNow(), 2);
  EXPECT_EQ(hard->files["MONITOR.Txt"],
            "<Tx \t" + when + "\t(COM1:001) sent\r\n"
            "Rx> \t" + when + "\t(COM1:012) got\tit\r\n"
            "Err.\t" + when + "\t(COM1:001) bad\r\n"
            "--- \t" + when + "\t(COM1:001) other\r\n");
  // The second click ends the saving; the file keeps what it has.
  monitor->BpMonitorSaveClick();
  Com()->Trace(kMonitorTx, "after", nullptr, 1);
  EXPECT_EQ(hard->files["MONITOR.Txt"].find("after"), std::string::npos);
}

TEST_F(MonitorTest, ShownTextIsCutAndASecondMonitorStaysBlind) {
  // The name is cut to 19 characters, A to S, and the channel 42 becomes 042.
  EXPECT_EQ(TWMonitor::ShownText("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 42, "t"),
            "(ABCDEFGHIJKLMNOPQRS:042) t");
  // "(N:001) " takes 8 characters, so of the 300 only 247 fit into the limit of 255.
  EXPECT_EQ(TWMonitor::ShownText("N", 1, std::string(300, 'x')).size(), 255u);
  Open();
  TFakeView other_view;
  auto second = std::make_unique<TWMonitor>(&other_view);
  second->ShowForm();
  // There is one trace hook and the first monitor has it. The second still opens, but no line
  // reaches it.
  EXPECT_FALSE(second->Hooked());
  Com()->Trace(kMonitorTx, "one", nullptr, 1);
  EXPECT_EQ(monitor->List()->Lines().size(), 1u);
  EXPECT_TRUE(second->List()->Lines().empty());
  // The second one closing leaves the first one's hook in place.
  second.reset();
  EXPECT_TRUE(HasNetTraceHook());
  Com()->Trace(kMonitorTx, "two", nullptr, 1);
  EXPECT_EQ(monitor->List()->Lines().size(), 2u);
}

}  // namespace
