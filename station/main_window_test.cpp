#include "station/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/host/host_loop.h"
#include "kernel/host/host_socket.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "station/desktop_station.h"
#include "links/core/link_runtime.h"
#include "station/station_test_fixture.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/config_node.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using station_test::StationFixture;

// A node whose cyclic action throws once armed.
class TThrowingNode : public TNodMajor {
  BRIXY_NOD_CLASS(TThrowingNode)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  void Action(int action) override {
    TNodMajor::Action(action);
    if (action == kActStart) SetScheduled(true);
    if (action == kActCycle) {
      ++cycles;
      if (armed) {
        armed = false;
        throw std::runtime_error("range check error");
      }
    }
  }
  bool armed = false;
  int cycles = 0;

 protected:
  TThrowingNode() = default;
};
BRIXY_NOD_CLASS_DEFINE(TThrowingNode, TNodMajor)

// Live buffers of the registry.
uint32_t LiveBufferCount() {
  uint32_t count = 0;
  uint64_t net = 0;
  uint64_t gross = 0;
  TBufferStats(count, net, gross);
  return count;
}

// What the loop does with an exception that leaves the tick.
void GuardedTick(TMainFiche& window) {
  try {
    window.DoTimer();
  } catch (...) {
    window.AppException(std::current_exception());
  }
}

// Every settable saved value by path, with its node id: what a structure
// file restores.
std::map<std::string, std::string> SavedValues(TNod* root) {
  std::map<std::string, std::string> values;
  for (TNod* n = root->NextInTree(root, false); n != nullptr; n = n->NextInTree(root, false)) {
    bool saved = true;
    for (TNod* a = n; a != nullptr && a != root; a = a->Parent()) saved = saved && a->IsSaved();
    if (!saved) continue;
    std::string value = n->IsSettable() && n->IsReadable() ? n->AsText() : "";
    values[n->FullPath()] = std::to_string(n->NodId()) + " " + value;
  }
  return values;
}

TEST_F(StationFixture, FormShowBuildsTheTreeOnceAndTicksRunThePasses) {
  TMainFiche& w = Show();
  ASSERT_NE(w.Root(), nullptr);
  EXPECT_EQ(w.BuildCount(), 1u);
  EXPECT_FALSE(w.RebuildRequested());
  EXPECT_TRUE(w.LogoShown());
  EXPECT_EQ(KernelRunFlag(), 1);
  EXPECT_EQ(w.Caption(), "brixy-Data-PC");
  EXPECT_EQ(w.VersionText1(), "v10.2.3");
  EXPECT_EQ(w.VersionText2(), "14/09/2023");
  TNodRoot* first = w.Root();
  w.DoStep(2);  // a refresh without the rebuild flag leaves the tree
  Tick(20);
  EXPECT_EQ(w.Root(), first);
  EXPECT_EQ(w.BuildCount(), 1u);
  EXPECT_TRUE(first->Started());
  // The configuration node applied Config.ini on its first pass.
  TNodConfig* config = ConfigNode();
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->Applied());
}

TEST_F(StationFixture, ARestartRebuildsTheTreeInTheSameProcessAndReleasesEveryBuffer) {
  TMainFiche& w = Show();
  Tick(200);
  // Process-wide scratch buffers exist once the first tree has run; a
  // rebuild then leaves the registry as it found it.
  ClearKernelRunning();
  Tick();
  Tick(200);
  const uint32_t buffers = LiveBufferCount();
  TNod* old_process = ProcessNode();

  ClearKernelRunning();
  Tick();
  EXPECT_EQ(w.BuildCount(), 3u);
  EXPECT_EQ(KernelRunFlag(), 1);
  EXPECT_FALSE(w.Closed());
  EXPECT_EQ(host.ended, 0);
  EXPECT_NE(ProcessNode(), nullptr);
  (void)old_process;
  Tick(200);
  EXPECT_EQ(LiveBufferCount(), buffers);
}

TEST_F(StationFixture, ARestartAskedThroughTheSystemNodeRebuildsOnceStorageIsIdle) {
  TMainFiche& w = Show();
  Tick(5);
  StationTexts().SetIdentity("Before");
  RequestStationRestart(false);
  for (int i = 0; i < 300 && w.BuildCount() == 1; ++i) Tick();
  EXPECT_EQ(w.BuildCount(), 2u);
  EXPECT_FALSE(StationRestartRequested());
  // The kernel reset emptied the identity before the build.
  EXPECT_EQ(StationTexts().Identity(), "");
}

