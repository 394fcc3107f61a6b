// The network page and its connection tabs through the dispatcher with real
// sessions: the tab bar, the main tab, a connection tab, the channel list,
// and every command (reset, add, delete, posted values, the protocol's
// option, the password) taken only from a tokened POST of a user reaching
// the network's edit level. Page views change nothing; the password is never
// written into a page.
#include "web/pages/net_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "links/core/links_test_support.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "tree/values/links.h"
#include "tree/values/values_registry.h"

namespace {

// A protocol that imposes its kinds: no auto-start, multi-server, datagram;
// it writes one row of its own and records the option posted with code 7.
class TKindsMessagerie : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TKindsMessagerie)

 public:
  static constexpr uint8_t kNumber = 9;  // a row of the table without driver here
  static void Descriptor(TProtocolDescriptor& d) {
    SetMessagerieDescriptor("SMTP", kNumber, TNetSocket::BaseClass(), d);
  }
  static uint16_t Kinds() {
    return kCnxKindsNoAutoStart | kCnxKindsFixMultiServer | kCnxKindsDatagram;
  }
  static void Options(TNodConnexion*, THTMLBuffer& page) {
    page.WriteMarkup("<tr><td>KindsOption</td></tr>");
  }
  static bool ParseOptionValue(TNodConnexion*, const TVODRecord& value) {
    last_option = ValueAsText(value);
    return true;
  }
  static inline std::string last_option;

 protected:
  TKindsMessagerie() = default;
};

class NetPagesTest : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    NetPageFixture::SetUp();
    ASSERT_TRUE(RegisterProtocolClass(TKindsMessagerie::StaticClass()));
    TKindsMessagerie::last_option.clear();

    ip = NodCast<TNodNetIP>(root->AddChild(TNodNetIP::StaticClass(), "IP", true));
    ASSERT_NE(ip, nullptr);
    web = NodCast<TNodConnexionTCP>(ip->AddChild(TNodConnexionTCP::StaticClass(), "Web", true));
    ASSERT_NE(web, nullptr);
    web->Setup(false, 2, {}, {}, {}, kProtocolTelnet, kCnxModeCustomer);
    SetLevels(ip, web);
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
  }
  void TearDown() override {
    UnregisterProtocolClass(TKindsMessagerie::kNumber);
    NetPageFixture::TearDown();
  }
  // A request through the dispatcher; via: the network it came through.
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view body,
               bool token, std::string_view query = {}, TNodNet* via = nullptr) {
    auto page = Request(path, query, method);
    page->Net = via;
    page->WriteMarkup(token ? WithToken(id, body) : std::string(body));
    return Dispatch(id, *page);
  }
  std::string Path(const TNod* node, int32_t tab = 0) const {
    return node->WebPath() + (tab != 0 ? "-" + std::to_string(tab) : std::string());
  }
  // The text as a page writes it (blanks as "&nbsp;").
  bool Has(std::string_view text) const {
    std::string written;
    for (char c : text) written += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return answer.find(written) != std::string::npos;
  }
  std::string Field(const TNod* node) const { return QueryEncodeValue(node->FullPath()); }

  TNodNetIP* ip = nullptr;
  TNodConnexionTCP* web = nullptr;
};

TEST_F(NetPagesTest, MainTabShowsTabsRowsAndEditorsByLevel) {
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip), {}, false), 200);
  // The tab bar: main, the network's own, one per connection.
  EXPECT_TRUE(Has(">Parameters<"));
  EXPECT_TRUE(Has(">Connection<"));
  EXPECT_TRUE(Has(">Web<"));
  EXPECT_TRUE(Has(Path(ip, 8)));
  // The main tab: switch, status, legend, monitor; reset and add buttons.
  EXPECT_TRUE(Has("name=\"" + ip->FullPath() + "\""));
  EXPECT_TRUE(Has("Stop, Ok"));
  EXPECT_TRUE(Has(">Legend<"));
  EXPECT_TRUE(Has(">Monitor<"));
  EXPECT_TRUE(Has("BP_1"));
  EXPECT_TRUE(Has("BP_13"));
  // The status in the user's language, the network's and its connection's.
  SetLanguage(kLangFrench);
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip), {}, false), 200);
  EXPECT_TRUE(Has("Arr\xEAt, Ok")) << answer;
  EXPECT_FALSE(Has("Stop, Ok"));
  web->SetError(kComDisabled);
  ASSERT_EQ(Send(admin, kHttpGet, web->WebPath(), {}, false), 200);
  EXPECT_TRUE(Has("Arr\xEAt, D\xE9sactiv\xE9")) << answer;
  web->SetError(kComOk);
  SetLanguage(kLangEnglish);

  // A viewer below the edit level gets values, no editors, no commands.
  ASSERT_EQ(Send(viewer, kHttpGet, Path(ip), {}, false), 200);
  EXPECT_TRUE(Has(">Parameters<"));
  EXPECT_FALSE(Has("type=\"text\""));
  EXPECT_FALSE(Has("BP_1'"));
  EXPECT_FALSE(Has("BP_13"));
}

