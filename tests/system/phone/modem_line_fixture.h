// The tree the telephone tests share: TCP/IP, users, attributes, a RAM
// journal, the telegestion folder and a "Net" folder where the PSTN modem
// network opens the scripted Hayes modem (tests/peers/hayes_modem.py) on a
// socat pty pair. The tree runs on the manual clock: each pass comes after
// a moment of real time for the simulator, and waits are bounded by passes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_tree.h"
#include "links/core/links_test_support.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "tests/system/serial/modem_sim_test_support.h"

namespace phone_test {

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ModemLineFixture : public links_test::LinkFixture {
 protected:
  // Each pass advances the clock by pass_ms after pause_us of real time; a
  // wait gives up after `passes` of them unless told otherwise.
  ModemLineFixture(int64_t pass_ms, useconds_t pause_us, int passes)
      : pass_ms_(pass_ms), pause_us_(pause_us), passes_(passes) {}

  // The shared tree; `more` adds what a test needs before the telegestion
  // folder (its classes are registered by then).
  void BuildTree(const std::function<void()>& more = {}) {
    LinkFixture::SetUp();
    check_buffers = false;
    alarm_test::RegisterAlarmTestClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    SetJrnlLinks(&links);
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    if (more) more();
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    hardware = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    ASSERT_NE(folder, nullptr);
  }
  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Pass();
    }
    root.reset();
    modem.Stop();
    StopPeers();
    SetJrnlLinks(nullptr);
    LinkFixture::TearDown();
  }
  // What a test started besides the modem, stopped once the tree is gone.
  virtual void StopPeers() {}

  // The PSTN modem network on the simulator's line, once it is idle.
  void StartModem(std::vector<std::string> extra, int passes) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(extra))) << modem.Failure();
    net = static_cast<TNodNetU*>(hardware->AddChild(TNodNetU::StaticClass(), "Modem", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetBoolean(true);
    ASSERT_TRUE(Run([&] { return net->IsReadyToDial(); }, passes)) << modem.Log();
  }
  // Passes until done holds; false when it did not within the passes.
  bool Run(const std::function<bool()>& done, int passes = 0) {
    if (passes <= 0) passes = passes_;
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(pause_us_);
      Pass(pass_ms_);
    }
    return done();
  }
  static void SetLong(TNod& node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node.SetProperty(index, rec);
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TModemSim modem;
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* hardware = nullptr;
  TNodNetU* net = nullptr;

 private:
  int64_t pass_ms_;
  useconds_t pause_us_;
  int passes_;
};

}  // namespace phone_test