TEST_F(StationFixture, QueuedFlashWritesAndTheJournalSurviveARestart) {
  TMainFiche& w = Show();
  // The journal reads its (absent) file on one of its first runs.
  TNodJrnl* journal = TNodJrnl::Instance();
  ASSERT_NE(journal, nullptr);
  for (int i = 0; i < 2000 && !journal->Loaded(); ++i) Tick();
  ASSERT_TRUE(journal->Loaded());
  // An event recorded after the journal's last save.
  JrnlEvent ev;
  JrnlEventClear(ev);
  ev.EventType = 4;
  ev.StatusText.Set("restart test");
  ASSERT_GT(journal->AddEvent(w.Root()->FindByPath(":brix.LIB"), ev), 0);
  const int32_t events = journal->EventCount();
  // A write the store takes many passes over, still queued at the restart.
  std::string bytes(1500000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  TBuffer big;
  big.AppendStr(bytes);
  ASSERT_TRUE(hard->FileWrite("Big.bin", &big));
  Tick(2);

  ClearKernelRunning();
  Tick();
  ASSERT_EQ(w.BuildCount(), 2u);
  TBuffer back;
  ASSERT_TRUE(hard->FileRead("Big.bin", &back));
  EXPECT_EQ(back.Count(), big.Count());
  EXPECT_TRUE(back.View() == big.View());
  EXPECT_GT(hard->FileSize("Jrnl.BIN"), 0u);
  journal = TNodJrnl::Instance();
  ASSERT_NE(journal, nullptr);
  for (int i = 0; i < 2000 && !journal->Loaded(); ++i) Tick();
  EXPECT_TRUE(journal->Loaded());
  EXPECT_EQ(journal->EventCount(), events);
}

TEST_F(StationFixture, AStructureSavedAtCloseIsLoadedWithItsIdsAndValues) {
  TMainFiche& w = Show();
  Tick(5);
  ASSERT_TRUE(w.Root()->FindByPath(":Net.COM1Std")->SetBoolean(true));
  ASSERT_TRUE(w.Root()->FindByPath(":brix.LIB")->AddChild(TNodFolder::StaticClass(), "Mine", true));
  host.answers = {true, true};  // quit, save
  w.Close();
  EXPECT_TRUE(w.ClosePending());
  EXPECT_FALSE(w.Closed());
  const auto before = SavedValues(w.Root());
  for (int i = 0; i < 20000 && !w.Closed(); ++i) Tick();
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(host.asked.size(), 2u);  // nothing asked again
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(w.Root(), nullptr);

  // A new window (a second start in the same directory).
  window.reset();
  hard.reset();
  hard = KernelStart<THard_RB417>(dir);
  StationHardwareHeader().SectorCount = station_test::kTestSectorCount;
  TMainFiche& again = Show();
  ASSERT_NE(again.Root()->FindByPath(":brix.LIB.Mine"), nullptr);
  EXPECT_TRUE(again.Root()->FindByPath(":Net.COM1Std")->AsBoolean());
  EXPECT_NE(again.Root()->FindByPath(":Net.COM1"), nullptr);
  const auto after = SavedValues(again.Root());
  for (const auto& [path, value] : before) {
    // The next id and the pass statistics move on by themselves, and so do
    // the links' status and error: the servers try to open from the first
    // pass (here on their default ports, which may be taken).
    if (path == ":Net.NextID" || path.rfind(":System.Exec.", 0) == 0) continue;
    const auto ends_with = [&name = path](std::string_view end) {
      return name.size() >= end.size() &&
             name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (path.rfind(":Net.", 0) == 0 && (ends_with(".Error") || ends_with(".Status"))) continue;
    auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == value)
        << path << ": " << value << " -> " << (it == after.end() ? "(none)" : it->second);
  }
}

// A user's terminal profile stored under its other name ("DOLMEC2") comes
// back as the user's profile, with its code.
TEST_F(StationFixture, ATerminalProfileStoredUnderItsOtherNameComesBack) {
  TMainFiche& w = Show();
  Tick(5);
  TNod* users = w.Root()->NextInTreeOfClass(w.Root(), TNodFolderUser::StaticClass());
  ASSERT_NE(users, nullptr);
  auto* eve = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), "eve", true));
  ASSERT_NE(eve, nullptr);
  eve->SetBoolean(true);
  eve->SetChildBoolean(kUserPropVarava2Ena, true);
  Tick(5);
  TNod* profile = eve->PropertyNode(kUserPropTerminal);
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(profile->SetChildText(1, "4711"));
  ASSERT_TRUE(profile->Rename("DOLMEC2"));
  const std::string path = eve->FullPath();
  host.answers = {true, true};  // quit, save
  w.Close();
  for (int i = 0; i < 20000 && !w.Closed(); ++i) Tick();
  ASSERT_TRUE(w.Closed());

  window.reset();
  hard.reset();
  hard = KernelStart<THard_RB417>(dir);
  StationHardwareHeader().SectorCount = station_test::kTestSectorCount;
  TMainFiche& again = Show();
  TNod* back = again.Root()->FindByPath(path);
  ASSERT_NE(back, nullptr);
  TNod* read = back->PropertyNode(kUserPropTerminal);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName().Str(), "VARAVA2");
  EXPECT_EQ(read->ChildText(1), "4711");
  EXPECT_EQ(back->ChildByName("DOLMEC2"), nullptr);
}