TEST_F(NetPagesTest, ConnexionTabByCodeItemAndNodePage) {
  web->PropertyNode(kCnxPropDestPort)->SetLong(2323);
  for (const std::string& path : {Path(ip, 8), Path(web)}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(Send(admin, kHttpGet, path, {}, false), 200);
    EXPECT_TRUE(Has(">Connection mode<"));
    EXPECT_TRUE(Has(">Destination Port<"));
    EXPECT_TRUE(Has("2323"));
    EXPECT_TRUE(Has(">Destination Address<"));
    EXPECT_FALSE(Has(">Host Port<"));
    EXPECT_TRUE(Has(">Application<"));
    EXPECT_TRUE(Has(">Protocol<"));
    // Disabled and editable: mode and protocol are lists.
    EXPECT_TRUE(Has("name=\"" + web->PropertyNode(kCnxPropKind)->FullPath() + "\""));
    EXPECT_TRUE(Has("name=\"" + web->PropertyNode(kCnxPropProtocol)->FullPath() + "\""));
  }
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip), {}, false, "ITEM=" + Field(web)), 200);
  EXPECT_TRUE(Has(">Destination Port<"));
  // A tab past the last connection shows the main tab.
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip, 9), {}, false), 200);
  EXPECT_FALSE(Has(">Destination Port<"));
  EXPECT_TRUE(Has(">Legend<"));
  // Enabled: the protocol is shown as text.
  web->SetBoolean(true);
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip, 8), {}, false), 200);
  EXPECT_FALSE(Has("name=\"" + web->PropertyNode(kCnxPropProtocol)->FullPath() + "\""));
  EXPECT_TRUE(Has(ProtocolName(kProtocolTelnet)));
}

TEST_F(NetPagesTest, ChannelListShowsEachChannel) {
  SetNetTraceOn(true);
  auto* net = NodCast<links_test::TTestNet>(
      root->AddChild(links_test::TTestNet::StaticClass(), "Fake", true));
  ASSERT_NE(net, nullptr);
  net->SetBoolean(true);
  root->RunTasks();
  auto* cnx = NodCast<links_test::TTestConnexion>(
      net->AddChild(links_test::TTestConnexion::StaticClass(), "C", true));
  cnx->Setup(false, 2, ":", "", "", 2, kCnxModeCustomer);
  root->RunTasks();
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  ASSERT_EQ(net->CvCount(), 1) << int(cnx->Error());
  ASSERT_EQ(Send(admin, kHttpGet, Path(net, kNetTabConnections), {}, false), 200);
  EXPECT_TRUE(Has(">Connections List<"));
  EXPECT_TRUE(Has(">PROTOCOL<"));
  EXPECT_TRUE(Has(">1<"));
  // A network without connection class offers no "add".
  EXPECT_FALSE(Has("BP_13"));
  ASSERT_EQ(Send(admin, kHttpPost, Path(net), "BP_13=1", true), 200);
  EXPECT_EQ(net->ChildByName("Cnx_1"), nullptr);
  net->SetBoolean(false);
  root->RunTasks();
}

TEST_F(NetPagesTest, CommandsOnlyByTokenedPostAtTheEditLevel) {
  // Add.
  ExpectOnlyTokenedPostApplies(Path(ip), "BP_13=1", [&] {
    TNod* added = ip->ChildByName("Cnx_1");
    if (added) {
      EXPECT_TRUE(added->IsA(TNodConnexionTCP::StaticClass()));
      EXPECT_TRUE(Has(Path(ip, 9)));  // its tab is shown
    }
    return added != nullptr;
  });
  // A posted value (the legend).
  ExpectOnlyTokenedPostApplies(
      Path(ip), QueryEncodeValue(ip->PropertyNode(kNetPropTitle)->FullPath()) + "=Posted",
      [&] { return ip->Title() == "Posted"; });
  // Reset: only a running network has one pending.
  ip->SetBoolean(true);
  ExpectOnlyTokenedPostApplies(Path(ip), "BP_1=1", [&] { return ip->ResetPending(); });
  ip->SetBoolean(false);
  root->RunTasks();
  // Delete the added connection (disabled).
  ExpectOnlyTokenedPostApplies(Path(ip, 9), "BP_15=1",
                               [&] { return ip->ChildByName("Cnx_1") == nullptr; });
  // The enabled one is never deleted, whoever sends it.
  web->SetBoolean(true);
  for (const session_test::TTokenedPostCase& c : session_test::kTokenedPostCases) {
    SCOPED_TRACE(c.name);
    SendCommand(c.editor ? admin : viewer, c.method, c.token, Path(ip, 8), "BP_15=1");
    EXPECT_EQ(ip->ChildByName("Web"), web);
  }
  web->SetBoolean(false);
}

