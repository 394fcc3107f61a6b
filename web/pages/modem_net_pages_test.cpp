// The modem network's page through the dispatcher with real sessions: its
// sub-protocols' tabs (only the enabled ones), the rows each kind shows,
// secrets that never reach the page, the SMS and PPP counters reset only by
// a tokened POST at the edit level, and the trace page's running
// sub-protocol.
#include "web/pages/modem_net_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "links/core/net_trace.h"
#include "links/serial/auto_conf.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "tree/values/variables.h"
#include "web/pages/net_monitor_page.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/pages/sub_protocol_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Every test starts with one GSM modem under root and the trace switched on. The fixture's admin
// makes the requests unless a test names another user.
class ModemNetPagesTest : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the lines below add to root and open sessions.
    NetPageFixture::SetUp();
    RegisterLinksSerialClasses();
    RegisterModemNetPages();
    SetNetTraceOn(true);
    net = NodCast<TNodNetU>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    ASSERT_NE(net, nullptr);
    SetLevels(net, net->CnxAT());
    // Called after the modem is added, so that the new node is covered too.
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
  }
  void TearDown() override {
    // Takes the modem's sections out of the registry again, so that a later test in the same
    // process does not find them.
    RegisterNetPageSections(TNodNetU::StaticClass(), nullptr);
    NetPageFixture::TearDown();
  }
  // Returns the HTTP status; an id of 0 stands for the admin.
  int16_t Get(int32_t tab, uint32_t id = 0) {
    auto page = Request(net->WebPath() + "-" + std::to_string(tab), {}, kHttpGet);
    return Dispatch(id != 0 ? id : admin, *page);
  }
  std::string Path(int32_t tab) const { return net->WebPath() + "-" + std::to_string(tab); }
  // The text as a page writes it (blanks as "&nbsp;").
  bool Has(std::string_view text) const {
    // "PIN Code" is looked for as "PIN&nbsp;Code". Fragments of markup can be passed as well, as
    // long as they hold no blank.
    std::string written;
    for (char c : text) written += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return answer.find(written) != std::string::npos;
  }

  TNodNetU* net = nullptr;
};

TEST_F(ModemNetPagesTest, TabsOfTheEnabledSubProtocols) {
  ASSERT_EQ(Get(0), 200);
  for (int tab = 1; tab <= 3; ++tab) EXPECT_TRUE(Has(Path(tab))) << tab;
  // The angle brackets make the caption the whole text of an element, so the word inside some
  // other label does not count.
  for (const char* caption : {">Hayes<", ">AutoConf<", ">PPP<"}) EXPECT_TRUE(Has(caption));
  net->AutoConf()->SetBoolean(false);
  ASSERT_EQ(Get(0), 200);
  // The remaining tabs keep their numbers: PPP is still linked as tab 3 after tab 2 has gone.
  EXPECT_FALSE(Has(Path(2)));
  EXPECT_TRUE(Has(Path(3)));
}

TEST_F(ModemNetPagesTest, RowsFollowTheKindAndSecretsStayOut) {
  // Both secrets get values that are easy to find, and the loop below searches every answer for
  // them, including tabs that have no editor for them.
  net->SetChildText(kModemPropGSMPin, "4321");
  net->Hayes()->SetChildText(kHayesPropPSW, "gprs-secret");
  struct {
    int32_t tab;
    const char* shown;
  } gsm[] = {
      {0, "PIN Code"},
      {0, "Received SMS Count"},
      {0, "Reception quality"},
      {0, "Auto-CF Protocol"},
      {1, "Access Point Name (APN)"},
      {1, "Call prefixes"},
      {2, "Working mode"},
      {3, "ACCM Index"},
      {3, "Suggested Address"},
      {6, "Calling number for test"},
  };
  for (const auto& c : gsm) {
    ASSERT_EQ(Get(c.tab), 200);
    EXPECT_TRUE(Has(c.shown)) << c.tab << " " << c.shown;
    EXPECT_EQ(answer.find("4321"), std::string::npos) << c.tab;
    EXPECT_EQ(answer.find("gprs-secret"), std::string::npos) << c.tab;
  }
  // A PSTN modem: no PIN, no SMS, no GPRS.
  net->SetKind(kModemPstn);
  ASSERT_EQ(Get(0), 200);
  EXPECT_FALSE(Has("PIN Code"));
  EXPECT_FALSE(Has("Received SMS Count"));
  ASSERT_EQ(Get(1), 200);
  // This row proves that the Hayes tab was written, so the missing access point below is due to
  // the kind and not to an empty page.
  EXPECT_TRUE(Has("Call prefixes"));
  EXPECT_FALSE(Has("Access Point Name (APN)"));
}