TEST_F(StationFixture, CloseQuestionsInTheirOrder) {
  TMainFiche& w = Show();
  Tick(5);
  SetLanguage(kLangEnglish);
  // No to "quit": the window stays, nothing else is asked.
  host.answers = {false};
  w.Close();
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0].Kind, TQuestionKind::kQuit);
  EXPECT_EQ(host.asked[0].Text, "Do you really want to quit brixy-Data-PC ?");
  EXPECT_FALSE(host.asked[0].DefaultYes);
  EXPECT_FALSE(w.Closed());
  EXPECT_NE(w.Root(), nullptr);

  // Quit without saving: closed at once, the tree freed.
  host.asked.clear();
  host.answers = {true, false};
  w.Close();
  ASSERT_EQ(host.asked.size(), 2u);
  EXPECT_EQ(host.asked[1].Kind, TQuestionKind::kSaveChanges);
  EXPECT_EQ(host.asked[1].Text, "Would you like to save changes ?");
  EXPECT_TRUE(host.asked[1].DefaultYes);
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(w.Root(), nullptr);
  EXPECT_EQ(HardNode(), nullptr);
  // The port was written back to the configuration store, which outlives
  // the tree in the image: a second start reads it there.
  Tick(3);
  EXPECT_EQ(host.asked.size(), 2u);
}

TEST_F(StationFixture, TheFatalErrorQuestionNamesTheNodeAndTheTicksGoOn) {
  TMainFiche& w = Show();
  auto* node = NodCast<TThrowingNode>(
      w.Root()->FindByPath(":brix.LIB")->AddChild(TThrowingNode::StaticClass(), "Boom", true));
  ASSERT_NE(node, nullptr);
  Tick(3);
  const int before = node->cycles;
  node->armed = true;
  SetLanguage(kLangEnglish);
  // While the question is open the clock still ticks but no pass runs.
  int passes_during_question = -1;
  host.during_ask = [&](const TQuestion&) {
    const int cycles = node->cycles;
    for (int i = 0; i < 5; ++i) Tick();
    passes_during_question = node->cycles - cycles;
    EXPECT_TRUE(w.Paused());
  };
  host.answers = {false};
  clock.Advance(10);
  GuardedTick(w);
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0].Kind, TQuestionKind::kFatalQuit);
  EXPECT_EQ(host.asked[0].Caption, "brixy-Data-PC");
  EXPECT_EQ(host.asked[0].Text,
            "Fatal Error\r\nObject::brix.LIB.Boom\r\nrange check error\r\n"
            "Would you like to quit ? brixy-Data-PC ?");
  EXPECT_FALSE(host.asked[0].DefaultYes);
  EXPECT_EQ(passes_during_question, 0);
  EXPECT_FALSE(w.Paused());
  EXPECT_FALSE(w.Busy());
  EXPECT_FALSE(w.Closed());
  host.during_ask = nullptr;
  Tick(3);
  EXPECT_GT(node->cycles, before + 1);

  // Yes ends the program, after the error box.
  node->armed = true;
  host.answers = {true};
  clock.Advance(10);
  GuardedTick(w);
  EXPECT_EQ(host.errors, (std::vector<std::string>{"range check error"}));
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(w.Root(), nullptr);
}

