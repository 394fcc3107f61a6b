// The COM network's page through the dispatcher with real sessions: each
// part of the line is its own list (the port among the host's serial ports
// and the installer's map, speeds, parity, data and stop bits), in English
// and in French; the choices posted together change each its own part, only
// from an editor's tokened POST; the connection's tab offers the protocols.
// The modem network offers the same lists.
#include "web/pages/com_net_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/dictionary.h"
#include "links/core/protocol_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/modem_net_pages.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/toolkit/html_text.h"

namespace {

// Fixture with one COM network, LINE, and a host object working in a temporary directory made for
// each test. The tests search the response text in answer and find the form fields by the full
// path of the Format property, which the five lists share as their name.
class ComNetPagesTest : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    NetPageFixture::SetUp();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/brixy-com-page-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    hard_ = THard::Create<THard_Win>(dir_);
    // The installer's map: COM9 is one end of a pseudo-terminal pair.
    hard_->IniWriteString("COM", "COM9", "/tmp/line-a");
    RegisterLinksCoreProtocols();
    RegisterLinksSerialClasses();
    RegisterComNetPages();
    RegisterModemNetPages();
    net = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "LINE", true));
    ASSERT_NE(net, nullptr);
    SetLevels(net, net->PropertyNode(kComPropCnx));
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
  }
  void TearDown() override {
    // Registrations are kept by class and not by this test's nodes, so null is put in their place
    // before the tree goes down.
    RegisterNetPageSections(TNodNetCom::StaticClass(), nullptr);
    RegisterNetPageSections(TNodNetU::StaticClass(), nullptr);
    RegisterCnxPageSections(TNodConnexionCOM::StaticClass(), nullptr);
    NetPageFixture::TearDown();
    // The host object goes before its directory, so that it is not left working on deleted files.
    hard_.reset();
    HostDeleteDirTree(dir_);
  }
  int16_t Get(const std::string& path, uint32_t id = 0) {
    auto page = Request(path, {}, kHttpGet);
    // An id of 0 stands for the administrator's session.
    return Dispatch(id != 0 ? id : admin, *page);
  }
  // The list bound to the Format property at its position (0: the port).
  std::string List(const TNod* node, int32_t format, int n) const {
    const std::string name =
        "name=\"" + HtmlAttrEscapeRaw(node->PropertyNode(format)->FullPath()) + "\"";
    // The lists share one name, so the wanted one is found by stepping over n earlier uses of it:
    // n = 2 passes port and speed and stops at parity. The result runs from the name attribute up
    // to the closing select tag, or is "none" when the page has too few lists.
    size_t at = answer.find(name);
    for (int i = 0; i < n && at != std::string::npos; ++i) at = answer.find(name, at + 1);
    if (at == std::string::npos) return "none";
    return answer.substr(at, answer.find("</select>", at) - at);
  }
  static size_t Count(const std::string& text, std::string_view what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The text as a page writes it (blanks as "&nbsp;").
  static std::string Written(std::string_view text) {
    std::string out;
    // Text has to be escaped before it comes here; the other way round, the ampersand of each
    // added entity would be escaped as well.
    for (char c : text) out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return out;
  }
  std::string Field(const TNod* node, int32_t format) const {
    return QueryEncodeValue(node->PropertyNode(format)->FullPath());
  }

  std::string dir_;
  THardPtr<THard_Win> hard_;
  TNodNetCom* net = nullptr;
};

