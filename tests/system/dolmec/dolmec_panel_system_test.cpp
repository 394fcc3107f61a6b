// The station drives Dolmec panels: the panel simulator of
// tests/peers/dolmec_panel.py on the far end of socat pty pairs, the
// station's side a panel site ("PANEL", titled "Lobby") with two COM
// networks below it, LINE on COM7 and DESK on COM8: two panels showing the
// one screen. The site's list of states holds the set
// "Heating" with the analog variable "TEMP"; the states page is protected:
// the viewing code "34" shows it, the control code "12" also edits.
//
// Each step presses a key on the panel and waits for the screen the panel
// rebuilt from the station's bytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <array>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "resources/points/analog_point.h"
#include "resources/ress_folder.h"
#include "terminals/text/dolmec_site.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/class_registry.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"

#ifndef DOLMEC_PEERS_DIR
#error "DOLMEC_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

using namespace std::chrono_literals;

bool PrepareTree(TNodRoot&) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return false;
  auto* site = NodCast<TNodRessKelBusDolmec>(
      folder->GetOrCreateChild(TNodRessKelBusDolmec::StaticClass(), folder, "PANEL"));
  auto* temp = NodCast<TNodRess>(
      folder->GetOrCreateChild(NodClassByID(559), folder, "TEMP"));
  if (site == nullptr || temp == nullptr || site->Screen() == nullptr || site->SetList() == nullptr)
    return false;
  site->SetChildText(3, "Lobby");
  temp->SetChildText(3, "Temp");
  TNodDolmecStd* screen = site->Screen();
  screen->SetChildText(kDolmecPropCodeCons, "34");
  screen->SetChildText(kDolmecPropCodeComm, "12");
  screen->SetChildBoolean(kDolmecPropEtatCodeProtect, true);
  auto* heating = NodCast<TNodSet>(site->AddChild(TNodSet::StaticClass(), "Heating", true));
  if (heating == nullptr) return false;
  heating->SetChildText(kSetPropTitle, "Heating");
  heating->AddMember(temp);
  site->SetList()->AddMember(heating);
  auto* net = NodCast<TNodNetComDolmec>(site->AddChild(TNodNetComDolmec::StaticClass(), "LINE", true));
  auto* desk = NodCast<TNodNetComDolmec>(site->AddChild(TNodNetComDolmec::StaticClass(), "DESK", true));
  if (net == nullptr || desk == nullptr) return false;
  net->SetChildText(kComPropFormat, "COM7|9600|None|8|1");
  desk->SetChildText(kComPropFormat, "COM8|9600|None|8|1");
  site->SetBoolean(true);
  // One event for the journal pages (stored once the journal has read its
  // file, saved with the tree).
  if (TNodJrnl* jrnl = TNodJrnl::Instance()) {
    JrnlEvent ev;
    ev.SourceLegend = "Boiler room pressure low";
    ev.StatusText = "Alarm";
    ev.EventType = 1;
    ev.Equipment = -1;
    JrnlSetInclude(ev.Groups, 0, true);
    jrnl->AddEvent(temp, ev);
  }
  return true;
}

// One panel simulator: its pty pair, process, log and control file, and
// the count of commands sent to it.
struct TPanelPeer {
  TPtyPair pair;
  std::unique_ptr<TBackground> process;
  std::string log;
  std::string control;
  int sent = 0;
};

class DolmecSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveProgram("socat") ||
        Shell("/usr/bin/python3 -c 'import serial' 2>/dev/null && echo yes").find("yes") != 0) {
      return;
    }
    peers_ok_ = true;
    dir_ = new TStationDir();
    for (TPanelPeer& panel : panels_)
      if (!panel.pair.Start()) return;
    ASSERT_TRUE(dir_->WriteConfig("Dolmec_A"));
    prepared_ = EditSavedTree(*dir_, PrepareTree);
    if (!prepared_) return;
    {
      std::ofstream ini(dir_->ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM7=" << panels_[0].pair.A() << "\nCOM8=" << panels_[1].pair.A() << "\n";
    }
    for (size_t i = 0; i < panels_.size(); ++i) {
      TPanelPeer& panel = panels_[i];
      const std::string base = dir_->Dir() + "/panel" + std::to_string(i);
      panel.log = base + ".log";
      panel.control = base + ".control";
      panel.process = std::make_unique<TBackground>(
          "/usr/bin/python3 " + std::string(DOLMEC_PEERS_DIR) + "/dolmec_panel.py " +
              panel.pair.B() + " " + panel.log + " --control " + panel.control,
          base + ".out");
      WaitForText(panel.log, "READY", 30s);
    }
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    for (TPanelPeer& panel : panels_) {
      panel.process.reset();
      panel.pair.Stop();
    }
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "socat or python3-serial is missing";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // The last screen the panel showed ("l1|l2|l3|l4"), empty before any.
  static std::string LastScreen(const std::string& log) {
    const size_t at = log.rfind("SCREEN ");
    if (at == std::string::npos) return {};
    const size_t end = log.find('\n', at);
    return log.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
  }
  // Waits until the last screen of panel n holds text.
  static std::string ScreenWith(const std::string& text, size_t n = 0,
                                std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string screen;
    while (std::chrono::steady_clock::now() < end) {
      screen = LastScreen(ReadLog(panels_[n].log));
      if (screen.find(text) != std::string::npos) return screen;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "no screen with \"" << text << "\"; last: " << screen;
    return screen;
  }
  // Presses a key (or a key split over three writes) and waits for the
  // panel to have sent it and for the screen it brings.
  static std::string Press(const std::string& command, const std::string& expect, size_t n = 0) {
    TPanelPeer& panel = panels_[n];
    const std::string tmp = panel.control + ".tmp";
    {
      std::ofstream out(tmp);
      out << command << "\n";
    }
    EXPECT_EQ(rename(tmp.c_str(), panel.control.c_str()), 0);
    ++panel.sent;
    // Wait for the panel to take it: the count of CONTROL lines grows.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      const std::string log = ReadLog(panel.log);
      int taken = 0;
      for (size_t at = log.find("CONTROL "); at != std::string::npos; at = log.find("CONTROL ", at + 1))
        ++taken;
      if (taken >= panel.sent) break;
      std::this_thread::sleep_for(20ms);
    }
    return ScreenWith(expect, n);
  }
  static std::string Key(int key, const std::string& expect, size_t n = 0) {
    return Press("KEY " + std::to_string(key), expect, n);
  }
  static std::vector<std::string> Lines(const std::string& screen) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t bar = screen.find('|'); bar != std::string::npos; bar = screen.find('|', from)) {
      lines.push_back(screen.substr(from, bar - from));
      from = bar + 1;
    }
    lines.push_back(screen.substr(from));
    return lines;
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline std::array<TPanelPeer, 2> panels_;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(DolmecSystem, MenuJournalAndAValueEditedWithTheControlCode) {
  // Home: the site's title, the first menu item and the key legend.
  std::string screen = ScreenWith(">Journal");
  std::vector<std::string> l = Lines(screen);
  ASSERT_EQ(l.size(), 4u) << screen;
  EXPECT_EQ(l[0], "Lobby               ");
  EXPECT_EQ(l[3].substr(0, 17), "  {1}    {2}   {3");
  EXPECT_NE(ReadLog(panels_[0].log).find("GLYPH 0 0000040e1f0e0400"), std::string::npos);

  // The journal: the newest event, a key split across three writes.
  Key(3, ">Evenement ancien");
  Key(2, ">Evenement recent");
  screen = Press("SPLIT 3", "LIB.");
  l = Lines(screen);
  EXPECT_NE(l[0].find('/'), std::string::npos) << screen;  // the event's date
  Key(4, ">Evenement recent");
  Key(4, ">Journal");

  // The states: protected, the control code first ("12").
  Key(1, ">Zones");
  Key(1, ">Etats");
  Key(3, "Code:");
  Key(2, "  -  1  +");
  Key(3, "Code:*");
  Key(2, "  -  2  +");
  Key(3, "Code:**");
  Key(4, "Listes d'etats");
  screen = Key(3, "Temp");
  EXPECT_NE(screen.find("{6}{7}"), std::string::npos) << screen;  // may edit

  // Edit: RAZ, then "8", "9", ",", "0" digit by digit, then forced manual.
  Key(3, "Mode : Automatique");
  Key(4, "Manu  Auto RAZ");
  Key(3, "Valeur:0 ");
  Key(4, " {3}{5}   ...");
  Key(2, "  -  0  +");
  for (int i = 0; i < 8; ++i) Key(2, "  -  " + std::to_string(i + 1) + "  +");
  Key(3, "Valeur:08");
  Key(2, "  -  9  +");
  Key(3, "Valeur:089");
  Key(2, "  -  ,  +");
  Key(3, "Valeur:089,");
  Key(2, "  -  0  +");
  Key(3, "Valeur:089,0");
  Key(4, "Manu  Auto RAZ");
  screen = Key(1, "{6}{7}");  // back on the states: the value is forced
  EXPECT_NE(Lines(screen)[1].find("89"), std::string::npos) << screen;
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":brix.RESS.TEMP.Manual", "1", 20s));
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, ":brix.RESS.TEMP.ManualVal", "89", 20s))
      << ConsoleNode(*dir_, ":brix.RESS.TEMP.ManualVal");
}

}  // namespace
}  // namespace station_system