TEST_F(StationFixture, TheHttpPortComesFromTheConfigurationStoreAfterTheBuild) {
  struct TCase {
    int32_t stored;
    uint16_t port;
  };
  for (const TCase& c : {TCase{8080, 8080}, TCase{70000, 65535}, TCase{-5, 0}, TCase{0, 0}}) {
    TMainFiche& w = Show();
    hard->IniWriteInt("COM", "HTTPDefPort", c.stored);
    hard->IniFlush();
    ClearKernelRunning();
    Tick();
    EXPECT_EQ(w.HttpPort(), c.port) << c.stored;
    EXPECT_EQ(HardNode()->HttpServerPort(), c.port == 0 ? 80 : c.port) << c.stored;
    window.reset();
  }
}

TEST_F(StationFixture, TheWebAddressNamesTheHttpServerPort) {
  TMainFiche& w = Show();
  EXPECT_EQ(w.WebAddress(), "http://127.0.0.1:80/");
  HardNode()->SetHttpPort(8080);
  EXPECT_EQ(w.WebAddress(), "http://127.0.0.1:8080/");
  EXPECT_TRUE(w.LanceIE());
  EXPECT_EQ(host.opened, (std::vector<std::string>{"http://127.0.0.1:8080/"}));
  w.Root()->FindByPath(":Net.LAN")->DeleteChild(w.Root()->FindByPath(":Net.LAN.HTTP"));
  EXPECT_EQ(w.WebAddress(), "http://127.0.0.1/");
}

// True when a listener holds the port (a bind of it is refused).
bool PortTaken(uint16_t port) {
  const int fd = HostSocketOpen(false);
  const bool taken = fd >= 0 && !HostSocketBind(fd, 0, port);
  HostSocketClose(fd);
  return taken;
}

uint16_t FreePort() {
  const int fd = HostSocketOpen(false);
  THostSockAddr addr;
  const bool ok = fd >= 0 && HostSocketBind(fd, 0, 0) && HostSocketLocalAddress(fd, addr);
  HostSocketClose(fd);
  return ok ? addr.Port : 0;
}

TEST_F(StationFixture, AConnectedLinkIsOnLineAndNoToContinueKeepsTheWindowOpen) {
  // Real sockets on the event loop, on the host's clock.
  KernelClock().SetSource(nullptr);
  ClockInit();
  ClockTick();
  std::unique_ptr<THostLoop> loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  SetLinkHostLoop(loop.get());
  TMainFiche& w = Show();
  const uint16_t port = FreePort();
  for (const char* name : {"FTP", "HTTP", "VOP"}) {
    w.Root()->FindByPath(std::string(":Net.LAN.") + name)->SetBoolean(false);
  }
  ASSERT_TRUE(w.Root()->FindByPath(":Net.LAN.TELNET.HotePort")->SetLong(port));
  loop->SetTickHandler([&w] { w.DoTimer(); });
  loop->RunUntil([&] { return PortTaken(port); }, 30000);
  ASSERT_TRUE(PortTaken(port));
  loop->RunUntil([] { return false; }, 100);
  EXPECT_FALSE(w.IsOnline()) << "a listening server alone is not on line";

  const int client = HostSocketOpen(false);
  ASSERT_GE(client, 0);
  HostSocketConnect(client, 0x7F000001, port);
  loop->RunUntil([&] { return w.IsOnline(); }, 10000);
  EXPECT_TRUE(w.IsOnline());

  SetLanguage(kLangEnglish);
  host.answers = {false};
  w.Close();
  ASSERT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(host.asked[0].Kind, TQuestionKind::kContinueOnline);
  EXPECT_EQ(host.asked[0].Text, "The system is on line.\rWould you like to continue ?");
  EXPECT_FALSE(host.asked[0].DefaultYes);
  EXPECT_FALSE(w.Closed());
  EXPECT_NE(w.Root(), nullptr);

  HostSocketClose(client);
  loop->SetTickHandler(nullptr);
  window.reset();
  LinkDrainDeferred();
  loop->DrainDeferred();
  SetLinkHostLoop(nullptr);
}