TEST_F(ComNetPagesTest, EachPartOfTheLineIsItsOwnListInBothLanguages) {
  net->SetChildText(kComPropFormat, "-|19200|Even|7|1");
  // The accented letters are single Latin-1 bytes. The French word for data is split into two
  // literals because the hex escape would otherwise take the following "e" as one more hex digit.
  struct Case {
    uint8_t language;
    const char* labels[5];
    const char* odd;
    const char* seven;
  } cases[] = {
      {kLangEnglish, {"Destination Port", "Speed", "Parity", "Data", "Stop"}, "Odd", "7 Bits"},
      {kLangFrench, {"Port destination", "Vitesse", "Parit\xE9", "Donn\xE9" "es", "Stop"},
       "Impaire", "7 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.language));
    SetLanguage(c.language);
    ASSERT_EQ(Get(net->WebPath()), 200);
    for (const char* label : c.labels) {
      EXPECT_NE(answer.find(Written(HtmlEscapeText(label))), std::string::npos) << label;
    }
    EXPECT_EQ(Count(answer, "name=\"" + HtmlAttrEscapeRaw(net->PropertyNode(kComPropFormat)->FullPath()) + "\""), 5u);
    const std::string port = List(net, kComPropFormat, 0);
    EXPECT_NE(port.find("selected"), std::string::npos) << port;  // "---": no port
    EXPECT_NE(port.find(HtmlEscapeText("COM9 (/tmp/line-a)")), std::string::npos) << port;
    // A port option carries the whole line setting with only the port replaced, whereas the speed
    // options carry a single part behind the prefix V_.
    EXPECT_NE(port.find("value=\"COM9|19200 Bauds|"), std::string::npos) << port;
    const std::string speed = List(net, kComPropFormat, 1);
    EXPECT_EQ(Count(speed, "<option"), 18u);
    EXPECT_NE(speed.find("value=\"V_19200 Bauds\" selected"), std::string::npos) << speed;
    EXPECT_NE(List(net, kComPropFormat, 2).find(">" + Written(c.odd) + "<"), std::string::npos);
    const std::string data = List(net, kComPropFormat, 3);
    EXPECT_NE(data.find("selected>" + Written(c.seven) + "<"), std::string::npos) << data;
  }
  SetLanguage(kLangEnglish);
  // A viewer sees the settings, no list.
  ASSERT_EQ(Get(net->WebPath(), viewer), 200);
  // "none" means that the field name is not in the page, so the viewer has nothing to post for
  // this property.
  EXPECT_EQ(List(net, kComPropFormat, 0), "none");
  EXPECT_NE(answer.find("19200&nbsp;Bauds"), std::string::npos);
}

TEST_F(ComNetPagesTest, TheListsPostedTogetherChangeEachItsPart) {
  const std::string f = Field(net, kComPropFormat);
  // Five values go out under one field name. The first is a complete setting built from the values
  // before the post, the others are single parts told apart by their prefix, so the parts must win
  // over the old values inside the first.
  const std::string fields = f + "=" + QueryEncodeValue(SerialSpecWithPort(net->Settings(), "COM9")) +
                             "&" + f + "=" + QueryEncodeValue("V_19200 Bauds") + "&" + f + "=" +
                             QueryEncodeValue("P_Even (Pair)") + "&" + f + "=" +
                             QueryEncodeValue("D_7 Data Bits") + "&" + f + "=" +
                             QueryEncodeValue("S_2 Stop Bits");
  // The condition joins all five parts, so a post that changed only some of them counts as not
  // applied.
  ExpectOnlyTokenedPostApplies(net->WebPath(), fields, [&] {
    const TSerialSpec& s = net->Settings();
    return s.PortName == "COM9" && s.BaudCode == kBaud19200 && s.Parity == kParityEven &&
           s.EightBits == 0 && s.TwoStopBits == 1;
  });
  EXPECT_EQ(net->FormatText(), "COM9|19200 Bauds|Even (Pair)|7 Data Bits|2 Stop Bits");
}

TEST_F(ComNetPagesTest, TheConnectionTabOffersTheProtocols) {
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  ASSERT_EQ(Get(cnx->WebPath()), 200);
  EXPECT_NE(answer.find(">Connection&nbsp;mode<"), std::string::npos);
  EXPECT_NE(answer.find(">Protocol<"), std::string::npos) << answer;
  // The label alone would also match a read-only row; the field name shows that the protocol can
  // be chosen.
  EXPECT_NE(answer.find("name=\"" + HtmlAttrEscapeRaw(cnx->PropertyNode(kCnxPropProtocol)->FullPath()) + "\""),
            std::string::npos);
  // Switched on, the protocol is shown, not offered.
  cnx->SetBoolean(true);
  ASSERT_EQ(Get(cnx->WebPath()), 200);
  EXPECT_NE(answer.find(">Protocol<"), std::string::npos);
  EXPECT_EQ(answer.find("name=\"" + HtmlAttrEscapeRaw(cnx->PropertyNode(kCnxPropProtocol)->FullPath()) + "\""),
            std::string::npos);
  // Switches the connection back off, the state the first half of the test relied on.
  cnx->SetBoolean(false);
}

// The modem networks: the same lists, posted into their Format.
TEST_F(ComNetPagesTest, TheModemNetworkOffersTheSameLists) {
  auto* modem = NodCast<TNodNetU>(root->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
  ASSERT_NE(modem, nullptr);
  SetLevels(modem, modem->CnxAT());
  // The pass in SetUp ran before this node existed, so it is repeated before the first request.
  root->AssignMissingIDs();
  ASSERT_EQ(Get(modem->WebPath()), 200);
  EXPECT_EQ(Count(answer, "name=\"" + HtmlAttrEscapeRaw(modem->PropertyNode(kModemPropFormat)->FullPath()) + "\""), 5u);
  EXPECT_NE(List(modem, kModemPropFormat, 0).find("COM9"), std::string::npos);
  const std::string f = Field(modem, kModemPropFormat);
  ExpectOnlyTokenedPostApplies(modem->WebPath(),
                               f + "=" + QueryEncodeValue(SerialSpecWithPort(modem->Settings(), "COM9")) +
                                   "&" + f + "=" + QueryEncodeValue("V_115200 Bauds"),
                               [&] {
                                 // 13 is the speed code that the posted "V_115200 Bauds" has to
                                 // end up as.
                                 return modem->Settings().PortName == "COM9" &&
                                        modem->Settings().BaudCode == 13;
                               });
}

}  // namespace
