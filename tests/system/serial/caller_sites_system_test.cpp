// Incoming calls bound to real telegestion sites: a scripted modem
// (tests/peers/hayes_modem.py) on a socat pty pair rings, plays a calling
// station that answers the station's kind, identity and application
// questions, and the automatic configuration finds the caller's site in
// the resource folder (or makes it when allowed), binds it to the modem's
// own connection and serves the call.
//
// The tree runs on the manual clock (100 ms a pass); between passes the
// simulator gets a moment of real time. Waits are bounded by passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "kernel/lib/buffer.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/protocol_registry.h"
#include "links/serial/auto_conf.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "remote/core/caller_sites.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "resources/ress_test_fixture.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/serial/upper_protocol.h"
#include "web/pages/modem_net_pages.h"
#include "web/pages/net_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

using serial_test::TUpperMessagerie;

class CallerSites : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    SetNetTraceOn(true);
    UnregisterProtocolClass(2);
    ASSERT_TRUE(RegisterProtocolClass(TUpperMessagerie::StaticClass()));
    InstallCallerSites();
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
  }
  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Step();
      root->DeleteChild(net);
      net = nullptr;
      Step();
    }
    modem.Stop();
    SetAutoConfSites(nullptr);
    UnregisterProtocolClass(2);
    RessFixture::TearDown();
    loop->DrainDeferred();
    SetLinkHostLoop(nullptr);
    SetNetTraceOn(false);
  }

  void Step() {
    Pass(100);
    loop->DrainDeferred();
  }
  bool RunUntil(const std::function<bool()>& done, int passes = 2000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Step();
    }
    return done();
  }

  // A GSM modem network on the simulator, idle, then a call rings in.
  void Call(const std::string& caller, int auto_create) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, {"--caller", caller})) << modem.Failure();
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetMonitor(true);
    net->AutoConf()->SetChildLong(kAutoConfPropAutoCreateSite, auto_create);
    net->SetBoolean(true);
    ASSERT_TRUE(RunUntil([&] { return Idle(); })) << modem.Log();
    modem.Control("ring");
    ASSERT_TRUE(RunUntil([&] { return net->Hayes()->IsConnected(); }, 400)) << modem.Log();
  }
  bool Idle() const {
    TNodProtocolHayes* h = net->Hayes();
    return h != nullptr && (h->State() == kHS_WDog || h->State() == kHW_WDog);
  }
  TNodProtocolAutoConf* AutoConf() const {
    return static_cast<TNodProtocolAutoConf*>(net->AutoConf());
  }
  std::string Traces() const {
    TBuffer ring;
    if (net->TraceRing() != nullptr) net->TraceRing()->Export(ring);
    return std::string(ring.View());
  }
  int32_t SitesOf(const TNodClass& cls) const { return folder->CountOfClass(cls); }

  std::unique_ptr<THostLoop> loop;
  TModemSim modem;
  TNodNetU* net = nullptr;
};

TEST_F(CallerSites, KnownCallerIsBoundToItsSiteAndServed) {
  TNodRessIESiteVN* site = CreateVNSite("SITE-7", 9);
  TNodRessIESiteVN* before = CreateVNSite("OTHER", 9);
  ASSERT_NE(site, nullptr);
  // The identity is matched without case.
  Call("2C,site-7,06", 0);
  before->SetConnexion(net->CnxAT());
  ASSERT_TRUE(RunUntil([&] { return AutoConf()->Phase() == 5; }, 600)) << modem.Log() << Traces();
  EXPECT_EQ(site->Connexion(), net->CnxAT());
  EXPECT_EQ(before->Connexion(), nullptr);  // one site at a time on the line
  EXPECT_EQ(SitesOf(TNodRessIESiteVN::StaticClass()), 2);
  // The status names the session that serves the call.
  const std::string status = AutoConf()->StatusText();
  EXPECT_NE(status.find("AUTO-CF:CallIn Cnx (Site="), std::string::npos) << status;
  EXPECT_NE(status.find("|Cnx=" + net->CnxAT()->FullPath() + "|Protocol=VIDUZ|Mode=Customer)"),
            std::string::npos)
      << status;
  // The caller's bytes reach the session, whose answer goes back.
  ASSERT_TRUE(RunUntil([&] { return net->CnxAT()->Status() == 2; }, 200));
  modem.Control("send", "68656c6c6f");  // "hello"
  EXPECT_TRUE(RunUntil([&] { return modem.LogHas("DATA:48454c4c4f"); }, 400)) << modem.Log();
}

TEST_F(CallerSites, NewCallerGetsASiteWhenAllowed) {
  Call("2C,NEWSITE,06", 1);
  ASSERT_TRUE(RunUntil([&] { return AutoConf()->Phase() == 5; }, 600)) << modem.Log() << Traces();
  TCallerSites sites;
  auto* site = NodCast<TNodRessIESiteVN>(sites.FindSite(2, 9, "NEWSITE"));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Title(), "NEWSITE");
  EXPECT_EQ(site->Kind(), 9);
  EXPECT_EQ(site->Connexion(), net->CnxAT());
  // The identity is no password: the site's stays empty.
  EXPECT_EQ(site->PSW(), "");
}

TEST_F(CallerSites, UnknownCallerIsHungUpWithoutASite) {
  Call("2C,NOBODY,06", 0);
  ASSERT_TRUE(RunUntil([&] { return modem.LogHas("EVENT:ESCAPE"); }, 600)) << modem.Log();
  EXPECT_EQ(SitesOf(TNodRessIESiteVN::StaticClass()), 0);
}

// The trace page's rows of the modem network for an installer.
std::string TraceRows(TNodNetU& net) {
  THTMLBuffer page;
  page.CanEdit = true;
  page.UserLevel = 4;
  NetMonitorPageHook(net, page);
  return std::string(page.View());
}

TEST_F(CallerSites, TracePageOffersTheCallTestWhileTheModemIsIdle) {
  RegisterModemNetPages();
  Call("2C,NOBODY,06", 0);
  // Connected: the call can be stopped, not launched.
  std::string rows = TraceRows(*net);
  EXPECT_NE(rows.find("name=\"" + net->PropertyNode(kModemPropReset)->FullPath() + "\""),
            std::string::npos)
      << rows;
  EXPECT_EQ(rows.find(net->PropertyNode(kModemPropCall)->FullPath()), std::string::npos);
  // Hung up and idle again, with a number to call: the call test is offered.
  net->SetChildText(kModemPropPhoneNumber, "0612345678");
  ASSERT_TRUE(RunUntil([&] { return net->IsReadyToDial(); }, 1200)) << modem.Log();
  rows = TraceRows(*net);
  EXPECT_NE(rows.find("name=\"" + net->PropertyNode(kModemPropCall)->FullPath() + "\""),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("Hayes"), std::string::npos);  // the running sub-protocol
  // The button's post sets the procedure, which dials the number.
  TVODRecord one;
  MakeValueString(one, "1");
  net->PropertyNode(kModemPropCall)->SetValueIfSettable(one);
  EXPECT_TRUE(RunUntil([&] { return modem.LogHas("ATD0612345678"); }, 400)) << modem.Log();
  RegisterNetPageSections(TNodNetU::StaticClass(), nullptr);
}

}  // namespace