// A desktop without a display (no window library runs in unit tests): a
// question box runs the event loop nested for a few ticks, as a real box
// does while it waits, then gives its answer.
class TFakeDesktop : public TDesktop {
 public:
  explicit TFakeDesktop(THostLoop& loop) : loop_(loop) {}

  void ShowMain(const TMainHandlers& handlers, const TPlace*) override { main_handlers = handlers; }
  TDesktopWindow* MainWindow() override { return &main_window_; }
  bool MainPlace(TPlace&) const override { return false; }
  void SetMainTexts(const TMainTexts&) override { ++main_texts; }
  std::unique_ptr<TDesktopMonitorView> CreateMonitor(
      const TDesktopMonitorView::THandlers&) override {
    return nullptr;
  }
  bool Ask(std::string_view caption, std::string_view text, bool default_yes) override {
    asked.push_back({std::string(caption), std::string(text), default_yes});
    if (while_open) while_open();
    const uint64_t until = ticks + 5;
    loop_.RunUntil([&] { return ticks >= until; });
    if (answers.empty()) return default_yes;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view caption, std::string_view text) override {
    errors.push_back(std::string(caption) + ": " + std::string(text));
  }
  std::string AskFileName(std::string_view, std::string_view, const std::string&) override {
    return {};
  }
  bool PrintWindowImage(TDesktopWindow&, const std::string&, const TDesktopPrintJob&,
                        std::string*) override {
    return false;
  }
  void Pump() override {}

  struct TAsked {
    std::string Caption;
    std::string Text;
    bool DefaultYes;
  };
  TMainHandlers main_handlers;
  std::vector<TAsked> asked;
  std::deque<bool> answers;
  std::function<void()> while_open;
  std::vector<std::string> errors;
  uint64_t ticks = 0;
  int main_texts = 0;

 private:
  THostLoop& loop_;
  TDesktopWindow main_window_;
};

// The program's wiring: the tick on the event loop, an exception that leaves
// it reaching the fatal-error question through the loop's fault handler,
// and the question asked in a desktop box.
TEST_F(StationFixture, AnErrorLeavingATickAsksInABoxWhileTicksGoOnWithoutPasses) {
  std::unique_ptr<THostLoop> loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  TFakeDesktop desktop(*loop);
  TDesktopStation station(desktop, *loop, TQuestionPolicy::kNone);
  window = std::make_unique<TMainFiche>(station);
  window->FormCreate();
  window->FormShow();
  station.Attach(*window);
  // The window goes before the station it asks through, however the test ends.
  struct TFreeWindow {
    std::unique_ptr<TMainFiche>& window;
    ~TFreeWindow() { window.reset(); }
  } free_window{window};
  TMainFiche& w = *window;
  auto* node = NodCast<TThrowingNode>(
      w.Root()->FindByPath(":brix.LIB")->AddChild(TThrowingNode::StaticClass(), "Boom", true));
  ASSERT_NE(node, nullptr);
  loop->SetTickHandler([&] {
    ++desktop.ticks;
    clock.Advance(10);
    w.DoTimer();
  });
  loop->SetFaultHandler([&](std::exception_ptr e) { w.AppException(e); });
  loop->RunUntil([&] { return node->cycles >= 3; });
  SetLanguage(kLangEnglish);

  // No: the ticks went on while the box was open, with no pass.
  int cycles_when_asked = -1;
  uint64_t ticks_when_asked = 0;
  bool paused_when_asked = false;
  desktop.while_open = [&] {
    cycles_when_asked = node->cycles;
    ticks_when_asked = desktop.ticks;
    paused_when_asked = w.Paused();
  };
  desktop.answers = {false};
  node->armed = true;
  loop->RunUntil([&] { return !desktop.asked.empty() && !w.Paused(); });
  ASSERT_EQ(desktop.asked.size(), 1u);
  EXPECT_EQ(desktop.asked[0].Caption, "brixy-Data-PC");
  EXPECT_EQ(desktop.asked[0].Text,
            "Fatal Error\r\nObject::brix.LIB.Boom\r\nrange check error\r\n"
            "Would you like to quit ? brixy-Data-PC ?");
  EXPECT_FALSE(desktop.asked[0].DefaultYes);
  EXPECT_TRUE(paused_when_asked);
  EXPECT_GE(desktop.ticks, ticks_when_asked + 5);
  EXPECT_EQ(node->cycles, cycles_when_asked) << "a pass ran while the box was open";
  EXPECT_FALSE(w.Paused());
  EXPECT_FALSE(w.Busy());
  EXPECT_FALSE(w.Closed());
  EXPECT_FALSE(loop->Stopped());
  const int after = node->cycles;
  loop->RunUntil([&] { return node->cycles >= after + 3; });
  EXPECT_TRUE(desktop.errors.empty());

  // Yes: the message in an error box titled with the application's title,
  // then the program ends.
  desktop.while_open = nullptr;
  desktop.answers = {true};
  node->armed = true;
  loop->Run();
  EXPECT_EQ(desktop.asked.size(), 2u);
  EXPECT_EQ(desktop.errors, (std::vector<std::string>{"brixy-Data-PC: range check error"}));
  EXPECT_TRUE(w.Closed());
  EXPECT_EQ(w.Root(), nullptr);

  loop->SetTickHandler(nullptr);
  loop->SetFaultHandler(nullptr);
}

