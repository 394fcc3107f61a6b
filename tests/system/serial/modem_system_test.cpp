// The modem network against a scripted Hayes modem (tests/peers/hayes_modem.py)
// on a pseudo-terminal pair made by socat: initialisation, PIN, registration,
// signal quality, dialling, an incoming call, hanging up, and SMS both ways
// in PDU mode.
//
// The tree runs on the manual clock (100 ms a pass); between passes the test
// gives the simulator a moment of real time to answer. Waits are bounded by
// a number of passes, never by a clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/vod_record.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "links/serial/auto_conf.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/serial/upper_protocol.h"
#include "links/serial/net_modem.h"
#include "links/serial/sms_pdu.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"

namespace {

class TReceiver : public TSmsReceiver {
 public:
  bool SmsWaiting() const override { return false; }
  bool TakeSMS(const TSmsRecord& sms) override {
    received.push_back(sms);
    return true;
  }
  std::vector<TSmsRecord> received;
};

class ModemSystem : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
  }

  void TearDown() override {
    if (net != nullptr) {
      net->SetBoolean(false);
      Pass();
      root->DeleteChild(net);
      net = nullptr;
      Pass();
    }
    modem.Stop();
    LinkFixture::TearDown();
  }

  void StartSim(std::vector<std::string> extra) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(extra))) << modem.Failure();
    ASSERT_LE(modem.Device().size(), 15u) << modem.Device();
  }

  void MakeNet(std::string_view pin = "") {
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetChildText(kModemPropGSMPin, pin);
    net->SetMonitor(true);
    net->SetBoolean(true);
  }

  // Passes of 100 ms, each after a moment of real time, until done holds.
  bool RunUntil(const std::function<bool()>& done, int passes = 2000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Pass(100);
    }
    return done();
  }

  std::string Log() const { return modem.Log(); }
  bool LogHas(std::string_view text) const { return modem.LogHas(text); }

  TNodProtocolHayes* Hayes() const { return net->Hayes(); }
  bool Idle() const {
    return Hayes() != nullptr && (Hayes()->State() == kHS_WDog || Hayes()->State() == kHW_WDog);
  }

  TModemSim modem;
  TNodNetU* net = nullptr;
};

TEST_F(ModemSystem, GsmInitialisationThenDialAndHangUp) {
  StartSim({"--pin", "2468", "--csq", "20"});
  MakeNet("2468");
  ASSERT_TRUE(RunUntil([&] { return Idle(); })) << Log();
  const std::string init = Log();
  for (const char* command : {"ATH", "ATZ", "ATE0", "AT+CMEE=1", "AT+CPIN?", "AT+CPIN=2468",
                              "AT+GMM", "ATS0=2", "AT+CMGF=0", "AT+CGREG?"}) {
    EXPECT_NE(init.find(command), std::string::npos) << command << "\n" << init;
  }
  TBuffer ring;
  ASSERT_NE(net->TraceRing(), nullptr);
  net->TraceRing()->Export(ring);
  const std::string traces(ring.View());
  EXPECT_EQ(Hayes()->Model(), "SIMULATED GSM") << traces;
  EXPECT_EQ(Hayes()->Imei(), "351234567890123");
  EXPECT_EQ(Hayes()->Registration(), 1);
  // The signal quality of the idle poll: CSQ 20 is 64 %.
  ASSERT_TRUE(RunUntil([&] { return net->RadioLevel() != 0; }, 400));
  EXPECT_EQ(net->RadioLevel(), 64);
  // The PIN never reaches the trace ring, nor the property's reading.
  EXPECT_EQ(traces.find("2468"), std::string::npos) << traces;
  EXPECT_NE(traces.find("AT+CPIN=****"), std::string::npos);
  TVODRecord pin;
  ASSERT_TRUE(net->PropertyNode(kModemPropGSMPin)->GetValue(pin));
  EXPECT_EQ(ValueAsText(pin), "");  // pages and exports never read it

  // The call test dials the number; the modem connects.
  ASSERT_TRUE(net->TestCall("0123456789"));
  ASSERT_TRUE(RunUntil([&] { return Hayes()->IsConnected(); }, 400)) << Log();
  EXPECT_TRUE(LogHas("ATD0123456789"));
  EXPECT_EQ(net->NetStatus(), kNetRun);
  EXPECT_FALSE(net->CallIncoming());

  // "Stop the Call": the network resets, the dialogue hangs the modem up.
  net->SetChildBoolean(kModemPropReset, true);
  ASSERT_TRUE(RunUntil([&] { return LogHas("EVENT:ESCAPE"); }, 400)) << Log();
  const size_t escape = Log().find("EVENT:ESCAPE");
  ASSERT_TRUE(RunUntil([&] { return Log().find("ATH", escape) != std::string::npos; }, 400));
  ASSERT_TRUE(RunUntil([&] { return Idle(); })) << Log();
}