TEST_F(NetPagesTest, AConnexionDeletedThroughItsOwnPage) {
  ASSERT_EQ(Send(admin, kHttpPost, Path(ip), "BP_13=1", true), 200);
  TNod* added = ip->ChildByName("Cnx_1");
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(Send(admin, kHttpPost, Path(added), "BP_15=1", true), 200);
  EXPECT_EQ(ip->ChildByName("Cnx_1"), nullptr);
  // The answer is the network's main tab.
  EXPECT_TRUE(Has(">Legend<"));
}

TEST_F(NetPagesTest, TheRequestsOwnNetworkIsNeitherResetNorSwitchedOff) {
  ip->SetBoolean(true);
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip), {}, false, {}, ip), 200);
  EXPECT_FALSE(Has("BP_1'"));
  EXPECT_FALSE(Has("type=\"checkbox\" name=\"" + ip->FullPath() + "\""));
  ASSERT_EQ(Send(admin, kHttpPost, Path(ip), "BP_1=1&" + Field(ip) + "=0", true, {}, ip), 200);
  EXPECT_FALSE(ip->ResetPending());
  EXPECT_TRUE(ip->Value());
  // Through another network, the same post resets.
  ASSERT_EQ(Send(admin, kHttpPost, Path(ip), "BP_1=1", true), 200);
  EXPECT_TRUE(ip->ResetPending());
  ip->SetBoolean(false);
  root->RunTasks();
}

TEST_F(NetPagesTest, PasswordIsWriteOnly) {
  web->SetPasswordText("Pw0ld7x");
  const std::string tab = Path(ip, 8);
  // An empty post keeps the password; only the editor's tokened post sets it.
  ASSERT_EQ(Send(admin, kHttpPost, tab, std::string(kCnxPasswordKey) + "=", true), 200);
  EXPECT_EQ(web->Record().Password, "Pw0ld7x");
  ExpectOnlyTokenedPostApplies(tab, std::string(kCnxPasswordKey) + "=Nw1Zq9", [&] {
    const bool set = web->Record().Password == "Nw1Zq9";
    if (!set) {
      EXPECT_EQ(web->Record().Password, "Pw0ld7x");
    }
    return set;
  });
  EXPECT_FALSE(Has("Nw1Zq9"));
  EXPECT_FALSE(Has("Pw0ld7x"));
}

TEST_F(NetPagesTest, ProtocolKindsAreShownOnViewAndWrittenOnlyByAPermittedPost) {
  web->SetProtocol(TKindsMessagerie::kNumber);
  web->SetAutoStart(true);
  ASSERT_EQ(Send(admin, kHttpGet, Path(ip, 8), {}, false), 200);
  EXPECT_FALSE(Has(">AutoStart<"));
  EXPECT_TRUE(Has("Multi-Server"));
  EXPECT_TRUE(Has(">Host Port<"));
  EXPECT_FALSE(Has(">Destination Port<"));
  EXPECT_TRUE(Has(">UDP<"));
  EXPECT_TRUE(Has("KindsOption"));
  // A view changes nothing.
  EXPECT_TRUE(web->AutoStart());
  EXPECT_EQ(web->Record().ConnectionMode, kCnxModeCustomer);
  // The protocol's option (code 7) and the imposed kinds with a permitted post.
  web->PropertyNode(kCnxPropDestPort)->SetLong(2323);
  ExpectOnlyTokenedPostApplies(Path(ip, 8), "C_00020001=opt", [&] {
    const bool taken = TKindsMessagerie::last_option == "opt";
    if (!taken) {
      EXPECT_EQ(TKindsMessagerie::last_option, "");
      EXPECT_TRUE(web->AutoStart());
    }
    return taken;
  });
  EXPECT_FALSE(web->AutoStart());
  EXPECT_EQ(web->Record().ConnectionMode, kCnxModeMultiServer);
  EXPECT_TRUE(web->PropertyNode(kCnxPropUDP)->AsBoolean());
  // The mode left "Customer": the destination goes.
  EXPECT_EQ(web->DestPort(), 0);
}

