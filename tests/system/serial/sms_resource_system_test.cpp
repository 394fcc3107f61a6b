// The SMS resource (TNodRessScriptSMS) over a GSM modem network and the
// scripted Hayes modem: an order on TxSend reaches the modem as a PDU that
// decodes back to TxInfo, and TxAck follows; a message stored in the modem
// appears on the output pins, filtered by sender, and waits for RxAck.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "kernel/lib/encodings.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/sms_pdu.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "logic/scripted/sms_resource.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tree/values/links.h"

namespace {

using namespace scripted_test;

// Drives an SMS resource and its GSM network in the test's own tree against a modem simulator on a
// serial device. Start launches the simulator first, because the network's format string needs its
// device path, then enables the network and the resource. A test then sets pins and lets RunUntil
// alternate real time and tree passes until a pin or the simulator's log shows the outcome.
// SubmitText decodes a PDU the simulator logged; Deliver builds one for it to hold.
std::string SubmitText(const std::string& hex) {
  const size_t digits = std::stoul(hex.substr(6, 2), nullptr, 16);
  // The address length counts digits, stored in pairs: +33612345678 has 11, padded to 12, so pos =
  // 6 + 4 + 12 + 6 = 28, where the septet count stands.
  size_t pos = 6 + 4 + (digits + 1) / 2 * 2 + 6;
  const size_t septets = std::stoul(hex.substr(pos, 2), nullptr, 16);
  pos += 2;
  std::string octets;
  for (; pos + 2 <= hex.size(); pos += 2) {
    octets.push_back(static_cast<char>(std::stoul(hex.substr(pos, 2), nullptr, 16)));
  }
  // Seven characters fill 49 of 56 bits, so unpacking can yield an eighth septet. The cut precedes
  // the conversion because the count is in septets, and an extension character takes two.
  return Gsm7ToAnsi(Gsm7Unpack(octets).substr(0, septets));
}

// Turns the submit PDU of BuildSmsPdu into a delivered one: address and user data are kept, the
// header is replaced, and a seven-octet timestamp takes the place of the validity octet.
std::string Deliver(std::string_view from, std::string_view text) {
  std::string hex;
  BuildSmsPdu(from, text, hex);
  const size_t address = SmsAddressField(from).size();
  return "0791336000000000" "04" + hex.substr(6, address) + "0000" + "32101151400000" +
         hex.substr(6 + address + 6);
}

class SmsResourceSystem : public ScriptedLanFixture {
 protected:
  void SetUp() override {
    ScriptedLanFixture::SetUp();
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
    ScriptedLanFixture::TearDown();
  }

  void Start(std::vector<std::string> sim_args) {
    ASSERT_TRUE(modem.Start(PEERS_DIR, std::move(sim_args))) << modem.Failure();
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    net->SetChildText(kModemPropFormat, modem.Device() + "|115200|N|8|1");
    net->SetChildBoolean(kModemPropSMSTxEnabled, true);
    net->SetBoolean(true);
    sms = tree.New<TNodRessScriptSMS>();
    ASSERT_NE(sms, nullptr);
    SetS(sms, kSmsPropNet, ":GSM");
    sms->SetBoolean(true);
  }

  // Sleeps so that the simulator gets real time between passes; 2000 passes take at least 4 s. The
  // last call of done() catches a condition met by the final pass.
  bool RunUntil(const std::function<bool()>& done, int passes = 2000) {
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      usleep(2000);
      Pass(100);
    }
    return done();
  }

  TModemSim modem;
  TNodNetU* net = nullptr;
  TNodRessScriptSMS* sms = nullptr;
};

TEST_F(SmsResourceSystem, SendsByTicketAndReportsTxAck) {
  Start({});
  ASSERT_TRUE(RunUntil([&] { return net->SMSReady(); })) << modem.Log();
  EXPECT_EQ(sms->Network(), net);
  SetS(sms, kSmsPropTxAdd, "+33612345678");
  SetS(sms, kSmsPropTxInfo, "Boiler 2: pressure low");
  SetB(sms, kSmsPropTxSend, true);
  ASSERT_TRUE(RunUntil([&] { return sms->TxAck(); }, 800)) << modem.Log();
  EXPECT_FALSE(sms->TxNak());
  EXPECT_FALSE(sms->TxBusy());
  EXPECT_EQ(sms->TxCount(), 1);
  const std::string log = modem.Log();
  const size_t at = log.find("PDU:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(SubmitText(log.substr(at + 4, log.find('\n', at) - at - 4)), "Boiler 2: pressure low");
  // The limit of sendings drops further orders.
  SetL(sms, kSmsPropTxMax, 1);
  // TxSend was left true by the first order, so it is lowered to make the next line a new change
  // to true.
  SetB(sms, kSmsPropTxSend, false);
  SetB(sms, kSmsPropTxSend, true);
  // The condition is never true, so the full 100 passes run and a second sending would have time
  // to show.
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(sms->TxCount(), 1);
  EXPECT_EQ(modem.Log().find("PDU:", at + 1), std::string::npos);
}

TEST_F(SmsResourceSystem, ReceivesWhenTheSenderPassesTheFilter) {
  Start({"--sms-pdu", Deliver("+41791234567", "open valve 4")});
  // Start runs no pass, so the filter is in place before the tree's first one.
  SetS(sms, kSmsPropRxFilter, "1234567");
  ASSERT_TRUE(RunUntil([&] { return sms->RxReady(); })) << modem.Log();
  EXPECT_EQ(sms->RxAdd(), "+41791234567");
  EXPECT_EQ(sms->RxInfo(), "open valve 4");
  EXPECT_EQ(sms->RxCount(), 1);
  EXPECT_FALSE(Text(sms, kSmsPropRxDate).empty());
  ASSERT_TRUE(RunUntil([&] { return modem.LogHas("AT+CMGD=1"); }, 400));
  // The acknowledgement acts within the call: RxReady falls without another pass.
  SetB(sms, kSmsPropRxAck, true);
  EXPECT_FALSE(sms->RxReady());
}

TEST_F(SmsResourceSystem, RefusedSenderLeavesNothingOnThePins) {
  Start({"--sms-pdu", Deliver("+41799999999", "open valve 4")});
  SetS(sms, kSmsPropRxFilter, "1234567");
  // The message is read, refused by the filter, and still deleted.
  ASSERT_TRUE(RunUntil([&] { return modem.LogHas("AT+CMGD=1"); })) << modem.Log();
  EXPECT_FALSE(sms->RxReady());
  EXPECT_EQ(sms->RxCount(), 0);
}

}  // namespace