TEST_F(ModemSystem, IncomingCallIsAnswered) {
  StartSim({});
  MakeNet();
  ASSERT_TRUE(RunUntil([&] { return Idle(); })) << Log();
  modem.Control("ring");
  ASSERT_TRUE(RunUntil([&] { return Hayes()->IsConnected(); }, 400)) << Log();
  EXPECT_TRUE(net->CallIncoming());
  char call = 0;
  char end = 0;
  Hayes()->CallLetters(call, end);
  EXPECT_EQ(call, 'C');
}

TEST_F(ModemSystem, WrongPinSwitchesTheNetworkOff) {
  StartSim({"--pin", "1234"});
  MakeNet("4321");
  ASSERT_TRUE(RunUntil([&] { return !net->Value(); })) << Log();
  EXPECT_EQ(net->NetError(), kComPinError);
  // Tried once only: a SIM locks after three wrong PINs.
  const std::string text = Log();
  EXPECT_EQ(text.find("AT+CPIN=4321"), text.rfind("AT+CPIN=4321"));
}

TEST_F(ModemSystem, NoGprsCallWhileRegistrationIsUnknown) {
  StartSim({"--creg", "4"});
  MakeNet();
  ASSERT_TRUE(RunUntil([&] { return Idle(); })) << Log();
  EXPECT_EQ(Hayes()->Registration(), 4);
  ASSERT_TRUE(net->TestCall(Hayes()->GPRSDialString()));
  RunUntil([] { return false; }, 200);
  EXPECT_FALSE(LogHas("ATD")) << Log();
  EXPECT_TRUE(Hayes()->PendingNumber().empty());
  EXPECT_TRUE(Idle());
}

TEST_F(ModemSystem, SmsIsSentInPduModeAndFollowedByTicket) {
  StartSim({});
  MakeNet();
  net->SetChildBoolean(kModemPropSMSTxEnabled, true);
  ASSERT_TRUE(RunUntil([&] { return Idle() && net->SMSReady(); })) << Log();
  TSmsRecord sms;
  sms.Phone = "+33612345678";
  sms.Text = "Alarm: pump 3 stopped (20\x80)";
  uint32_t ticket = net->SubmitSMS(sms);
  ASSERT_NE(ticket, 0u);
  EXPECT_EQ(net->SubmitSMS(sms), 0u);  // one message at a time
  ASSERT_TRUE(RunUntil([&] {
    uint32_t t = ticket;
    return net->SMSStatus(t) == kSmsSent;
  }, 800)) << Log();
  EXPECT_TRUE(LogHas("AT+CMGF=0;+CMGS="));
  const std::string text = Log();
  const size_t at = text.find("PDU:");
  ASSERT_NE(at, std::string::npos);
  const std::string pdu = text.substr(at + 4, text.find('\n', at) - at - 4);
  EXPECT_EQ(pdu.substr(6, 16), "0B913316325476F8");
  EXPECT_EQ(SubmitText(pdu), sms.Text);
  EXPECT_EQ(net->SMSTxCount(), 1u);
  net->ReleaseSMSRequest(ticket);
  EXPECT_EQ(ticket, 0u);
  uint32_t stale = 1;
  EXPECT_EQ(net->SMSStatus(stale), kSmsFailed);
  EXPECT_EQ(stale, 0u);
}