TEST_F(ModemNetPagesTest, CountersResetOnlyByTokenedPostAtTheEditLevel) {
  // Both counters must leave zero first, or the check for zero would hold before anything was
  // posted.
  net->CountSMSReceived();
  net->CountSMSSent();
  // The number after "BP_" is the command code, here kModemCmdResetSms; the PPP reset below uses
  // 25 on tab 3 in the same way.
  ExpectOnlyTokenedPostApplies(Path(0), "BP_40=1",
                               [&] { return net->SMSRxCount() == 0 && net->SMSTxCount() == 0; });
  auto* ppp = NodCast<TNodProtocolPPP>(net->PPP());
  ASSERT_NE(ppp, nullptr);
  ppp->SetChildLong(kPppPropCumulRxByte, 1234);
  ExpectOnlyTokenedPostApplies(
      Path(3), "BP_25=1", [&] { return ppp->PropertyNode(kPppPropCumulRxByte)->AsLong() == 0; });
  // A posted field of a tab (the Hayes call prefixes).
  ExpectOnlyTokenedPostApplies(
      Path(1), QueryEncodeValue(net->Hayes()->PropertyNode(kHayesPropPrefixes)->FullPath()) + "=0,",
      [&] { return net->Hayes()->PropertyNode(kHayesPropPrefixes)->AsText() == "0,"; });
}

TEST_F(ModemNetPagesTest, TracePageNamesTheRunningSubProtocol) {
  RegisterNetMonitorPage();
  net->SetMonitor(true);
  // Without a ring the monitor page would be written empty, and the texts below could not appear.
  ASSERT_NE(net->TraceRing(), nullptr);
  ASSERT_EQ(Get(7), 200);
  EXPECT_TRUE(Has("Network Protocols Run"));
  // The idle modem's phase names no sub-protocol, so the row falls back to the dashes.
  EXPECT_TRUE(Has("---"));
  // No call-test buttons while the modem is not ready (no line here).
  EXPECT_EQ(answer.find("formaction"), std::string::npos);
}

TEST_F(ModemNetPagesTest, PppPageShowsItsPhase) {
  // Asks for the PPP node's own path, which is answered by the page registered for its class and
  // not by tab 3 of the network.
  ASSERT_EQ(Dispatch(admin, *Request(net->PPP()->WebPath(), {}, kHttpGet)), 200);
  EXPECT_TRUE(Has(">Status<"));
  EXPECT_TRUE(Has(net->PPP()->StatusText()));
}

TEST_F(ModemNetPagesTest, PeerKindSelectOffersTheMaskedKinds) {
  TNod* kind = root->AddChild(TNodVarLong::StaticClass(), "PeerKind", true);
  ASSERT_NE(kind, nullptr);
  // With mask 0 all 15 kinds are offered and a value outside them moves to the nearest end: 99
  // selects 14 and -3 selects 0. A mask with bits 5 and 9 leaves two options.
  struct {
    int32_t value;
    uint16_t mask;
    int options;
    const char* selected;  // the chosen option's value
  } cases[] = {
      {9, 0, 15, "9"}, {99, 0, 15, "14"}, {-3, 0, 15, "0"}, {5, (1u << 5) | (1u << 9), 2, "5"}};
  for (const auto& c : cases) {
    kind->SetLong(c.value);
    THTMLBuffer page;
    // This page is built by hand without a session, so the edit flag and the level have to be set
    // here.
    page.CanEdit = true;
    page.UserLevel = 4;
    PeerKindSelect(page, kTextStatus, kind, c.mask);
    const std::string html(page.View());
    int options = 0;
    for (size_t at = html.find("<option"); at != std::string::npos;
         at = html.find("<option", at + 1))
      ++options;
    EXPECT_EQ(options, c.options) << c.value << " " << html;
    EXPECT_NE(html.find(std::string("value=\"") + c.selected + "\" selected"), std::string::npos)
        << c.value << " " << html;
  }
}

}  // namespace