TEST_F(NetPagesTest, ChangingTheModeClearsThePortsOfTheOtherSide) {
  web->PropertyNode(kCnxPropHotePort)->SetLong(81);
  web->PropertyNode(kCnxPropDestPort)->SetLong(23);
  const std::string kind = QueryEncodeValue(web->PropertyNode(kCnxPropKind)->FullPath());
  ASSERT_EQ(Send(admin, kHttpPost, Path(ip, 8), kind + "=2", true), 200);
  EXPECT_EQ(web->Record().ConnectionMode, kCnxModeMultiServer);
  EXPECT_EQ(web->DestPort(), 0);
  EXPECT_EQ(web->HotePort(), 81);
  web->PropertyNode(kCnxPropDestPort)->SetLong(23);
  ASSERT_EQ(Send(admin, kHttpPost, Path(ip, 8), kind + "=1", true), 200);
  EXPECT_EQ(web->Record().ConnectionMode, kCnxModeCustomer);
  EXPECT_EQ(web->HotePort(), 0);
  EXPECT_EQ(web->DestPort(), 23);
}

}  // namespace

namespace {

class CnxSelectTest : public NetPagesTest {
 protected:
  void SetUp() override {
    NetPagesTest::SetUp();
    RegisterTreeValuesClasses();
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", true);
    TNod* ress = brix->AddChild(TNodFolder::StaticClass(), "RESS", true);
    TNod* rnet = ress->AddChild(TNodNetIP::StaticClass(), "RNet", true);
    a = NodCast<TNodConnexionTCP>(rnet->AddChild(TNodConnexionTCP::StaticClass(), "A", true));
    b = NodCast<TNodConnexionTCP>(rnet->AddChild(TNodConnexionTCP::StaticClass(), "B", true));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Setup(false, 2, {}, {}, {}, kProtocolTelnet, kCnxModeCustomer);
    b->Setup(false, 2, {}, {}, {}, kProtocolTerminal, kCnxModeMultiServer);
    // A connection outside any network is never offered.
    loose = ress->AddChild(TNodConnexionTCP::StaticClass(), "Loose", true);
    alias = NodCast<TNodAlias>(root->AddChild(TNodAlias::StaticClass(), "Link", true));
    ASSERT_NE(alias, nullptr);
    alias->SetTargetClass(TNodConnexion::StaticClass());
    page = std::make_unique<THTMLBuffer>();
    page->ServedRoot = root.get();
    page->UserLevel = 4;
    page->CanEdit = true;
  }
  void TearDown() override {
    page.reset();
    NetPagesTest::TearDown();
  }
  std::string Select(TProtocolSet allowed, uint8_t kinds, bool free_only) {
    page->TBuffer::Clear();
    HtmlConnexionSelect(*page, kTextLink, alias, allowed, TNodConnexion::StaticClass(), kinds,
                        free_only);
    return std::string(page->View());
  }
  static bool Offers(const std::string& out, const TNod* n) {
    return out.find("value=\"" + n->FullPath() + "\"") != std::string::npos;
  }

  TNodConnexionTCP* a = nullptr;
  TNodConnexionTCP* b = nullptr;
  TNod* loose = nullptr;
  TNodAlias* alias = nullptr;
  std::unique_ptr<THTMLBuffer> page;
};

TEST_F(CnxSelectTest, OffersConnexionsByProtocolKindAndFreedom) {
  struct Case {
    const char* name;
    TProtocolSet allowed;
    uint8_t kinds;
    bool a, b;
  };
  const Case cases[] = {
      {"all", 0, 0, true, true},
      {"telnet only", TProtocolSet{1} << kProtocolTelnet, 0, true, false},
      {"servers only", 0, uint8_t(1u << kCnxModeMultiServer), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Select(c.allowed, c.kinds, false);
    EXPECT_NE(out.find(">---<"), std::string::npos);
    EXPECT_EQ(Offers(out, a), c.a);
    EXPECT_EQ(Offers(out, b), c.b);
    EXPECT_FALSE(Offers(out, loose));
  }
  // The current target is always offered, selected; a taken one is not free.
  alias->SetTargetPath(b->FullPath());
  auto* other = NodCast<TNodAlias>(root->AddChild(TNodAlias::StaticClass(), "Other", true));
  other->SetTargetPath(a->FullPath());
  ASSERT_EQ(other->Target(), a);
  const std::string out = Select(TProtocolSet{1} << kProtocolTelnet, 0, true);
  EXPECT_FALSE(Offers(out, a));
  EXPECT_NE(out.find("value=\"" + b->FullPath() + "\" selected"), std::string::npos);
  // Without the edit right: the target's caption, no list.
  page->CanEdit = false;
  EXPECT_EQ(Select(0, 0, false).find("<select"), std::string::npos);
}

}  // namespace