TEST_F(ModemSystem, QueuedSmsAreSentInOrder) {
  StartSim({});
  MakeNet();
  net->SetChildBoolean(kModemPropSMSTxEnabled, true);
  for (const char* text : {"first", "second"}) {
    TSmsRecord sms;
    sms.Phone = "0612345678";
    sms.Text = text;
    ASSERT_TRUE(net->QueueSMS(sms));
  }
  ASSERT_TRUE(RunUntil([&] { return net->SMSTxCount() == 2; })) << Log();
  const std::string text = Log();
  const size_t first = text.find("PDU:");
  const size_t second = text.find("PDU:", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(SubmitText(text.substr(first + 4, text.find('\n', first) - first - 4)), "first");
  EXPECT_EQ(SubmitText(text.substr(second + 4, text.find('\n', second) - second - 4)), "second");
}

TEST_F(ModemSystem, StoredSmsIsReadDecodedAndDeleted) {
  // From +33612345678: "Start pump 2".
  std::string hex;
  BuildSmsPdu("+33612345678", "Start pump 2", hex);
  const std::string deliver = "0791336000000000" "04" + hex.substr(6, 16) + "0000" +
                              "32101151400000" + hex.substr(28);
  StartSim({"--sms-pdu", deliver});
  MakeNet();
  TReceiver receiver;
  net->AddSmsReceiver(&receiver);
  ASSERT_TRUE(RunUntil([&] { return !receiver.received.empty(); })) << Log();
  EXPECT_EQ(receiver.received[0].Phone, "+33612345678");
  EXPECT_EQ(receiver.received[0].Text, "Start pump 2");
  EXPECT_EQ(net->SMSRxCount(), 1u);
  ASSERT_TRUE(RunUntil([&] { return LogHas("AT+CMGD=1"); }, 400)) << Log();
  net->RemoveSmsReceiver(&receiver);
}

// ---------------------------------------------------------------------------
// Incoming calls: the automatic configuration

using serial_test::TUpperMessagerie;

namespace autoconf {

class TSites : public TAutoConfSites {
 public:
  TNod* FindSite(uint8_t, uint8_t, std::string_view identity) override {
    for (auto& [name, node] : known) {
      if (name == identity) return node;
    }
    return nullptr;
  }
  TNod* CreateSite(uint8_t, uint8_t, std::string_view identity) override {
    ++created;
    created_names.emplace_back(identity);
    return folder;
  }
  int32_t CreatedCount() const override { return created; }
  void BindSite(TNod* site, TNodConnexion* connection) override {
    bound_site = site;
    bound_cnx = connection;
  }
  std::vector<std::pair<std::string, TNod*>> known;
  std::vector<std::string> created_names;
  int32_t created = 0;
  TNod* folder = nullptr;
  TNod* bound_site = nullptr;
  TNodConnexion* bound_cnx = nullptr;
};

}  // namespace autoconf

class AutoConfSystem : public ModemSystem {
 protected:
  void SetUp() override {
    ModemSystem::SetUp();
    UnregisterProtocolClass(2);
    ASSERT_TRUE(RegisterProtocolClass(TUpperMessagerie::StaticClass()));
    sites.folder = root->AddChild(TNodFolder::StaticClass(), "Site7", true);
    sites.known.emplace_back("SITE-7", sites.folder);
    SetAutoConfSites(&sites);
  }
  void TearDown() override {
    SetAutoConfSites(nullptr);
    UnregisterProtocolClass(2);
    ModemSystem::TearDown();
  }
  TNodProtocolAutoConf* AutoConf() const {
    return static_cast<TNodProtocolAutoConf*>(net->AutoConf());
  }
  // Rings once the modem is idle.
  void Ring() {
    ASSERT_TRUE(RunUntil([&] { return Idle(); })) << Log();
    modem.Control("ring");
    ASSERT_TRUE(RunUntil([&] { return Hayes()->IsConnected(); }, 400)) << Log();
  }
  std::string Traces() const {
    TBuffer ring;
    if (net->TraceRing() != nullptr) net->TraceRing()->Export(ring);
    return std::string(ring.View());
  }
  // The station hung up: the modem saw the escape after the call.
  bool HungUp() const { return LogHas("EVENT:ESCAPE"); }

  autoconf::TSites sites;
};

TEST_F(AutoConfSystem, CallerIsIdentifiedBoundToItsSiteAndServed) {
  StartSim({"--caller", "2C,SITE-7,06"});
  MakeNet();
  Ring();
  ASSERT_TRUE(RunUntil([&] { return AutoConf()->Phase() == 5; }, 600)) << Log() << Traces();
  EXPECT_EQ(AutoConf()->PeerKind(), 9);
  EXPECT_EQ(AutoConf()->PeerIdentity(), "SITE-7");
  EXPECT_EQ(AutoConf()->HostProtocol(), 2);
  EXPECT_EQ(sites.bound_site, sites.folder);
  EXPECT_EQ(sites.bound_cnx, net->CnxAT());
  EXPECT_TRUE(sites.created_names.empty());
  // The queries went out with even parity: "   " ETX ENQ as A0 A0 A0 03 05,
  // ESC "9z" as 1B 39 FA, ESC "W?" as 1B D7 3F.
  EXPECT_TRUE(LogHas("a0a0a00305")) << Log();
  EXPECT_TRUE(LogHas("1b39fa")) << Log();
  EXPECT_TRUE(LogHas("1bd73f")) << Log();
  // The caller's bytes reach the session, whose answer goes back.
  ASSERT_TRUE(RunUntil([&] { return net->CnxAT()->Status() == 2; }, 200));
  modem.Control("send", "68656c6c6f");  // "hello"
  EXPECT_TRUE(RunUntil([&] { return LogHas("DATA:48454c4c4f"); }, 400)) << Log();
}

TEST_F(AutoConfSystem, UnknownCallerIsHungUpWithoutSiteCreation) {
  StartSim({"--caller", "2C,NOBODY,06"});
  MakeNet();
  Ring();
  ASSERT_TRUE(RunUntil([&] { return HungUp(); }, 600)) << Log();
  EXPECT_EQ(sites.created, 0);
  EXPECT_EQ(sites.bound_site, nullptr);
}

TEST_F(AutoConfSystem, SitesForCallersAreCreatedUpToTheCap) {
  StartSim({"--caller", "2C,NEWSITE,06"});
  MakeNet();
  AutoConf()->SetChildLong(kAutoConfPropAutoCreateSite, 1);
  sites.created = kAutoConfSitesMax;  // the cap is reached
  Ring();
  ASSERT_TRUE(RunUntil([&] { return HungUp(); }, 600)) << Log();
  EXPECT_TRUE(sites.created_names.empty());
}

TEST_F(AutoConfSystem, NewCallerGetsASiteWhenAllowed) {
  StartSim({"--caller", "2C,NEWSITE,06"});
  MakeNet();
  AutoConf()->SetChildLong(kAutoConfPropAutoCreateSite, 1);
  Ring();
  ASSERT_TRUE(RunUntil([&] { return AutoConf()->Phase() == 5; }, 600)) << Log();
  ASSERT_EQ(sites.created_names.size(), 1u);
  EXPECT_EQ(sites.created_names[0], "NEWSITE");
  EXPECT_EQ(sites.bound_site, sites.folder);
}

TEST_F(AutoConfSystem, SilentCallerIsTakenForPppAfterSixQueries) {
  StartSim({});
  MakeNet();
  net->PPP()->SetBoolean(false);
  Ring();
  // Six kind questions, then the start of a PPP frame; without PPP the
  // station hangs up.
  ASSERT_TRUE(RunUntil([&] { return LogHas("ff03c0"); }, 800)) << Log();
  size_t questions = 0;
  for (size_t at = 0; (at = Log().find("a0a0a00305", at)) != std::string::npos; ++at) ++questions;
  EXPECT_EQ(questions, 6u);
  EXPECT_TRUE(RunUntil([&] { return HungUp(); }, 400)) << Log();
}

TEST_F(AutoConfSystem, CallerThatSpeaksPppGetsPpp) {
  StartSim({});
  MakeNet();
  Ring();
  // After the six questions the line goes to PPP: LCP Configure-Requests,
  // every control character escaped (FF 03 C0 21 01 ...).
  ASSERT_TRUE(RunUntil([&] { return LogHas("ff7d23c0217d21"); }, 1200)) << Log();
  EXPECT_EQ(net->Phase(), kModemPhasePPP);
}

}  // namespace