// Another window of the desktop: counts its refresh steps.
class TCountingForm : public TWForm {
 public:
  ~TCountingForm() override { Destroy(); }
  void DoStep(int step) override {
    if (step == 2) ++refreshes;
  }
  int refreshes = 0;
};

bool IsOpenForm(const TWForm* form) {
  const std::vector<TWForm*>* list = OpenForms();
  return list != nullptr && std::find(list->begin(), list->end(), form) != list->end();
}

// The main window is one of the open windows from its show (step 0) to its
// close (step 4), the first one; each tick refreshes it and every other
// open window once. A close that the refresh step starts (the save has
// ended) still runs step 4.
TEST_F(StationFixture, TheMainWindowIsAnOpenWindowRefreshedOncePerTickUntilItCloses) {
  std::unique_ptr<THostLoop> loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  TFakeDesktop desktop(*loop);
  TDesktopStation station(desktop, *loop, TQuestionPolicy::kYes);
  window = std::make_unique<TMainFiche>(station);
  struct TFreeWindow {
    std::unique_ptr<TMainFiche>& window;
    ~TFreeWindow() { window.reset(); }
  } free_window{window};
  TMainFiche& w = *window;
  EXPECT_FALSE(IsOpenForm(&w));
  w.FormCreate();
  w.FormShow();
  station.Attach(w);
  ASSERT_NE(OpenForms(), nullptr);
  EXPECT_EQ(OpenForms()->front(), &w);
  EXPECT_TRUE(w.IsOpen());
  EXPECT_EQ(w.BuildCount(), 1u);

  TCountingForm other;
  other.Step(0);
  const int texts = desktop.main_texts;
  const int refreshes = other.refreshes;
  Tick(10);
  EXPECT_EQ(desktop.main_texts - texts, 10);
  EXPECT_EQ(other.refreshes - refreshes, 10);
  // Quit and save: the window closes on a later tick, from its own refresh
  // step, and leaves the list; the other window stays open.
  w.Close();
  EXPECT_TRUE(w.ClosePending());
  EXPECT_TRUE(w.CloseRequested());
  for (int i = 0; i < 20000 && !w.Closed(); ++i) Tick();
  EXPECT_TRUE(w.Closed());
  EXPECT_FALSE(w.IsOpen());
  EXPECT_FALSE(IsOpenForm(&w));
  EXPECT_TRUE(IsOpenForm(&other));
  EXPECT_EQ(w.Root(), nullptr);
  EXPECT_TRUE(loop->Stopped());
  // A closed window does not open again.
  w.FormShow();
  EXPECT_FALSE(IsOpenForm(&w));
  EXPECT_EQ(w.BuildCount(), 1u);
}

}  // namespace
