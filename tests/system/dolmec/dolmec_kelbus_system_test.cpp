// A text panel on a field-bus module: the module simulator
// (tests/peers/kelbus_modules.py) plays a text panel module whose port is
// relayed to a second socat pty pair, where the panel simulator
// (tests/peers/dolmec_panel.py) rebuilds its screen. The station finds the
// module, makes the panel's site for it, and the site's port carries the
// panel's line: the panel shows its menu, answers its keys and beeps on
// the site's input.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "links/core/connexion.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "terminals/text/dolmec_site.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/terminals_text_subsystem.h"
#include "terminals/text/text_terminal_ids.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"

namespace {

// A text panel module: one analog input, one port, type code 127.
constexpr uint32_t kPanelVID = 0x01020304;
constexpr const char* kPanelModule = "0x01020304:0,0,1,0,1:127";

class DolmecKelBusTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void SetUp() override {
    KelBusSimulatorFixture::SetUp();
    if (system("/usr/bin/python3 -c 'import serial' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-serial is missing";
    ASSERT_TRUE(panel_pair_.Start()) << panel_pair_.Failure();
  }
  void TearDown() override {
    if (panel_pid_ > 0) {
      kill(panel_pid_, SIGTERM);
      waitpid(panel_pid_, nullptr, 0);
    }
    KelBusSimulatorFixture::TearDown();
    panel_pair_.Stop();
  }
  void RegisterMoreClasses() override {
    RegisterLinksSerialClasses();
    RegisterTerminalsTextClasses();
  }
  void StartPanel() {
    panel_log_ = work_ + "/panel.log";
    panel_control_ = work_ + "/panel.control";
    const std::string command = "exec /usr/bin/python3 " + std::string(PEERS_DIR) +
                                "/dolmec_panel.py " + panel_pair_.B() + " " + panel_log_ +
                                " --control " + panel_control_;
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    std::vector<char*> argv = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&panel_pid_, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1000 && PanelLog().find("READY") == std::string::npos; ++i) usleep(10000);
    ASSERT_NE(PanelLog().find("READY"), std::string::npos) << "the panel simulator did not start";
  }
  std::string PanelLog() const {
    std::ifstream in(panel_log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The last screen the panel showed ("l1|l2|l3|l4").
  std::string LastScreen() const {
    const std::string log = PanelLog();
    const size_t at = log.rfind("SCREEN ");
    if (at == std::string::npos) return {};
    const size_t end = log.find('\n', at);
    return log.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
  }
  bool ScreenShows(const std::string& text, int passes = 3000) {
    return RunUntil([&] { return LastScreen().find(text) != std::string::npos; }, passes);
  }
  size_t Count(const std::string& what) const {
    const std::string log = PanelLog();
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  // Presses a key on the panel and waits until the panel sent it.
  void Key(int key) {
    const std::string line = "KEY " + std::to_string(key);
    const size_t sent = Count("CONTROL " + line);
    const std::string tmp = panel_control_ + ".tmp";
    {
      std::ofstream out(tmp);
      out << line << "\n";
    }
    ASSERT_EQ(rename(tmp.c_str(), panel_control_.c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return Count("CONTROL " + line) > sent; }, 3000)) << PanelLog();
  }

  TPtyPair panel_pair_;
  pid_t panel_pid_ = -1;
  std::string panel_log_;
  std::string panel_control_;
};

TEST_F(DolmecKelBusTest, APanelModuleBringsItsPanelUpOnTheModulesPort) {
  StartPanel();
  StartSimulator("--module", {kPanelModule}, {"--port", "0x01020304:1=" + panel_pair_.A()});
  AddMaster();
  TNodRessKelBusDolmec* site = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (net_->Folder() == nullptr) return false;
        site = NodCast<TNodRessKelBusDolmec>(net_->Folder()->SiteOfVID(kPanelVID));
        return site != nullptr && site->Connected();
      },
      3000))
      << Log();
  site->SetChildText(3, "Lobby");
  ASSERT_NE(site->Screen(), nullptr);

  // The module's port carries the panel's line, on by itself: protocol 6
  // on the module's endpoint, no host device.
  TNodKelBUS_COM* port = site->Port(1);
  ASSERT_NE(port, nullptr);
  auto* line = NodCast<TNodNetComDolmec>(port->PortNet());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ClassID(), kClassIdNetComDolmec);
  ASSERT_NE(port->Connection(), nullptr);
  EXPECT_EQ(port->Connection()->Record().ProtocolNumber, kProtocolDolmec);
  ASSERT_TRUE(RunUntil([&] { return port->Endpoint() != nullptr; }, 1000)) << Log();
  EXPECT_TRUE(port->Value());
  EXPECT_EQ(line->LocalPort(), nullptr);

  // The panel's home: the site's title and the menu's first item; its keys
  // come back through the module.
  ASSERT_TRUE(ScreenShows(">Journal")) << LastScreen() << "\n" << Log();
  EXPECT_EQ(LastScreen().substr(0, 20), "Lobby               ");
  Key(1);
  ASSERT_TRUE(ScreenShows(">Zones")) << LastScreen();
  EXPECT_FALSE(Log().find("PORTDATA vid=16909060 port=1") == std::string::npos) << Log();

  // The site's beep input makes the panel beep; a key silences it and sets
  // the input back.
  const size_t beeps = Count("\nBEEP\n");
  site->SetChildBoolean(kDolmecSitePropToggleBeep, true);
  ASSERT_TRUE(RunUntil([&] { return Count("\nBEEP\n") > beeps; }, 3000)) << PanelLog();
  Key(1);
  ASSERT_TRUE(RunUntil([&] { return !site->ChildBoolean(kDolmecSitePropToggleBeep); }, 3000));
}

}  // namespace