namespace station_system {
namespace {

TEST_F(DolmecSystem, TheBeepInputMakesThePanelBeepUntilAKey) {
  ScreenWith("{", 1);
  auto beeps = [] {
    const std::string log = ReadLog(panels_[1].log);
    int n = 0;
    for (size_t at = log.find("\nBEEP\n"); at != std::string::npos; at = log.find("\nBEEP\n", at + 1)) ++n;
    return n;
  };
  const int before = beeps();
  ASSERT_EQ(ConsoleNode(*dir_, ":brix.RESS.PANEL.ToggleBeep", "1"), "ok");
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (beeps() < before + 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_GE(beeps(), before + 2) << ReadLog(panels_[1].log);  // every 2 s while it is on
  const std::string on = ConsoleNode(*dir_, ":brix.RESS.PANEL.ToggleBeep");
  Key(2, "{", 1);  // a key on the other panel
  // The key sets the input back.
  const auto reset_by = std::chrono::steady_clock::now() + 20s;
  while (ConsoleNode(*dir_, ":brix.RESS.PANEL.ToggleBeep") == on &&
         std::chrono::steady_clock::now() < reset_by)
    std::this_thread::sleep_for(200ms);
  EXPECT_NE(ConsoleNode(*dir_, ":brix.RESS.PANEL.ToggleBeep"), on);
  std::this_thread::sleep_for(2500ms);
  const int after = beeps();
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(beeps(), after);  // silent once a key was pressed
}

}  // namespace
}  // namespace station_system

namespace station_system {
namespace {

TEST_F(DolmecSystem, TwoPanelsOnOneScreenKeepTheirOwnCodes) {
  // The second panel goes to the states: it has typed no code, whatever
  // the first one did.
  std::string screen = ScreenWith("Lobby", 1);
  for (int i = 0; i < 4 && Lines(screen)[1].find(">Etats") != 0; ++i) screen = Key(1, "Lobby", 1);
  ASSERT_EQ(Lines(screen)[1].find(">Etats"), 0u) << screen;
  Key(3, "Code:", 1);
  for (int d = 1; d <= 3; ++d) Key(2, "  -  " + std::to_string(d) + "  +", 1);
  Key(3, "Code:*", 1);
  Key(2, "  -  4  +", 1);
  Key(3, "Code:**", 1);  // "34", the viewing code
  Key(4, "Listes d'etats", 1);
  screen = Key(3, "Temp", 1);
  EXPECT_EQ(screen.find("{6}{7}"), std::string::npos) << screen;  // view only
  const auto short_beeps = [] {
    const std::string log = ReadLog(panels_[1].log);
    int n = 0;
    for (size_t at = log.find("SHORTBEEP"); at != std::string::npos; at = log.find("SHORTBEEP", at + 1)) ++n;
    return n;
  };
  const int refused = short_beeps();
  Key(3, "Temp", 1);  // no edit page: refused
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (short_beeps() == refused && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(short_beeps(), refused + 1);

  // The first panel still commands with the code it typed.
  if (!HasFailure() && LastScreen(ReadLog(panels_[0].log)).find("Temp") != std::string::npos) {
    screen = Key(1, "{6}{7}", 0);
    EXPECT_NE(screen.find("{6}{7}"), std::string::npos) << screen;
  }
}

}  // namespace
}  // namespace station_system
